/*
 * Drives a text item inside a real document model, where changes are made in transactions. Setting
 * a text measures it, resizes the item and gives it a new edition, which is drawn once the item is
 * part of the document. The tests compare edition and image pointers to tell a kept image from a
 * redrawn one across moves, undo and redo. The rest covers refused input and the stored form, with
 * and without embedded images.
 */
#include "TextPageItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "MessageOf.h"
#include "ModelFixtures.h"
#include "ModelTransaction.h"
#include "PersistBuffers.h"
#include "TextPageItemFixtures.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocument.h"
#include "VrmDocumentPersist.h"

namespace {

// Each test builds its own model, so undo history and items are not shared between tests. The
// helpers commit one transaction per call, which makes each call one undo step.
struct Document {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(1275, 1275));

  // A new text item at the front of the enclosing group, or detached.
  std::shared_ptr<TextPageItem> NewItem(bool inDocument = true) {
    ExceptionSafeModelTransaction t(model);
    auto item = std::dynamic_pointer_cast<TextPageItem>(ModelObject::CreateObject(model, ClassID("TextPageItem")));
    // Without this move the item exists in the model but outside the page tree. Its edition then
    // stays undrawn until a later transaction moves it in.
    if (inDocument) item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(model), 0);
    t.Commit();
    return item;
  }
  void SetText(const std::shared_ptr<TextPageItem>& item, const char* text, double size = 10, double tracking = 0) {
    ExceptionSafeModelTransaction t(model);
    item->SetText(UTF8String(text), UTF8String("DejaVuSans"), size, tracking);
    t.Commit();
  }
  void Undo() { model->GetTransactionManager()->Undo(); }
  void Redo() { model->GetTransactionManager()->Redo(); }

  // The item stored as the object-tree writer stores it and read back in a transaction.
  std::shared_ptr<TextPageItem> ReadBack(const std::shared_ptr<TextPageItem>& item, bool embedImages) {
    const PersistMemIOBuffer stored = Written([&](PersistOStream& os) {
      // The policy must be set before the object is written. Without it the edition is stored
      // without its image.
      if (embedImages) os.SetPolicy("embedImages", "true");
      VrmDocumentUtils::DeepPersistObject(os, item);
    });
    PersistMemIStream is(stored);
    ExceptionSafeModelTransaction t(model);
    // The object comes back detached, so an image found on it right after this call was read from
    // the stream and not drawn.
    auto read = std::dynamic_pointer_cast<TextPageItem>(VrmDocumentUtils::DeepReconstituteObject(model, is));
    t.Commit();
    EXPECT_TRUE(is.AtEnd());
    return read;
  }
};

std::shared_ptr<ITiledMipMappedImage> ImageOf(const std::shared_ptr<TextPageItem>& item) {
  const auto churn = item->Churn();
  // Null stands for two cases, no edition at all or an edition whose layer has no image yet. Tests
  // that need to tell them apart check the edition first.
  return churn ? churn->GetLayers()[0].GetImage() : nullptr;
}

bool IsRegistered(const std::shared_ptr<TextPageItem>& item) {
  return ThreadRenderedObjectManager::Instance()->IsObjectRegistered(item);
}

}  // namespace

TEST(TextPageItem, NewItemAndText) {
  Document doc;
  const auto item = doc.NewItem();
  EXPECT_EQ(item->GetClassID(), ClassID("TextPageItem"));
  // 100 by 7 is the size of an item that has no text yet. Undo and failed reads below are checked
  // against the same box.
  EXPECT_EQ(item->GetDrawRect(), Rect2(0, 0, 100, 7));
  EXPECT_EQ(item->GetSelectionRect(), Rect2(0, 0, 100, 7));
  EXPECT_FALSE(item->GetCurrentChurn());

  doc.SetText(item, "Ag");
  // The arguments repeat the defaults of the SetText helper, size 10 and tracking 0, so both
  // measurements must agree.
  const TextPageItemGeometry g = MeasureTextPageItem(UTF8String("Ag"), UTF8String("DejaVuSans"), 10, 0, false);
  EXPECT_EQ(item->GetDrawRect(), Rect2(0, 0, g.width, g.height));
  const auto first = item->Churn();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetEditionNumber(), 0u);
  const auto image = ImageOf(item);
  ASSERT_TRUE(image);  // drawn at once
  EXPECT_TRUE(TextImageFixtures::HasRedBaseline(*image, first->GetDescriptor()));
  // Drawing took place within the commit, so the item is not left registered with the render
  // manager.
  EXPECT_FALSE(IsRegistered(item));
  EXPECT_FALSE(item->IsStillRendering());

  doc.SetText(item, "Ag and more");
  ASSERT_TRUE(item->Churn());
  EXPECT_NE(item->Churn(), first);
  // The number is 0 again: a new text starts a fresh edition instead of continuing the previous
  // one, which would give 1.
  EXPECT_EQ(item->Churn()->GetEditionNumber(), 0u);
  EXPECT_GT(item->GetDrawRect().x1, g.width);
  EXPECT_FALSE(IsRegistered(item));

  // Moving keeps the edition and its image.
  const auto second = item->Churn();
  const auto secondImage = ImageOf(item);
  {
    ExceptionSafeModelTransaction t(doc.model);
    item->Translate(Vector2(20, -5));
    t.Commit();
  }
  EXPECT_EQ(item->GetDrawRect().Corner0(), Vector2(20, -5));
  EXPECT_EQ(item->Churn(), second);
  EXPECT_EQ(ImageOf(item), secondImage);

  // The flipped variant gives the same box.
  {
    ExceptionSafeModelTransaction t(doc.model);
    item->SetTextFlippedCoordinateSystem(UTF8String("Ag"), UTF8String("DejaVuSans"), 10, 0);
    t.Commit();
  }
  // The new text keeps the position from the move, so the box starts at (20, -5) and only its far
  // corner depends on the measured size. The descriptor's own box stays at the origin, with y0 = 0
  // in the flipped variant.
  EXPECT_EQ(item->GetDrawRect(), Rect2(20, -5, 20 + g.width, -5 + g.height));
  EXPECT_EQ(item->Churn()->GetDescriptor().textRect, Rect2(0, 0, g.width, g.height));
}

TEST(TextPageItem, EditionDrawnWhenTheItemEntersTheDocument) {
  Document doc;
  const auto item = doc.NewItem(false);
  doc.SetText(item, "x");
  ASSERT_TRUE(item->Churn());
  // The commit creates the edition, but it stays undrawn while the item is detached.
  EXPECT_FALSE(ImageOf(item));
  {
    ExceptionSafeModelTransaction t(doc.model);
    item->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(doc.model), 0);
    t.Commit();
  }
  EXPECT_TRUE(ImageOf(item));
  EXPECT_FALSE(IsRegistered(item));
}

TEST(TextPageItem, RefusedTextLeavesTheItem) {
  Document doc;
  const auto item = doc.NewItem();
  doc.SetText(item, "Ag");
  const Rect2 rect = item->GetDrawRect();
  const auto churn = item->Churn();
  for (double size : {std::nan(""), 1e9}) {
    ExceptionSafeModelTransaction t(doc.model);
    EXPECT_ANY_THROW(item->SetText(UTF8String("Ag"), UTF8String("DejaVuSans"), size, 0));
    // The checks run while the transaction is still open, so the unchanged state cannot be the
    // result of a rollback.
    EXPECT_EQ(item->GetDrawRect(), rect);
    EXPECT_EQ(item->Churn(), churn);
  }
  {
    ExceptionSafeModelTransaction t(doc.model);
    EXPECT_EQ(MessageOf([&] { item->SetText(UTF8String("A"), UTF8String("DejaVuSans"), 10, std::nan("")); }),
              "TextPageItem: the measured text size is not finite");
    // Committing after the refusal shows that the failed call left no half-made change in the
    // transaction.
    t.Commit();
  }
  EXPECT_EQ(item->GetDrawRect(), rect);
  EXPECT_EQ(item->Churn(), churn);
  // Outside a transaction the text is refused before anything changes.
  EXPECT_THROW(item->SetText(UTF8String("A"), UTF8String("DejaVuSans"), 10, 0), std::logic_error);
  EXPECT_EQ(item->GetDrawRect(), rect);
}

TEST(TextPageItem, UndoRestoresSizeAndEditionWithoutDrawing) {
  Document doc;
  const auto item = doc.NewItem();
  doc.SetText(item, "A");
  const Rect2 firstRect = item->GetDrawRect();
  const auto first = item->Churn();
  const auto firstImage = ImageOf(item);
  doc.SetText(item, "A longer text");
  const auto second = item->Churn();
  const auto secondImage = ImageOf(item);

  doc.Undo();
  EXPECT_EQ(item->GetDrawRect(), firstRect);
  // Equal pointers show that undo puts the old edition back, image included, and does not measure
  // or draw again.
  EXPECT_EQ(item->Churn(), first);
  EXPECT_EQ(ImageOf(item), firstImage);
  doc.Redo();
  EXPECT_EQ(item->Churn(), second);
  EXPECT_EQ(ImageOf(item), secondImage);
  doc.Undo();
  // The first of these two calls returns to "A", and the second takes that text away too. The
  // creation of the item is a step of its own and stays in place.
  doc.Undo();
  EXPECT_EQ(item->GetDrawRect(), Rect2(0, 0, 100, 7));
  EXPECT_FALSE(item->GetCurrentChurn());

  const auto snapshot = item->GetContentSnapshot();
  // The snapshot does not even count as equal to itself, so an equal result cannot be used to
  // detect unchanged content.
  EXPECT_FALSE(snapshot->IsSameAs(snapshot));
}

TEST(TextPageItem, PersistedLayout) {
  Document doc;
  const auto item = doc.NewItem();
  // Without an edition: the version, the origin, the size and the char 0.
  const PersistMemIOBuffer bare = Written([&](PersistOStream& os) { item->PersistTo(os); });
  const PersistMemIOBuffer expected = Written([](PersistOStream& os) {
    // The types of the literals matter because the stream writes a type tag with the value. An int
    // 100 in place of 100.0 would give other bytes.
    os << PersistObjectVersion(0x03000000) << Vector2(0, 0) << 100.0 << 7.0 << char(0);
  });
  EXPECT_EQ(BytesOf(bare), BytesOf(expected));
  const auto readBare = doc.ReadBack(item, true);
  EXPECT_EQ(readBare->GetDrawRect(), Rect2(0, 0, 100, 7));
  EXPECT_FALSE(readBare->GetCurrentChurn());

  // With an edition: the char 1 and the edition.
  doc.SetText(item, "Ag");
  {
    ExceptionSafeModelTransaction t(doc.model);
    item->Translate(Vector2(3, 4));
    t.Commit();
  }
  const PersistMemIOBuffer full = Written([&](PersistOStream& os) { item->PersistTo(os); });
  const PersistMemIOBuffer edition = Written([&](PersistOStream& os) {
    // In the unflipped box x1 is the width and y0 the height, and the record stores them in that
    // order after the origin. The moved origin (3, 4) shows that the position is kept by the item
    // and not by the edition.
    const Rect2& box = item->Churn()->GetDescriptor().textRect;  // (0, H)-(W, 0)
    os << PersistObjectVersion(0x03000000) << Vector2(3, 4) << box.x1 << box.y0 << char(1);
    item->Churn()->PersistTo(os);
  });
  EXPECT_EQ(BytesOf(full), BytesOf(edition));

  // Read back without images, the edition draws again when the item enters the
  // document, at the stored size.
  const auto read = doc.ReadBack(item, false);
  EXPECT_EQ(read->GetDrawRect(), item->GetDrawRect());
  ASSERT_TRUE(read->Churn());
  EXPECT_EQ(read->Churn()->GetDescriptor().text.Units(), "Ag");
  // The text and sizes are back but the image is not, so the image checked further down must have
  // been drawn by the move into the document.
  EXPECT_FALSE(ImageOf(read));
  {
    ExceptionSafeModelTransaction t(doc.model);
    read->MoveObjectInto(VrmDocumentUtils::GetEnclosingGroupOf(doc.model), 0);
    t.Commit();
  }
  const auto image = ImageOf(read);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(0), item->Churn()->GetDescriptor().pixelWidth);
  EXPECT_TRUE(TextImageFixtures::HasRedBaseline(*image, read->Churn()->GetDescriptor()));

  // With images, the stored image comes back.
  const auto embedded = doc.ReadBack(item, true);
  ASSERT_TRUE(ImageOf(embedded));
  EXPECT_EQ(ImageOf(embedded)->GetHeight(0), item->Churn()->GetDescriptor().pixelHeight);

  // A non-zero char of any value means an edition follows.
  PersistMemIOBuffer two = full;
  // The prefix is written with the same types but other numbers. A double takes the same space
  // whatever its value, so the length still gives the place where the char begins.
  const std::size_t flagAt = BytesOf(Written([&](PersistOStream& os) {
                               os << PersistObjectVersion(0x03000000) << Vector2(3, 4) << 1.0 << 1.0;
                             })).size() +
                             2;  // after the char's type tag
  // Confirms that the computed offset really hits the flag before the byte is overwritten.
  ASSERT_EQ(two.fBuffer[flagAt], 1);
  two.fBuffer[flagAt] = 7;
  PersistMemIStream is(two);
  auto other = MakeObject<TextPageItem>(doc.model, "TextPageItem");
  other->InitializeFrom(is);
  EXPECT_TRUE(other->Churn());
  EXPECT_TRUE(is.AtEnd());
}

TEST(TextPageItem, RefusedRecordsChangeNothing) {
  Document doc;
  const auto item = doc.NewItem();
  doc.SetText(item, "Ag");
  const PersistMemIOBuffer stored = Written([&](PersistOStream& os) { item->PersistTo(os); });
  auto target = MakeObject<TextPageItem>(doc.model, "TextPageItem");
  // Every truncation fails with the stream's error and leaves the item as new.
  for (std::size_t n = 0; n < stored.fBuffer.size(); n += 7) {
    PersistMemIOBuffer cut = stored;
    cut.fBuffer.resize(n);
    // The bytes were resized directly, so the buffer's own variables have to be brought in line
    // before a stream reads it. The one-byte patch in PersistedLayout keeps the size and does
    // without this.
    cut.UpdateBufferVariables();
    PersistMemIStream is(cut);
    EXPECT_ANY_THROW(target->InitializeFrom(is)) << n;
    EXPECT_EQ(target->GetDrawRect(), Rect2(0, 0, 100, 7)) << n;
    EXPECT_FALSE(target->GetCurrentChurn()) << n;
  }
  const PersistMemIOBuffer otherVersion = Written([](PersistOStream& os) { os << PersistObjectVersion(0x03000001); });
  PersistMemIStream is(otherVersion);
  EXPECT_NE(MessageOf([&] { target->InitializeFrom(is); }).find("unexpected object version 3.0.0.1"),
            std::string::npos);
}
