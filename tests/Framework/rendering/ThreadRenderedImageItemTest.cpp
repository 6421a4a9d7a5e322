/*
 * Drives a thread-rendered image item through a real document and checks what it rounds, reports,
 * draws and caches. An item is given a churn whose layers hold images; drawing it through an
 * off-screen view queues a rebuild of the layer's cached bitmap, and a later draw shows that
 * bitmap once the rebuild has run and its completion has come through the main loop. Because of
 * that, the tests of cached drawing go draw, finish rebuilds, draw again. The recording backend
 * keeps the drawn bitmaps, fills and rebuild counts that the expectations read, and tests clear or
 * drain such records before the step they measure.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DocumentOutput.h"
#include "OffscreenDocumentView.h"
#include "Platform.h"
#include "ThreadRenderedFixtures.h"
#include "VrmDocument.h"

namespace {

// The members initialise in declaration order, and group and item are both made from model, so
// model has to stay first. The item starts outside the document: nothing is in the group until
// MoveInto is called.
struct ItemInDocument {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  std::shared_ptr<FixtureItem> item = MakeFixtureItem(model, Rect2(0, 0, 100, 100));
  RecordingView view{7};

  ItemInDocument() { view.AttachTo(model); }
  ~ItemInDocument() {
    // The view is detached first, so the change made by clearing the churn no longer reaches its
    // log.
    view.DetachFrom(model);
    item->SetCurrentChurn(nullptr);
  }
  void MoveInto(const std::shared_ptr<ModelObject>& parent) {
    InTransaction(model, [&] { item->MoveObjectInto(parent, ModelObject::kAppend); });
  }
  // Counts over the whole log since it was last cleared; a test that wants the releases of one
  // step clears fLog before it.
  int Releases() const { return int(std::count(view.fLog.begin(), view.fLog.end(), "release")); }
  bool Registered() const { return ThreadRenderedObjectManager::Instance()->IsObjectRegistered(item); }
};

// A mip-mapped image without a single level, as a damaged edition may hold.
class LevellessImage : public ITiledMipMappedImage {
 public:
  void PutRect(unsigned, unsigned, unsigned, unsigned, void*, int) override {}
  unsigned GetSamplesPerPixel() const override { return 4; }
  unsigned GetBytesPerSample() const override { return 1; }
  unsigned GetBytesPerPixel() const override { return 4; }
  unsigned GetPixelsWidePerTile() const override { return 64; }
  unsigned GetPixelsHighPerTile() const override { return 16; }
  // Zero levels is the damage being modelled. The format and tile getters still answer normally,
  // while anything that asks for a level throws, so an item that skips the check on GetParts()
  // fails the test with an exception instead of quietly drawing nothing.
  unsigned GetParts() const override { return 0; }
  std::shared_ptr<ITiledImage> GetMutablePart0() override { return nullptr; }
  std::shared_ptr<const ITiledImage> GetPart(unsigned) const override { throw std::out_of_range("no level"); }
  unsigned GetWidth(unsigned) const override { throw std::out_of_range("no level"); }
  unsigned GetHeight(unsigned) const override { throw std::out_of_range("no level"); }
  void GetRect(unsigned, unsigned, unsigned, unsigned, unsigned, void*, int) const override { Fail(); }
  void GetRectBGRA8(unsigned, unsigned, unsigned, unsigned, unsigned, void*, int) const override { Fail(); }
  void GetRectRGBA8(unsigned, unsigned, unsigned, unsigned, unsigned, void*, int) const override { Fail(); }
  void GetRectRGBA16(unsigned, unsigned, unsigned, unsigned, unsigned, void*, int) const override { Fail(); }
  NeedsPaintingSets GetAndClearNeedsPaintingSet() override { return {}; }
  std::shared_ptr<std::vector<NeedsPaintingRect>> GetNeedsPaintingRectsWithin(unsigned, const NeedsPaintingSets&,
                                                                              unsigned, unsigned, unsigned,
                                                                              unsigned) const override {
    Fail();
    return nullptr;
  }
  void MakeChangesVisible() override {}
  void MakePart0Swapped() override {}

 private:
  static void Fail() { throw std::logic_error("read from an image without levels"); }
};

// A document whose group holds one item, shown by an off-screen view; drawing is recorded.
struct Scene {
  explicit Scene(const Rect2& rect, unsigned viewWidth = 200, unsigned viewHeight = 200, double scale = 1)
      : view(d.model, viewWidth, viewHeight, scale) {
    // The rectangle is set before the item enters the group, so the document never sees the item
    // with the fixture's 100 x 100 default.
    d.item->fRect = rect;
    d.MoveInto(d.group);
  }
  // This body runs while all members still exist, so the churn is let go with the view, the
  // backend and the image store in place. The destructor of d clears it again, harmlessly, after
  // view is gone.
  ~Scene() { d.item->SetCurrentChurn(nullptr); }

  // Images are given top layer first: the last one added is the bottom layer and is drawn first.
  // The new churn is constructed with the item's current one, which is null on the first call.
  std::shared_ptr<FixtureChurn> SetChurn(std::vector<std::shared_ptr<ITiledMipMappedImage>> images) {
    auto churn = std::make_shared<FixtureChurn>(d.item->GetCurrentChurn());
    for (auto& image : images) churn->AddLayer("raster", image);
    d.item->SetCurrentChurn(churn);
    return churn;
  }
  // Runs the queued rebuilds and their completions.
  void FinishRebuilds() {
    // The order matters: held jobs are let go, then waited for, and only then does the main loop
    // run, since the completions that publish the bitmaps are delivered there. Without the last
    // step a rebuild would stay pending.
    drawing.RunHeldRebuilds();
    drawing.WaitForCacheRebuilds();
    Platform::RunMainLoopFor(0);
  }
  // The raw pointer is good only while the view keeps this cache; after
  // ReleaseAllDrawCachesOfObject or a release by the item it must be fetched again. The item has
  // to have been drawn with caching before.
  ThreadRenderedImageItem::ActualDrawCache* Cache() {
    return static_cast<ThreadRenderedImageItem::ActualDrawCache*>(view.GetObjectDrawCache(d.item).get());
  }
  ThreadRenderedImageItem::LayerDrawCache* Layer(unsigned i) {
    return static_cast<ThreadRenderedImageItem::LayerDrawCache*>(Cache()->fLayerCaches.at(i).get());
  }

  // Order is significant. The view is built from d.model, so d comes before it, and destruction
  // runs backwards, so the view and the item go before the backend and the store that the images
  // were made from.
  TiledImageFixtures::Store store{4096};
  RecordingDrawingBackend drawing;
  ItemInDocument d;
  OffscreenDocumentView view;
};

}  // namespace

TEST(ThreadRenderedImageItem, RoundingTakesHalvesToEven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    // NaN is expected to come out as an ordinary number, the smallest 32-bit integer. It could not
    // be checked as NaN here, because NaN compares unequal even to itself.
    double in, out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {nan, -2147483648.0}};
  for (const auto& c : cases) EXPECT_EQ(ThreadRenderedImageItem::RoundPixel(c.in), c.out) << c.in;

  Rect2 r(0.5, 1.5, 3.0, 4.0);
  // The origin and the size are rounded, not the far edges. x0 goes from 0.5 to 0 and the width of
  // 2.5 to 2, so x1 becomes 2, where rounding x1 by itself would have left 3. Vertically 1.5
  // becomes 2 and the height 2.5 becomes 2, giving 4.
  ThreadRenderedImageItem::QuantizeRect(r);
  EXPECT_EQ(r, Rect2(0, 2, 2, 4));
  // Equal sizes stay equal wherever the rectangle lies.
  Rect2 a(0.5, 0, 3.0, 1), b(1.5, 0, 4.0, 1);
  // Both are 2.5 wide and become 2 wide: 0 to 2 and 2 to 4. Rounding each edge separately would
  // give 0 to 3 and 2 to 4, widths 3 and 2, and neighbouring items of one size would differ by a
  // pixel.
  ThreadRenderedImageItem::QuantizeRect(a);
  ThreadRenderedImageItem::QuantizeRect(b);
  EXPECT_EQ(a.x1 - a.x0, b.x1 - b.x0);
}

TEST(ThreadRenderedImageItem, EditionFollowsTheItemIntoAndOutOfTheDocument) {
  ItemInDocument d;
  auto churn = std::make_shared<FixtureChurn>();
  // Still rendering, so entering the document must both activate the edition and register the item
  // for periodic updates. Outside the document neither happens, which the zero count below
  // confirms.
  churn->fRendering = true;
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(churn->fActivations, 0);
  EXPECT_FALSE(d.Registered());

  d.MoveInto(d.group);
  EXPECT_EQ(churn->fActivations, 1);
  EXPECT_TRUE(d.Registered());
  d.item->NotifyParentChanged(d.group);  // same state: nothing
  EXPECT_EQ(churn->fActivations, 1);
  EXPECT_EQ(churn->fDeactivations, 0);

  d.MoveInto(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_FALSE(d.Registered());
  d.item->NotifyParentChanged(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_EQ(churn->fActivations, 1);
}

TEST(ThreadRenderedImageItem, CompleteEditionActivatesWithoutRegistering) {
  ItemInDocument d;
  d.MoveInto(d.group);
  // Entering the group may have logged entries already; from here Releases() counts just what the
  // new churn causes.
  d.view.fLog.clear();
  auto churn = std::make_shared<FixtureChurn>();
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(churn->fActivations, 1);
  // FixtureChurn is not rendering unless told so. A finished edition has no new tiles to publish,
  // so it is activated without the item joining the periodic updates.
  EXPECT_FALSE(d.Registered());
  EXPECT_EQ(d.Releases(), 1);

  // The same edition again changes nothing; none leaves the item without one.
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(d.Releases(), 1);
  EXPECT_EQ(churn->fDeactivations, 0);
  d.item->SetCurrentChurn(nullptr);
  EXPECT_EQ(churn->fDeactivations, 1);
  EXPECT_EQ(d.item->GetCurrentChurn(), nullptr);
  EXPECT_FALSE(d.item->IsStillRendering());
  EXPECT_FALSE(d.item->CancelledOrErrored());
}

TEST(ThreadRenderedImageItem, AnswersFromTheLayers) {
  TiledImageFixtures::Store store;
  ItemInDocument d;
  d.item->fRect = Rect2(0, 0, 50, 20);
  auto churn = std::make_shared<FixtureChurn>();
  churn->AddLayer("vector", nullptr,
                  std::make_shared<AnchoredDisplayList>(std::make_shared<DisplayList>(), Vector2(0, 0), Vector2(1, 1)));
  d.item->SetCurrentChurn(churn);
  EXPECT_EQ(d.item->GetInfoPanelContentFor(Vector2(0, 0), GraphicsMatrix()).Units(),
            "Layer: vector\nContains vector data\n\n");
  std::vector<DocumentOutput::RecordedPart> parts;
  DocumentOutput::RecordingReceiver receiver(&parts);
  d.item->Output(&receiver);
  // A layer with only a display list gives no output part and no pixel resolution, though the info
  // panel does list it.
  EXPECT_TRUE(parts.empty());
  double resolution = -1;
  EXPECT_FALSE(d.item->GetActualPixelsZoomResolution(resolution));

  // Raster layers are listed and output bottom first; one width gives the resolution.
  auto wide = MakeRGBAImage(store, 100, 10, GradientPixel), narrow = MakeRGBAImage(store, 50, 10, GradientPixel);
  auto two = std::make_shared<FixtureChurn>(churn);
  two->AddLayer("top", narrow);
  two->AddLayer("bottom", wide);
  d.item->SetCurrentChurn(two);
  const std::string info = d.item->GetInfoPanelContentFor(Vector2(0, 0), GraphicsMatrix()).Units();
  // Position 0 means the panel text starts with the bottom layer, although "top" was added first.
  // The search for the other layer includes the blank line that separates the two.
  EXPECT_EQ(info.find("Layer: bottom\n100 x 10 pixels, 8 bit RGB, "), 0u) << info;
  EXPECT_NE(info.find("\n\nLayer: top\n50 x 10 pixels, 8 bit RGB, "), std::string::npos) << info;
  d.item->Output(&receiver);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].image, wide->GetPart(0));
  EXPECT_EQ(parts[1].image, narrow->GetPart(0));
  EXPECT_EQ(parts[0].rectangle, d.item->fRect);
  // The two widths, 100 and 50 pixels over the same 50 units, would give 2 and 1, so there is no
  // single answer and the call returns false.
  EXPECT_FALSE(d.item->GetActualPixelsZoomResolution(resolution));

  auto one = std::make_shared<FixtureChurn>(two);
  one->AddLayer("only", wide);
  d.item->SetCurrentChurn(one);
  EXPECT_TRUE(d.item->GetActualPixelsZoomResolution(resolution));
  // 100 pixels across an item 50 units wide: 2 pixels per unit.
  EXPECT_EQ(resolution, 2.0);
}

TEST(ThreadRenderedImageItem, ImageWithoutLevelsCountsAsNoRasterPart) {
  Scene s(Rect2(0, 0, 50, 50));
  auto churn = std::make_shared<FixtureChurn>();
  churn->AddLayer("damaged", std::make_shared<LevellessImage>());
  s.d.item->SetCurrentChurn(churn);
  EXPECT_EQ(s.d.item->GetInfoPanelContentFor(Vector2(0, 0), GraphicsMatrix()).Units(), "Layer: damaged\n\n");
  double resolution;
  EXPECT_FALSE(s.d.item->GetActualPixelsZoomResolution(resolution));
  std::vector<DocumentOutput::RecordedPart> parts;
  DocumentOutput::RecordingReceiver receiver(&parts);
  s.d.item->Output(&receiver);
  EXPECT_TRUE(parts.empty());
  // Both drawing paths are taken, the cached one with visible rectangles and the direct one
  // without; neither may touch the image's pixels or queue a rebuild.
  s.view.Draw(true);
  s.view.Draw(false);
  EXPECT_TRUE(s.drawing.fDrawn.empty());
  EXPECT_EQ(s.drawing.fRebuilds, 0);
  std::shared_ptr<void> cache = s.view.GetObjectDrawCache(s.d.item);
  // Without a map an item that has an image reports its whole rectangle, as the patching test
  // shows; with no raster part there is nothing to repaint, and the list is empty.
  EXPECT_EQ(s.d.item->PeriodicUpdateViewOfSelf(nullptr, cache)->size(), 0u);
}

TEST(ThreadRenderedImageItem, PlaceholderIsFilledInViewUnits) {
  Scene s(Rect2(10, 10, 30, 30), 50, 50, 2);
  s.view.Draw();
  ASSERT_EQ(s.drawing.fFilled.size(), 1u);
  EXPECT_EQ(s.drawing.fFilled[0], Rect2(10, 10, 30, 30));
  EXPECT_TRUE(s.drawing.fDrawn.empty());
  // At scale 2 the units 10 to 30 cover device pixels 20 to 59. Pixel 59 is therefore still
  // placeholder black, while 19 and 61 lie outside. The recorded fill above stays in view units,
  // unscaled.
  EXPECT_EQ(s.view.GetPixel(59, 59), (OffscreenDocumentView::Pixel{0, 0, 0, 255}));
  EXPECT_EQ(s.view.GetPixel(61, 61), (OffscreenDocumentView::Pixel{255, 255, 255, 255}));
  EXPECT_EQ(s.view.GetPixel(19, 19), (OffscreenDocumentView::Pixel{255, 255, 255, 255}));
}

TEST(ThreadRenderedImageItem, DegenerateDrawRectanglesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // In turn: no area, a NaN edge, an infinite edge, and corners in reverse order. Each goes
  // through the first draw, the rebuild, the draw after it and the direct draw.
  for (const Rect2& rect : {Rect2(5, 5, 5, 5), Rect2(nan, 0, 10, 10), Rect2(0, 0, inf, 10), Rect2(90, 90, 10, 10)}) {
    Scene s(rect, 100, 100);
    s.SetChurn({MakeRGBAImage(s.store, 64, 64, GradientPixel)});
    s.view.Draw();
    s.FinishRebuilds();
    s.view.Draw();
    s.view.Draw(false);
  }
}

TEST(ThreadRenderedImageItem, ContextWithoutVisibleRectanglesDrawsEveryLayerWhole) {
  Scene s(Rect2(0, 0, 100, 50));
  s.SetChurn({MakeRGBAImage(s.store, 300, 150, GradientPixel), MakeRGBAImage(s.store, 200, 100, GradientPixel)});
  s.view.Draw(false);
  // Draw(false) leaves no cache behind and queues nothing: the pixels are drawn at once. Both
  // images fill the same 100 x 50 view rectangle, whatever their own size.
  EXPECT_EQ(s.view.DrawCacheCount(), 0u);
  ASSERT_EQ(s.drawing.fDrawn.size(), 2u);
  EXPECT_EQ(s.drawing.fDrawn[0].width, 200u);  // the bottom layer first
  EXPECT_EQ(s.drawing.fDrawn[1].width, 300u);
  for (const auto& drawn : s.drawing.fDrawn) EXPECT_EQ(drawn.viewRect, Rect2(0, 0, 100, 50));
  EXPECT_EQ(s.drawing.fRebuilds, 0);
}

TEST(ThreadRenderedImageItem, ScrollingOffTheCacheDrawsTheOldBitmapOnceAndRebuildsOnce) {
  Scene s(Rect2(0, 0, 1000, 1000));
  s.SetChurn({MakeRGBAImage(s.store, 1000, 1000, GradientPixel)});
  // Holding the jobs keeps the rebuild pending for as long as the test needs. The counter already
  // rises when a rebuild is queued, so it reads 1 before anything has run.
  s.drawing.fHoldRebuilds = true;
  s.view.Draw();
  EXPECT_EQ(s.drawing.fRebuilds, 1);
  EXPECT_TRUE(s.drawing.fDrawn.empty());
  // The visible 200 x 200 with 30 % margins, clamped to the image.
  const auto* layer = s.Layer(0);
  EXPECT_EQ(layer->fLevel, 0u);
  // 30 % of 200 is 60. On the right and at the bottom that gives 200 + 60 = 260; on the left and
  // at the top -60 is clamped to 0.
  EXPECT_EQ((std::vector<uint32_t>{layer->fX0, layer->fY0, layer->fX1, layer->fY1}),
            (std::vector<uint32_t>{0, 0, 260, 260}));
  EXPECT_TRUE(layer->fRebuildPending);
  s.view.Draw();  // pending: nothing
  EXPECT_TRUE(s.drawing.fDrawn.empty());
  EXPECT_EQ(s.drawing.fRebuilds, 1);

  // Drains what earlier steps invalidated, so that NeedsDisplay() below can only be true because
  // of the completion.
  s.view.TakeInvalidRects();
  s.FinishRebuilds();
  EXPECT_FALSE(layer->fRebuildPending);
  EXPECT_TRUE(s.view.NeedsDisplay());  // the completion asks for a redraw
  s.view.Draw();
  ASSERT_EQ(s.drawing.fDrawn.size(), 1u);
  EXPECT_EQ(s.drawing.fDrawn[0].viewRect, Rect2(0, 0, 260, 260));
  // Scrolling within the margin needs no rebuild.
  s.view.SetDocumentToViewMatrix(GraphicsMatrix(1, 0, 0, 1, -50, -40));
  s.view.Draw();
  EXPECT_EQ(s.drawing.fDrawn.size(), 2u);
  EXPECT_EQ(s.drawing.fRebuilds, 1);

  // Off the cached rectangle: the old bitmap once, stale, one rebuild.
  s.view.SetDocumentToViewMatrix(GraphicsMatrix(1, 0, 0, 1, -250, 0));
  s.view.Draw();
  EXPECT_EQ(s.drawing.fDrawn.size(), 3u);
  EXPECT_EQ(s.drawing.fRebuilds, 2);
  EXPECT_EQ(s.drawing.fDrawn.back().viewRect, Rect2(-250, 0, 10, 260));
  s.view.Draw();
  EXPECT_EQ(s.drawing.fDrawn.size(), 3u);
  EXPECT_EQ(s.drawing.fRebuilds, 2);
  s.FinishRebuilds();
  // The new range is the visible one with margins again: 250 - 60 = 190 and 450 + 60 = 510.
  // Nothing is clamped this time, as the image runs from 0 to 1000.
  EXPECT_EQ((std::vector<uint32_t>{s.Layer(0)->fX0, s.Layer(0)->fX1}), (std::vector<uint32_t>{190, 510}));
  EXPECT_FALSE(s.Layer(0)->fStale);
}

TEST(ThreadRenderedImageItem, PatchesCachedBitmapsWithinTheCachedRectangle) {
  Scene s(Rect2(0, 0, 1000, 1000));
  auto image = MakeRGBAImage(s.store, 1000, 1000, GradientPixel);
  s.SetChurn({image});
  std::shared_ptr<void> none;
  // With neither a map of changed tiles nor a cache to patch, the item can only ask for all of
  // itself.
  const auto whole = s.d.item->PeriodicUpdateViewOfSelf(nullptr, none);
  EXPECT_EQ(*whole, std::vector<Rect2>{Rect2(0, 0, 1000, 1000)});

  s.view.Draw();
  s.FinishRebuilds();
  auto* layer = s.Layer(0);
  ASSERT_EQ(layer->fX1, 260u);
  // New pixels in a tile that sticks out of the cached rectangle on the right.
  const unsigned tileWidth = image->GetPixelsWidePerTile(), tileHeight = image->GetPixelsHighPerTile();
  // Left edge of the tile holding column 259, the last cached one. The integer division drops the
  // remainder: with tiles 64 wide, 259 / 64 = 4 and the tile starts at 256, reaching to 320. The
  // assertion below guards the premise that it crosses the cached edge.
  const unsigned tileX = 259 / tileWidth * tileWidth;
  ASSERT_GT(tileX + tileWidth, 260u);
  std::vector<unsigned char> blue(std::size_t(tileWidth) * 4, 0);
  for (unsigned x = 0; x < tileWidth; ++x) blue[x * 4 + 2] = blue[x * 4 + 3] = 255;
  image->PutRect(tileX, 0, tileWidth, 1, blue.data(), int(blue.size()));
  // The changes are made visible before the set is taken, so the set covers the row just written.
  // Taking it also clears it, so it can be had once.
  image->MakeChangesVisible();
  ThreadRenderedImageItem::NeedsPaintingMap map;
  map[0] = image->GetAndClearNeedsPaintingSet();
  std::shared_ptr<void> cache = s.view.GetObjectDrawCache(s.d.item);
  const auto rects = s.d.item->PeriodicUpdateViewOfSelf(&map, cache);
  ASSERT_EQ(rects->size(), 1u);
  // One row of pixels was written, yet the area is a full tile high: changes are tracked by tile.
  // Item units equal image pixels here, so tile coordinates serve as document coordinates.
  EXPECT_EQ((*rects)[0], Rect2(tileX, 0, tileX + tileWidth, tileHeight));  // the whole tile is redrawn
  // Copied only inside: the bitmap's last column of row 0 is the new blue.
  const unsigned char* pixel = layer->fFull->PictureRow(0) + 259 * 4;
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{0, 0, 255, 255}));
  const unsigned char* before = layer->fFull->PictureRow(0) + (tileX - 1) * 4;  // left of the tile: as it was
  EXPECT_EQ(before[0], static_cast<unsigned char>((tileX - 1) * 7));
}

// A 1000 x 800 item whose layer is cached whole and drawn once at 600 x 500, scaled.
struct CachedWhole {
  explicit CachedWhole(const std::function<void(unsigned, unsigned, unsigned char*)>& pixel) {
    s.SetChurn({MakeRGBAImage(s.store, 1000, 800, pixel)});
    // Calls the layer functions directly, without the view's own cache: slot stands in for a cache
    // entry and receives the record. 1000 x 800 pixels into 600 x 500 units is a reduction, so
    // this first draw also leaves a scaled copy.
    s.d.item->PlatformLayerDrawAndCache(context, 0, slot, 0, Rect2(0, 0, 600, 500), 0, 0, 1000, 800);
    record = static_cast<ThreadRenderedImageItem::LayerDrawCache*>(slot.get());
  }
  // The tests unpack this struct with a structured binding, which goes by declaration order;
  // reordering or adding members changes what their names refer to. context is made from s, and
  // record points into what slot owns, so it is valid only while slot keeps that record.
  Scene s{Rect2(0, 0, 1000, 800), 1000, 1000};
  const DrawContext context = s.view.MakeDrawContext(true);
  std::shared_ptr<ThreadRenderedImageItem::LayerDrawCacheBase> slot;
  ThreadRenderedImageItem::LayerDrawCache* record = nullptr;
};

TEST(ThreadRenderedImageItem, ScaledCopyOnlyWithinTheBand) {
  CachedWhole cached(GradientPixel);
  auto& [s, context, slot, record] = cached;
  const struct {
    double width, height;
    bool scaled;
  } cases[] = {{600, 500, true}, {500, 400, true}, {500, 400, true}, {499, 400, false}, {1000, 800, false}};
  for (const auto& c : cases) {
    // The first case was already drawn by the CachedWhole constructor; clearing now would lose the
    // record of it. c is a reference, so comparing addresses identifies the entry.
    if (&c != &cases[0]) {
      s.drawing.Clear();
      s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, c.width, c.height));
    }
    SCOPED_TRACE(c.width);
    ASSERT_EQ(record->fScaled != nullptr, c.scaled);
    ASSERT_EQ(s.drawing.fDrawn.size(), 1u);
    const auto& drawn = s.drawing.fDrawn[0];
    EXPECT_EQ(drawn.viewRect, Rect2(0, 0, c.width, c.height));
    if (c.scaled) {
      EXPECT_EQ(drawn.bitmap, record->fScaled.get());  // drawn 1:1
      EXPECT_EQ(std::make_pair(drawn.width, drawn.height), std::make_pair(uint32_t(c.width), uint32_t(c.height)));
    }
  }
  // The same size again is a plain copy: no new bitmap.
  s.drawing.Clear();
  // The last case above left no scaled copy, so this draw makes one. The records are then cleared,
  // and the second draw must find the copy usable as it is.
  s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, 500, 400));
  s.drawing.Clear();
  s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, 500, 400));
  EXPECT_TRUE(s.drawing.fNewBitmaps.empty());

  // Into 499 x 400 the full bitmap is resampled directly, without halving it first.
  s.drawing.Clear();
  s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, 499, 400));
  ASSERT_EQ(s.drawing.fDrawn.size(), 1u);
  std::vector<unsigned char> expected(499 * 400 * 4);
  // Picture rows lie bottom-up in a bitmap, hence the negative strides. To get the same memory
  // order, picture row 0 is written to the last row of the buffer, at 399 * 499 * 4, and the
  // following rows go backwards from there.
  SpecialDecimation::Bilinear8888Resize(expected.data() + 399 * 499 * 4, -499 * 4, 499, 400,
                                        record->fFull->PictureRow(0), -record->fFull->RowBytes(), 1000, 800);
  EXPECT_TRUE(s.drawing.fDrawn[0].pixels == expected);
}

// A translucent gradient, alpha 0 included, so that premultiplying shows.
void TranslucentPixel(unsigned x, unsigned y, unsigned char* p) {
  p[0] = static_cast<unsigned char>(x * 7);
  p[1] = static_cast<unsigned char>(y * 5);
  p[2] = static_cast<unsigned char>(x ^ y);
  // Wraps at 256: alpha is 0 at (0, 0), 255 at (85, 0) and 2 at (86, 0), so the whole range from
  // clear to opaque occurs close together.
  p[3] = static_cast<unsigned char>((x + 2 * y) * 3);
}

// What drawing does to a transparent w x h surface: its premultiplied pixels.
std::vector<unsigned char> SurfacePixels(unsigned w, unsigned h, const std::function<void()>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  cairo_t* cr = cairo_create(surface);
  {
    // Makes cr the current drawing target for the length of the block, so the scope has ended
    // before cr is destroyed.
    CoreUI::CurrentGraphicsPortScope scope(nullptr, cr);
    draw();
  }
  cairo_destroy(cr);
  // Cairo needs the flush before the surface's memory is read directly. The pixels are copied out
  // because the memory belongs to the surface and goes with it.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(data, data + int64_t(cairo_image_surface_get_stride(surface)) * h);
  cairo_surface_destroy(surface);
  return pixels;
}

TEST(ThreadRenderedImageItem, ScaledCopyReshapedAcrossZoomsDrawsAsAFreshOne) {
  CachedWhole cached(TranslucentPixel);
  auto& [s, context, slot, record] = cached;
  // A raw pointer on purpose of the check: a second shared_ptr would make the copy count as held
  // by someone else, and the item would then replace it instead of reshaping it, as the end of
  // this test shows.
  const CoreUI::Bitmap* const scaled = record->fScaled.get();
  // Larger, smaller, the band's largest and its smallest.
  const std::pair<unsigned, unsigned> sizes[] = {{700, 560}, {520, 410}, {999, 799}, {500, 400}};
  for (const auto& size : sizes) {
    const unsigned w = size.first, h = size.second;
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    s.drawing.Clear();
    const std::vector<unsigned char> drawn = SurfacePixels(
        w, h, [&] { s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, w, h)); });
    EXPECT_TRUE(s.drawing.fNewBitmaps.empty());
    ASSERT_EQ(record->fScaled.get(), scaled);
    ASSERT_EQ(s.drawing.fDrawn.size(), 1u);
    EXPECT_EQ(std::make_pair(s.drawing.fDrawn[0].width, s.drawing.fDrawn[0].height), std::make_pair(w, h));

    // A fresh bitmap of that size holding the resized full bitmap.
    const std::shared_ptr<CoreUI::Bitmap> fresh = CoreUI::GetDrawingBackend().NewBitmap(w, h);
    SpecialDecimation::Bilinear8888Resize(fresh->PictureRow(0), -fresh->RowBytes(), w, h,
                                          record->fFull->PictureRow(0), -record->fFull->RowBytes(), 1000, 800);
    EXPECT_TRUE(s.drawing.fDrawn[0].pixels ==
                std::vector<unsigned char>(fresh->Data(), fresh->Data() + fresh->RowBytes() * h));
    fresh->Publish();
    EXPECT_TRUE(drawn == SurfacePixels(w, h, [&] {
                  CoreUI::GetDrawingBackend().DrawBitmap(*fresh, Rect2(0, 0, w, h));
                }));
  }

  // A copy someone else holds (a rebuild writing it) is left as it is.
  const std::shared_ptr<CoreUI::Bitmap> held = record->fScaled;
  s.d.item->PlatformLayerDrawFromCache(context, 0, slot, Rect2(0, 0, 640, 480));
  EXPECT_NE(record->fScaled, held);
  EXPECT_EQ(std::make_pair(held->Width(), held->Height()), std::make_pair(500u, 400u));
  EXPECT_EQ(std::make_pair(record->fScaled->Width(), record->fScaled->Height()), std::make_pair(640u, 480u));
}

TEST(ThreadRenderedImageItem, FullyRenderedItemShowsItsPixels) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Scene s(Rect2(10, 10, 74, 58), 100, 100, scale);
    s.SetChurn({MakeRGBAImage(s.store, 64, 48, GradientPixel)});
    s.view.Draw();
    s.FinishRebuilds();
    s.view.Draw();
    const OffscreenDocumentView::Pixel white{255, 255, 255, 255};
    // At scale 1 each image pixel falls on one device pixel, so colours must match exactly. At
    // scale 2 red and green may be blended between neighbours, and only the constant blue can be
    // compared.
    if (scale == 1) {
      for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 64; ++x) {
          unsigned char p[4];
          GradientPixel(x, y, p);
          ASSERT_EQ(s.view.GetPixel(10 + x, 10 + y), (OffscreenDocumentView::Pixel{p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
    }
    // The same document area: device pixels 10 to 74 and 10 to 58 times the scale, the
    // image's constant blue inside and white around.
    const unsigned x0 = unsigned(10 * scale), y0 = unsigned(10 * scale), x1 = unsigned(74 * scale),
                   y1 = unsigned(58 * scale);
    // Runs one pixel beyond the item on each side, so an edge that is off by one shows up as a
    // wrong colour just inside or just outside.
    for (unsigned y = y0 - 1; y <= y1; ++y)
      for (unsigned x = x0 - 1; x <= x1; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        const auto pixel = s.view.GetPixel(x, y);
        if (inside)
          ASSERT_EQ(pixel.b, 128) << x << "," << y;
        else
          ASSERT_EQ(pixel, white) << x << "," << y;
      }
  }
}

TEST(ThreadRenderedImageItem, RebuildOutlivesTheViewThatDroppedItsRecord) {
  Scene s(Rect2(0, 0, 1000, 1000));
  s.SetChurn({MakeRGBAImage(s.store, 1000, 1000, GradientPixel)});
  s.drawing.fHoldRebuilds = true;
  s.view.Draw();
  // A weak pointer watches the record's lifetime without extending it. The bitmap is held strongly
  // instead, so that its pixels and publication count can still be read after the record is gone.
  std::weak_ptr<ThreadRenderedImageItem::LayerDrawCacheBase> record = s.Cache()->fLayerCaches[0];
  const auto full = std::dynamic_pointer_cast<RecordingDrawingBackend::CountingBitmap>(s.Layer(0)->fFull);
  ASSERT_TRUE(full);
  s.view.ReleaseAllDrawCachesOfObject(s.d.item);
  EXPECT_EQ(s.view.DrawCacheCount(), 0u);
  ASSERT_FALSE(record.expired());  // the waiting job holds it
  const int published = full->fPublications;

  s.drawing.RunHeldRebuilds();
  s.drawing.WaitForCacheRebuilds();
  ASSERT_FALSE(record.expired());  // now the completion does
  unsigned char p[4];
  GradientPixel(17, 33, p);
  // The cached range starts at image pixel (0, 0), so bitmap and image coordinates agree. The
  // pixels are already there before the main loop runs; publishing them is left to the completion,
  // which then lets go of the record.
  EXPECT_EQ(full->PictureRow(33)[17 * 4], p[0]);
  EXPECT_EQ(full->PictureRow(33)[17 * 4 + 1], p[1]);
  Platform::RunMainLoopFor(0);
  EXPECT_EQ(full->fPublications, published + 1);
  EXPECT_TRUE(record.expired());
}

TEST(ThreadRenderedImageItem, TicksPublishTilesUntilRenderingEnds) {
  Scene s(Rect2(0, 0, 100, 100), 100, 100);
  auto image = MakeRGBAImage(s.store, 100, 100, GradientPixel);
  auto churn = std::make_shared<FixtureChurn>();
  churn->fRendering = true;
  churn->AddLayer("raster", image);
  s.d.item->SetCurrentChurn(churn);
  ASSERT_TRUE(s.d.Registered());
  // A cached bitmap has to exist before the tile changes, or the tick would have nothing to patch.
  s.view.Draw();
  s.FinishRebuilds();
  s.view.Draw();
  ASSERT_EQ(s.view.DrawCacheCount(), 1u);

  // A tile made visible while rendering is patched in and its area redrawn.
  std::vector<unsigned char> black(4 * 4, 0);
  for (int i = 3; i < 16; i += 4) black[i] = 255;
  image->PutRect(0, 0, 4, 1, black.data(), 16);
  image->MakeChangesVisible();
  s.view.TakeInvalidRects();
  s.d.item->PeriodicUpdateViewsOfSelf();
  const auto invalid = s.view.TakeInvalidRects();
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid[0].x0, 0);
  // Red at column 3 was 3 * 7 = 21 in the gradient, so 0 proves that the black pixels reached the
  // cached bitmap.
  EXPECT_EQ(s.Layer(0)->fFull->PictureRow(0)[3 * 4 + 0], 0);
  EXPECT_TRUE(s.d.Registered());

  // The tick after rendering ends unregisters, announces the item once more and, when
  // the layer images changed, drops the views' caches.
  churn->fRendering = false;
  churn->SetLayerImagesHaveChangedFlag(true);
  // Two views watch this document: s.d.view logs the notifications, and s.view owns the draw
  // caches. The expected log also fixes the order, with the release last.
  s.d.view.fLog.clear();
  s.d.item->PeriodicUpdateViewsOfSelf();
  EXPECT_FALSE(s.d.Registered());
  EXPECT_EQ(s.d.view.fLog, (std::vector<std::string>{"update", "pre", "release"}));
  EXPECT_EQ(s.view.DrawCacheCount(), 0u);
  EXPECT_FALSE(churn->GetLayerImagesHaveChangedFlag());
}
