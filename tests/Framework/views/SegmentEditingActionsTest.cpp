// The document view's vector-database editing commands over segment items.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "HeadlessFixture.h"
#include "DBSegmentPageItem.h"
#include "FakeMapFixtures.h"
#include "PendingMessages.h"
#include "SettingsFiles.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

typedef std::vector<std::shared_ptr<ModelObject>> Objects;

// Takes degrees, latitude first, and converts them to the radians that Spherical is given here.
DBSegment Pt(double latitude, double longitude) {
  return DBSegment{CompactSphere(Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, 0)), 0, 0};
}

class SegmentEditing : public HeadlessUI {
 protected:
  // A new segment item at the back, outside the undo history.
  std::shared_ptr<DBSegmentPageItem> Add(std::vector<DBSegment> points, const char* coverage = "Coverage/Test") {
    InTransaction(fModel, [&] { ImportSegmentIntoModel(fModel, StyleHierarchy::Path(coverage), points); });
    // Clearing the history means that a later CanUndo reports only what the tested command did,
    // not this setup.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    return std::dynamic_pointer_cast<DBSegmentPageItem>(Children().back());
  }
  Objects Children() const {
    Objects children;
    fGroup->GetAllChildren(children);
    return children;
  }
  // The message the call fails with.
  template <class F>
  static std::string ErrorOf(F f) {
    // A call that does not throw yields "no error", which differs from the expected messages, so a
    // missing exception fails the comparison.
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  // The declaration order matters: the group and the view are both initialized from the model, so
  // it must come first.
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2());
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  VrmDocumentView fView{fModel, nullptr};
};

TEST_F(SegmentEditing, JoinNeedsOneOrTwoSegmentsAndNothingElse) {
  const auto a = Add({Pt(0, 0), Pt(0, 1)});
  const auto b = Add({Pt(0, 1), Pt(0, 2)});
  const auto c = Add({Pt(5, 5), Pt(6, 6)});
  // The map stands for any selected object that is not a segment; its presence disables the
  // command even beside a single valid segment.
  auto map = MakeObject<FakeMap>(fModel);
  InTransaction(fModel, [&] { map->MoveObjectInto(fGroup, 0); });
  const struct {
    Objects selection;
    bool enabled;
  } cases[] = {
      {{}, false}, {{a}, true}, {{a, b}, true}, {{a, b, c}, false}, {{a, map}, false}, {{map}, false},
  };
  for (const auto& k : cases) {
    // The selection is emptied first so that each case sees only its own objects.
    fView.DeselectAll();
    fView.Select(k.selection);
    EXPECT_EQ(fView.CanJoinSelectedPathsAction(), k.enabled) << k.selection.size();
  }
}

TEST_F(SegmentEditing, OneSegmentIsClosedAndTwoAreJoined) {
  const auto open = Add({Pt(0, 0), Pt(10, 10), Pt(20, 0)});
  // The two segments share the point (30, 1), which the join keeps once: 2 + 2 - 1 = 3 points. The
  // joined item then comes before the untouched one among the children.
  const auto a = Add({Pt(30, 0), Pt(30, 1)});
  const auto b = Add({Pt(30, 1), Pt(30, 2)});
  // One selected segment is closed by itself, never joined to another.
  fView.Select(open);
  fView.JoinSelectedPathsAction();
  EXPECT_TRUE(open->IsClosed());
  EXPECT_EQ(Children().size(), 3u);

  fView.DeselectAll();
  fView.Select(Objects{a, b});
  fView.JoinSelectedPathsAction();
  const Objects children = Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<DBSegmentPageItem>(children[0])->GetPoints().size(), 3u);
  EXPECT_EQ(children[1], open);
}

TEST_F(SegmentEditing, TheEditingFunctionsErrorsReachTheCallerAndAddNothing) {
  const auto a = Add({Pt(0, 0), Pt(0, 1)}, "Coverage/Ocean/Coast");
  const auto river = Add({Pt(0, 1), Pt(0, 2)}, "Coverage/Drainage/River");
  fView.Select(Objects{a, river});
  EXPECT_EQ(ErrorOf([&] { fView.JoinSelectedPathsAction(); }),
            "Can't join segments with different coverages Coverage/Ocean/Coast and Coverage/Drainage/River");
  // Compares the objects themselves and their order, so a failed join may neither replace nor
  // reorder the two segments.
  EXPECT_EQ(Children(), (Objects{a, river}));

  SettingsFiles settings("<specialsettings><document max_linear_points='360000' /></specialsettings>", "");
  const std::string unknown = ::testing::TempDir() + "segment-editing.unknown";
  // The file exists and has content, so the error is about its type and not about a missing file.
  File::WriteFromString(UTF8String(unknown), "x");
  EXPECT_EQ(ErrorOf([&] { fView.ImportDatabaseForEdit(UTF8String(unknown)); }), "Unrecognized vector database type");
  EXPECT_EQ(Children(), (Objects{a, river}));
  // Add cleared the history, so this shows that neither failed command left an undoable step.
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
  unlink(unknown.c_str());

  const bool visible = DBSegmentPageItem::gClosedPathVisibility;
  fView.ToggleClosedPathVisibility();
  EXPECT_NE(DBSegmentPageItem::gClosedPathVisibility, visible);
  // The flag is static and outlives this test; the second toggle restores it for the tests that
  // follow.
  fView.ToggleClosedPathVisibility();
}

}  // namespace
