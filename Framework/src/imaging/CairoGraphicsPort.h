#pragma once
// The raster back end over a cairo context, and text measurement with the same
// font selection.
#include <cairo.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CompositeGraphicsPort.h"
#include "GStateTracker.h"
#include "GraphicsMatrix.h"

// Nothing for success; otherwise "Cairo error ^1: ^2" with cairo's own text.
void ThrowOnCairoError(cairo_status_t status);

// Path segments as every raster port draws them: a point that is not finite (one the
// program could not place) ends the sub-path there, and a segment after it starts a new
// one, as cairo starts a segment without a current point.
void CairoMoveTo(cairo_t* context, double x, double y);
void CairoLineTo(cairo_t* context, double x, double y);
void CairoCurveTo(cairo_t* context, double x1, double y1, double x2, double y2, double x3, double y3);

// A transformation cairo cannot invert, by itself or with the context's matrix, leaves
// everything after it undrawn until the save or group it came in ends, rather than put
// the context in error.
class CairoTransformLevels {
 public:
  // Applies m to the context unless it leaves what follows undrawn.
  void Transform(cairo_t* context, const GraphicsMatrix& m);
  bool Undrawn() const { return fUndrawnDepth >= 0; }
  // A save or group begins, or ends.
  void Enter() { ++fDepth; }
  void Leave() {
    if (--fDepth < fUndrawnDepth) fUndrawnDepth = -1;
  }

 private:
  int fDepth = 0;          // saves and groups open
  int fUndrawnDepth = -1;  // the depth that took an undrawable transformation
};

class CairoGraphicsPortImpl : public IGraphicsPort {
 public:
  // flipped: the device matrix mirrors y; text is then drawn upright.
  CairoGraphicsPortImpl(const GStateTracker& tracker, cairo_t* context, bool flipped);
  // An error left in the context is reported through the assertion handler.
  ~CairoGraphicsPortImpl() override;

  VRM_GRAPHICS_PORT_OPERATIONS(override)

 private:
  void ShowTextHelper(const UTFString<UTF8StringTraits>& text);
  bool Undrawn() const { return fLevels.Undrawn(); }

  const GStateTracker& fTracker;
  cairo_t* fContext;
  bool fFlipped;
  std::vector<float> fGroupAlphas;
  CairoTransformLevels fLevels;
};

// Draws into a context its caller created and keeps; the caller checks the context
// with ThrowOnCairoError before letting the port go.
class CairoGraphicsPort : public CompositeGraphicsPort {
 public:
  CairoGraphicsPort(cairo_t* context, bool flipped);

 private:
  GStateTracker fTracker;
  CairoGraphicsPortImpl fImpl;
};

class TextMeasurer {
 public:
  struct Extents {
    double fXBearing = 0, fYBearing = 0;  // fYBearing positive above the baseline
    double fWidth = 0, fHeight = 0;
    double fXAdvance = 0, fYAdvance = 0;
  };

  TextMeasurer() = default;
  // Tracking is added once per code point to the width and the x advance.
  void Measure(const UTFString<UTF8StringTraits>& text, Extents& out);
  // Drops a shared context in an error state and throws its error.
  static void HandleCairoErrors();

  UTFString<UTF8StringTraits> fFontFace = UTFString<UTF8StringTraits>("Helvetica");
  float fFontSize = 10;
  float fTracking = 0;

  // The measuring state all measurers share, under gMutex.
  static std::mutex gMutex;
  static std::shared_ptr<cairo_surface_t> gSurface;
  static std::shared_ptr<cairo_t> gContext;
  static UTFString<UTF8StringTraits> gFace;
  static float gSize;

 private:
  static void CheckContext();
};

// Writes an image surface as a PNG file, through a temporary renamed over the target.
void WritePNGFile(cairo_surface_t* surface, const UTFString<UTF8StringTraits>& path);
// Draws into a new ARGB surface of the size, pass after pass (at most maxPasses) until
// settled answers true after a pass.
std::shared_ptr<cairo_surface_t> DrawSettledPicture(unsigned width, unsigned height, unsigned maxPasses,
                                                   const std::function<void(cairo_t*)>& draw,
                                                   const std::function<bool()>& settled);
// A cairo write function over a File::IFileAccess given as the closure.
cairo_status_t CairoWriteToFileAccess(void* file, const unsigned char* data, unsigned int length);

// Selects the font of a PostScript name on a context: the face the font tables draw
// it with (Fonts::FaceForPSName), else cairo's own choice for the name.
void CairoSelectFontByPSName(cairo_t* context, const UTFString<UTF8StringTraits>& psName);

// cairo_show_text or cairo_text_path.
typedef void (*CairoTextCall)(cairo_t*, const char*);
// Calls draw, which shows text with the call it is given and may move and measure with
// cairo's text functions, so that the text lands as cairo_show_text shows it at the
// context's font and transformation, at any size. Where the font is larger in device
// pixels than FreeType takes (65,535 per em), its outlines are taken under the
// transformation scaled down to a size FreeType takes and are filled scaled back up;
// large text far wider than high, or higher than wide, or turned off the axes, is filled
// from its outlines too, as FreeType's rasterizer overflows on it.
// Text that no size would show (a transformation that collapses it) is not drawn.
void CairoShowText(cairo_t* context, const std::function<void(CairoTextCall)>& draw);
