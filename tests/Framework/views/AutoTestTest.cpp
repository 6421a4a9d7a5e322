/*
 * Drives automatic map-placing runs through a scripted dialog and hand-given heartbeats, then
 * reads the placed maps back from the document. Start queues the field texts and an Okay before it
 * opens the run; Run goes on to alternate a heartbeat with a wait for rendering until the run
 * reports that it has finished. The tests compare position, kind, projection and centre of the
 * maps with the typed fields, using fNames to turn an index into a projection name. Heartbeat and
 * Finished take no document, so the run's state is shared between tests and has to be stopped
 * before the fixture goes away.
 */
#include "AutoTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "MapSettings.h"
#include "ModelFixtures.h"
#include "NewMapFixtures.h"
#include "PendingMessages.h"
#include "Platform.h"
#include "ProjectionClass.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"

namespace AutoTest {
// Declared here so that a test can overwrite one name while a run is under way and make that map
// impossible to place.
extern std::vector<UTF8String> gProjectionFullNames;
}

namespace {

using Platform::DialogStep;
using Objects = std::vector<std::shared_ptr<ModelObject>>;

// Asks the one shared manager, so it is true while any registered object is left, whichever
// document it belongs to.
bool Renders() { return ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects(); }

// Runs without databases, on a fresh page.
class AutoTestRun : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // Drops messages posted during set-up, so the tests read only those of their own runs.
    TakePosted();
    AutoTest::GetUniqueProjectionNames(fNames);
  }
  void TearDown() override {
    // The run is stopped first so that it places nothing more; then the last rendering may end and
    // its messages be dropped, all before the base class tears down.
    AutoTest::Stop(fModel);
    WaitWhileRendering();
    TakePosted();
    HeadlessUI::TearDown();
  }
  static void WaitWhileRendering() {
    // Gives up after 2000 turns of 0.01 s, about 20 seconds, without reporting a failure itself.
    for (int i = 0; i < 2000 && Renders(); ++i) Platform::RunMainLoopFor(0.01);
  }
  // Starts a run with the dialog's fields typed as given, then ticks it to its end.
  void Run(unsigned mode, const std::vector<std::pair<const char*, std::string>>& fields) {
    Start(mode, fields);
    // The limit of 200 heartbeats turns a run that never ends into a failed expectation instead of
    // a hang.
    for (int i = 0; i < 200 && !AutoTest::Finished(); ++i) {
      AutoTest::Heartbeat();
      WaitWhileRendering();
    }
    EXPECT_TRUE(AutoTest::Finished());
  }
  void Start(unsigned mode, const std::vector<std::pair<const char*, std::string>>& fields) {
    std::vector<DialogStep> steps;
    for (const auto& [label, text] : fields) steps.push_back(DialogStep::Type(UTF8String(label), UTF8String(text)));
    steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    AutoTest::Start(fModel, mode);
  }
  // The maps, in placing order, and the other items.
  Objects Maps(Objects* others = nullptr) const {
    Objects maps;
    // The group lists the newest child first, so putting each map at the front of the result
    // restores the placing order.
    for (const auto& child : ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel))) {
      if (child->GetClassID().Units() == "MapPageItem")
        maps.insert(maps.begin(), child);
      else if (others)
        others->push_back(child);
    }
    return maps;
  }
  static boost::any Setting(const std::shared_ptr<ModelObject>& map, MapSettings::Key key) {
    return QueryInterface<MapSettings::Class>(map)->Get(key);
  }
  static std::string NameOf(const std::shared_ptr<ModelObject>& map) {
    return boost::any_cast<UTF8String>(Setting(map, MapSettings::Projection)).Units();
  }
  static MapPageItemChurnDescriptor::DescriptorKind KindOf(const std::shared_ptr<ModelObject>& map) {
    return boost::any_cast<MapPageItemChurnDescriptor::DescriptorKind>(Setting(map, MapSettings::DescriptorKind));
  }
  static Rect2 RectOf(const std::shared_ptr<ModelObject>& o) { return QueryInterface<IVrmPageItem>(o)->GetDrawRect(); }
  // An unknown name is recorded as a failure, and 0 is returned so that the caller can still
  // continue with a valid index.
  std::size_t IndexOf(const char* name) const {
    for (std::size_t i = 0; i < fNames.size(); ++i)
      if (fNames[i].Units() == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }

  // Declared above fModel, so it is in force before the document is made and until after it is
  // destroyed.
  ScopedEmptyDefaultDatabases fNoDatabases;
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::vector<UTF8String> fNames;
};

TEST_F(AutoTestRun, TheDialogAndTheRangeOfIndices) {
  ASSERT_GT(fNames.size(), 3u);
  Platform::QueueDialogSteps({DialogStep::Cancel()});
  AutoTest::Start(fModel, AutoTest::kReprojectionMaps);
  EXPECT_TRUE(AutoTest::Finished());
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "AutoTest");
  std::string rows;
  // Joining the rows into one string checks labels, default texts and their order in a single
  // comparison.
  for (const auto& row : dialogs[0].rows) rows += row.label.Units() + "=" + row.text.Units() + "; ";
  EXPECT_EQ(rows,
            "Scale Multiplier=1.0; XLimit (wrapping) points=8575; transform[1,1]=1.0; transform[1,2]=0.0; "
            "transform[2,1]=0.0; transform[2,2]=1.0; ProjCenterOffset +phi,+lambda,+spin=0\xC2\xB0, 0\xC2\xB0, "
            "0\xC2\xB0; Quality=Draft; Resolution pixels/pt (blank=default)=; First test index=0; "
            "Last test index=99999; ");

  // The last index is exclusive, so 5 to 5 is empty, and so is a first index beyond the last. Both
  // runs must end without placing anything.
  for (const char* first : {"5", "100000"}) {
    Run(AutoTest::kReprojectionMaps, {{"First test index", first}, {"Last test index", "5"}});
    EXPECT_TRUE(ChildrenOf(VrmDocumentUtils::GetEnclosingGroupOf(fModel)).empty()) << first;
  }
  // Indices 0 to 2 in one row from (30, 30), 15 points apart, centred on the row, labelled.
  Run(AutoTest::kReprojectionMaps, {{"Last test index", "3"}});
  Objects labels;
  const Objects maps = Maps(&labels);
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(labels.size(), 3u);
  // The tallest map sets the row's height and the others are centred in it: with a height of 100,
  // a map 60 high starts at 30 + 20 = 50.
  double height = 0;
  for (const auto& map : maps) height = std::max(height, RectOf(map).y1 - RectOf(map).y0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(NameOf(maps[i]), fNames[i].Units());
    const Rect2 r = RectOf(maps[i]);
    EXPECT_NEAR(r.x0, i == 0 ? 30 : RectOf(maps[i - 1]).x1 + 15, 1e-9) << i;
    EXPECT_NEAR(r.y0, 30 + (height - (r.y1 - r.y0)) / 2, 1e-9) << i;
    EXPECT_EQ(KindOf(maps[i]), MapPageItemChurnDescriptor::kRasterReprojection);
  }
  EXPECT_TRUE(TakePosted().empty());
}

TEST_F(AutoTestRun, BothKindsAndRowsThatWrap) {
  // Mode 3: a reprojection map, then its distortion map to the right; a limit of 100
  // points ends each row after one projection; later rows start at x = 10 s.
  Run(AutoTest::kReprojectionMaps | AutoTest::kDistortionMaps,
      {{"Last test index", "2"}, {"XLimit (wrapping) points", "100"}, {"Scale Multiplier", "0.5"}});
  const Objects maps = Maps();
  ASSERT_EQ(maps.size(), 4u);
  using MapPageItemChurnDescriptor::kDistortionMap;
  using MapPageItemChurnDescriptor::kRasterReprojection;
  const MapPageItemChurnDescriptor::DescriptorKind kinds[] = {kRasterReprojection, kDistortionMap,
                                                              kRasterReprojection, kDistortionMap};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(KindOf(maps[i]), kinds[i]);
    // Each projection yields two maps, so positions 0 and 1 share the first name and positions 2
    // and 3 the second.
    EXPECT_EQ(NameOf(maps[i]), fNames[i / 2].Units());
  }
  const Rect2 a = RectOf(maps[0]), b = RectOf(maps[1]), c = RectOf(maps[2]);
  // The scale of 0.5 halves the start from 30 to 15, the gap from 15 to 7.5 and the left edge of
  // later rows from 10 to 5.
  EXPECT_NEAR(a.x0, 15, 1e-9);
  EXPECT_NEAR(b.x0, a.x1 + 7.5, 1e-9);
  EXPECT_NEAR(c.x0, 5, 1e-9);
  const double firstRowHeight = std::max(a.y1 - a.y0, b.y1 - b.y0);
  // The smaller of the two tops is used because the shorter map is centred, so only the taller one
  // touches the top of its row.
  EXPECT_NEAR(std::min(c.y0, RectOf(maps[3]).y0), 15 + 30 + firstRowHeight, 1e-9);
  const Vector2 page = QueryInterface<IVrmDocument>(fModel->GetRootObject())->GetSize();
  EXPECT_EQ(page, Vector2(1275, 1275));  // the maps fit: the page keeps its size
}

TEST_F(AutoTestRun, CentreOffsets) {
  const std::size_t central = IndexOf("central cylindric");
  // A latitude beyond the pole is clamped, 100° to 90°. An offset with a missing or unreadable
  // part is ignored as a whole, semicolons also separate, and the central cylindric projection
  // stays on the equator whatever is typed.
  const struct {
    std::string offset;
    std::size_t index;
    double latitude;
  } cases[] = {{"100\xC2\xB0, 0, 0", 0, M_PI / 2},
               {"10, 0", 0, 0},
               {"10, x, 0", 0, 0},
               {"0\xC2\xB0, 0\xC2\xB0, 0\xC2\xB0", 0, 0},
               {"-30; 0; 0", 0, -M_PI / 6},
               {"100, 0, 0", central, 0}};
  for (const auto& k : cases) {
    const std::string first = std::to_string(k.index), last = std::to_string(k.index + 1);
    Run(AutoTest::kReprojectionMaps,
        {{"First test index", first}, {"Last test index", last}, {"ProjCenterOffset +phi,+lambda,+spin", k.offset}});
    const Objects maps = Maps();
    ASSERT_FALSE(maps.empty());
    // The runs add to the same document, so the last map in placing order is the one this case
    // produced.
    const auto centre = boost::any_cast<ProjectionCenter>(Setting(maps.back(), MapSettings::ProjectionCenter));
    EXPECT_NEAR(double(centre.Phi()), k.latitude, 1e-12) << k.offset;
  }
}

TEST_F(AutoTestRun, WaitsForRenderingAndEnds) {
  // Start is used without Run so that the test decides when each heartbeat comes.
  Start(AutoTest::kReprojectionMaps, {{"Last test index", "3"}});
  AutoTest::Heartbeat();
  ASSERT_EQ(Maps().size(), 1u);
  // The first map may already be finished by now, and then there is no waiting to observe.
  if (Renders()) {  // nothing more while the first map renders
    AutoTest::Heartbeat();
    EXPECT_EQ(Maps().size(), 1u);
  }
  WaitWhileRendering();
  AutoTest::Heartbeat();
  EXPECT_EQ(Maps().size(), 2u);
  AutoTest::Stop(fModel);  // the document closes
  EXPECT_TRUE(AutoTest::Finished());
  // With no rendering left to wait for, the unchanged count below can only be due to the stop.
  WaitWhileRendering();
  AutoTest::Heartbeat();
  EXPECT_EQ(Maps().size(), 2u);

  // A map that cannot be placed ends the run with the message; the maps placed stay.
  Start(AutoTest::kReprojectionMaps, {{"Last test index", "3"}});
  AutoTest::Heartbeat();
  WaitWhileRendering();
  // Changed after the first heartbeat, so index 0 is already placed and index 1 is the one that
  // fails.
  AutoTest::gProjectionFullNames[1] = UTF8String("no such projection");
  TakePosted();
  AutoTest::Heartbeat();
  EXPECT_TRUE(AutoTest::Finished());
  const std::vector<std::string> posted = TakePosted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), "Did't add, aborting test");
  EXPECT_EQ(AssertionReports(), 1u);
  // Two maps from the stopped run and one from this run.
  EXPECT_EQ(Maps().size(), 3u);
}

}  // namespace
