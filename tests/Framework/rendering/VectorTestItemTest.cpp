/*
 * Exercises a drawable item from its input, an artwork file or a recorded display list, through
 * background rendering to its pixels and stored bytes. Drawing calls are recorded into a display
 * list, and a small document wrapper hands that list to an item inside a committed transaction. An
 * item inside the document is then registered with the rendering manager and drawn by a renderer
 * that waits for a shared gate, while an item outside it just holds its data. The tests therefore
 * poll, or fire the manager's tick themselves, before they look at an image. The headless UI, the
 * manager and the gate are shared by all tests, so tests that import artwork files reset the UI
 * first, and long renderings are cancelled.
 */
#include "VectorTestItem.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AIParser.h"
#include "AIParserFixtures.h"
#include "CairoGraphicsPort.h"
#include "DisplayList.h"
#include "HeadlessFixture.h"
#include "GraphicsPortRecorder.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "ModelFixtures.h"
#include "ModelTransaction.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "PersistBuffers.h"
#include "ThreadRenderedObjectManager.h"
#include "TiledImageUtils.h"
#include "VrmDocument.h"
#include "VrmDocumentPersist.h"

using Platform::DialogStep;

namespace {

std::shared_ptr<DisplayList> Record(const std::function<void(IGraphicsPort&)>& draw) {
  auto list = std::make_shared<DisplayList>();
  OptimizingGraphicsPortRecorder recorder(list);
  // Goes before the drawing calls, so that a replay of the list sets up the default state before
  // it reaches the artwork.
  recorder.setup_default_gstate();
  draw(recorder);
  return list;
}

// A fresh model with helpers that change it. Each helper call that changes the model commits a
// transaction of its own, so a single Undo takes back just the latest call.
struct Document {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));

  std::shared_ptr<ModelObject> Group() const { return VrmDocumentUtils::GetEnclosingGroupOf(model); }
  // If the change throws, Commit is not reached and the exception passes on to the caller with the
  // transaction uncommitted.
  void Change(const std::function<void()>& change) {
    ExceptionSafeModelTransaction t(model);
    change();
    t.Commit();
  }
  // With inDocument false the item belongs to the model but has no place in the group, so later
  // SetData calls give it an edition without starting a rendering. Creation and insertion share
  // one transaction.
  std::shared_ptr<VectorTestItem> NewItem(bool inDocument) {
    std::shared_ptr<VectorTestItem> item;
    Change([&] {
      item = std::dynamic_pointer_cast<VectorTestItem>(ModelObject::CreateObject(model, ClassID("VectorTestItem")));
      if (inDocument) item->MoveObjectInto(Group(), 0);
    });
    return item;
  }
  void SetData(const std::shared_ptr<VectorTestItem>& item, const std::shared_ptr<DisplayList>& list,
               const Rect2& bounds) {
    // The tests expect one pixel per unit of the bounds, so bounds of 80 by 60 give an image of 80
    // by 60 pixels.
    Change([&] { item->SetData(list, bounds, 72); });
  }
};

bool IsRegistered(const std::shared_ptr<VectorTestItem>& item) {
  return ThreadRenderedObjectManager::Instance()->IsObjectRegistered(item);
}

// Polls the item as the manager's ticks would, until it no longer renders.
void WaitUntilRendered(const std::shared_ptr<VectorTestItem>& item) {
  // Gives up after 3000 polls of 5 ms, about 15 seconds. The assertion below leaves just this
  // helper, not the calling test, so callers still have to check that there is an image.
  for (int i = 0; i < 3000 && item->IsStillRendering(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(item->IsStillRendering());
}

// Null stands for three cases alike: no edition yet, an edition without layers, and a layer whose
// image has not been started.
std::shared_ptr<ITiledMipMappedImage> ImageOf(const std::shared_ptr<VectorTestItem>& item) {
  const auto churn = item->Churn();
  return churn && churn->GetLayers().size() ? churn->GetLayers()[0].GetImage() : nullptr;
}

// Some strokes and fills inside (0, 0)-(80, 60).
void Artwork(IGraphicsPort& p) {
  p.set_source_rgba(0.2f, 0.5f, 0.9f, 1);
  p.move_to(5, 5);
  p.line_to(70, 12);
  p.line_to(40, 55);
  p.fill();
  p.set_line_width(3);
  p.set_source_rgba(0.8f, 0.1f, 0.1f, 0.7f);
  p.move_to(2, 50);
  p.curve_to(20, 0, 60, 70, 78, 8);
  p.stroke();
}

class VectorTestItemDialogs : public HeadlessUI {};

}  // namespace

TEST(VectorTestItem, NewItemAndArtworkFile) {
  Platform::ResetHeadlessUI();
  Document doc;
  const auto item = doc.NewItem(false);
  EXPECT_EQ(item->GetClassID(), ClassID("VectorTestItem"));
  // The default is a 60 by 60 square at (10, 10); other tests rely on this rectangle to show that
  // an item was left untouched.
  EXPECT_EQ(item->GetDrawRect(), Rect2(10, 10, 70, 70));
  EXPECT_EQ(item->GetSelectionRect(), Rect2(10, 10, 70, 70));
  EXPECT_FALSE(item->GetCurrentChurn());
  EXPECT_EQ(item->GetInfoPanelContentFor(Vector2(20, 20), GraphicsMatrix()).Units(), "");

  ArtworkFolder folder;
  // The four numbers just before the marker are the bounding box. No path operators follow, so the
  // file is valid but draws nothing.
  doc.Change([&] { item->SetAIFile(UTF8String(folder.Write("letter.ai", "0 0 612 792 %%TileBox:\n"))); });
  // The corner stays at (10, 10) and the size comes from the box: 10 + 612 = 622 and 10 + 792 =
  // 802.
  EXPECT_EQ(item->GetDrawRect(), Rect2(10, 10, 622, 802));
  const auto churn = item->Churn();
  ASSERT_TRUE(churn);
  EXPECT_EQ(churn->GetEditionNumber(), 0u);
  // The vertical bounds are swapped, 792 before 0, because y grows upwards in the artwork and
  // downwards in the image.
  EXPECT_EQ(churn->GetDescriptor().bounds, Rect2(0, 792, 612, 0));
  // The unscripted dialog answers 600, yet the pixel size expected here equals the size of the
  // box.
  EXPECT_EQ(churn->GetDescriptor().pixelWidth, 612u);
  EXPECT_EQ(churn->GetDescriptor().pixelHeight, 792u);
  // Nothing but the default state was recorded.
  auto log = std::make_shared<StringLogGraphicsPort>();
  GraphicsPortRecorder::DangerousReplay(churn->GetDescriptor().list, log);
  EXPECT_EQ(log->GetLog().Units().find("move_to"), std::string::npos);
  EXPECT_EQ(log->GetLog().Units().find("stroke"), std::string::npos);
  const auto dialogs = Platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title.Units(), "Rasterization Options");
  ASSERT_EQ(dialogs[0].rows.size(), 1u);
  EXPECT_EQ(dialogs[0].rows[0].label.Units(), "Resolution (DPI)");
  EXPECT_EQ(dialogs[0].rows[0].text.Units(), "600");

  // The recorded paths replay in file order.
  doc.Change([&] { item->SetAIFile(UTF8String(folder.Write("path.ai", "0 0 100.5 101.5 %%TileBox: 10 20 m 30 40 l S"))); });
  // Halves round to the even neighbour: 100.5 becomes 100 and 101.5 becomes 102.
  EXPECT_EQ(item->Churn()->GetDescriptor().pixelWidth, 100u);
  EXPECT_EQ(item->Churn()->GetDescriptor().pixelHeight, 102u);
  // Drops the output of the first replay, so the search below sees the second file alone.
  log->ClearLog();
  GraphicsPortRecorder::DangerousReplay(item->Churn()->GetDescriptor().list, log);
  const std::string replayed = log->GetLog().Units();
  EXPECT_NE(replayed.find("move_to (10.000000, 20.000000)\nline_to (30.000000, 40.000000)\nstroke()\n"),
            std::string::npos)
      << replayed;
  Platform::ResetHeadlessUI();
}

TEST(VectorTestItem, ParserErrorsLeaveTheItem) {
  Platform::ResetHeadlessUI();
  Document doc;
  const auto item = doc.NewItem(false);
  // Gives the item a valid edition and the rectangle (10, 10)-(90, 70), which each refusal below
  // has to leave as they are.
  doc.SetData(item, Record(Artwork), Rect2(0, 0, 80, 60));
  const auto churn = item->Churn();
  ArtworkFolder folder;
  // In order: a line operator with one operand where it needs two, paths without a box marker, and
  // a box wider than the largest accepted size.
  struct Row {
    const char* file;
    std::string error;
  } rows[] = {
      {"1 l 0 0 9 9 %%TileBox:", "AIParser stack underflow"},
      {"10 20 m 30 40 l S", "AIParser did not find bounding box just before %%TileBox:"},
      {"0 0 1e6 10 %%TileBox:", kArtworkSizeError},
  };
  for (const Row& row : rows) {
    // The checks below run while this transaction is still open. They show that the refused call
    // itself changed nothing, not that a rollback repaired the item.
    ExceptionSafeModelTransaction t(doc.model);
    EXPECT_EQ(MessageOf([&] { item->SetAIFile(UTF8String(folder.Write("bad.ai", row.file))); }), row.error);
    EXPECT_EQ(item->Churn(), churn);
    EXPECT_EQ(item->GetDrawRect(), Rect2(10, 10, 90, 70));
  }
  EXPECT_EQ(MessageOf([&] { item->SetAIFile(UTF8String(folder.Path() + "/missing.ai")); }),
            "AIParser cannot open file");
  // No dialog for artwork that was refused.
  EXPECT_TRUE(Platform::TakeShownDialogs().empty());

  // The same refusals for lists handed over directly.
  ExceptionSafeModelTransaction t(doc.model);
  const double inf = std::numeric_limits<double>::infinity();
  // A zero width, one unit above the limit of 70000, an infinite width, and a default-constructed
  // rectangle.
  for (const Rect2& bounds : {Rect2(0, 0, 0, 10), Rect2(0, 0, 70001, 10), Rect2(0, 0, inf, 10), Rect2()})
    EXPECT_EQ(MessageOf([&] { item->SetData(Record(Artwork), bounds, 72); }), kArtworkSizeError);
  // The bounds are valid here, so the missing list is what gets refused, and with a different
  // exception type from the size errors.
  EXPECT_THROW(item->SetData(nullptr, Rect2(0, 0, 1, 1), 72), std::invalid_argument);
  EXPECT_EQ(item->Churn(), churn);
}

// There are two fallbacks to keep apart. Cancelling gives 600 even after something was typed,
// while confirming text without a leading number gives 300. Text after a number is ignored, so
// "72.5 dpi" gives 72.5.
TEST_F(VectorTestItemDialogs, ResolutionFromTheDialog) {
  EXPECT_EQ(AskRasterizationResolution(), 600);  // unscripted
  struct Row {
    std::vector<DialogStep> steps;
    double resolution;
  } rows[] = {
      {{DialogStep::Cancel()}, 600},
      {{DialogStep::Type("Resolution (DPI)", "1200"), DialogStep::Okay()}, 1200},
      {{DialogStep::Type("Resolution (DPI)", "1200"), DialogStep::Cancel()}, 600},
      {{DialogStep::Type("Resolution (DPI)", "72.5 dpi"), DialogStep::Okay()}, 72.5},
      {{DialogStep::Type("Resolution (DPI)", "high"), DialogStep::Okay()}, 300},
      {{DialogStep::Type("Resolution (DPI)", ""), DialogStep::Okay()}, 300},
  };
  for (const Row& row : rows) {
    Platform::QueueDialogSteps(row.steps);
    EXPECT_EQ(AskRasterizationResolution(), row.resolution);
    // Removes steps the dialog may not have used, so they can't answer the next row's dialog.
    Platform::ClearScript();
  }
}

TEST(VectorTestItem, GeometryAndUndo) {
  Document doc;
  const auto item = doc.NewItem(false);
  // The bounds run from y = 70 down to 10; the item takes the absolute size, 80 by 60, and keeps
  // its corner at (10, 10).
  doc.SetData(item, Record(Artwork), Rect2(5, 70, 85, 10));
  EXPECT_EQ(item->GetDrawRect(), Rect2(10, 10, 90, 70));
  const auto first = item->Churn();
  doc.Change([&] { item->Translate(Vector2(-10, 5)); });
  EXPECT_EQ(item->GetDrawRect(), Rect2(0, 15, 80, 75));
  // Only the corner goes through the matrix: (0, 15) becomes (2 * 0 + 1, 3 * 15 - 1) = (1, 44).
  // The size stays 80 by 60 despite the scale factors, which gives (81, 104) as the far corner.
  doc.Change([&] { item->Transform(GraphicsMatrix(2, 0, 0, 3, 1, -1)); });
  EXPECT_EQ(item->GetDrawRect(), Rect2(1, 44, 81, 104));
  // Moving the item keeps the same edition object, so nothing has to be rendered again.
  EXPECT_EQ(item->Churn(), first);

  doc.SetData(item, Record(Artwork), Rect2(0, 0, 40, 30));
  EXPECT_NE(item->Churn(), first);
  EXPECT_EQ(item->Churn()->GetEditionNumber(), 0u);
  // Takes back the second SetData alone. The very same edition object returns, along with the
  // rectangle the transform had left.
  doc.model->GetTransactionManager()->Undo();
  EXPECT_EQ(item->Churn(), first);
  EXPECT_EQ(item->GetDrawRect(), Rect2(1, 44, 81, 104));
  // Even two snapshots taken in a row from an unchanged item count as different.
  EXPECT_FALSE(item->GetContentSnapshot()->IsSameAs(item->GetContentSnapshot()));
}

TEST(VectorTestItem, RendersUnderTheGateAndUnregistersAtTheNextTick) {
  Document doc;
  const auto item = doc.NewItem(true);
  {
    // Must be taken before SetData, whose commit starts the renderer; otherwise the renderer could
    // pass the gate first and the image might already exist when it is checked.
    ThreadRenderedImageItemRenderGate held;
    doc.SetData(item, Record(Artwork), Rect2(0, 0, 80, 60));
    EXPECT_TRUE(IsRegistered(item));
    // Gives the renderer time to reach the gate. A slow start can't fail the checks below, since
    // no image can appear while the gate is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(item->IsStillRendering());
    EXPECT_FALSE(ImageOf(item));  // waiting at the gate
  }
  { ThreadRenderedImageItemRenderGate after; }  // the renderer had its turn
  // The end of the rendering doesn't unregister the item by itself; that happens in a tick, and
  // none has been fired yet.
  EXPECT_TRUE(IsRegistered(item));
  for (int i = 0; i < 3000 && IsRegistered(item); ++i) {
    // Fires the tick by hand because this test doesn't run the main loop. A tick that comes before
    // the rendering has ended leaves the item registered, hence the loop.
    ThreadRenderedObjectManager::Instance()->PrivatePeriodicUpdateTimerFire();
    if (IsRegistered(item)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(IsRegistered(item));
  EXPECT_FALSE(item->CancelledOrErrored());
  const auto churn = item->Churn();
  ASSERT_TRUE(churn->GetLayers()[0].GetImage());
  ASSERT_TRUE(churn->GetLayers()[0].GetDisplayList());
  EXPECT_EQ(churn->GetLayers()[0].GetDisplayList()->GetOrigin(), Vector2(0, 0));
  EXPECT_TRUE(churn->LayerImageIsCompletelyRendered(0));
}

// Renders the same list twice, once through the item and once straight into a Cairo surface, and
// compares the two pixel by pixel.
TEST(VectorTestItem, PixelsOfOneCairoRendering) {
  Document doc;
  const auto item = doc.NewItem(true);
  const auto list = Record(Artwork);
  const Rect2 bounds(5, 70, 85, 10);  // y mirrored
  doc.SetData(item, list, bounds);
  WaitUntilRendered(item);
  const auto image = ImageOf(item);
  ASSERT_TRUE(image);
  const unsigned W = 80, H = 60;
  ASSERT_EQ(image->GetWidth(0), W);
  ASSERT_EQ(image->GetHeight(0), H);
  std::vector<uint32_t> rendered(std::size_t(W) * H);
  TiledImageUtils::GetRectForCairo(image->GetPart(0), 0, 0, W, H, rendered.data(), int32_t(W * 4));

  std::vector<uint32_t> direct(std::size_t(W) * H);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(direct.data()),
                                                                 CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* context = cairo_create(surface);
  cairo_matrix_t m;
  // Maps the bounds onto the image with x - 5 and 70 - y: (5, 70) goes to pixel corner (0, 0) and
  // (85, 10) to (80, 60).
  cairo_matrix_init(&m, 1, 0, 0, -1, -5, 70);
  cairo_set_matrix(context, &m);
  cairo_set_line_join(context, CAIRO_LINE_JOIN_MITER);
  // The limit goes through float on purpose: 1.2f widened to double is not the same number as 1.2,
  // and the join style has to match the item's rendering.
  cairo_set_miter_limit(context, static_cast<double>(1.2f));
  {
    // The port lives in this block alone, so it is gone before the context it draws on is
    // destroyed.
    auto port = std::make_shared<CairoGraphicsPort>(context, true);
    GraphicsPortRecorder::DangerousReplay(list, port);
  }
  cairo_destroy(context);
  // Cairo writes straight into the vector's memory, so the surface is finished before the pixels
  // are read, and the vector has to outlive it.
  cairo_surface_destroy(surface);

  int worst = 0;
  std::size_t inked = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    inked += direct[i] != 0;
    // Compares the four 8-bit channels one at a time; a difference of the whole 32-bit values
    // would say nothing about how far apart the colours are.
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((direct[i] >> shift) & 255) - int((rendered[i] >> shift) & 255)));
  }
  EXPECT_LE(worst, 1);
  // At least 480 of the 4800 pixels must be inked, so two blank images can't pass as equal.
  EXPECT_GT(inked, std::size_t(W) * H / 10);
}

TEST(VectorTestItem, CancellingKeepsThePartialImage) {
  Document doc;
  const auto item = doc.NewItem(true);
  // Enough wide strokes to keep the renderer busy for a while.
  const auto heavy = Record([](IGraphicsPort& p) {
    p.set_line_width(40);
    for (int i = 0; i < 50000; ++i) {
      // The remainders keep all points within 0 to 400, inside the bounds given below, while
      // spreading the strokes over the whole area.
      p.move_to(i % 397, (i * 7) % 389);
      p.curve_to(400 - i % 353, i % 401, i % 211, 400 - i % 307, (i * 13) % 400, (i * 3) % 400);
      p.stroke();
    }
  });
  doc.SetData(item, heavy, Rect2(0, 0, 400, 400));
  const auto churn = item->Churn();
  for (int i = 0; i < 3000 && !churn->GetLayers()[0].GetImage(); ++i) {
    // Fails at once if the rendering ends before an image was seen, instead of waiting out the
    // loop.
    ASSERT_TRUE(item->IsStillRendering());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto partial = churn->GetLayers()[0].GetImage();
  ASSERT_TRUE(partial);
  // Takes effect by the time it returns: the checks below don't poll. The image object stays the
  // same one, holding whatever was drawn so far.
  item->CancelRendering();
  EXPECT_FALSE(item->IsStillRendering());
  EXPECT_TRUE(item->CancelledOrErrored());
  EXPECT_EQ(churn->GetLayers()[0].GetImage(), partial);
  // A cancelled edition never renders again.
  doc.Change([&] { item->MoveObjectInto(nullptr, 0); });
  // Entering the document would start an unfinished edition again, as the second half of this test
  // shows; the cancelled mark is what prevents it here.
  doc.Change([&] { item->MoveObjectInto(doc.Group(), 0); });
  EXPECT_FALSE(item->IsStillRendering());
  EXPECT_EQ(churn->GetLayers()[0].GetImage(), partial);

  // Leaving the document while rendering drops what was drawn; coming back draws anew.
  doc.SetData(item, heavy, Rect2(0, 0, 400, 400));
  // The new data comes with a new edition, which doesn't carry the cancelled mark of the first.
  const auto second = item->Churn();
  for (int i = 0; i < 3000 && !second->GetLayers()[0].GetImage(); ++i) {
    ASSERT_TRUE(item->IsStillRendering());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(second->GetLayers()[0].GetImage());
  // Unlike a cancellation, this throws the raster away and leaves no mark, which is why the return
  // to the document below can start afresh.
  doc.Change([&] { item->MoveObjectInto(nullptr, 0); });
  EXPECT_FALSE(second->GetLayers()[0].GetRasterPart());
  EXPECT_FALSE(item->CancelledOrErrored());
  EXPECT_FALSE(IsRegistered(item));
  doc.Change([&] { item->MoveObjectInto(doc.Group(), 0); });
  EXPECT_TRUE(item->IsStillRendering());
  EXPECT_TRUE(IsRegistered(item));
  // Ends the heavy rendering here, so it doesn't run on into later tests that need the gate.
  item->CancelRendering();
}

TEST(VectorTestItem, StoredItems) {
  Document doc;
  const auto item = doc.NewItem(false);
  const PersistMemIOBuffer bare = Written([&](PersistOStream& os) { item->PersistTo(os); });
  // An item without an edition is its version, corner, width and height, then a zero byte saying
  // that no edition follows.
  EXPECT_EQ(BytesOf(bare), BytesOf(Written([](PersistOStream& os) {
              os << PersistObjectVersion(0x03000000) << Vector2(10, 10) << 60.0 << 60.0 << char(0);
            })));

  const auto list = Record(Artwork);
  doc.SetData(item, list, Rect2(0, 60, 80.4, 0));
  const auto churn = item->Churn();
  const PersistMemIOBuffer full = Written([&](PersistOStream& os) { item->PersistTo(os); });
  EXPECT_EQ(BytesOf(full), BytesOf(Written([&](PersistOStream& os) {
              // The width is stored unrounded as 80.4, and the byte 1 announces an edition.
              os << PersistObjectVersion(0x03000000) << Vector2(10, 10) << 80.4 << 60.0 << char(1);
              // The qualified call bypasses the virtual override and writes just the base class
              // part; the lines after it spell out by hand what the derived classes add.
              churn->Churn::PersistTo(os);
              os << PersistObjectVersion(0x03000000) << PersistObjectVersion(0x03000000) << Rect2(0, 60, 80.4, 0);
              list->PersistTo(os);
            })));

  // Read back without its image, the edition renders again once in the document,
  // at the size its bounds give.
  const PersistMemIOBuffer tree = Written([&](PersistOStream& os) { VrmDocumentUtils::DeepPersistObject(os, item); });
  PersistMemIStream is(tree);
  std::shared_ptr<VectorTestItem> read;
  doc.Change([&] {
    read = std::dynamic_pointer_cast<VectorTestItem>(VrmDocumentUtils::DeepReconstituteObject(doc.model, is));
  });
  ASSERT_TRUE(read && read->Churn());
  // The record holds no pixel size, so it is worked out again from the bounds: 80.4 rounds to 80.
  EXPECT_EQ(read->Churn()->GetDescriptor().pixelWidth, 80u);
  EXPECT_EQ(read->Churn()->GetDescriptor().pixelHeight, 60u);
  EXPECT_FALSE(ImageOf(read));
  doc.Change([&] { read->MoveObjectInto(doc.Group(), 0); });
  EXPECT_TRUE(IsRegistered(read));
  WaitUntilRendered(read);
  ASSERT_TRUE(ImageOf(read));
  EXPECT_EQ(ImageOf(read)->GetWidth(0), 80u);
  EXPECT_EQ(ImageOf(read)->GetHeight(0), 60u);

  // Bounds in a stored record that give no usable image are refused before any image.
  const PersistMemIOBuffer huge = Written([&](PersistOStream& os) {
    // The corner and the 1 by 1 size are plausible, which leaves the bounds further on as the sole
    // reason for a refusal.
    os << PersistObjectVersion(0x03000000) << Vector2(10, 10) << 1.0 << 1.0 << char(1);
    churn->Churn::PersistTo(os);
    os << PersistObjectVersion(0x03000000) << PersistObjectVersion(0x03000000) << Rect2(0, 0, 1e9, 1e9);
    list->PersistTo(os);
  });
  auto target = MakeObject<VectorTestItem>(doc.model, "VectorTestItem");
  PersistMemIStream hugeStream(huge);
  EXPECT_EQ(MessageOf([&] { target->InitializeFrom(hugeStream); }),
            "Error reading object stream.  The vector record holds an image size out of range.");
  // The record's 1 by 1 size comes before the bad bounds in the stream, yet the item still has its
  // 60 by 60 default: a failed read assigns nothing.
  EXPECT_EQ(target->GetDrawRect(), Rect2(10, 10, 70, 70));
  EXPECT_FALSE(target->GetCurrentChurn());
  // The stream ends after the version, so the version must be refused before more is read;
  // otherwise a different error would come up.
  const PersistMemIOBuffer otherVersion = Written([](PersistOStream& os) { os << PersistObjectVersion(0x03000001); });
  PersistMemIStream versionStream(otherVersion);
  EXPECT_NE(MessageOf([&] { target->InitializeFrom(versionStream); }).find("unexpected object version"),
            std::string::npos);
}

TEST(VectorTestItem, DamagedArtworkFiles) {
  // Mutations of a few seed files: each ends in an item of a usable size or in one of
  // the parser's errors, and a refused file changes nothing.
  const std::vector<std::string> seeds = {
      "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n%%TileBox: 0 0 612 792\n0 0 0 1 K 2 w\n"
      "100 100 m 200 150 l 300 100 400 300 500 200 c S\n",
      "10 10 90 70 %%TileBox:\n0.5 0 0 0.8 K 20 20 m 80 60 l s 1 0 0 0 K 15 65 m 85 15 l S\n",
      "-20 -30 20.5 30.5 %%TileBox: 0 0 m 10 10 l 1.5 w -5 5 -10 10 0 20 c S f F\n",
  };
  const std::vector<std::string> errors = {"AIParser stack underflow",
                                           "AIParser did not find bounding box just before %%TileBox:",
                                           kArtworkSizeError};
  Platform::ResetHeadlessUI();
  Document doc;
  const auto item = doc.NewItem(false);
  ArtworkFolder folder;
  // The fixed seed makes each run produce the same mutations, so a failure can be repeated.
  std::mt19937 random(20261219);
  // Splits at single spaces and newlines. Two separators in a row give an empty token, while a
  // final newline adds none: "2 w\n" gives "2" and "w".
  const auto tokens = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
      const std::size_t j = s.find_first_of(" \n", i);
      out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
      i = j == std::string::npos ? s.size() : j + 1;
    }
    return out;
  };
  // Puts a space after each token, so the line breaks of the seed are lost in artwork mutated by
  // tokens.
  const auto join = [](const std::vector<std::string>& t) {
    std::string s;
    for (const auto& x : t) s += x + " ";
    return s;
  };
  int accepted = 0, refused = 0;
  for (int n = 0; n < 400; ++n) {
    // Three seeds and four kinds of mutation have no common factor, so any 12 rounds in a row
    // cover all 12 pairings.
    std::string art = seeds[n % seeds.size()];
    std::vector<std::string> t = tokens(art);
    switch (n % 4) {
      case 0:
        // The new length is 0 to size - 1, so at least one character goes and the file may end up
        // empty.
        art.resize(random() % art.size());
        break;
      case 1:
        // Flips one bit in each of three randomly picked bytes; the same byte can be picked twice.
        for (int k = 0; k < 3; ++k) art[random() % art.size()] ^= char(1 << (random() % 8));
        break;
      case 2: {
        const std::size_t at = random() % t.size();
        // Repeats one token one to four more times in place, which shifts the operands of the
        // operators after it. The inserted value refers into the vector itself, which this form of
        // insert has to support.
        t.insert(t.begin() + at, std::size_t(1 + random() % 4), t[at]);
        art = join(t);
        break;
      }
      default:
        t.erase(t.begin() + random() % t.size());
        art = join(t);
        break;
    }
    const std::string path = folder.Write("mutated.ai", art);
    {
      // Never committed: accepted artwork is rolled back like refused artwork.
      ExceptionSafeModelTransaction transaction(doc.model);
      try {
        item->SetAIFile(UTF8String(path));
        ++accepted;
        const auto churn = item->Churn();
        ASSERT_TRUE(churn) << art;
        const VectorTestItemChurnDescriptor& d = churn->GetDescriptor();
        EXPECT_TRUE(d.pixelWidth >= 1 && d.pixelWidth <= 70000 && d.pixelHeight >= 1 && d.pixelHeight <= 70000)
            << art;
      } catch (const std::runtime_error& e) {
        ++refused;
        // An exception that isn't a runtime_error is not caught here and fails the test, as does
        // an unknown message.
        EXPECT_NE(std::find(errors.begin(), errors.end(), e.what()), errors.end()) << e.what() << "\n" << art;
      }
    }
    // By now the transaction has been rolled back, so accepted and refused rounds must both leave
    // the default item for the next round.
    EXPECT_EQ(item->GetDrawRect(), Rect2(10, 10, 70, 70));
    EXPECT_FALSE(item->GetCurrentChurn());
    // Accepted artwork brings up the resolution dialog; the regular reset keeps the shown ones
    // from piling up over 400 rounds.
    if (n % 50 == 0) Platform::ResetHeadlessUI();
  }
  // Guards the test itself: if nearly all mutations were accepted, or nearly all refused, one of
  // the two paths would hardly be tested.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(refused, 50);
  EXPECT_EQ(doc.Group()->Children(), 0u);
  Platform::ResetHeadlessUI();
}
