/*
 * Draws a graphics port's paths, text, transformations and transparency groups on a cairo context,
 * and measures text with the same font selection. Coordinates and matrices are tested against
 * GraphicsPortRules before cairo sees them, because an error in a cairo context sticks and stops
 * all later drawing. Text goes through CairoShowText, which either lets cairo show the glyphs or
 * fills their outlines when the font is too large or too distorted for FreeType. Measuring uses
 * one context shared by the whole process under a mutex, separate from the contexts drawn on. PNG
 * output and repeated drawing until a picture settles are helpers beside the port.
 */
#include "CairoGraphicsPort.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "DrawableText.h"
#include "FileFailures.h"
#include "FontHandling.h"
#include "Formatting.h"
#include "GraphicsPortRules.h"
#include "ReplacingFile.h"
#include "TestStuff.h"
#include "VrmAssert.h"

namespace {

UTFString<UTF8StringTraits> CairoErrorText(cairo_status_t status) {
  return Formatting::Substitute(UTFString<UTF8StringTraits>("Cairo error ^1: ^2"),
                                Formatting::Int(static_cast<int>(status)),
                                UTFString<UTF8StringTraits>(cairo_status_to_string(status)));
}

// A cairo face for the face at index of a font file; null when cairo refuses it.
cairo_font_face_t* FontFaceForFile(const UTFString<UTF8StringTraits>& file, long index) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, static_cast<int>(index));
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  // cairo reports a failure through a face in an error state, not through null, so the status has
  // to be asked.
  if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) return face;
  cairo_font_face_destroy(face);
  return nullptr;
}

// A cairo face for the face the font tables draw a PostScript name with, made from its
// file alone once per name and kept for the process (cairo's own choice makes per-name
// faces that are never freed).
cairo_font_face_t* FontFaceForPSName(const UTFString<UTF8StringTraits>& psName) {
  // The lock is held while the face is made, so two threads cannot make the same one twice. The
  // cache owns the faces: callers must not destroy what they get, and cairo_set_font_face takes
  // its own reference.
  static std::mutex m;
  static auto* cache = new std::map<std::string, cairo_font_face_t*>;
  std::lock_guard<std::mutex> lock(m);
  auto found = cache->find(psName.Units());
  if (found != cache->end()) return found->second;
  // A null result is cached too, so a name that failed once goes straight to cairo's choice
  // afterwards and is not looked up again.
  cairo_font_face_t* face = nullptr;
  try {
    const Fonts::DrawnFace drawn = Fonts::FaceForPSName(psName);
    face = FontFaceForFile(drawn.fPath, drawn.fIndex);
  } catch (const std::exception&) {
    face = nullptr;  // cairo's own choice for the name
  }
  (*cache)[psName.Units()] = face;
  return face;
}

// cairo fills the outlines of glyphs whose font matrix reaches further than this itself.
constexpr double kMaxRenderedPixelsPerEm = 10240;
// Glyphs FreeType renders itself overflow its rasterizer from about 550 pixels on when
// they are far wider than high, or higher than wide, and from about 900 when they are
// turned off the axes (rotated or sheared) at all: such text is filled from its outlines.
constexpr double kMaxStrainedPixelsPerEm = 512;
constexpr double kThinRatio = 16;

// A reduction other than 0 and 1 always comes with outlines set. With a reduction of 0 or 1,
// reduced is the unchanged transformation.
struct FontScale {
  double reduction;        // 1: the font's size in device pixels; 0: no size shows the text
  bool outlines;           // filled from its outlines
  cairo_matrix_t reduced;  // the transformation the outlines are taken under
};

// How much smaller than the context's font text must be taken for FreeType (which
// takes at most 65,535 pixels per em: a size that rounds to 65,536 fails, and cairo
// keeps the failure with the face), and whether it is filled from its outlines. The
// font is measured in device pixels, through the whole matrix: the font matrix, the
// transformation and the device scale.
FontScale FontReduction(cairo_t* context, const cairo_matrix_t& ctm) {
  cairo_matrix_t font, scale;
  cairo_get_font_matrix(context, &font);
  // cairo applies the first operand first: font space to user space, then user space to device
  // space.
  cairo_matrix_multiply(&scale, &font, &ctm);
  double dx = 1, dy = 1;
  // Asked of the group target, because inside a transparency group the drawing goes to the group's
  // surface. xx and xy produce device x and so take dx; yx and yy produce device y and take dy.
  cairo_surface_get_device_scale(cairo_get_group_target(context), &dx, &dy);
  scale.xx *= dx;
  scale.xy *= dx;
  scale.yx *= dy;
  scale.yy *= dy;
  const GraphicsMatrix m(scale.xx, scale.yx, scale.xy, scale.yy, 0, 0);
  // Here the font's x axis has shrunk to nothing. If the y axis is zero as well, the text takes
  // the ordinary way and shows nothing; otherwise it is skipped through reduction 0.
  if (std::hypot(m.a, m.b) == 0)  // size 0 draws nothing, as cairo does
    return {m.c == 0 && m.d == 0 ? 1.0 : 0.0, false, ctm};
  if (GraphicsPortRules::Font(m)) return {0, false, ctm};
  const double k = GraphicsPortRules::OutlineReduction(m);
  if (k == 1) {
    double longest = 0, shortest = 0;
    GraphicsPortRules::Stretches(m, longest, shortest);
    // Upright, mirrored and quarter-turned text has one pair of zero entries and does not count as
    // turned.
    const bool turned = !(m.b == 0 && m.c == 0) && !(m.a == 0 && m.d == 0);
    // Above 512 pixels, turned text is always strained, upright text only when thin. With
    // stretches of 600 and 30 it is strained, since 600 exceeds 16 * 30 = 480; with 600 and 40 the
    // limit is 640 and it is not.
    const bool strained = longest > kMaxStrainedPixelsPerEm && (turned || longest > kThinRatio * shortest);
    // The larger device extent, across or down, of one em square under the matrix. Past
    // kMaxRenderedPixelsPerEm cairo fills the outlines without help, so outlines stays false.
    const double reach = std::max(std::fabs(m.a) + std::fabs(m.c), std::fabs(m.b) + std::fabs(m.d));
    return {1, strained && reach <= kMaxRenderedPixelsPerEm, ctm};
  }
  cairo_matrix_t reduced = ctm;
  // The scale applies before the rest of the transformation, so the translation is kept and only
  // the size of what is drawn shrinks by k.
  cairo_matrix_scale(&reduced, 1 / k, 1 / k);
  // Setting a matrix that cannot be inverted would put the context into its error state, so such
  // text is not shown at all.
  const bool inverts = GraphicsPortRules::Invertible(
      GraphicsMatrix(reduced.xx, reduced.yx, reduced.xy, reduced.yy, reduced.x0, reduced.y0));
  return {inverts ? k : 0, true, reduced};
}

// Unhinted metrics, so that sizes scale and measuring agrees with drawing.
void SetTextOptions(cairo_t* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

}  // namespace

// A write callback for cairo, with file pointing to a File::IFileAccess. No exception may pass
// through cairo's C code, so it is noted with the collector and turned into a status that makes
// cairo stop writing; WritePNGFile then throws on its own side.
cairo_status_t CairoWriteToFileAccess(void* file, const unsigned char* data, unsigned int length) {
  try {
    static_cast<File::IFileAccess*>(file)->Write(data, length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    FileFailures::Collector::NoteCurrent();
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

void WritePNGFile(cairo_surface_t* surface, const UTFString<UTF8StringTraits>& path) {
  cairo_surface_flush(surface);
  FileFailures::Writing(path.Units(), [&](const FileFailures::WriteWatch& watch) {
    File::ReplacingFile out(path);
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(surface, &CairoWriteToFileAccess, out.GetFile().get());
    // Throwing here skips Commit, so a partly written picture is never committed. cairo's own text
    // is handed over as the alternative to a collected failure, which tells more than a general
    // write error.
    if (status != CAIRO_STATUS_SUCCESS)
      throw Formatting::Exception(UTF8String(watch.CollectedOr(cairo_status_to_string(status))));
    out.Commit();
  });
}

// Each pass draws over the result of the one before on the same surface, which is not cleared in
// between; draw must cover what it wants replaced. settled is asked after each pass, so with
// maxPasses 5 and a picture settled after the second, draw runs twice. If it never settles, the
// last pass is returned without notice; with maxPasses 0 the surface stays transparent.
std::shared_ptr<cairo_surface_t> DrawSettledPicture(unsigned width, unsigned height, unsigned maxPasses,
                                                   const std::function<void(cairo_t*)>& draw,
                                                   const std::function<bool()>& settled) {
  const std::shared_ptr<cairo_surface_t> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)), &cairo_surface_destroy);
  ThrowOnCairoError(cairo_surface_status(surface.get()));
  for (unsigned pass = 0; pass < maxPasses; ++pass) {
    cairo_t* cr = cairo_create(surface.get());
    draw(cr);
    // The status belongs to the context and must be read before that is destroyed. Destroying
    // before throwing keeps a failed pass from leaking it.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    ThrowOnCairoError(status);
    if (settled()) break;
  }
  return surface;
}

void ThrowOnCairoError(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  throw Formatting::Exception(CairoErrorText(status));
}

// Sets the face and the text options but leaves the font size alone. Drawing and TextMeasurer both
// select fonts here, which keeps their widths in agreement.
void CairoSelectFontByPSName(cairo_t* context, const UTFString<UTF8StringTraits>& psName) {
  SetTextOptions(context);
  cairo_font_face_t* face = FontFaceForPSName(psName);
  if (face)
    cairo_set_font_face(context, face);
  else
    cairo_select_font_face(context, psName.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// Calls draw once, or not at all when no size can show the text. draw must make its text only
// through the function it is given, cairo_show_text or cairo_text_path, and may move the current
// point in between. Either way the caller's path survives and the current point ends up after the
// text.
void CairoShowText(cairo_t* context, const std::function<void(CairoTextCall)>& draw) {
  cairo_matrix_t ctm;
  cairo_get_matrix(context, &ctm);
  const FontScale font = FontReduction(context, ctm);
  const double k = font.reduction;
  if (k == 0) return;
  if (!font.outlines) {
    draw(&cairo_show_text);
    return;
  }
  // The text's user coordinates stay the same: under the reduced transformation they
  // give outlines k times smaller, which the full one puts back to size.
  const bool hasPoint = cairo_has_current_point(context);
  double x = 0, y = 0;
  cairo_get_current_point(context, &x, &y);
  // cairo_fill fills and then clears the whole path, so a path the caller has begun is set aside
  // to keep it from being filled with the glyphs.
  cairo_path_t* outside = cairo_copy_path(context);
  cairo_new_path(context);
  cairo_set_matrix(context, &font.reduced);
  // The same user coordinates are set again under the reduced matrix, as cairo stores the path in
  // device space and the old point would now read differently.
  if (hasPoint) cairo_move_to(context, x, y);
  draw(&cairo_text_path);
  const bool moved = cairo_has_current_point(context);
  // Read while the reduced matrix is still set, so that x and y are user coordinates that also
  // hold under the full one.
  cairo_get_current_point(context, &x, &y);
  // cairo copies paths in user coordinates. With a plain scale of 1000 and k = 4, a point at user
  // x 2 lies at device x 500 here, is copied as 2, and lands at 2000 when appended under the full
  // matrix.
  cairo_path_t* glyphs = cairo_copy_path(context);
  // Without this the reduced outlines would still be in the path and be filled along with the
  // full-sized ones.
  cairo_new_path(context);
  cairo_set_matrix(context, &ctm);
  cairo_append_path(context, glyphs);
  cairo_path_destroy(glyphs);
  cairo_fill(context);
  cairo_append_path(context, outside);
  cairo_path_destroy(outside);
  if (moved) cairo_move_to(context, x, y);
}

// ---------------------------------------------------------------------------
// The port

CairoGraphicsPortImpl::CairoGraphicsPortImpl(const GStateTracker& tracker, cairo_t* context, bool flipped)
    : fTracker(tracker), fContext(context), fFlipped(flipped) {}

// Since a cairo error stays in the context, this one check reports a failure of any earlier call.
// It asserts because a destructor must not throw.
CairoGraphicsPortImpl::~CairoGraphicsPortImpl() {
  const cairo_status_t status = cairo_status(fContext);
  if (status != CAIRO_STATUS_SUCCESS)
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, CairoErrorText(status).c_str());
}

void CairoGraphicsPortImpl::set_source_rgba(float red, float green, float blue, float alpha) {
  cairo_set_source_rgba(fContext, red, green, blue, alpha);
}
void CairoGraphicsPortImpl::set_line_width(float width) { cairo_set_line_width(fContext, width); }
void CairoMoveTo(cairo_t* context, double x, double y) {
  // A refused point leaves the path without a current point, so the next line starts afresh there
  // and does not run from an older point.
  if (GraphicsPortRules::Placed(x, y))
    cairo_move_to(context, x, y);
  else
    cairo_new_sub_path(context);
}
// For the points A, a refused one, then C, no line joins A to C: C merely begins a new piece.
void CairoLineTo(cairo_t* context, double x, double y) {
  if (GraphicsPortRules::Placed(x, y))
    cairo_line_to(context, x, y);
  else
    cairo_new_sub_path(context);
}
void CairoCurveTo(cairo_t* context, double x1, double y1, double x2, double y2, double x3, double y3) {
  // One refused control point drops the whole curve.
  if (GraphicsPortRules::Placed(x1, y1) && GraphicsPortRules::Placed(x2, y2) && GraphicsPortRules::Placed(x3, y3))
    cairo_curve_to(context, x1, y1, x2, y2, x3, y3);
  else
    cairo_new_sub_path(context);
}

// The path and painting calls do nothing while the level is undrawn. Colours, widths and fonts are
// still set, as they cannot show without drawing and restore() undoes them.
void CairoGraphicsPortImpl::move_to(double x, double y) {
  if (!Undrawn()) CairoMoveTo(fContext, x, y);
}
void CairoGraphicsPortImpl::line_to(double x, double y) {
  if (!Undrawn()) CairoLineTo(fContext, x, y);
}
void CairoGraphicsPortImpl::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!Undrawn()) CairoCurveTo(fContext, x1, y1, x2, y2, x3, y3);
}
void CairoGraphicsPortImpl::stroke() {
  if (!Undrawn()) cairo_stroke(fContext);
}
void CairoGraphicsPortImpl::fill() {
  if (!Undrawn()) cairo_fill(fContext);
}

// Both the new matrix and its product with the current one are tested, since two acceptable
// matrices can combine into one that is not. When either is refused, cairo's matrix stays as it
// was and the current depth is marked undrawn; later transformations are then ignored too.
void CairoTransformLevels::Transform(cairo_t* context, const GraphicsMatrix& m) {
  if (Undrawn()) return;
  cairo_matrix_t matrix, product;
  cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
  cairo_get_matrix(context, &product);
  cairo_matrix_multiply(&product, &matrix, &product);
  const GraphicsMatrix full(product.xx, product.yx, product.xy, product.yy, product.x0, product.y0);
  if (GraphicsPortRules::Matrix(m) || GraphicsPortRules::Matrix(full)) {
    fUndrawnDepth = fDepth;
    // Drops the path begun before the refused transformation, so that it cannot be painted later.
    cairo_new_path(context);
    return;
  }
  cairo_transform(context, &matrix);
}

void CairoGraphicsPortImpl::transform(const GraphicsMatrix& m) { fLevels.Transform(fContext, m); }

void CairoGraphicsPortImpl::save() {
  // Saved even while undrawn: the depth in fLevels has to move in step with cairo's own stack, or
  // drawing would resume at the wrong restore.
  cairo_save(fContext);
  fLevels.Enter();
}
void CairoGraphicsPortImpl::restore() {
  cairo_restore(fContext);
  fLevels.Leave();
}

// An alpha of exactly 1 needs no separate surface and costs only a save. The alpha is remembered
// because end_transparency_group must take the same branch, or cairo's group and save calls would
// not pair up.
void CairoGraphicsPortImpl::begin_transparency_group(float alpha) {
  fGroupAlphas.push_back(alpha);
  cairo_save(fContext);
  if (!(alpha == 1)) cairo_push_group_with_content(fContext, CAIRO_CONTENT_COLOR_ALPHA);
  fLevels.Enter();
}

void CairoGraphicsPortImpl::end_transparency_group() {
  // An end without a begin is ignored; going on would restore a state that was never saved here.
  if (fGroupAlphas.empty()) return;
  const float alpha = fGroupAlphas.back();
  if (!(alpha == 1)) {
    cairo_pop_group_to_source(fContext);
    cairo_paint_with_alpha(fContext, alpha);
  }
  // Matches the save made before the group was pushed, and also brings back the source colour that
  // popping the group replaced.
  cairo_restore(fContext);
  fGroupAlphas.pop_back();
  fLevels.Leave();
}

void CairoGraphicsPortImpl::ShowTextHelper(const UTFString<UTF8StringTraits>& shown) {
  const UTF8String text = DrawableText(shown);
  // set_tracking does nothing in this class, so the value comes from the tracker at the time of
  // drawing.
  const float tracking = fTracker.Current().fTracking;
  CairoShowText(fContext, [&](CairoTextCall show) {
    if (tracking == 0) {
      show(fContext, text.c_str());
      return;
    }
    std::vector<UTFString<UTF8StringTraits>> characters;
    SplitCharactersInUTF8String(text, characters);
    for (const auto& c : characters) {
      show(fContext, c.c_str());
      // The gap is added after the last character as well: "Foo" with tracking 2 ends 6 units
      // further on, as TextMeasurer::Measure reckons it.
      cairo_rel_move_to(fContext, tracking, 0);
    }
  });
}

void CairoGraphicsPortImpl::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  // Text at a refused position is dropped whole, and the current point stays where it was.
  if (Undrawn() || !GraphicsPortRules::Placed(x, y)) return;
  cairo_move_to(fContext, x, y);
  if (!fFlipped) {
    ShowTextHelper(text);
    return;
  }
  // Mirror about the text's own origin so that it stands upright.
  cairo_matrix_t saved;
  cairo_get_matrix(fContext, &saved);
  double cx = 0, cy = 0;
  cairo_get_current_point(fContext, &cx, &cy);
  cairo_translate(fContext, cx, cy);
  cairo_scale(fContext, 1, -1);
  ShowTextHelper(text);
  double ox = 0, oy = 0;
  // The end of the text, measured from its origin in the mirrored coordinates. For a start at (10,
  // 20) and an advance of 30 it is (30, 0), which becomes (40, 20) once the saved matrix is back;
  // y is subtracted to undo the mirroring.
  cairo_get_current_point(fContext, &ox, &oy);
  cairo_set_matrix(fContext, &saved);
  cairo_move_to(fContext, cx + ox, cy - oy);
}

void CairoGraphicsPortImpl::set_font_face(const UTFString<UTF8StringTraits>& name) {
  CairoSelectFontByPSName(fContext, name);
}

void CairoGraphicsPortImpl::set_font_size(float size) { cairo_set_font_size(fContext, size); }
// Read from the tracker when text is shown.
void CairoGraphicsPortImpl::set_tracking(float) {}

void CairoGraphicsPortImpl::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  const std::vector<double> dashes(dashes_points.begin(), dashes_points.end());
  // cairo takes an empty list, a count of 0, as a solid line.
  cairo_set_dash(fContext, dashes.empty() ? nullptr : dashes.data(), static_cast<int>(dashes.size()), offset_points);
}

CairoGraphicsPort::CairoGraphicsPort(cairo_t* context, bool flipped)
    : fTracker(GStateTracker::GState::Default()), fImpl(fTracker, context, flipped) {
  // The tracker is attached beside the cairo port because fImpl reads the current tracking from
  // it.
  AddImpl(&fTracker);
  AddImpl(&fImpl);
}

// ---------------------------------------------------------------------------
// Text measurement

std::mutex TextMeasurer::gMutex;
// These are shared by all measurers and touched only under gMutex. gFace and gSize record what
// gContext is set to, so that measuring again with the same font skips the selection.
std::shared_ptr<cairo_surface_t> TextMeasurer::gSurface;
std::shared_ptr<cairo_t> TextMeasurer::gContext;
UTFString<UTF8StringTraits> TextMeasurer::gFace;
float TextMeasurer::gSize = 0;

// The caller must hold gMutex. A failed context is useless from then on, so it is dropped before
// throwing and the next Measure makes a new one.
void TextMeasurer::CheckContext() {
  if (!gContext) return;
  const cairo_status_t status = cairo_status(gContext.get());
  if (status == CAIRO_STATUS_SUCCESS) return;
  gContext.reset();
  ThrowOnCairoError(status);
}

// Takes the lock itself, so it must not be called from code that already holds gMutex, which is
// not recursive; Measure calls CheckContext directly.
void TextMeasurer::HandleCairoErrors() {
  std::lock_guard<std::mutex> lock(gMutex);
  CheckContext();
}

void TextMeasurer::Measure(const UTFString<UTF8StringTraits>& measured, Extents& out) {
  const UTF8String text = DrawableText(measured);
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gSurface) {
    // One pixel is enough, as only the metrics are asked for and nothing is drawn.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      throw Formatting::Exception("Cannot create TextMeasurer cairo image surface");
    }
    gSurface.reset(surface, &cairo_surface_destroy);
  }
  if (!gContext) {
    cairo_t* context = cairo_create(gSurface.get());
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(context);
      throw Formatting::Exception("Cannot create TextMeasurer cairo context");
    }
    gContext.reset(context, &cairo_destroy);
    SetTextOptions(context);
    // A fresh context has cairo's default face and size.
    gFace = UTFString<UTF8StringTraits>();
    gSize = 0;
  }
  cairo_t* context = gContext.get();
  if (fFontFace != gFace) {
    // Recorded before cairo is asked. If the selection fails, CheckContext drops the context, and
    // making the next one clears this record.
    gFace = fFontFace;
    CairoSelectFontByPSName(context, fFontFace);
    CheckContext();
  }
  if (fFontSize != gSize) {
    gSize = fFontSize;
    cairo_set_font_size(context, fFontSize);
    CheckContext();
  }
  cairo_text_extents_t e;
  cairo_text_extents(context, text.c_str(), &e);
  CheckContext();
  UTFString<UTF32StringTraits> codePoints;
  // Tracking counts once per code point, so "Foo" with tracking 2 is 6 wider. Text that cannot be
  // converted is measured without tracking.
  const double n = codePoints.ConvertFrom(text) == conversionOK ? static_cast<double>(codePoints.size()) : 0.0;
  out.fXBearing = e.x_bearing;
  // cairo's y runs downwards, giving a negative bearing for ink above the baseline; the sign is
  // turned so that upwards is positive. out is filled only after the last check, so it is
  // unchanged when measuring throws.
  out.fYBearing = -e.y_bearing;
  out.fWidth = e.width + n * fTracking;
  out.fHeight = e.height;
  out.fXAdvance = e.x_advance + n * fTracking;
  out.fYAdvance = e.y_advance;
}

// ---------------------------------------------------------------------------
// Self-test

namespace CairoGraphicsportTesting {

namespace {
bool CloseEnough(double a, double b, double tolerance = 1e-9) { return std::fabs(a - b) <= tolerance; }
}  // namespace

// Compares measurements with one another and with generous multiples of the size, not with exact
// widths, so that it holds whichever face stands in for the name.
void TestTextMeasurer() {
  const double t = 10;
  TextMeasurer m;
  m.fFontFace = UTFString<UTF8StringTraits>("Helvetica");
  m.fFontSize = 10;
  m.fTracking = 0;
  TextMeasurer::Extents eFoo10, eFooFoo10, eFoo20, eFoo10Tracked;
  m.Measure(UTFString<UTF8StringTraits>("Foo"), eFoo10);
  m.Measure(UTFString<UTF8StringTraits>("FooFoo"), eFooFoo10);
  m.fFontSize = 20;
  m.Measure(UTFString<UTF8StringTraits>("Foo"), eFoo20);
  m.fFontSize = 10;
  m.fTracking = 2;
  m.Measure(UTFString<UTF8StringTraits>("Foo"), eFoo10Tracked);

  TEST_EXPECT(eFoo10.fXBearing >= 0);
  TEST_EXPECT(eFoo10.fYBearing > 0 && eFoo10.fYBearing < 2 * t);
  TEST_EXPECT(eFoo10.fWidth > 0 && eFoo10.fWidth < 4 * t);
  TEST_EXPECT(eFoo10.fHeight > 0 && eFoo10.fHeight < 2 * t);
  TEST_EXPECT(eFoo10.fXAdvance > 0 && eFoo10.fXAdvance < 4 * t);
  TEST_EXPECT(CloseEnough(eFoo10.fYAdvance, 0));
  TEST_EXPECT(CloseEnough(eFooFoo10.fHeight, eFoo10.fHeight));
  // The tolerance allows for the space between the two words, which is part of the ink width of
  // "FooFoo" but not of twice "Foo".
  TEST_EXPECT(CloseEnough(eFooFoo10.fWidth, 2 * eFoo10.fWidth, 2.0));
  TEST_EXPECT(CloseEnough(eFoo20.fHeight, 2 * eFoo10.fHeight, 1.0));
  TEST_EXPECT(CloseEnough(eFoo20.fWidth, 2 * eFoo10.fWidth, 1.0));
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fHeight, eFoo10.fHeight));
  // Tracking 2 for each of three characters, the last one included.
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fWidth, eFoo10.fWidth + 2 * 3));
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fXBearing, eFoo10.fXBearing));
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fYBearing, eFoo10.fYBearing));
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fXAdvance, eFoo10.fXAdvance + 2 * 3));
  TEST_EXPECT(CloseEnough(eFoo10Tracked.fYAdvance, eFoo10.fYAdvance));
}

}  // namespace CairoGraphicsportTesting

static TestCollector::Registrar sRegTestTextMeasurer("TestTextMeasurer", &CairoGraphicsportTesting::TestTextMeasurer);
