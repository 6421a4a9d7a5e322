/*
 * Exercises a map item in a real document: its place and size, its settings, its stored record,
 * undo, and waiting for its rendering. Each change of data or settings starts a new edition that
 * renders in the background, so the tests compare edition pointers to tell whether something was
 * redrawn or left alone. Changes go through transactions on the fixture's model, which is what
 * undo works on. A test that needs finished images has to wait for the edition first, and the
 * teardown waits for whatever edition is current before it takes the item out of the document.
 */
#include "MapPageItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HeadlessFixture.h"
#include "MapRenderingFixtures.h"
#include "MessageOf.h"
#include "ModelFixtures.h"
#include "PendingMessages.h"
#include "PersistBuffers.h"
#include "VrmDocument.h"

namespace {

using MapPageItemChurnDescriptor::Class;

std::shared_ptr<Class> SharedMap(const Class& d) { return std::make_shared<Class>(d); }

// A map item in a document, rendering with the standard (blank) drawers.
class MapItem : public HeadlessUI {
 protected:
  void TearDown() override {
    // The wait comes before the removal so that the current edition is no longer rendering when
    // the item leaves its document. Some tests end without an edition, hence the null check.
    // Taking the posted messages last keeps them from the next test.
    if (fItem->Churn()) WaitUntilRendered(*fItem->Churn());
    InTransaction(fModel, [&] { fItem->MoveObjectInto(nullptr, 0); });
    TakePosted();
    HeadlessUI::TearDown();
  }
  void Place(const Class& d) {
    // Joining the group and receiving the data happen in one transaction, so undo treats them as
    // one step.
    InTransaction(fModel, [&] {
      fItem->MoveObjectInto(fGroup, 0);
      fItem->SetDataAndStartRendering(SharedMap(d));
    });
  }
  void SetInTransaction(const MapSettings::Settings& settings) {
    InTransaction(fModel, [&] { fItem->Set(settings); });
  }

  // The order of these members matters: the group and the item are made from the model, and
  // members are initialised in the order of their declaration.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  std::shared_ptr<MapPageItem> fItem = MakeObject<MapPageItem>(fModel, "MapPageItem");
};

TEST_F(MapItem, GeometryFollowsTheDescriptor) {
  // An item without data has a 60 x 60 rectangle at (10, 10).
  EXPECT_EQ(fItem->GetDrawRect(), Rect2(10, 10, 70, 70));
  EXPECT_FALSE(fItem->Churn());
  Class d = WorldMap();
  d.rangeWidth = 1000;
  d.rangeHeight = 500;
  d.pixelsPerPoint = 2;
  InTransaction(fModel, [&] { fItem->Translate(Vector2(5, 7)); });
  EXPECT_EQ(fItem->GetDrawRect(), Rect2(15, 17, 75, 77));
  InTransaction(fModel, [&] { fItem->SetDataAndStartRendering(SharedMap(d)); });
  // 1000 x 500 pixels at 2 per point are 500 x 250 points, which gives 510 and 260 as the far
  // corner. The origin is back at (10, 10) in spite of the move before, because setting data
  // places the item anew.
  EXPECT_EQ(fItem->GetDrawRect(), Rect2(10, 10, 510, 260));
  EXPECT_EQ(fItem->GetSelectionRect(), fItem->GetDrawRect());
  // Never refreshed: nothing happens.
  Class raw;
  raw.rangeWidth = 100;
  InTransaction(fModel, [&] { fItem->SetDataAndStartRendering(SharedMap(raw)); });
  EXPECT_EQ(fItem->GetDrawRect(), Rect2(10, 10, 510, 260));
}

TEST_F(MapItem, SettingsAndRedrawKeepThePlaceAndFollowTheSize) {
  Place(WorldMap());
  const double width = fItem->GetWidth();
  InTransaction(fModel, [&] { fItem->Translate(Vector2(20, 30)); });
  SetInTransaction({{MapSettings::PixelsPerPoint, 2.0}});
  // (10, 10) moved by (20, 30). Unlike new data, a changed setting keeps the place.
  EXPECT_EQ(fItem->GetOrigin(), Vector2(30, 40));
  const auto d = fItem->GetChurnDescriptorPtr();
  EXPECT_EQ(fItem->GetWidth(), d->rangeWidth / 2.0);
  EXPECT_NEAR(fItem->GetWidth(), width, 5);  // the margins are whole pixels
  const auto before = fItem->Churn();
  InTransaction(fModel, [&] { fItem->Redraw(); });
  // Redrawing makes a new edition even though the descriptor stays as it was.
  EXPECT_NE(fItem->Churn(), before);
  EXPECT_EQ(fItem->GetOrigin(), Vector2(30, 40));
  InTransaction(fModel, [&] { fItem->SetDataAndStartRendering(SharedMap(WorldMap())); });
  EXPECT_EQ(fItem->GetOrigin(), Vector2(10, 10));
}

TEST_F(MapItem, RecordRoundTripsAndRefusesOtherVersions) {
  Place(WorldMap());
  ASSERT_TRUE(WaitUntilRendered(*fItem->Churn()));
  // Moved off the default origin, so that a place that wasn't stored would show up in the
  // comparison of the rectangles.
  InTransaction(fModel, [&] { fItem->Translate(Vector2(1, 2)); });
  const PersistMemIOBuffer bytes = Written([&](PersistOStream& os) { fItem->PersistTo(os); });
  auto read = MakeObject<MapPageItem>(fModel, "MapPageItem");
  {
    PersistMemIStream is(bytes);
    read->InitializeFrom(is);
    // Reading must use up exactly what was written; otherwise whatever follows the item in a
    // stream would be read from the wrong position.
    EXPECT_TRUE(is.AtEnd());
  }
  EXPECT_EQ(read->GetDrawRect(), fItem->GetDrawRect());
  ASSERT_TRUE(read->Churn());
  EXPECT_FALSE(MapPageItemChurnDescriptor::Differs(*read->GetChurnDescriptorPtr(), *fItem->GetChurnDescriptorPtr()));

  // Lays out a record by hand: version, origin, width, height and a flag that tells whether an
  // edition follows.
  const auto laidOut = [](uint32_t version, char hasEdition) {
    return Written([&](PersistOStream& os) {
      os << PersistObjectVersion(version) << Vector2(3, 4) << 5.0 << 6.0 << hasEdition;
    });
  };
  auto empty = MakeObject<MapPageItem>(fModel, "MapPageItem");
  const PersistMemIOBuffer emptyBytes = laidOut(MapPageItem::kVersion, 0), newerBytes = laidOut(0x03000003, 0);
  PersistMemIStream withoutEdition(emptyBytes);
  empty->InitializeFrom(withoutEdition);
  // Origin (3, 4) plus width 5 and height 6 gives the far corner (8, 10).
  EXPECT_EQ(empty->GetDrawRect(), Rect2(3, 4, 8, 10));
  EXPECT_FALSE(empty->Churn());
  auto refused = MakeObject<MapPageItem>(fModel, "MapPageItem");
  PersistMemIStream newer(newerBytes);
  EXPECT_ANY_THROW(refused->InitializeFrom(newer));
  // The rectangle from the refused record, (3, 4) with 5 x 6, must not have reached the item.
  EXPECT_EQ(refused->GetDrawRect(), Rect2(10, 10, 70, 70));
}

TEST_F(MapItem, UndoBringsBackThePreviousEdition) {
  Place(WorldMap());
  // The first edition has to be finished before it is replaced; the check of its three layers at
  // the end relies on that.
  ASSERT_TRUE(WaitUntilRendered(*fItem->Churn()));
  const auto first = fItem->Churn();
  const Rect2 rect = fItem->GetDrawRect();
  SetInTransaction({{MapSettings::PixelsPerPoint, 3.0}});
  EXPECT_NE(fItem->Churn(), first);
  EXPECT_EQ(fItem->Churn()->GetEditionNumber(), first->GetEditionNumber() + 1);
  fModel->GetTransactionManager()->Undo();
  // Undo puts back the same edition object with its finished images, not a new one that would have
  // to render again.
  EXPECT_EQ(fItem->Churn(), first);
  EXPECT_EQ(fItem->GetChurnDescriptorPtr()->pixelsPerPoint, 1);
  EXPECT_EQ(fItem->GetDrawRect(), rect);
  for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(first->LayerImageIsCompletelyRendered(i));
}

TEST_F(MapItem, SettingsInterface) {
  Place(WorldMap());
  EXPECT_EQ(fItem->GetAll().size(), 31u);
  EXPECT_FALSE(fItem->GetAll().count(MapSettings::ResetToDefaults));
  EXPECT_FALSE(fItem->Have(MapSettings::ResetToDefaults));
  EXPECT_TRUE(fItem->Have(MapSettings::UndistortedLocation));
  EXPECT_FALSE(fItem->Have(static_cast<MapSettings::Key>(32)));
  EXPECT_EQ(MessageOf([&] { fItem->Get(MapSettings::ResetToDefaults); }),
            "MapPageItem::Get() -- Map attribute hasn't been added to switch.");
  EXPECT_EQ(boost::any_cast<UTF8String>(fItem->Get(MapSettings::Projection)), UTF8String("sinusoidal"));
  const auto styles = boost::any_cast<std::shared_ptr<const LineStyles>>(fItem->Get(MapSettings::LineStyles));
  EXPECT_EQ(styles, fItem->GetChurnDescriptorPtr()->lineStyles);  // handed out shared

  const auto edition = fItem->Churn();
  // Taken before the refused calls, to show afterwards that none of them left an undo step behind.
  const auto steps = fModel->GetTransactionManager()->CanUndo();
  // Empty, read-only only, a wrong type, an unknown id: nothing changes.
  SetInTransaction({});
  SetInTransaction({{MapSettings::ScaleToRadius, 1.0},
                    {MapSettings::CenterRotation, 1.0},
                    {MapSettings::InverseCenterRotation, 1.0},
                    {MapSettings::ExtentCorners, 1.0},
                    {MapSettings::ExtentOrigin, 1.0}});
  // The quality is held as an unsigned short and any_cast wants the exact type, so the double 2.0
  // is refused.
  EXPECT_THROW(fItem->Set({{MapSettings::RenderQuality, 2.0}}), boost::bad_any_cast);
  // The resolution is a good value and comes with a bad one. The check below that it is still 1
  // shows that a failing call applies nothing at all.
  EXPECT_THROW(fItem->Set({{MapSettings::PixelsPerPoint, 2.0}, {MapSettings::RenderQuality, 2.0}}),
               boost::bad_any_cast);
  // An unknown id is refused by Set with the same text that Get gives.
  EXPECT_EQ(MessageOf([&] { fItem->Set({{static_cast<MapSettings::Key>(32), 1}}); }),
            "MapPageItem::Get() -- Map attribute hasn't been added to switch.");
  EXPECT_EQ(fItem->Churn(), edition);
  EXPECT_EQ(fItem->GetChurnDescriptorPtr()->pixelsPerPoint, 1);
  EXPECT_EQ(fModel->GetTransactionManager()->CanUndo(), steps);

  // The current value still makes a new edition.
  SetInTransaction({{MapSettings::RenderQuality, static_cast<unsigned short>(1)}});
  EXPECT_NE(fItem->Churn(), edition);
}

TEST_F(MapItem, SettingsApplyInIdOrder) {
  Place(WorldMap());
  // The scale is set at the new resolution, whatever order the caller thinks of.
  SetInTransaction({{MapSettings::PixelsPerPoint, 2.0}, {MapSettings::NominalScale, 2e-9}});
  // The scale may differ by rounding, as EXPECT_DOUBLE_EQ allows 4 units in the last place, while
  // the resolution must come back exactly as set.
  EXPECT_DOUBLE_EQ(boost::any_cast<double>(fItem->Get(MapSettings::NominalScale)), 2e-9);
  EXPECT_EQ(boost::any_cast<double>(fItem->Get(MapSettings::PixelsPerPoint)), 2.0);

}

TEST_F(MapItem, ADeclinedWarningLeavesTheMapAlone) {
  Place(WorldMap());
  const auto edition = fItem->Churn();
  const Rect2 rect = fItem->GetDrawRect();
  // A resolution of 0.1 is low enough to raise the warning, and this No makes the check throw out
  // of Set.
  Platform::QueueAlertAnswer("No");
  EXPECT_THROW(SetInTransaction({{MapSettings::PixelsPerPoint, 0.1}}), cancel_exception);
  // The exception left InTransaction before the transaction was closed, so it is ended here. The
  // teardown opens another one.
  fModel->GetTransactionManager()->EndTransaction();
  EXPECT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(fItem->Churn(), edition);
  EXPECT_EQ(fItem->GetDrawRect(), rect);
}

TEST_F(MapItem, MappedLocation) {
  Place(WorldMap(1, std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(60), vrm::DegreesLatitude(-60),
                                                          vrm::DegreesLongitude(-90), vrm::DegreesLongitude(90))));
  Vector2 at;
  // The corners are symmetric about latitude 0 and longitude 0, so that point must land in the
  // middle of the draw rectangle, to within one point.
  EXPECT_TRUE(fItem->MappedLocation(SphericalCycle(0, 0), at));
  const Rect2 r = fItem->GetDrawRect();
  EXPECT_NEAR(at.x, (r.x0 + r.x1) / 2, 1);
  EXPECT_NEAR(at.y, (r.y0 + r.y1) / 2, 1);
  // 70 degrees lies beyond the map's edge at 60. The answer is false and the location is not a
  // number, so a caller must look at the result before using the point.
  EXPECT_FALSE(fItem->MappedLocation(SphericalCycle(vrm::Radians(vrm::Degrees(70)).Value(), 0), at));
  EXPECT_TRUE(std::isnan(at.x) || std::isnan(at.y));
  // The projection's restriction is as it was.
  EXPECT_FALSE(fItem->GetChurnDescriptorPtr()->mapFullProjection->GetDomainRestriction());
  // The natural boundary is the projection's whole domain, not the map's boundary.
  EXPECT_TRUE(fItem->GetNaturalBoundary()->Contains(Spherical(vrm::Radians(vrm::Degrees(70)).Value(), 0)));
}

}  // namespace

#include "MapPageItemWait.h"
#include "Platform.h"

namespace {

TEST_F(MapItem, WaitingRunsTheMainLoopUntilNothingRenders) {
  Place(WorldMap());
  // Checked straight after placing, before the main loop has had a chance to run.
  EXPECT_TRUE(ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(fModel));
  FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  EXPECT_TRUE(MapPageItemWait::UntilNoItemRenders(fModel, &Platform::RunMainLoopFor, 60, out));
  EXPECT_FALSE(fItem->IsStillRendering());
  EXPECT_FALSE(ThreadRenderedObjectManager::Instance()->ModelHasRegisteredObjects(fModel));
  std::rewind(out);
  std::string printed;
  // Read into an int, since a char couldn't tell EOF from a byte with the value 255.
  for (int c; (c = std::fgetc(out)) != EOF;) printed += char(c);
  std::fclose(out);
  ASSERT_GE(printed.size(), 20u);
  EXPECT_EQ(printed.substr(0, 14), "Rendering map:");
  // The last 21 characters are the final progress text and its newline, so the output must end at
  // 100 %.
  EXPECT_EQ(printed.substr(printed.size() - 21), "Rendering map: 100 %\n");
}

}  // namespace
