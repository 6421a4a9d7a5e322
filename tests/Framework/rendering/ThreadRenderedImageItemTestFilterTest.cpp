/*
 * Runs the view's filter command from the selection to the changed pixels, with a scripted dialog
 * in place of a user. The fixture puts one item with three identical layers into a document and
 * selects it; each test queues dialog steps, runs the command, and compares the images, the
 * dialogs shown and the undo state with what they were before. Because the layers start out equal,
 * a single earlier copy of the pixels serves to check all of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeadlessFixture.h"
#include "ModelTransaction.h"
#include "ThreadRenderedFixtures.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DialogStep;

constexpr unsigned kSide = 40;

// Two flat opaque halves meeting at x = 20.
void TwoHalves(unsigned x, unsigned, unsigned char* p) {
  const unsigned char left[4] = {200, 50, 20, 255}, right[4] = {20, 100, 200, 255};
  std::copy(x < kSide / 2 ? left : right, (x < kSide / 2 ? left : right) + 4, p);
}

std::vector<unsigned char> Pixels(const ITiledMipMappedImage& image) {
  std::vector<unsigned char> pixels(kSide * kSide * 4);
  // Reads the full-size level in one piece, 160 bytes a row without padding, so two results can be
  // compared as plain vectors.
  image.GetRectRGBA8(0, 0, 0, kSide, kSide, pixels.data(), int(kSide * 4));
  return pixels;
}

// A thread-rendered item with "computed", "raster" and "vector" layers of the same
// picture, selected in a document view.
class FilterTest : public HeadlessUI {
 protected:
  void SetUp() override {
    HeadlessUI::SetUp();
    // The order fixes the indices the tests use: fImages[1] is the raster layer, the other two
    // must stay untouched.
    for (const char* name : {"computed", "raster", "vector"}) {
      fImages.push_back(MakeRGBAImage(fStore, kSide, kSide, &TwoHalves));
      fChurn->AddLayer(name, fImages.back());
    }
    fItem->SetCurrentChurn(fChurn);
    InTransaction(fModel, [&] { fItem->MoveObjectInto(fGroup, ModelObject::kAppend); });
    // Cleared after the item has moved in, so CanUndo() later tells whether the command itself
    // recorded something. The recorder is attached after that for the same reason.
    fModel->GetTransactionManager()->ClearUndoRedoHistory();
    fRecorder.AttachTo(fModel);
    fView.Select(fItem);
  }
  void TearDown() override {
    fRecorder.DetachFrom(fModel);
    fItem->SetCurrentChurn(nullptr);
    HeadlessUI::TearDown();
  }
  // Runs the command with the dialog's steps; the error text, empty when none.
  std::string Run(std::vector<DialogStep> steps) {
    // Queued beforehand, since the dialog opens and closes within TestFilterAction() and leaves no
    // chance to act in between.
    Platform::QueueDialogSteps(steps);
    try {
      fView.TestFilterAction();
    } catch (const cancel_exception&) {
      return "cancelled";
    } catch (const std::exception& e) {
      return e.what();
    }
    return std::string();
  }
  std::vector<std::string> ShownFields() {
    std::vector<std::string> fields;
    // Taking the dialogs also empties the list, so a second call reports just those shown since
    // the first.
    for (const auto& dialog : Platform::TakeShownDialogs()) {
      EXPECT_EQ(dialog.title.Units(), "Filter coefficients");
      for (const auto& row : dialog.rows) fields.push_back(row.label.Units() + "=" + row.text.Units());
    }
    return fields;
  }

  // Declared first and so destroyed last, after the images made from it. The group, the item and
  // the view all need fModel, which must stay ahead of them.
  TiledImageFixtures::Store fStore{4096};
  std::shared_ptr<Model> fModel = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));
  std::shared_ptr<ModelObject> fGroup = VrmDocumentUtils::GetEnclosingGroupOf(fModel);
  std::shared_ptr<FixtureItem> fItem = MakeFixtureItem(fModel, Rect2(0, 0, kSide, kSide));
  std::shared_ptr<FixtureChurn> fChurn = std::make_shared<FixtureChurn>();
  std::vector<std::shared_ptr<ITiledMipMappedImage>> fImages;
  RecordingView fRecorder{9};
  VrmDocumentView fView{fModel, nullptr};
};

TEST_F(FilterTest, DialogShowsTheSharpeningKernelAndCancelChangesNothing) {
  const auto before = Pixels(*fImages[1]);
  EXPECT_EQ(Run({DialogStep::Cancel()}), "cancelled");
  EXPECT_EQ(ShownFields(), (std::vector<std::string>{"(0,0)=1.2996", "(1,0)=-0.1824", "(1,1)=0.0256"}));
  EXPECT_EQ(Pixels(*fImages[1]), before);
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
}

TEST_F(FilterTest, OnlyTheRasterLayerIsFilteredAndFlatAreasKeepTheirColour) {
  fChurn->fRendering = true;  // a renderer still drawing is stopped first
  const auto before = Pixels(*fImages[1]);
  EXPECT_EQ(Run({DialogStep::Okay()}), "");
  EXPECT_TRUE(fChurn->CancelledOrErrored());
  EXPECT_FALSE(fChurn->fRendering);
  const auto after = Pixels(*fImages[1]);
  EXPECT_NE(after, before);
  // The halves meet between columns 19 and 20. Columns 17 and 22 are three pixels from the other
  // colour, and 0 and 39 lie on the border, where the filter must not darken or tint either.
  for (unsigned x : {0u, 5u, 17u, 22u, 30u, 39u})
    for (unsigned y : {0u, 10u, 39u}) {
      const std::size_t at = (std::size_t(y) * kSide + x) * 4;
      EXPECT_TRUE(std::equal(&after[at], &after[at] + 4, &before[at])) << x << "," << y;
    }
  // Row 10, column 19: the last pixel of the left half, whose right neighbour has the other
  // colour. Only the three colour bytes are compared, not alpha.
  const std::size_t edge = (10 * kSide + 19) * 4;
  EXPECT_FALSE(std::equal(&after[edge], &after[edge] + 3, &before[edge]));
  EXPECT_EQ(Pixels(*fImages[0]), before);
  EXPECT_EQ(Pixels(*fImages[2]), before);
  EXPECT_TRUE(fModel->GetTransactionManager()->CanUndo());
  EXPECT_NE(std::count(fRecorder.fLog.begin(), fRecorder.fLog.end(), "release"), 0);
}

TEST_F(FilterTest, BadCoefficientLeavesTheItemAndKeepsEarlierValues) {
  const auto before = Pixels(*fImages[1]);
  EXPECT_EQ(Run({DialogStep::Type(UTF8String("(0,0)"), UTF8String("2")),
                 DialogStep::Type(UTF8String("(1,0)"), UTF8String("x")), DialogStep::Okay()}),
            "Bad value for coefficient (1,0)");
  EXPECT_EQ(Pixels(*fImages[1]), before);
  EXPECT_FALSE(fModel->GetTransactionManager()->CanUndo());
  // Discards the dialog of the failed run, so that front() below belongs to the second one.
  ShownFields();
  EXPECT_EQ(Run({DialogStep::Cancel()}), "cancelled");
  EXPECT_EQ(ShownFields().front(), "(0,0)=2");
}

TEST_F(FilterTest, NothingWithoutExactlyOneThreadRenderedItem) {
  const auto other = AddTestItems(fModel, fGroup, {Rect2(0, 0, 10, 10)}).front();
  for (const auto& selection : {VrmViewBase::Objects{fItem, other}, VrmViewBase::Objects{other}}) {
    // SetUp has selected fItem already, so each round starts from an empty selection. The two
    // rounds are one item too many and a single item of another kind.
    fView.DeselectAll();
    fView.Select(selection);
    EXPECT_EQ(Run({DialogStep::Okay()}), "");
    EXPECT_TRUE(Platform::TakeShownDialogs().empty());
  }
}

}  // namespace
