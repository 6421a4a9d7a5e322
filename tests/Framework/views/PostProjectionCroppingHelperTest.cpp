#include "PostProjectionCroppingHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Formatting.h"
#include "IRangeMap.h"
#include "PendingMessages.h"
#include "Framework/RangeStateFixtures.h"
#include "ThreadStuff.h"
#include "UserPathSpec.h"

using Helper = PostProjectionCroppingHelper;

namespace {

typedef std::function<unsigned char(unsigned x, unsigned y)> CodeFunction;

// What a fake factory was asked and how it behaves.
struct Script {
  CodeFunction code = [](unsigned, unsigned) { return 2; };
  // The codes of a computation over a crop rectangle.
  CodeFunction zoomedCode = [](unsigned, unsigned) { return 2; };
  // Plane point (scale × x, scale × y) for pixel (x, y).
  double scale = 1;
  // Blocks each computation until it is cancelled.
  std::atomic<bool> block{false};
  // Sets the worker's cancel flag at this call of PtoW (0: never).
  int cancelAtPoint = 0;
  // Throws instead of making a state.
  std::function<void()> fail;

  std::atomic<int> running{0}, mostRunning{0}, started{0}, points{0};
  std::mutex mutex;
  std::vector<Rect2> rects;
};

class GridState : public IRangeState {
 public:
  GridState(Script& s, unsigned n, bool zoomed) : fScript(s), fN(n), fZoomed(zoomed) {}
  void GetPixels(std::vector<unsigned char>& v) const override {
    v.resize(std::size_t(fN) * fN);
    for (unsigned y = 0; y < fN; ++y)
      for (unsigned x = 0; x < fN; ++x) v[std::size_t(y) * fN + x] = (fZoomed ? fScript.zoomedCode : fScript.code)(x, y);
  }
  IRangeMap::PixelIndex WtoP(const Vector2& p) const override {
    return {uint32_t(std::lround(p.x / fScript.scale)), uint32_t(std::lround(p.y / fScript.scale))};
  }
  Vector2 PtoW(unsigned x, unsigned y) const override {
    if (++fScript.points == fScript.cancelAtPoint) write_cancel_flag(get_current_thread_cancel_flag_address(), true);
    return Vector2(fScript.scale * x, fScript.scale * y);
  }
  unsigned PixelsWide() const override { return fN; }

 private:
  Script& fScript;
  unsigned fN;
  bool fZoomed;
};

class GridFactory : public IRangeStateFactory {
 public:
  explicit GridFactory(Script& s) : fScript(s) {}
  std::shared_ptr<IRangeState> NewRangeState(unsigned pixels, std::shared_ptr<const UserPathSpec>, BoundaryPolicy,
                                             const Rect2& rect) const override {
    {
      std::lock_guard<std::mutex> lock(fScript.mutex);
      fScript.rects.push_back(rect);
    }
    ++fScript.started;
    const int now = ++fScript.running;
    if (now > fScript.mostRunning) fScript.mostRunning = now;
    struct Leave {
      Script& s;
      ~Leave() { --s.running; }
    } leave{fScript};
    while (fScript.block) {
      check_current_thread_cancel_flag();
      sleep_milliseconds(1);
    }
    if (fScript.fail) fScript.fail();
    return std::make_shared<GridState>(fScript, pixels, !std::isnan(rect.x0));
  }

 private:
  Script& fScript;
};

std::shared_ptr<const UserPathSpec> Global() { return std::make_shared<GlobalUserPathSpec>(); }

// Waits for the worker to end; false after some seconds.
bool Settle(const Helper& h) {
  for (int i = 0; i < 10000; ++i) {
    if (!h.Busy()) return true;
    sleep_milliseconds(1);
  }
  return false;
}

// A helper showing a ready preview of n x n pixels from the script.
void Ready(Helper& h, Script& s, unsigned n) {
  h.Update(std::make_shared<GridFactory>(s), n, Global(), 0);
  ASSERT_TRUE(Settle(h));
  ASSERT_TRUE(h.HasPixels());
}

std::shared_ptr<PostProjectionCropping> Cropping(const Rect2& r, bool constrained, double number) {
  auto c = std::make_shared<PostProjectionCropping>();
  c->crop = r;
  c->constrained = constrained;
  c->constrainedScale = number;
  return c;
}

void ExpectRect(const Rect2& r, double x0, double y0, double x1, double y1, const std::string& what) {
  EXPECT_EQ(r.x0, x0) << what;
  EXPECT_EQ(r.y0, y0) << what;
  EXPECT_EQ(r.x1, x1) << what;
  EXPECT_EQ(r.y1, y1) << what;
}

bool IsNanRect(const Rect2& r) { return std::isnan(r.x0) && std::isnan(r.y0) && std::isnan(r.x1) && std::isnan(r.y1); }

}  // namespace

TEST(CroppingPreview, Palette) {
  const struct {
    unsigned index;
    uint32_t value;
  } rows[] = {{0, 0x00000000},   {1, 0xff4c4c4c},   {2, 0xff24371b},   {3, 0xff24371b},   {4, 0xff000000},
              {5, 0xff44444a},   {6, 0xff1e311f},   {7, 0xff1e311f},   {8, 0xff000000},   {127, 0xff000000},
              {128, 0x00000000}, {129, 0xffffffff}, {130, 0xff79b95d}, {131, 0xff79b95d}, {132, 0xff000000},
              {133, 0xffe4e4f8}, {134, 0xff67a569}, {135, 0xff67a569}, {255, 0xff000000}};
  for (const auto& r : rows) EXPECT_EQ(Helper::PaletteEntry(r.index), r.value) << r.index;
  // Bytes R, G, B, A in memory.
  const uint32_t green = Helper::PaletteEntry(2);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&green);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{27, 55, 36, 255}));

  for (unsigned char c = 0; c < 8; ++c) EXPECT_EQ(Helper::CodeInsideMap(c), c == 2 || c == 3 || c == 6 || c == 7);
}

TEST(CroppingPreview, PixelsLightTheCropRectangle) {
  Script s;
  s.code = s.zoomedCode = [](unsigned x, unsigned y) { return (unsigned char[]){1, 2, 5, 6}[y * 2 + x]; };
  Helper h;
  h.SetInitialCropping(Cropping(Rect2(0.5, 0.5, 1.5, -0.5), false, 1));  // only pixel (1, 0)
  Ready(h, s, 2);
  // The worker worked on the zoomed rectangle.
  ASSERT_EQ(s.rects.size(), 1u);
  ExpectRect(s.rects[0], 0.4, 0.6, 1.6, -0.6, "zoom");

  // The view passes its last row and a negative row length.
  uint32_t pixels[4] = {0x12345678, 0x12345678, 0x12345678, 0x12345678};
  h.GetPlatformPixels(&pixels[2], -8);
  EXPECT_EQ(pixels[2], 0xff4c4c4cu);  // row 0: outside the world, dark
  EXPECT_EQ(pixels[3], 0xff79b95du);  // inside the map and the rectangle, light
  EXPECT_EQ(pixels[0], 0xff44444au);
  EXPECT_EQ(pixels[1], 0xff1e311fu);

  // Nothing is drawn without a preview.
  h.Update(std::make_shared<GridFactory>(s), 2, nullptr, 0);
  EXPECT_FALSE(h.HasPixels());
  uint32_t untouched[4] = {7, 7, 7, 7};
  h.GetPlatformPixels(untouched, 8);
  EXPECT_EQ(std::vector<uint32_t>(untouched, untouched + 4), std::vector<uint32_t>(4, 7));
}

TEST(CroppingPreview, ZoomRectangle) {
  Helper h;
  Rect2 r;
  EXPECT_FALSE(h.GetZoomInRect(r));  // no cropping: infinite sides
  h.SetInitialCropping(Cropping(Rect2(0, 10, 20, 0), false, 1));
  ASSERT_TRUE(h.GetZoomInRect(r));
  ExpectRect(r, -2, 17, 22, -7, "zoom");
}

TEST(CroppingPreview, InitialAndFinalCropping) {
  Helper fresh;
  EXPECT_EQ(fresh.GetCropping(), nullptr);
  EXPECT_FALSE(fresh.IsCroppingValid());  // no preview yet
  Script s;
  Ready(fresh, s, 8);
  EXPECT_TRUE(fresh.IsCroppingValid());
  EXPECT_EQ(fresh.GetCropping(), nullptr);

  Helper h;
  h.SetInitialCropping(nullptr);
  EXPECT_EQ(h.GetCroppingMode(), Helper::kNone);
  h.SetInitialCropping(Cropping(Rect2(0, 50, 100, 0), true, 0.5));
  EXPECT_EQ(h.GetCroppingMode(), Helper::kConstrained);
  EXPECT_EQ(h.GetConstrainedWidth(), 50);
  EXPECT_EQ(h.GetConstrainedHeight(), 25);
  EXPECT_TRUE(h.GetZoomToCropRect());
  const auto back = h.GetCropping();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->constrained);
  EXPECT_EQ(back->constrainedScale, 0.5);
  ExpectRect(back->crop, 0, 50, 100, 0, "round trip");
}

TEST(CroppingPreview, DraggingTheRectangle) {
  Script s;
  s.code = [](unsigned x, unsigned) { return x == 31 ? 0 : 2; };
  Helper h;
  Ready(h, s, 32);
  const uint64_t before = h.GetStateNumber();
  h.MouseDown(31, 0);  // no map under the pointer
  EXPECT_EQ(h.GetCroppingMode(), Helper::kNone);
  EXPECT_EQ(h.GetStateNumber(), before);
  h.MouseDown(32, 0);  // off the preview
  EXPECT_EQ(h.GetCroppingMode(), Helper::kNone);

  h.MouseDown(0, 0);
  EXPECT_EQ(h.GetCroppingMode(), Helper::kArbitrary);
  EXPECT_GT(h.GetStateNumber(), before);
  h.MouseMove(10, 5);
  ExpectRect(h.GetCropRect(), 0, 5, 10, 0, "free");
  h.MouseMove(0, 7);  // the same plane x as the anchor
  EXPECT_TRUE(IsNanRect(h.GetCropRect()));
  h.MouseMove(31, 7);  // no map: ignored
  EXPECT_TRUE(IsNanRect(h.GetCropRect()));
  h.MouseUpOrCancelTracking();
  h.MouseMove(4, 4);
  EXPECT_TRUE(IsNanRect(h.GetCropRect()));

  // A 2 x 1 ratio bends the drag to the longer side.
  h.SetCroppingMode(Helper::kConstrained);
  h.SetConstrainedWidth(2);
  const struct {
    unsigned column, row;
    double x1, y0;
  } drags[] = {{10, 1, 10, 5}, {1, 10, 20, 10}};
  for (const auto& d : drags) {
    h.MouseDown(0, 0);
    h.MouseMove(d.column, d.row);
    ExpectRect(h.GetCropRect(), 0, d.y0, d.x1, 0, "constrained");
    h.MouseUpOrCancelTracking();
  }
  const auto cropping = h.GetCropping();
  ASSERT_NE(cropping, nullptr);
  EXPECT_TRUE(cropping->constrained);
  EXPECT_EQ(cropping->constrainedScale, 2.0 / 20);

  // A size of 0 refuses to track.
  h.SetConstrainedHeight(0);
  h.MouseDown(0, 0);
  h.MouseMove(10, 1);
  EXPECT_TRUE(IsNanRect(h.GetCropRect()));
}

TEST(CroppingPreview, ModeChangesKeepARectangleOfTheRatio) {
  const struct {
    double width, height;
    bool kept;
  } rows[] = {{4, 2, true}, {3, 2, false}, {2, 1, true}};
  for (const auto& r : rows) {
    Script s;
    Helper h;
    Ready(h, s, 16);
    h.MouseDown(0, 0);
    h.MouseMove(10, 5);  // 2:1 in mode 1
    h.SetConstrainedWidth(r.width);
    h.SetConstrainedHeight(r.height);
    ExpectRect(h.GetCropRect(), 0, 5, 10, 0, "mode 1 ignores the sizes");
    h.SetCroppingMode(Helper::kConstrained);
    EXPECT_EQ(!IsNanRect(h.GetCropRect()), r.kept) << r.width << " x " << r.height;
    // Back to mode 1 the rectangle stays; mode 0 means no crop.
    h.SetCroppingMode(Helper::kArbitrary);
    EXPECT_EQ(!IsNanRect(h.GetCropRect()), r.kept);
    h.SetCroppingMode(Helper::kNone);
    ExpectRect(h.GetCropRect(), -vrm::Infinity, vrm::Infinity, vrm::Infinity, -vrm::Infinity, "none");
    h.SetCroppingMode(Helper::kArbitrary);
    EXPECT_TRUE(IsNanRect(h.GetCropRect()));
  }
}

TEST(CroppingPreview, ValidityNeedsSomeOfTheMap) {
  // Columns 0 to 9 lie outside the world, the rest on the map.
  // At the zoomed resolution the map shows in the whole raster.
  Script s;
  s.code = [](unsigned x, unsigned) { return x < 10 ? 1 : 2; };
  s.scale = 0.1;  // plane x = column / 10
  const struct {
    unsigned fromColumn, fromRow, toColumn, toRow;
    bool valid;
    bool zoomed;  // a zoomed computation is asked for
    const char* what;
  } rows[] = {
      {5, 0, 14, 10, true, false, "reaches the map"},
      {0, 0, 5, 5, false, false, "36 pixels beside the map"},
      {2, 0, 5, 3, true, true, "16 pixels beside the map, the zoomed preview reaches it"},
  };
  for (const auto& r : rows) {
    Helper h;
    Ready(h, s, 20);
    h.SetCroppingMode(Helper::kArbitrary);
    h.MouseDown(r.fromColumn, r.fromRow);
    h.MouseMove(r.toColumn, r.toRow);
    const std::size_t asked = s.rects.size();
    EXPECT_EQ(h.IsCroppingValid(), r.valid) << r.what;
    EXPECT_EQ(s.rects.size() > asked, r.zoomed) << r.what;
  }
  // Without the map in the zoomed preview either, the rectangle is refused.
  s.zoomedCode = s.code;
  Helper beside;
  Ready(beside, s, 20);
  beside.SetCroppingMode(Helper::kArbitrary);
  beside.MouseDown(2, 0);
  beside.MouseMove(5, 3);
  EXPECT_FALSE(beside.IsCroppingValid());

  // A zoomed computation that fails means invalid.
  Helper h;
  Ready(h, s, 20);
  h.SetCroppingMode(Helper::kArbitrary);
  h.MouseDown(2, 0);
  h.MouseMove(5, 3);
  s.fail = [] { throw IRangeMap::Error(IRangeMap::Error::CantFindInterior); };
  EXPECT_FALSE(h.IsCroppingValid());
}

TEST(CroppingPreview, ANewPreviewCancelsAndJoinsThePreviousWorker) {
  Script s;
  s.block = true;
  Helper h;
  const auto factory = std::make_shared<GridFactory>(s);
  h.Update(factory, 8, Global(), 0);
  while (s.started < 1) sleep_milliseconds(1);
  EXPECT_TRUE(h.Busy());
  EXPECT_FALSE(h.HasPixels());
  EXPECT_FALSE(h.IsCroppingValid());
  h.Update(factory, 8, Global(), 0);  // returns only once the first worker has ended
  EXPECT_EQ(s.running, s.started - 1);
  h.SetZoomToCropRect(true);
  while (s.started < 3) sleep_milliseconds(1);
  s.block = false;
  ASSERT_TRUE(Settle(h));
  EXPECT_EQ(s.started, 3);
  EXPECT_EQ(s.mostRunning, 1);
  EXPECT_TRUE(h.HasPixels());
  EXPECT_TRUE(TakePosted().empty());  // cancellation is no error
}

TEST(CroppingPreview, CancellationEndsTheWorkerWithinARow) {
  Script s;
  s.cancelAtPoint = 11;  // row 1, column 2 of 8 x 8
  Helper h;
  const uint64_t before = h.GetStateNumber();
  h.Update(std::make_shared<GridFactory>(s), 8, Global(), 0);
  ASSERT_TRUE(Settle(h));
  EXPECT_EQ(s.points, 16);  // the row is finished, the next one never started
  EXPECT_FALSE(h.HasPixels());
  EXPECT_EQ(h.GetStateNumber(), before + 2);  // the update and the reaping
  EXPECT_TRUE(TakePosted().empty());
}

TEST(CroppingPreview, ErrorsLeaveAnEmptyPreview) {
  const struct {
    std::function<void()> fail;
    std::vector<std::string> posted;
  } rows[] = {
      {[] { throw IRangeMap::Error(IRangeMap::Error::CantFindInterior); }, {}},
      {[] { throw IRangeMap::Error(IRangeMap::Error::IncoherentBoundary); }, {"IRangeMapError: The supplied boundary is incoherent"}},
      {[] { throw Formatting::Exception("Bad boundary."); }, {"Bad boundary."}},
  };
  for (const auto& r : rows) {
    Script s;
    s.fail = r.fail;
    Helper h;
    h.Update(std::make_shared<GridFactory>(s), 8, Global(), 0);
    ASSERT_TRUE(Settle(h));
    EXPECT_FALSE(h.HasPixels());
    EXPECT_FALSE(h.IsCroppingValid());
    std::vector<std::string> posted = TakePosted();
    ASSERT_EQ(posted.size(), r.posted.size());
    if (!posted.empty()) {
      EXPECT_NE(posted[0].find(r.posted[0]), std::string::npos) << posted[0];
    }
  }
}

TEST(CroppingPreview, PreviewOfARealMap) {
  const auto factory = NewRangeStateFactory(RegisteredPlateCarree(), RegisteredPlateCarree(), nullptr);
  const auto box = PreviewBox();
  Helper h;
  h.Update(factory, 48, box, 0);
  ASSERT_TRUE(Settle(h));
  ASSERT_TRUE(h.HasPixels());
  EXPECT_TRUE(h.IsCroppingValid());

  // A crop rectangle east of the box leaves the zoomed preview without interior.
  h.SetInitialCropping(Cropping(Rect2(1.2, 0.1, 1.3, 0), false, 1));
  h.Update(factory, 48, box, 0);
  ASSERT_TRUE(Settle(h));
  EXPECT_FALSE(h.HasPixels());
  EXPECT_TRUE(TakePosted().empty());
  h.SetZoomToCropRect(false);
  ASSERT_TRUE(Settle(h));
  ASSERT_TRUE(h.HasPixels());
  EXPECT_FALSE(h.IsCroppingValid());
}
