#include "EarthGLView.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellCommand.h"

namespace {

using Platform::EarthGLView;
using Platform::GlobeBitmap;

constexpr double kDeg = M_PI / 180;

GlobeBitmap Uniform(unsigned w, unsigned h, unsigned spp, unsigned char value) {
  GlobeBitmap b;
  b.width = w;
  b.height = h;
  b.samplesPerPixel = spp;
  b.bytesPerRow = w * spp;
  b.bytes.assign(size_t(b.bytesPerRow) * h, value);
  return b;
}

// Installs world pictures for one test and puts the previous loader back after.
class WorldPictures {
 public:
  explicit WorldPictures(GlobeBitmap physical, GlobeBitmap political = Uniform(8, 4, 3, 200)) {
    fPrevious = Platform::SetGlobeBitmapLoader([=](const std::string& name) {
      if (name == "EarthGLPhysicalTexture") return physical;
      if (name == "EarthGLPoliticalTexture") return political;
      return GlobeBitmap();
    });
  }
  ~WorldPictures() { Platform::SetGlobeBitmapLoader(fPrevious); }

 private:
  Platform::GlobeBitmapLoader fPrevious;
};

struct Recorder : Platform::EarthGLViewNavRequest, Platform::EarthGLViewSelectionRequest {
  std::vector<std::vector<double>> positions, initial, current;  // degrees
  int ends = 0;
  void SetLatitudinal(double a, double b, double c) override { positions.push_back({a / kDeg, b / kDeg, c / kDeg}); }
  void InitialSelection(double a, double b) override { initial.push_back({a / kDeg, b / kDeg}); }
  void CurrentSelection(double a, double b) override { current.push_back({a / kDeg, b / kDeg}); }
  void EndSelection() override { ++ends; }
};

void ExpectDegrees(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
}

TEST(EarthGLView, PositionsStylesTexturesAndArrows) {
  WorldPictures pictures(Uniform(8, 4, 3, 90));
  EarthGLView view(400, 300);

  // The far disk is centred on the antipode.
  view.SetDisplayMode(1);
  view.SetLatitudinal(30 * kDeg, 45 * kDeg, 10 * kDeg);
  const EarthGLView::Position far = view.RendererPosition(1);
  ExpectDegrees({far.latitudinal / kDeg, far.longitudinal / kDeg, far.transversal / kDeg}, {-30, 225, -10});
  const Spherical centre = view.PointOnDisk(1, 0, 0);
  ExpectDegrees({centre.phi / kDeg, centre.lambda / kDeg}, {-30, -135}, 1e-9);

  // Background, axis and cross of each style and mode.
  struct StyleCase {
    int style, mode;
    float background, crossAlpha;
  } styles[] = {{0, 0, 0, 1}, {1, 0, 0.7f, 1}, {0, 1, 0, 0}, {1, 2, 0.7f, 0}};
  for (const StyleCase& c : styles) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " mode " << c.mode);
    view.SetDisplayMode(c.mode);
    view.SetStyle(c.style);
    view.SetLatitudinal(0, 0, 0);
    auto picture = view.Draw();
    ASSERT_TRUE(picture);
    auto style = view.CurrentStyle();
    EXPECT_EQ(style->background.red, c.background);
    EXPECT_EQ(style->background.alpha, 1);
    EXPECT_EQ(style->axis.green, 0.69f);
    EXPECT_EQ(style->axis.red + style->axis.blue, 0);
    EXPECT_EQ(style->cross.alpha, c.crossAlpha);
    // The flat map covers the whole view with the world picture.
    const unsigned char* corner = picture->Pixel(399, 299);
    EXPECT_EQ(corner[0], c.mode == 2 ? 200 : std::lround(c.background * 255));
  }

  // Three samples a pixel give opaque texels; four keep the fourth byte.
  const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6}, rgba[8] = {1, 2, 3, 40, 5, 6, 7, 80};
  const EarthGLCore::Texture three(2, 1, 3, 6, rgb), four(2, 1, 4, 8, rgba);
  EXPECT_EQ(std::vector<unsigned char>(three.Texels(), three.Texels() + 8),
            (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_EQ(std::vector<unsigned char>(four.Texels(), four.Texels() + 8),
            (std::vector<unsigned char>{1, 2, 3, 40, 5, 6, 7, 80}));

  // The arrow picture of a 400 x 300 view in device coordinates.
  double r[4];
  EarthGLView::SixArrowsRect(400, 300, r);
  EXPECT_NEAR(r[0], -0.995, 1e-12);
  EXPECT_NEAR(r[2], -0.645, 1e-12);
  EXPECT_NEAR(r[1], 0.99333, 1e-5);
  EXPECT_NEAR(r[3], 0.52667, 1e-5);

  // Style and regions rebuild the tinted texture; positions and modes keep it.
  view.SetDisplayMode(0);
  view.Draw();
  const unsigned built = view.TexturesBuilt();
  view.SetLatitudinal(0.3, 0.2, 0.1);
  view.SetDisplayMode(1);
  view.Draw();
  EXPECT_EQ(view.TexturesBuilt(), built);
  view.SetStyle(0);
  view.Draw();
  EXPECT_EQ(view.TexturesBuilt(), built + 1);
  view.SetSelectionToUser(std::make_shared<EarthGLCore::InNothing>(), std::make_shared<EarthGLCore::InEverything>());
  view.Draw();
  EXPECT_EQ(view.TexturesBuilt(), built + 2);
}

TEST(EarthGLView, GraticuleLiesOnTheOrthographicProjection) {
  WorldPictures pictures(Uniform(36, 18, 3, 0));
  const int side = 1024;
  EarthGLView view(side, side);
  view.SetLatitudinal(40 * kDeg, 10 * kDeg, 0);
  auto picture = view.Draw();
  ASSERT_TRUE(picture);
  PJ_CONTEXT* context = proj_context_create();
  PJ* ortho = proj_create(context, "+proj=ortho +lat_0=40 +lon_0=10 +R=1");
  ASSERT_NE(ortho, nullptr);
  auto isGraticule = [&](int x, int y) {
    const unsigned char* p = picture->Pixel(x, y);
    return std::abs(p[0] - 117) <= 2 && std::abs(p[1] - 176) <= 2 && std::abs(p[2] - 214) <= 2;
  };
  int checked = 0;
  for (int lat = -80; lat <= 80; lat += 10)
    for (int lon = -180; lon < 180; lon += 10) {
      const PJ_COORD c = proj_trans(ortho, PJ_FWD, proj_coord(lon * kDeg, lat * kDeg, 0, 0));
      const double x = c.xy.x, y = c.xy.y;
      // Near the rim the graticule's slightly larger radius moves its points outwards.
      if (!std::isfinite(x) || x * x + y * y > 0.5 * 0.5) continue;
      const double px = side / 2.0 + x * 0.8 * side / 2, py = side / 2.0 - y * 0.8 * side / 2;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = isGraticule(int(std::floor(px)) + dx, int(std::floor(py)) + dy);
      EXPECT_TRUE(found) << lat << "," << lon << " at " << px << "," << py;
      ++checked;
    }
  EXPECT_GT(checked, 20);
  proj_destroy(ortho);
  proj_context_destroy(context);
}

// One bright texel of a black world: the centroid of the picture's brightness lies at
// the texel centre's orthographic position.
TEST(EarthGLView, TexelCentresLandWhereTheyBelong) {
  GlobeBitmap world = Uniform(2048, 1024, 3, 0);
  const unsigned column = 1030, row = 505;
  for (int k = 0; k < 3; ++k) world.bytes[(size_t(row) * 2048 + column) * 3 + k] = 255;
  WorldPictures pictures(world);
  const int side = 1024;
  EarthGLView view(side, side);
  view.SetLatitudinal(0, 0, 0);
  auto picture = view.Draw();
  ASSERT_TRUE(picture);
  double sx = 0, sy = 0, total = 0;
  for (int y = 480; y < 540; ++y)
    for (int x = 480; x < 560; ++x) {
      const unsigned char* p = picture->Pixel(x, y);
      if (p[0] != p[1] || p[0] != p[2]) continue;  // graticule and axis are coloured
      sx += (x + 0.5) * p[0];
      sy += (y + 0.5) * p[0];
      total += p[0];
    }
  ASSERT_GT(total, 0);
  const double lon = (-180 + (column + 0.5) * 360.0 / 2048) * kDeg, lat = (90 - (row + 0.5) * 180.0 / 1024) * kDeg;
  const double x = std::cos(lat) * std::sin(lon), y = std::sin(lat);
  EXPECT_NEAR(sx / total, side / 2.0 + x * 0.8 * side / 2, 0.25);  // the facet moves it 0.16
  EXPECT_NEAR(sy / total, side / 2.0 - y * 0.8 * side / 2, 0.25);
}

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/globe-" + std::to_string(getpid()) + "-" + name;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(EarthGLView, TexturedDiskMatchesGdalwarp) {
  const char* earth = "/usr/share/xplanet/images/earth.jpg";
  if (!std::ifstream(earth)) GTEST_SKIP() << "xplanet-images is not installed";
  if (RunCommand("gdalwarp --version >/dev/null 2>&1") != 0 || RunCommand("convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gdal-bin or ImageMagick is not installed";
  const std::string raw = Scratch("earth.rgb"), source = Scratch("earth.tif"), warped = Scratch("ortho.tif"),
                    warpedRaw = Scratch("ortho.rgb");
  ASSERT_EQ(RunCommand(std::string("convert ") + earth + " -depth 8 rgb:" + raw), 0);
  ASSERT_EQ(RunCommand(std::string("gdal_translate -q -a_srs '+proj=longlat +R=1 +no_defs' -a_ullr -180 90 180 -90 ") +
                       earth + " " + source),
            0);
  const int side = 512;
  ASSERT_EQ(RunCommand("gdalwarp -q -overwrite -t_srs '+proj=ortho +lat_0=40 +lon_0=10 +R=1' -r bilinear "
                       "-te -1.25 -1.25 1.25 1.25 -ts 512 512 " +
                       source + " " + warped),
            0);
  ASSERT_EQ(RunCommand("convert " + warped + " -depth 8 rgb:" + warpedRaw), 0);
  const std::vector<unsigned char> reference = ReadAll(warpedRaw);
  ASSERT_EQ(reference.size(), size_t(side) * side * 3);

  GlobeBitmap texture;
  texture.width = 2048;
  texture.height = 1024;
  texture.samplesPerPixel = 3;
  texture.bytesPerRow = 2048 * 3;
  texture.bytes = ReadAll(raw);
  ASSERT_EQ(texture.bytes.size(), size_t(2048) * 1024 * 3);
  std::unique_ptr<Platform::GlobeRasterizer> picture, overlay;
  {
    WorldPictures pictures(texture);
    EarthGLView view(side, side);
    view.SetLatitudinal(40 * kDeg, 10 * kDeg, 0);
    picture = view.Draw();
  }
  {
    // The same view over a black world shows where graticule, axis, cross and arrows lie.
    WorldPictures pictures(Uniform(4, 2, 3, 0));
    EarthGLView view(side, side);
    view.SetLatitudinal(40 * kDeg, 10 * kDeg, 0);
    overlay = view.Draw();
  }
  ASSERT_TRUE(picture && overlay);
  double sum[3] = {0, 0, 0};
  long count = 0;
  const double rim = 0.8 * side / 2 - 3;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
      if (dx * dx + dy * dy > rim * rim) continue;
      const unsigned char* o = overlay->Pixel(x, y);
      if (o[0] + o[1] + o[2] != 0) continue;
      const unsigned char* p = picture->Pixel(x, y);
      for (int k = 0; k < 3; ++k) sum[k] += std::abs(int(p[k]) - int(reference[(size_t(y) * side + x) * 3 + k]));
      ++count;
    }
  ASSERT_GT(count, 100000);
  // The globe is faceted in 10° bands and its sampler has no wider filter when it
  // minifies near the rim, while the warper follows the sphere exactly and widens its
  // kernel: the means come to about 6.1, 5.8 and 5.5.
  for (int k = 0; k < 3; ++k) EXPECT_LE(sum[k] / count, 6.5) << "channel " << k;
  for (const std::string& f : {raw, source, warped, warpedRaw}) std::remove(f.c_str());
}

// View coordinates of disk coordinates (x, y) in a mode-0 view of w x h.
EarthGLView::MouseEvent AtDisk(const EarthGLView& v, double x, double y, unsigned modifiers = 0) {
  const double h = v.Width() / 2.0;
  return {h + 0.8 * h * x, v.Height() / 2.0 + 0.8 * v.Height() / 2.0 * y, modifiers};
}

TEST(EarthGLView, GesturesSendRoundedPositionsAndSelections) {
  WorldPictures pictures(Uniform(8, 4, 3, 90));
  Recorder r;
  EarthGLView view(400, 400);
  view.SetNavRequester(&r);
  view.SetSelectionRequester(&r);

  // Whole degrees, ties to even.
  const double ties[][2] = {{12.5, 12}, {13.5, 14}, {-12.5, -12}, {12.49, 12}, {-13.5, -14}};
  for (const auto& t : ties) EXPECT_NEAR(EarthGLView::RoundToDegree(t[0] * kDeg) / kDeg, t[1], 1e-12) << t[0];

  // A press at the centre sends the centre again, rounded, with the spin kept.
  view.SetLatitudinal(12.3 * kDeg, 45.6 * kDeg, 7.7 * kDeg);
  view.MouseDown(AtDisk(view, 0, 0));
  view.MouseUp({});
  ASSERT_EQ(r.positions.size(), 1u);
  ExpectDegrees(r.positions[0], {12, 46, 7.7});
  EXPECT_FALSE(view.Rotating());

  // Arrows, at their limits: a press at the arrow's box (x from the left, y from the top).
  struct ArrowCase {
    int x, yFromTop;
    double lat, lon, spin;
    std::vector<double> sent;
  } arrows[] = {{33, 20, 90, 0, 0, {90, 0, 0}},
                {50, 36, 0, 180, 0, {0, -179, 0}},
                {50, 15, 0, 0, -180, {0, 0, 179}},
                {15, 36, 10, -180, 0, {10, 179, 0}}};
  for (const ArrowCase& a : arrows) {
    r.positions.clear();
    view.SetLatitudinal(a.lat * kDeg, a.lon * kDeg, a.spin * kDeg);
    view.MouseDown({double(a.x), 400.0 - a.yFromTop});
    EXPECT_TRUE(view.ArrowTimerRunning());
    view.MouseUp({});
    EXPECT_FALSE(view.ArrowTimerRunning());
    ASSERT_EQ(r.positions.size(), 1u) << a.x << "," << a.yFromTop;
    ExpectDegrees(r.positions[0], a.sent);
  }

  // Holding an arrow for a second (40 ticks of 0.025 s) repeats from the eleventh tick.
  r.positions.clear();
  view.SetLatitudinal(0, 0, 0);
  view.MouseDown({33, 380});
  for (int tick = 0; tick < 40; ++tick) view.TimerArrowEvent();
  view.MouseUp({});
  EXPECT_EQ(r.positions.size(), 31u);

  // A spin drag from outside the rim follows the angle around the centre, in quarter degrees.
  struct SpinCase {
    double toDegrees, sent;
  } spins[] = {{90, 90}, {10.1, 10}, {10.13, 10.25}, {-170, -170}};
  for (const SpinCase& s : spins) {
    r.positions.clear();
    view.SetLatitudinal(20 * kDeg, 30 * kDeg, 0);
    view.MouseDown(AtDisk(view, 1, 0));
    EXPECT_TRUE(view.Rotating());
    view.MouseDragged(AtDisk(view, 1.5 * std::cos(s.toDegrees * kDeg), 1.5 * std::sin(s.toDegrees * kDeg)));
    view.MouseUp({});
    ASSERT_EQ(r.positions.size(), 1u);
    ExpectDegrees(r.positions[0], {20, 30, s.sent}, 1e-9);
  }

  // Two hemispheres: a plain press starts a selection, one with a modifier recentres.
  view.SetDisplayMode(1);
  view.SetLatitudinal(0, 0, 0);
  r.positions.clear();
  const EarthGLView::MouseEvent leftCentre{100, 200}, rightCentre{300, 200};
  view.MouseDown(leftCentre);
  EXPECT_TRUE(view.Selecting());
  view.MouseDragged({120, 200});
  view.MouseUp({});
  ASSERT_EQ(r.initial.size(), 1u);
  ExpectDegrees(r.initial[0], {0, 0});
  ASSERT_EQ(r.current.size(), 1u);
  EXPECT_GT(r.current[0][1], 0);
  EXPECT_EQ(r.ends, 1);
  EXPECT_TRUE(r.positions.empty());
  for (unsigned modifier : {0x20000u, 0x40000u, 0x80000u, 0x100000u}) {
    r.positions.clear();
    view.MouseDown({rightCentre.x, rightCentre.y, modifier});
    view.MouseUp({});
    ASSERT_EQ(r.positions.size(), 1u);
    ExpectDegrees(r.positions[0], {0, 0, 0});  // the antipode of the right disk's centre, sent back
  }
  EXPECT_EQ(r.initial.size(), 1u);

  // Flat map: the corners are the map's corners.
  view.SetDisplayMode(2);
  r.initial.clear();
  view.MouseDown({0, 0});
  view.MouseUp({});
  view.MouseDown({400, 400});
  view.MouseUp({});
  ASSERT_EQ(r.initial.size(), 2u);
  ExpectDegrees(r.initial[0], {-90, -180});
  ExpectDegrees(r.initial[1], {90, 180});

  // Without a selection requester selection presses are ignored.
  view.SetSelectionRequester(nullptr);
  view.MouseDown({10, 10});
  EXPECT_FALSE(view.Selecting());
}

}  // namespace
