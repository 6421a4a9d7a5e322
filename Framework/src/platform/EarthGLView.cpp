/*
 * Draws a globe, two hemispheres or a flat map into a CPU raster and turns mouse or scripted
 * gestures into requests for a new position or selection. Each draw first makes sure there is a
 * current style with its tinted texture, then paints layer by layer through matrices that fit the
 * view's size. Gestures never write the renderers' positions themselves: they call the navigation
 * requester, which is the view itself until a host installs its own, and SetLatitudinal then
 * stores the position. Decoded pictures sit in a cache shared by all views, while tinted pixels,
 * styles and gesture flags belong to one view. A change of display mode makes new renderers, so
 * SetLatitudinal must follow before a globe shows again.
 */
#include "EarthGLView.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "Platform.h"
#include "PoliticalTexture.h"
#include "PostedFailures.h"

namespace Platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
// The graticule lies slightly outside the sphere, so its lines don't coincide with the textured
// surface.
constexpr float kGlobeRadius = 0.8f, kGraticuleRadius = 0.803f;

// Built on first use, so a loader can be installed whatever the order in which other static
// objects are initialised.
GlobeBitmapLoader& Loader() {
  static GlobeBitmapLoader loader;
  return loader;
}
std::map<std::string, GlobeBitmap>& LoadedBitmaps() {
  static auto* loaded = new std::map<std::string, GlobeBitmap>;  // kept for the process
  return *loaded;
}

// Brings an angle into -180° to 180° by whole turns, both ends left as they are: 190° becomes
// -170°. The argument must be finite, because subtracting a turn from infinity never brings it
// into range.
double Wrap(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// Degrees rounded to a multiple of 1 / steps with ties to even; a tie that the
// conversion from radians has blurred still counts as a tie.
double RoundDegrees(double radians, double steps) {
  // Half a degree may come back from radians as 0.49999999999999994. Rounding to nine decimals
  // restores the exact tie, which nearbyint, in the default rounding mode, sends to the even
  // neighbour: 0.5 gives 0 and 1.5 gives 2. With steps = 4, 10.2° becomes 40.8, then 41, hence
  // 10.25°.
  const double d = std::round(radians / kDegree * steps * 1e9) / 1e9;
  return std::nearbyint(d) / steps * kDegree;
}

void Triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A curved arrow around (cx, cy), pointing clockwise when clockwise is set.
void SpinArrow(cairo_t* cr, double cx, double cy, bool clockwise) {
  // Cairo's y axis points down, so growing angles run clockwise on screen. Both arcs pass over the
  // top: one from the left to the upper right, the other from the right to the upper left. The
  // fill or stroke before has cleared the path, so no line joins the arc to an earlier shape.
  const double r = 6;
  cairo_set_line_width(cr, 2.5);
  if (clockwise)
    cairo_arc(cr, cx, cy, r, kPi, 1.75 * kPi);
  else
    cairo_arc_negative(cr, cx, cy, r, 0, -0.75 * kPi);
  cairo_stroke(cr);
  // The head sits where the arc ends, so these angles must match the end angles passed to the arc
  // calls above.
  const double end = clockwise ? 1.75 * kPi : -0.75 * kPi;
  const double ex = cx + r * std::cos(end), ey = cy + r * std::sin(end);
  Triangle(cr, ex - 4, ey - 2, ex + 3, ey + 3, ex + (clockwise ? -2 : 2), ey + 5);
}

}  // namespace

// Swaps the loader and hands back the old one, so that a caller can restore it later. Clearing the
// cache makes the next request go through the new loader; it also ends the life of every reference
// GlobeSourceBitmap has returned.
GlobeBitmapLoader SetGlobeBitmapLoader(GlobeBitmapLoader loader) {
  GlobeBitmapLoader previous = std::move(Loader());
  Loader() = std::move(loader);
  LoadedBitmaps().clear();
  return previous;
}

// Asks the cache, then the loader, then the built-in drawing for the two names that have one. An
// empty result is cached too, so a missing picture is not looked for again until the loader
// changes. The returned reference survives later insertions, because a std::map doesn't move its
// elements.
const GlobeBitmap& GlobeSourceBitmap(const std::string& name) {
  auto found = LoadedBitmaps().find(name);
  if (found != LoadedBitmaps().end()) return found->second;
  GlobeBitmap b;
  if (Loader()) b = Loader()(name);
  if (b.Empty() && name == "SixArrows") b = DrawSixArrowsBitmap();
  if (b.Empty() && name == "EarthGLPoliticalTexture") b = PoliticalTexture();
  return LoadedBitmaps().emplace(name, std::move(b)).first->second;
}

void FlipRows(GlobeBitmap& b) {
  // The test for height keeps 0 - 1 from wrapping to a huge unsigned row number. With five rows, 0
  // and 4 are swapped, then 1 and 3, and row 2 stays.
  for (unsigned top = 0, bottom = b.height ? b.height - 1 : 0; top < bottom; ++top, --bottom)
    std::swap_ranges(b.bytes.begin() + std::ptrdiff_t(top) * b.bytesPerRow,
                     b.bytes.begin() + std::ptrdiff_t(top + 1) * b.bytesPerRow,
                     b.bytes.begin() + std::ptrdiff_t(bottom) * b.bytesPerRow);
}

GlobeBitmap DrawSixArrowsBitmap() {
  constexpr int kSide = 70;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.22, 0.22, 0.25);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
  Triangle(cr, 33.5, 13, 27, 29, 40, 29);   // 1: north
  Triangle(cr, 33.5, 60, 27, 44, 40, 44);   // 2: south
  Triangle(cr, 9, 36, 28, 30, 28, 42);      // 3: west
  Triangle(cr, 57, 36, 40, 30, 40, 42);     // 4: east
  SpinArrow(cr, 16, 16, false);             // 5: spin one way
  SpinArrow(cr, 50, 16, true);              // 6: and the other
  cairo_destroy(cr);
  // Cairo may hold drawing back, so the surface must be flushed before its memory is read
  // directly.
  cairo_surface_flush(surface);
  GlobeBitmap b;
  b.width = b.height = kSide;
  b.samplesPerPixel = 4;
  b.bytesPerRow = kSide * 4;
  b.bytes.resize(std::size_t(kSide) * kSide * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo chooses the row length, so source rows are addressed by its stride and the tightly
  // packed target rows by kSide.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // An RGB24 pixel is a 32-bit word in native byte order with red in bits 16 to 23. Reading it
      // as a word and shifting gives R, G, B on any machine. The top byte is unused by cairo, so
      // alpha is set to 255 here.
      uint32_t p;
      std::memcpy(&p, data + std::size_t(y) * stride + x * 4, 4);
      unsigned char* q = &b.bytes[(std::size_t(y) * kSide + x) * 4];
      q[0] = (p >> 16) & 255;
      q[1] = (p >> 8) & 255;
      q[2] = p & 255;
      q[3] = 255;
    }
  cairo_surface_destroy(surface);
  return b;
}

struct EarthGLView::Slot {
  EarthGLCore::Renderer3D renderer;
  Position position;
  bool positioned = false;  // an unpositioned renderer draws nothing
};

// The sizes are kept at 1 or more because the event and matrix code divides by them. Being its own
// navigation requester, a view without a host turns directly under the mouse.
EarthGLView::EarthGLView(int width, int height)
    : fWidth(std::max(width, 1)), fHeight(std::max(height, 1)), fNavRequester(this) {
  SetDisplayMode(0);
}

// The timer's callback captures this, so it must not outlive the view.
EarthGLView::~EarthGLView() { StopArrowTimer(); }

// Mode 0 has one renderer, mode 1 has two, and other modes have none. The new slots are
// unpositioned, even when the mode is the same as before.
void EarthGLView::SetDisplayMode(int mode) {
  fDisplayMode = mode;
  fRenderers[0].reset();
  fRenderers[1].reset();
  if (mode == 0 || mode == 1) fRenderers[0] = std::make_unique<Slot>();
  if (mode == 1) fRenderers[1] = std::make_unique<Slot>();
  RequestRedraw();
}

void EarthGLView::SetStyle(int style) {
  fStyleNumber = style;
  InvalidateStyle();
}

void EarthGLView::SetSelectionToUser(std::shared_ptr<EarthGLCore::IInRegion> user,
                                     std::shared_ptr<EarthGLCore::IInRegion> natural) {
  fUserRegion = std::move(user);
  fNaturalRegion = std::move(natural);
  ++fSelectionsGiven;
  InvalidateStyle();
}

void EarthGLView::SetLatitudinal(double latitudinal, double longitudinal, double transversal) {
  fOrientation = {latitudinal, longitudinal, transversal};
  // The second hemisphere is centred on the antipode, seen from behind: latitude and spin change
  // sign and longitude gains half a turn. A centre of 30°, 20° with spin 10° gives the other disk
  // -30°, 200° and -10°. SendCentre reverses this mapping, so the two must change together.
  const Position positions[2] = {{latitudinal, longitudinal, transversal},
                                 {-latitudinal, longitudinal + kPi, -transversal}};
  for (int k = 0; k < 2; ++k)
    if (fRenderers[k]) {
      fRenderers[k]->position = positions[k];
      fRenderers[k]->renderer.SetPosition(positions[k].latitudinal, positions[k].longitudinal,
                                          positions[k].transversal);
      fRenderers[k]->positioned = true;
    }
  RequestRedraw();
}

// Only drops the style; the costly tinting waits for the next Draw, so several changes in a row
// cost one rebuild.
void EarthGLView::InvalidateStyle() {
  fStyle.reset();
  fTintedPixels.clear();
  RequestRedraw();
}

bool EarthGLView::HasRenderer(int index) const { return fRenderers[index] != nullptr; }

EarthGLView::Position EarthGLView::RendererPosition(int index) const {
  return fRenderers[index] ? fRenderers[index]->position : Position();
}

const EarthGLCore::Renderer3D* EarthGLView::Renderer(int index) const {
  return fRenderers[index] ? &fRenderers[index]->renderer : nullptr;
}

void EarthGLView::MakeCurrentStyle() {
  if (fStyle) return;
  auto style = EarthGLCore::MakeStyle(fStyleNumber, fDisplayMode);
  fStyle = style;
  // The bitmap belongs to the shared cache and stays there until a loader is installed.
  const GlobeBitmap& source =
      GlobeSourceBitmap(fStyleNumber == 1 ? "EarthGLPoliticalTexture" : "EarthGLPhysicalTexture");
  if (!source.Empty()) {
    // The tint goes into this view's own copy, which keeps the cached picture unchanged for other
    // views and for the next tinting. The copy also gives the buffer its size.
    fTintedPixels = source.bytes;
    auto everything = std::make_shared<EarthGLCore::InEverything>();
    // A region that was not given counts as everything.
    EarthGLCore::SelectPixels(fTintedPixels.data(), source.bytes.data(), source.width, source.height,
                              source.samplesPerPixel, source.bytesPerRow, style,
                              fUserRegion ? fUserRegion : everything, fNaturalRegion ? fNaturalRegion : everything);
    // The style's globeTexture has to be locked before use, so this member is what keeps the
    // texture alive between draws.
    fGlobeTexture = std::make_shared<EarthGLCore::Texture>(source.width, source.height, source.samplesPerPixel,
                                                           source.bytesPerRow, fTintedPixels.data());
    style->globeTexture = fGlobeTexture;
    ++fTexturesBuilt;
  }
  // The arrows don't depend on style or selection, so their texture is made once and kept when the
  // style is dropped.
  if (!fSixArrowsTexture) {
    const GlobeBitmap& arrows = GlobeSourceBitmap("SixArrows");
    if (!arrows.Empty())
      fSixArrowsTexture = std::make_shared<EarthGLCore::Texture>(arrows.width, arrows.height, arrows.samplesPerPixel,
                                                                 arrows.bytesPerRow, arrows.bytes.data());
  }
}

Matrix4 EarthGLView::Matrix(int which) {
  switch (which) {
    case 0: return Matrix4::Diagonal(1, 1, -1);
    case 1: return Matrix4::Diagonal(0.5f, 1, -1, -0.5f);
    case 2: return Matrix4::Diagonal(0.5f, 1, -1, 0.5f);
    default: return Matrix4::Diagonal(1, 1, 1);
  }
}

// In mode 1 each disk has half the width to itself. A 600 x 400 view gives min(300, 200) = 200 in
// mode 0 and min(150, 200) = 150 in mode 1.
double EarthGLView::DiskUnit() const {
  const double h = fDisplayMode == 1 ? fWidth / 4.0 : fWidth / 2.0;
  return std::min(h, fHeight / 2.0);
}

// Device coordinates span 2 units across the view whatever its shape, so x and y need separate
// scales for a round disk: 600 x 400 in mode 0 gives 200 / 300 = 0.667 and 200 / 200 = 1. The
// index must fit the current mode, because DiskUnit depends on it. Convert3DEvent uses the same
// unit, which keeps clicks on the drawn disk.
Matrix4 EarthGLView::DiskMatrix(int which) const {
  const double unit = DiskUnit();
  const float x = float(unit / (fWidth / 2.0)), y = float(unit / (fHeight / 2.0));
  switch (which) {
    case 0: return Matrix4::Diagonal(x, y, -1);
    case 1: return Matrix4::Diagonal(x, y, -1, -0.5f);
    case 2: return Matrix4::Diagonal(x, y, -1, 0.5f);
    default: return Matrix(which);
  }
}

std::unique_ptr<GlobeRasterizer> EarthGLView::Draw() {
  std::unique_ptr<GlobeRasterizer> picture;
  ErrorMessages::Pending::PostFailuresOf([&] {
    MakeCurrentStyle();
    // Leaves picture null, which tells the caller that there is nothing to draw.
    if (!fStyle) return;
    picture = std::make_unique<GlobeRasterizer>(fWidth, fHeight);
    GlobeRasterizer& r = *picture;
    r.Clear(fStyle->background);
    if (fDisplayMode == 0 || fDisplayMode == 1) {
      for (int k = 0; k < (fDisplayMode == 1 ? 2 : 1); ++k) {
        // Mode 1 takes matrices 1 and 2 for renderers 0 and 1, left and right, the same sides that
        // Convert3DEvent reports.
        const Matrix4 m = DiskMatrix(fDisplayMode == 0 ? 0 : 1 + k);
        DrawSphere(r, fRenderers[k].get(), m);
        DrawGraticule(r, fRenderers[k].get(), m);
        DrawAxis(r, fRenderers[k].get(), m);
        DrawCross(r, m);
      }
      DrawSixArrows(r);
    } else if (fDisplayMode == 2) {
      Draw2DMap(r);
    }
  });
  return picture;
}

// Covers the globe with one triangle strip for each band between neighbouring parallels, its
// vertices alternating between the upper and lower index. Without a texture or a position it draws
// nothing.
void EarthGLView::DrawSphere(GlobeRasterizer& r, const Slot* slot, const Matrix4& m) {
  auto texture = fStyle->globeTexture.lock();
  if (!texture || !slot || !slot->positioned) return;
  const auto& g = slot->renderer;
  TexturedVertex strip[2 * EarthGLCore::Renderer3D::kMeridians];
  for (int i = 0; i + 1 < EarthGLCore::Renderer3D::kParallels; ++i) {
    for (int j = 0; j < EarthGLCore::Renderer3D::kMeridians; ++j)
      for (int k = 0; k < 2; ++k) {
        const Vector3 v = g.GraticuleVertex(j, i + k);
        // The grid has 10° steps, so j / 36 runs through the picture's width and (i + k) / 18
        // through its height; parallel 4 reads the picture at 4 / 18 = 0.222 of its height.
        strip[2 * j + k] = {float(kGlobeRadius * v.x), float(kGlobeRadius * v.y), float(kGlobeRadius * v.z),
                            float(j / 36.0), float((i + k) / 18.0)};
      }
    r.TriangleStrip(strip, 2 * EarthGLCore::Renderer3D::kMeridians, m, *texture);
  }
}

void EarthGLView::DrawGraticule(GlobeRasterizer& r, const Slot* slot, const Matrix4& m) {
  const EarthGLCore::Tint c = fStyle->graticule;
  if (c.alpha == 0 || !slot || !slot->positioned) return;
  const auto& g = slot->renderer;
  auto vertex = [&](int j, int i) {
    const Vector3 v = g.GraticuleVertex(j, i);
    return ColoredVertex{float(kGraticuleRadius * v.x), float(kGraticuleRadius * v.y),
                         float(kGraticuleRadius * v.z), c.red, c.green, c.blue, c.alpha};
  };
  std::vector<ColoredVertex> line;
  for (int j = 0; j < 36; ++j) {
    line.clear();
    // Only every third meridian, one each 30°, runs from pole to pole. The others stop one
    // parallel short, so 12 lines rather than 36 meet at a pole.
    const bool whole = j % 3 == 0;
    for (int i = whole ? 0 : 1; i <= (whole ? 18 : 17); ++i) line.push_back(vertex(j, i));
    r.LineStrip(line.data(), line.size(), m);
  }
  // Parallels 0 and 18 are the poles, mere points, and are left out. The inner loop runs to 36 to
  // close the ring.
  for (int i = 1; i <= 17; ++i) {
    line.clear();
    for (int j = 0; j <= 36; ++j) line.push_back(vertex(j, i));
    r.LineStrip(line.data(), line.size(), m);
  }
}

void EarthGLView::DrawAxis(GlobeRasterizer& r, const Slot* slot, const Matrix4& m) {
  const EarthGLCore::Tint c = fStyle->axis;
  if (c.alpha == 0 || !slot || !slot->positioned) return;
  // The axis lies flat in the picture plane and shows the spin only, not the latitude. Spin 0
  // makes it upright and positive spin leans its top to the left. At 0.95 it sticks out 0.15
  // beyond the globe on both ends.
  const double s = slot->position.transversal;
  const float dx = float(-0.95 * std::sin(s)), dy = float(0.95 * std::cos(s));
  const ColoredVertex axis[2] = {{-dx, -dy, 0, c.red, c.green, c.blue, c.alpha},
                                 {dx, dy, 0, c.red, c.green, c.blue, c.alpha}};
  r.Lines(axis, 2, m);
}

// The cross floats at z = 0.95, in front of the globe's 0.8. It needs no renderer, so it appears
// even before a position is set.
void EarthGLView::DrawCross(GlobeRasterizer& r, const Matrix4& m) {
  const EarthGLCore::Tint c = fStyle->cross;
  if (c.alpha == 0) return;
  const ColoredVertex cross[4] = {{-0.03f, 0, 0.95f, c.red, c.green, c.blue, c.alpha},
                                  {0.03f, 0, 0.95f, c.red, c.green, c.blue, c.alpha},
                                  {0, -0.03f, 0.95f, c.red, c.green, c.blue, c.alpha},
                                  {0, 0.03f, 0.95f, c.red, c.green, c.blue, c.alpha}};
  r.Lines(cross, 4, m);
}

// Device units span 2 across the view, so 2 / width is one pixel and 140 / width is 70. In a view
// 400 wide, left is -0.995 and right -0.645, pixels 1 to 71: the arrows keep their pixel size in
// any view.
void EarthGLView::SixArrowsRect(int width, int height, double out[4]) {
  out[0] = -1 + 2.0 / width;
  out[1] = 1 - 2.0 / height;
  out[2] = out[0] + 140.0 / width;
  out[3] = out[1] - 140.0 / height;
}

void EarthGLView::DrawSixArrows(GlobeRasterizer& r) {
  if (!fSixArrowsTexture) return;
  double b[4];
  SixArrowsRect(fWidth, fHeight, b);
  const float left = float(b[0]), top = float(b[1]), right = float(b[2]), bottom = float(b[3]);
  const TexturedVertex strip[4] = {
      {left, top, 0, 0, 0}, {left, bottom, 0, 0, 1}, {right, top, 0, 1, 0}, {right, bottom, 0, 1, 1}};
  r.TriangleStrip(strip, 4, Matrix(3), *fSixArrowsTexture);
}

// The map fills the whole view with no margin, which is why Convert2DEvent can scale by the full
// width and height.
void EarthGLView::Draw2DMap(GlobeRasterizer& r) {
  auto texture = fStyle->globeTexture.lock();
  if (!texture) return;
  const TexturedVertex strip[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
  r.TriangleStrip(strip, 4, Matrix(0), *texture);
}

// ---- Interaction

void EarthGLView::Convert3DEvent(const MouseEvent& e, double* x, double* y, int* side) const {
  // The result is measured from the disk's centre in globe radii, so the rim is at x² + y² = 1. In
  // mode 1 with an 800 x 400 view, a press at (650, 200) is on side 1 with px = 250; h and unit
  // are 200, so x = 50 / 160 = 0.3125 and y = 0.
  double px = e.x;
  int s = 0;
  if (fDisplayMode == 1 && px >= fWidth / 2.0) {
    s = 1;
    px -= fWidth / 2.0;
  }
  // The disk is round: one unit on both axes.
  const double h = fDisplayMode == 1 ? fWidth / 4.0 : fWidth / 2.0, unit = DiskUnit();
  *x = (px - h) / (0.8 * unit);
  *y = (e.y - fHeight / 2.0) / (0.8 * unit);
  if (side) *side = s;
}

// Linear in both directions: the bottom edge is -90° and the left edge -180°. A drag can leave the
// view, so the results are clamped to the map's edges.
void EarthGLView::Convert2DEvent(const MouseEvent& e, double* latitude, double* longitude) const {
  *latitude = std::clamp(e.y * kPi / fHeight - kPi / 2, -kPi / 2, kPi / 2);
  *longitude = std::clamp(e.x * 2 * kPi / fWidth - kPi, -kPi, kPi);
}

// A side without a renderer gives a default point, not an error.
Spherical EarthGLView::PointOnDisk(int side, double x, double y) const {
  const Slot* slot = fRenderers[side].get();
  if (!slot) return Spherical();
  return PointOnDisk(slot->position, x, y);
}

Spherical EarthGLView::PointOnDisk(const Position& p, double x, double y) {
  const EarthGLCore::InvCoordinateRotation inverse(vrm::Longitude(p.longitudinal), vrm::Latitude(-p.latitudinal),
                                                   vrm::Radians(p.transversal));
  // The visible half of the unit sphere has z >= 0, so x = 0.6, y = 0 gives z = 0.8, and the
  // inverse rotation turns that into latitude and longitude. The max only prevents the root of a
  // negative number: beyond the rim the vector isn't of unit length, so callers test x² + y² < 1
  // first.
  return inverse(Vector3(x, y, std::sqrt(std::max(0.0, 1 - x * x - y * y))));
}

double EarthGLView::RoundToDegree(double radians) { return RoundDegrees(radians, 1); }

bool EarthGLView::HandleArrowEvent(const MouseEvent& e) {
  // The hit test counts y from the top, like the arrow picture, while events count it from the
  // bottom.
  const int hit = EarthGLCore::Renderer3D::SixArrowsHitTest(int(e.x), int(fHeight - e.y));
  if (hit == 0) return false;
  fArrowHit = hit;
  DoArrowEvent();
  // The press itself moves one step; the timer then lets ten ticks pass before it repeats, so a
  // short click gives a single step.
  fArrowTimerCountdown = 10;
  // Ends a timer that may still run from an earlier press, whose identifier would otherwise be
  // overwritten and could no longer be removed.
  StopArrowTimer();
  fArrowTimer = AddTimer(0.025, true, [this] { TimerArrowEvent(); }, true);
  return true;
}

// Moves renderer 0's position by one degree in the direction of fArrowHit and sends the result on.
// The next step starts from the stored position, so repeated steps add up only if the requester
// passes them back to SetLatitudinal.
void EarthGLView::DoArrowEvent() {
  if (!fRenderers[0] || !fNavRequester) return;
  Position p = fRenderers[0]->position;
  switch (fArrowHit) {
    case 1: p.latitudinal += kDegree; break;
    case 2: p.latitudinal -= kDegree; break;
    case 3: p.longitudinal -= kDegree; break;
    case 4: p.longitudinal += kDegree; break;
    case 5: p.transversal += kDegree; break;
    case 6: p.transversal -= kDegree; break;
    default: return;
  }
  // Longitude and spin go round, so 180° plus a step becomes -179°, but latitude stops at the
  // poles.
  p.longitudinal = Wrap(p.longitudinal);
  p.transversal = Wrap(p.transversal);
  p.latitudinal = std::clamp(p.latitudinal, -kPi / 2, kPi / 2);
  // Rounding also brings a spin in quarter degrees back to whole ones: 10.25° plus a step is sent
  // as 11°.
  fNavRequester->SetLatitudinal(RoundToDegree(p.latitudinal), RoundToDegree(p.longitudinal),
                                RoundToDegree(p.transversal));
}

void EarthGLView::TimerArrowEvent() {
  if (fArrowTimerCountdown != 0)
    --fArrowTimerCountdown;
  else
    DoArrowEvent();
}

void EarthGLView::StopArrowTimer() {
  if (fArrowTimer != 0) RemoveTimer(fArrowTimer);
  fArrowTimer = 0;
}

void EarthGLView::MouseDown(const MouseEvent& e) {
  ErrorMessages::Pending::PostFailuresOf([&] { MouseDownUnguarded(e); });
}

void EarthGLView::MouseDragged(const MouseEvent& e) {
  ErrorMessages::Pending::PostFailuresOf([&] { MouseDraggedUnguarded(e); });
}

// Arrows come first, then selection, then navigation. Mode 2 always selects. In mode 1 a press
// inside a disk selects without a modifier key and navigates with one; in mode 0 it navigates. A
// press outside the rim starts a spin.
void EarthGLView::MouseDownUnguarded(const MouseEvent& e) {
  fGrabbing = false;
  double x = 0, y = 0;
  if (fDisplayMode == 0 || fDisplayMode == 1) {
    if (HandleArrowEvent(e)) return;
    Convert3DEvent(e, &x, &y, &fMouseDownSide);
  }
  if (fDisplayMode == 2) {
    if (!fSelectionRequester) return;
    double latitude, longitude;
    Convert2DEvent(e, &latitude, &longitude);
    fSelectionRequester->InitialSelection(RoundToDegree(latitude), RoundToDegree(longitude));
    fSelecting = true;
    return;
  }
  if (fDisplayMode == 1 && (e.modifierFlags & kModifierMask) == 0 && x * x + y * y < 1) {
    if (!fSelectionRequester) return;
    int side = 0;
    Convert3DEvent(e, &x, &y, &side);
    if (x * x + y * y >= 1) return;
    const Spherical p = PointOnDisk(side, x, y);
    fSelectionRequester->InitialSelection(RoundToDegree(p.phi), RoundToDegree(p.lambda));
    fSelecting = true;
    return;
  }
  const Slot* slot = fRenderers[fMouseDownSide].get();
  if (!slot) return;
  // This is the disk's own spin, for side 1 already of opposite sign; SendCentre turns it back.
  const double sigma = slot->position.transversal;
  if (x * x + y * y >= 1) {
    fRotateInitialX = x;
    fRotateInitialY = y;
    fRotateInitialSigma = sigma;
    fRotating = true;
    return;
  }
  const Spherical p = PointOnDisk(fMouseDownSide, x, y);
  const double phi = RoundToDegree(p.phi), lambda = RoundToDegree(p.lambda);
  SendCentre(fMouseDownSide, phi, lambda, sigma);
  fRotating = false;
  fGrabbing = true;
  // The centre is remembered as it was sent, because the drag changes the renderer's position
  // while it still needs the starting one.
  fGrabCentre = Position{phi, lambda, sigma};
}

// Turns a centre in a disk's own terms into the position of the first one, the reverse of
// SetLatitudinal: side 1 at -30°, 200°, -10° is sent as 30°, 20°, 10°. The longitude is not
// wrapped.
void EarthGLView::SendCentre(int side, double phi, double lambda, double sigma) {
  if (!fNavRequester) return;
  if (side == 0)
    fNavRequester->SetLatitudinal(phi, lambda, sigma);
  else
    fNavRequester->SetLatitudinal(-phi, lambda - kPi, -sigma);
}

void EarthGLView::MouseDraggedUnguarded(const MouseEvent& e) {
  if (fRotating) {
    const Slot* slot = fRenderers[fMouseDownSide].get();
    if (!slot) return;
    double x, y;
    Convert3DEvent(e, &x, &y, nullptr);
    // The disk's centre has no direction, so no angle can be taken from it.
    if (x == 0 && y == 0) return;
    // The spin is the initial one plus the angle the mouse has gone round since the press, so
    // rounding to quarter degrees doesn't build up from event to event. From (1.1, 0) to (0, 1.1)
    // adds 90°.
    const double sigma =
        RoundDegrees(Wrap(fRotateInitialSigma + std::atan2(y, x) - std::atan2(fRotateInitialY, fRotateInitialX)), 4);
    const Position& p = slot->position;
    if (fNavRequester) {
      if (fMouseDownSide == 0)
        fNavRequester->SetLatitudinal(p.latitudinal, p.longitudinal, sigma);
      else
        fNavRequester->SetLatitudinal(-p.latitudinal, p.longitudinal - kPi, -sigma);
    }
  }
  // The pressed point follows the mouse: the disk centres on the point that lies as
  // far from the pressed one, the other way, as the mouse from the disk's centre.
  if (fGrabbing) {
    double x, y;
    int side = 0;
    Convert3DEvent(e, &x, &y, &side);
    // Past the rim or over the other disk, the globe stays where the last valid event left it.
    if (side == fMouseDownSide && x * x + y * y < 1) {
      // At x = 0.5 the new centre is the point asin 0.5 = 30° from the pressed one on the opposite
      // side, which puts the pressed point under the mouse, up to the rounding.
      const Spherical p = PointOnDisk(fGrabCentre, -x, -y);
      SendCentre(side, RoundToDegree(p.phi), RoundToDegree(p.lambda), fGrabCentre.transversal);
    }
  }
  if (fSelecting && fSelectionRequester) {
    if (fDisplayMode == 2) {
      double latitude, longitude;
      Convert2DEvent(e, &latitude, &longitude);
      fSelectionRequester->CurrentSelection(RoundToDegree(latitude), RoundToDegree(longitude));
    } else if (fDisplayMode == 1) {
      double x, y;
      int side;
      // The side comes from the current event, so a selection can begin on one hemisphere and go
      // on in the other.
      Convert3DEvent(e, &x, &y, &side);
      if (x * x + y * y < 1) {
        const Spherical p = PointOnDisk(side, x, y);
        fSelectionRequester->CurrentSelection(RoundToDegree(p.phi), RoundToDegree(p.lambda));
      }
    }
  }
}

void EarthGLView::MouseUp(const MouseEvent&) {
  // Ends the repetition of a held arrow; without it the globe would go on turning after the
  // release.
  StopArrowTimer();
  if (fSelecting && fSelectionRequester) fSelectionRequester->EndSelection();
  fRotating = false;
  fSelecting = false;
  fGrabbing = false;
}

// Reports the last orientation given, so it also works in mode 2, which has no renderer. Ten
// significant digits hide the noise of the conversion from radians.
std::string EarthGLView::Describe() const {
  char text[160];
  std::snprintf(text, sizeof text, "style %d mode %d at %.10g %.10g %.10g selections %u", fStyleNumber, fDisplayMode,
                fOrientation.latitudinal / kDegree, fOrientation.longitudinal / kDegree,
                fOrientation.transversal / kDegree, fSelectionsGiven);
  return text;
}

bool EarthGLView::ScriptedGesture(const std::string& gesture) {
  char verb[16] = {0};
  double a = 0, b = 0;
  // The count includes the verb, so "release" gives 1 and "press 10 20" gives 3. The limit of 15
  // characters leaves room for the terminating zero.
  const int n = std::sscanf(gesture.c_str(), "%15s %lf %lf", verb, &a, &b);
  const std::string v(verb);
  // The %lf conversion also accepts "inf" and "nan", and an infinite angle would keep Wrap looping
  // forever.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const bool selects = fDisplayMode == 1 || fDisplayMode == 2;
  const bool navigates = (fDisplayMode == 0 || fDisplayMode == 1) && fRenderers[0] && fNavRequester;
  if ((v == "press" || v == "drag") && n == 3 && selects && fSelectionRequester) {
    const double latitude = RoundToDegree(a * kDegree), longitude = RoundToDegree(b * kDegree);
    if (v == "press") {
      fSelectionRequester->InitialSelection(latitude, longitude);
      fSelecting = true;
    } else if (fSelecting) {
      fSelectionRequester->CurrentSelection(latitude, longitude);
    }
    // A drag counts only after a press; otherwise nothing was sent and the gesture is reported as
    // ignored.
    return v == "press" || fSelecting;
  }
  if (v == "release" && n == 1 && selects && fSelectionRequester && fSelecting) {
    fSelecting = false;
    fSelectionRequester->EndSelection();
    return true;
  }
  if (!navigates) return false;
  const Position p = fRenderers[0]->position;
  // Latitudes beyond the poles are refused, while longitudes are wrapped: "center 10 190" goes to
  // 10°, -170°.
  if (v == "center" && n == 3 && std::fabs(a) <= 90) {
    fNavRequester->SetLatitudinal(RoundToDegree(a * kDegree), RoundToDegree(Wrap(b * kDegree)), p.transversal);
    return true;
  }
  if (v == "spin" && n == 2) {
    fNavRequester->SetLatitudinal(p.latitudinal, p.longitudinal, RoundDegrees(Wrap(a * kDegree), 4));
    return true;
  }
  if (v == "arrow" && n == 2 && a >= 1 && a <= 6 && a == std::floor(a)) {
    // DoArrowEvent reads the arrow from fArrowHit, so the number is lent to it for one step and
    // then put back, leaving an arrow held by the mouse as it was.
    const int held = fArrowHit;
    fArrowHit = static_cast<int>(a);
    DoArrowEvent();
    fArrowHit = held;
    return true;
  }
  return false;
}

}  // namespace Platform
