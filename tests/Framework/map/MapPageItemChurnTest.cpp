/*
 * Tests how successive editions of a map page item render their three layers on a renderer thread,
 * take finished images over from the previous edition, and behave when stored, deactivated,
 * cancelled or failing. A typical test builds an edition through the fixture, activates it, waits
 * for the renderer and then compares the images it holds with the log kept by the recording
 * drawers. To catch a renderer part way, a test holds a drawer at a named layer or takes the
 * render gate itself. What a finished renderer leaves behind, such as completeness and warnings,
 * reaches the edition when the main thread polls it, so the order of polling and checking matters.
 */
#include "MapPageItemChurn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessFixture.h"
#include "MapRenderingFixtures.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "StyleHierarchy.h"
#include "ThreadRenderedObjectManager.h"

namespace {

using MapPageItemChurnDescriptor::Class;

class MapEdition : public HeadlessUI {
 protected:
  void TearDown() override {
    TakePosted();
    HeadlessUI::TearDown();
  }
  // Editions of one item share its progress value; another item's edition has its own.
  std::shared_ptr<RecordingChurn> Edition(RecordingDrawers& drawers, const Class& d,
                                          std::shared_ptr<MapPageItemChurn> previous = nullptr,
                                          std::atomic<float>* progress = nullptr) {
    // Without a progress of its own the edition falls back to the fixture's, so all such editions
    // in one test write to the same value.
    return std::make_shared<RecordingChurn>(drawers, progress ? *progress : fProgress, d, std::move(previous));
  }
  // A first edition of d, rendered to its end.
  std::shared_ptr<RecordingChurn> Rendered(RecordingDrawers& drawers, const Class& d,
                                           std::atomic<float>* progress = nullptr) {
    auto e = Edition(drawers, d, nullptr, progress);
    e->ActivateEdition();
    EXPECT_TRUE(WaitUntilRendered(*e));
    return e;
  }
  // One flag for each layer in layer order, so {false, true, true} means that only "computed" has
  // no image.
  static std::vector<bool> Images(const Churn& e) {
    std::vector<bool> out;
    for (const auto& layer : e.GetLayers()) out.push_back(layer.GetImage() != nullptr);
    return out;
  }
  // Which layers of next share their image with previous.
  static std::vector<bool> Shared(const Churn& previous, const Churn& next) {
    // A layer of next without an image counts as not shared, even if previous has none there
    // either. Previous must have at least as many layers as next, since both are read by the same
    // index.
    std::vector<bool> out;
    for (std::size_t i = 0; i < next.GetLayers().size(); ++i)
      out.push_back(next.GetLayers()[i].GetImage() &&
                    next.GetLayers()[i].GetImage() == previous.GetLayers()[i].GetImage());
    return out;
  }

  std::atomic<float> fProgress{0};
  // The previous editions of the takeover table, which may still render meanwhile.
  std::atomic<float> fOtherProgress{0};
};

Class WithRiverColour(Class d) {
  // d is a copy, but its lineStyles still points to the caller's styles. Cloning before the change
  // keeps the caller's descriptor as it was, so the two differ in this one colour.
  auto styles = d.lineStyles->Clone();
  styles->AddDefinition(StockStylePath::kCoverageDrainageRiver, LineStyle().SetColor(1, 0, 0));
  d.lineStyles = styles;
  return d;
}

// Layers are "computed", "vector", "raster".
TEST_F(MapEdition, TakeoverOfThePreviousEditionsFinishedLayers) {
  const Class world = WorldMap();
  // The two expectations run in opposite orders: shared follows the layers, from "computed" to
  // "raster", while drawn follows the drawing, which starts with "raster". For the colour change,
  // {true, false, true} leaves only the middle layer to draw, hence {"vector"}.
  struct Row {
    const char* what;
    std::function<std::shared_ptr<MapPageItemChurn>(RecordingDrawers&)> previous;
    Class next;
    std::vector<bool> shared;
    std::vector<std::string> drawn;
  } rows[] = {
      {"line colour of a coverage path", [&](RecordingDrawers& r) { return Rendered(r, world, &fOtherProgress); },
       WithRiverColour(world), {true, false, true}, {"vector"}},
      {"previous still rendering",
       [&](RecordingDrawers& r) {
         r.holdAt = "computed";  // raster and vector are finished
         auto e = Edition(r, world, nullptr, &fOtherProgress);
         e->ActivateEdition();
         EXPECT_TRUE(WaitUntilHeld(r));
         return e;
       },
       world, {false, false, false}, {"raster", "vector", "computed"}},
      {"previous cancelled",
       [&](RecordingDrawers& r) {
         r.holdAt = "computed";
         auto e = Edition(r, world, nullptr, &fOtherProgress);
         e->ActivateEdition();
         EXPECT_TRUE(WaitUntilHeld(r));
         e->CancelRendering();
         EXPECT_TRUE(e->CancelledOrErrored());
         // Its finished images stay, but none counts as complete.
         EXPECT_TRUE(e->GetLayers()[2].GetImage());
         EXPECT_FALSE(e->LayerImageIsCompletelyRendered(2));
         return e;
       },
       world, {false, false, false}, {"raster", "vector", "computed"}},
      {"nothing changed", [&](RecordingDrawers& r) { return Rendered(r, world, &fOtherProgress); }, world,
       {true, true, true}, {}},
  };
  for (Row& row : rows) {
    // Separate drawers keep the previous edition's drawing out of after.log. They are declared
    // ahead of both editions and so outlive them.
    RecordingDrawers before, after;
    const std::shared_ptr<MapPageItemChurn> previous = row.previous(before);
    const auto next = Edition(after, row.next, previous);
    EXPECT_EQ(next->GetEditionNumber(), previous->GetEditionNumber() + 1);
    // Compared before next is activated, so the images must have been taken over at construction,
    // while a held previous edition is still held.
    EXPECT_EQ(Shared(*previous, *next), row.shared) << row.what;
    // In the held rows the previous renderer still has the render gate, so it must be let go
    // before next can be waited for.
    before.hold = false;
    next->ActivateEdition();
    // With all three layers taken over there is nothing to draw, and activation starts no renderer
    // at all.
    EXPECT_EQ(next->HasRenderer(), !row.drawn.empty()) << row.what;
    ASSERT_TRUE(WaitUntilRendered(*next));
    EXPECT_EQ(after.log, row.drawn) << row.what;
    EXPECT_EQ(Images(*next), std::vector<bool>(3, true)) << row.what;
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(next->LayerImageIsCompletelyRendered(i)) << row.what << i;
    // Lets a previous renderer that was just released come to its end before its drawers go out of
    // scope.
    WaitUntilRendered(*previous);
  }
}

TEST_F(MapEdition, VectorImagesTakeTheSizeOfATakenOverRasterImage) {
  RecordingDrawers first, second;
  first.rasterWidth = 50;
  first.rasterHeight = 30;
  const auto previous = Rendered(first, WorldMap());
  const auto next = Edition(second, WorldMap(), previous);
  // Next has taken over all three images. Clearing these two forces them to be drawn again while
  // the raster image stays, so their size of 50 by 30 has to come from an image this renderer did
  // not draw.
  next->GetLayers()[1].ClearParts();
  next->GetLayers()[0].ClearParts();
  next->ActivateEdition();
  ASSERT_TRUE(WaitUntilRendered(*next));
  for (unsigned i : {0u, 1u}) {
    const auto image = next->GetLayers()[i].GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(0), 50u);
    EXPECT_EQ(image->GetHeight(0), 30u);
    EXPECT_TRUE(next->GetLayers()[i].GetDisplayList());
  }
  EXPECT_EQ(second.log, (std::vector<std::string>{"vector", "computed"}));
  // Progress reaches its end even though one of the layers was never drawn by this renderer.
  EXPECT_EQ(fProgress.load(), 1.0f);
}

TEST_F(MapEdition, InhibitRedrawingPolicyOnlyForExactlyTrue) {
  RecordingDrawers first;
  const auto stored = Rendered(first, WorldMap());
  const PersistMemIOBuffer bytes = Written([&](PersistOStream& os) { stored->PersistTo(os); });
  for (const char* policy : {"true", "TRUE", "1", ""}) {
    RecordingDrawers drawers;
    PersistMemIStream is(bytes);
    // The policy has to be set before the edition is constructed, because the constructor is what
    // reads the stream.
    is.SetPolicy(MapPageItemChurn::kInhibitRedrawingPolicy, policy);
    RecordingChurn read(drawers, fProgress, is);
    // The constructor must consume exactly what PersistTo wrote, or whatever follows in a stream
    // would be misread.
    EXPECT_TRUE(is.AtEnd());
    EXPECT_EQ(read.GetEditionNumber(), stored->GetEditionNumber());
    read.ActivateEdition();
    const bool inhibited = std::string(policy) == "true";
    EXPECT_EQ(read.HasRenderer(), !inhibited) << policy;
    ASSERT_TRUE(WaitUntilRendered(read));
    // The inhibited edition counts as rendered without drawing a layer; the others draw all three,
    // as images are not restored from the stream.
    EXPECT_EQ(drawers.log.size(), inhibited ? 0u : 3u) << policy;
  }
}

TEST_F(MapEdition, ReadingRefusesOtherVersions) {
  RecordingDrawers drawers;
  const auto stored = Rendered(drawers, WorldMap());
  const PersistMemIOBuffer bytes = Written([&](PersistOStream& os) {
    // The qualified call writes only the base class part, so that a version chosen here can follow
    // it. The descriptor comes after in full, so the stream does not simply end at the version.
    stored->Churn::PersistTo(os);
    os << PersistObjectVersion(0x03000003);
    stored->GetDescriptor()->PersistTo(os);
  });
  PersistMemIStream is(bytes);
  std::atomic<float> progress{0};
  EXPECT_ANY_THROW(MapPageItemChurn(progress, is));
}

TEST_F(MapEdition, DeactivationDropsHalfDrawnImagesOnly) {
  RecordingDrawers busy;
  busy.holdAt = "computed";
  const auto rendering = Edition(busy, WorldMap());
  rendering->ActivateEdition();
  ASSERT_TRUE(WaitUntilHeld(busy));
  // Called for its effect, not its result: this is the main thread's poll of a renderer that is
  // still at work.
  rendering->IsStillRendering();
  EXPECT_EQ(Images(*rendering), (std::vector<bool>{false, true, true}));
  rendering->DeactivateEdition();
  EXPECT_FALSE(rendering->HasRenderer());
  // Vector and raster were finished, yet they go too, because the renderer had not reached the end
  // of the edition.
  EXPECT_EQ(Images(*rendering), std::vector<bool>(3, false));
  EXPECT_FALSE(rendering->CancelledOrErrored());  // back in a document it renders again

  RecordingDrawers done;
  const auto finished = Rendered(done, WorldMap());
  finished->DeactivateEdition();
  EXPECT_EQ(Images(*finished), std::vector<bool>(3, true));
  EXPECT_FALSE(finished->CancelledOrErrored());
}

TEST_F(MapEdition, WarningsShowOnceInOrderWhenTheRendererEnds) {
  RecordingDrawers drawers;
  drawers.warn = true;
  const auto e = Edition(drawers, WorldMap());
  e->GetLayers()[0].ClearParts();
  e->ActivateEdition();
  ASSERT_TRUE(WaitUntilRendered(*e));
  std::vector<std::string> shown;
  // Alerts() hands over what has gathered and empties it, which is why the later call sees only
  // new warnings.
  for (const auto& alert : Alerts()) {
    EXPECT_TRUE(alert.warning);
    shown.push_back(alert.message.Units() + " / " + alert.information.Units());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Warning from raster / details", "Warning from vector / details",
                                             "Warning from computed / details"}));
  EXPECT_FALSE(e->IsStillRendering());
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(MapEdition, CompletenessIsDecidedOnTheMainThreadOnly) {
  RecordingDrawers drawers;
  drawers.warn = true;
  const auto e = Edition(drawers, WorldMap());
  drawers.holdAt = "raster";
  e->ActivateEdition();
  // The renderer ends, but the edition has not looked yet: a saver's worker sees no
  // finished layer and shows nothing. The renderer holds the gate until it ends.
  ASSERT_TRUE(WaitUntilHeld(drawers));
  // Must come before the gate is taken below: a renderer still held would keep the gate, and the
  // main thread would wait for it.
  drawers.hold = false;
  { ThreadRenderedImageItemRenderGate afterTheRenderer; }
  // Starts as true so that a worker that never ran fails the test.
  bool anyComplete = true;
  const auto worker = thread_from_function([&] {
    anyComplete = false;
    for (unsigned i = 0; i < 3; ++i) anyComplete = anyComplete || e->LayerImageIsCompletelyRendered(i);
  });
  worker->release();
  // anyComplete is a plain bool written by the worker, so it may be read only after this wait.
  worker->acquire();
  EXPECT_FALSE(anyComplete);
  EXPECT_TRUE(Alerts().empty());
  // The renderer's thread ends just after it lets the gate go; the main thread's poll
  // then finds it ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The deadline turns a renderer that never ends into a failed check instead of a hanging test.
  while (e->IsStillRendering() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(e->IsStillRendering());
  EXPECT_EQ(Alerts().size(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(e->LayerImageIsCompletelyRendered(i));
}

TEST_F(MapEdition, AFailedRendererKeepsItsLayersAndErrsTheEdition) {
  RecordingDrawers drawers;
  drawers.failOn = "raster";  // after its image was handed over
  const auto e = Edition(drawers, WorldMap());
  e->ActivateEdition();
  ASSERT_TRUE(WaitUntilRendered(*e));
  EXPECT_TRUE(e->CancelledOrErrored());
  // The raster image was handed over before the failure, so it stays, but the check below shows
  // that it does not count as complete. The later layers are never started.
  EXPECT_EQ(Images(*e), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(drawers.log, std::vector<std::string>{"raster"});
  for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(e->LayerImageIsCompletelyRendered(i));
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"drawing raster failed"});
  EXPECT_EQ(e->GetFailure(), "drawing raster failed");  // its own, where other documents post too
  e->ActivateEdition();
  EXPECT_FALSE(e->HasRenderer());  // an errored edition never renders again
}

TEST_F(MapEdition, UnknownKindDrawsNothing) {
  RecordingDrawers drawers;
  Class d = WorldMap();
  d.kind = MapPageItemChurnDescriptor::kNoKind;
  const auto e = Edition(drawers, d);
  e->ActivateEdition();
  ASSERT_TRUE(WaitUntilRendered(*e));
  EXPECT_TRUE(e->CancelledOrErrored());
  EXPECT_EQ(Images(*e), std::vector<bool>(3, false));
  EXPECT_TRUE(drawers.log.empty());
  // The failure arrives as a posted message, as one from a drawer does, though no drawer was
  // called.
  EXPECT_EQ(TakePosted(), std::vector<std::string>{"Unimplemented descriptor.Kind"});
}

TEST_F(MapEdition, CancellingAtTheGateDrawsNothing) {
  RecordingDrawers drawers;
  const auto e = Edition(drawers, WorldMap());
  {
    ThreadRenderedImageItemRenderGate held;
    e->ActivateEdition();
    // Gives the renderer time to reach the gate. If it is slower, it finds the edition cancelled
    // by the time it gets there, so the outcome does not depend on the length of the sleep.
    sleep_milliseconds(30);
    // Cancelled while the gate is still held, so the renderer cannot get through and draw first.
    e->CancelRendering();
  }
  EXPECT_TRUE(e->CancelledOrErrored());
  EXPECT_TRUE(drawers.log.empty());
  EXPECT_EQ(Images(*e), std::vector<bool>(3, false));
  // CancelledOrErrored() does not tell the two apart; the absence of a message shows that
  // cancelling is not reported as a failure.
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace
