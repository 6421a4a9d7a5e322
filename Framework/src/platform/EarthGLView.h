#pragma once
// The globe picker of the boundaries and projection-centre dialogs: one textured globe,
// its near and far hemispheres side by side, or a flat world map, with a 10° graticule,
// an axis, a centre cross and six arrow buttons. Its pictures are drawn by the CPU
// rasteriser; the mouse turns the globe and drags out selections, reported to the two
// requesters. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EarthGLCore.h"
#include "GlobeRasterizer.h"

namespace Platform {

// Position changes, radians.
class EarthGLViewNavRequest {
 public:
  virtual ~EarthGLViewNavRequest() = default;
  virtual void SetLatitudinal(double latitudinal, double longitudinal, double transversal) = 0;
};

// Selection gestures; radians, each a whole number of degrees.
class EarthGLViewSelectionRequest {
 public:
  virtual ~EarthGLViewSelectionRequest() = default;
  virtual void InitialSelection(double latitude, double longitude) = 0;
  virtual void CurrentSelection(double latitude, double longitude) = 0;
  virtual void EndSelection() = 0;
};

// A decoded picture: rows top first, bytesPerRow / width bytes a pixel.
struct GlobeBitmap {
  unsigned width = 0, height = 0, samplesPerPixel = 0, bytesPerRow = 0;
  std::vector<unsigned char> bytes;
  bool Empty() const { return width == 0 || height == 0; }
};

// Reads the picture of a resource name ("EarthGLPhysicalTexture", "EarthGLPoliticalTexture",
// "SixArrows"); an empty bitmap when there is none. The program installs one that finds
// the world images; what it lacks of the arrows and the political picture is drawn
// here (the political one from the default world databases, kept in the cache folder).
typedef std::function<GlobeBitmap(const std::string& name)> GlobeBitmapLoader;
GlobeBitmapLoader SetGlobeBitmapLoader(GlobeBitmapLoader loader);
// The process-wide picture of a name, loaded once on first use and kept.
const GlobeBitmap& GlobeSourceBitmap(const std::string& name);
// The six-arrows picture, 70 x 70, its arrows inside the hit boxes of the arrow test.
GlobeBitmap DrawSixArrowsBitmap();
// Reverses the order of the rows in place.
void FlipRows(GlobeBitmap& bitmap);

class EarthGLView : public EarthGLViewNavRequest {
 public:
  // Modifier bits of a mouse event: Shift, Control, Option, Command.
  static constexpr unsigned kModifierMask = 0x1E0000;
  struct MouseEvent {
    double x, y;  // view coordinates: origin bottom left, y up
    unsigned modifierFlags = 0;
  };
  // Radians; the position of a renderer.
  struct Position {
    double latitudinal = 0, longitudinal = 0, transversal = 0;
  };

  EarthGLView(int width, int height);
  ~EarthGLView() override;

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }

  // Host operations.
  void SetDisplayMode(int mode);
  void SetStyle(int style);
  void SetSelectionToUser(std::shared_ptr<EarthGLCore::IInRegion> user, std::shared_ptr<EarthGLCore::IInRegion> natural);
  void SetLatitudinal(double latitudinal, double longitudinal, double transversal) override;
  void SetNavRequester(EarthGLViewNavRequest* requester) { fNavRequester = requester; }
  void SetSelectionRequester(EarthGLViewSelectionRequest* requester) { fSelectionRequester = requester; }
  void InvalidateStyle();

  int DisplayMode() const { return fDisplayMode; }
  bool HasRenderer(int index) const;
  Position RendererPosition(int index) const;
  const EarthGLCore::Renderer3D* Renderer(int index) const;
  std::shared_ptr<const EarthGLCore::Style> CurrentStyle() const { return fStyle; }
  // How often the tinted globe texture has been built.
  unsigned TexturesBuilt() const { return fTexturesBuilt; }
  // Redraws requested since construction.
  unsigned RedrawsRequested() const { return fRedraws; }

  // What the hosts gave the view last, and the headless stand-in for the mouse.
  int StyleNumber() const { return fStyleNumber; }
  Position Orientation() const { return fOrientation; }
  std::shared_ptr<EarthGLCore::IInRegion> UserRegion() const { return fUserRegion; }
  std::shared_ptr<EarthGLCore::IInRegion> NaturalRegion() const { return fNaturalRegion; }
  unsigned SelectionsGiven() const { return fSelectionsGiven; }
  // "style S mode M at LAT LON SPIN selections N" (degrees).
  std::string Describe() const;
  // A scripted gesture, angles in degrees: "press LAT LON", "drag LAT LON" and
  // "release" select (display modes 1 and 2); "center LAT LON" (a press inside the
  // globe, spin kept), "spin DEG" (quarter degrees) and "arrow N" (1 to 6: up, down,
  // left, right, spin up, spin down) navigate (modes 0 and 1). False when the gesture
  // is malformed or the display mode or a missing requester ignores it.
  bool ScriptedGesture(const std::string& gesture);

  // Draws the current picture; null when there is nothing to draw (no style).
  std::unique_ptr<GlobeRasterizer> Draw();

  // The six-arrows rectangle in device coordinates: left, top, right, bottom.
  static void SixArrowsRect(int width, int height, double out[4]);
  // The matrices of the display modes.
  static Matrix4 Matrix(int which);  // 0, 1, 2: M0, M1, M2; 3: identity
  // The matrix of a globe's disk in this view (0 the globe, 1 and 2 the hemispheres):
  // that of its mode, scaled so that the disk is round in a view of any shape.
  Matrix4 DiskMatrix(int which) const;
  // The disk's radius over 0.8, in view pixels: half its box's smaller side.
  double DiskUnit() const;

  // Event mapping.
  void Convert3DEvent(const MouseEvent& e, double* x, double* y, int* side) const;
  void Convert2DEvent(const MouseEvent& e, double* latitude, double* longitude) const;
  // The geographic point under disk coordinates of a side, and radians rounded to whole degrees.
  Spherical PointOnDisk(int side, double x, double y) const;
  static Spherical PointOnDisk(const Position& position, double x, double y);
  static double RoundToDegree(double radians);

  // Gestures.
  bool HandleArrowEvent(const MouseEvent& e);
  void DoArrowEvent();
  void TimerArrowEvent();
  void MouseDown(const MouseEvent& e);
  void MouseDragged(const MouseEvent& e);
  void MouseUp(const MouseEvent& e);
  bool ArrowTimerRunning() const { return fArrowTimer != 0; }
  int ArrowHit() const { return fArrowHit; }
  bool Rotating() const { return fRotating; }
  bool Selecting() const { return fSelecting; }

 private:
  struct Slot;
  void MakeCurrentStyle();
  void RequestRedraw() { ++fRedraws; }
  void StopArrowTimer();
  void DrawSphere(GlobeRasterizer& r, const Slot* slot, const Matrix4& m);
  void DrawGraticule(GlobeRasterizer& r, const Slot* slot, const Matrix4& m);
  void DrawAxis(GlobeRasterizer& r, const Slot* slot, const Matrix4& m);
  void DrawCross(GlobeRasterizer& r, const Matrix4& m);
  void DrawSixArrows(GlobeRasterizer& r);
  void Draw2DMap(GlobeRasterizer& r);
  void MouseDownUnguarded(const MouseEvent& e);
  void MouseDraggedUnguarded(const MouseEvent& e);
  // Sends a centre of a disk's own renderer to the navigation requester.
  void SendCentre(int side, double phi, double lambda, double sigma);

  int fWidth, fHeight;
  EarthGLViewNavRequest* fNavRequester;
  EarthGLViewSelectionRequest* fSelectionRequester = nullptr;
  double fRotateInitialX = 0, fRotateInitialY = 0, fRotateInitialSigma = 0;
  bool fRotating = false, fSelecting = false;
  // A press inside the rim holds the pressed point: a drag turns the globe after it,
  // from the disk's position as the press centred it.
  bool fGrabbing = false;
  Position fGrabCentre;
  int fStyleNumber = 0, fDisplayMode = 0, fMouseDownSide = 0;
  int fArrowTimer = 0, fArrowTimerCountdown = 0, fArrowHit = 0;

  std::shared_ptr<EarthGLCore::Style> fStyle;
  std::unique_ptr<Slot> fRenderers[2];
  std::vector<unsigned char> fTintedPixels;
  std::shared_ptr<EarthGLCore::IInRegion> fUserRegion, fNaturalRegion;
  std::shared_ptr<EarthGLCore::Texture> fSixArrowsTexture, fGlobeTexture;
  unsigned fTexturesBuilt = 0, fRedraws = 0;
  Position fOrientation;
  unsigned fSelectionsGiven = 0;
};

}  // namespace Platform
