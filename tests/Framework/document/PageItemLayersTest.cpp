/*
 * Checks how page item layers are stored, read back, looked up and copied. The expected bytes are
 * written out as hex, so a change in the stored format shows up even when writer and reader change
 * together. Layers are written to a memory buffer and read back through a stream over it, and
 * damaged or wrongly versioned buffers go through the same readers. A layer holds its raster and
 * vector parts by shared pointer, and the last test relies on this when it copies a list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsPortRecorder.h"
#include "HexBytes.h"
#include "MessageOf.h"
#include "PageItemLayers.h"
#include "PersistBuffers.h"
#include "TiledImageFixtures.h"

namespace {

PersistMemIOBuffer HexBuffer(const std::string& hex) { return BufferOf(Hex(hex)); }

const std::string kUnexpected =
    "Found unexpected object version 3.0.0.^.  You may need a newer version of Varmolt to read "
    "this data.";
std::string Unexpected(char last) {
  std::string text = kUnexpected;
  text[text.find('^')] = last;
  return text;
}

// "L" as a typed UTF-8 string with tag word 0.
const std::string kNameL = "15 00 11 00 00 00 00 03 0A 00 00 00 00 00 01 00 00 00 00 00 00 00 4C ";

}  // namespace

TEST(PageItemLayers, StoredLayout) {
  // No parts: version, name, false, false.
  const PersistMemIOBuffer bare = Written([](PersistOStream& os) { PageItemLayer(UTF8String("L")).PersistTo(os); });
  EXPECT_EQ(BytesOf(bare), Hex("11 00 00 00 00 03 " + kNameL + "0F 00 00 0F 00 00"));
  PersistMemIStream bareIs(bare);
  const PageItemLayer bareBack(bareIs);
  EXPECT_EQ(bareBack.GetName(), UTF8String("L"));
  EXPECT_FALSE(bareBack.GetRasterPart());
  EXPECT_FALSE(bareBack.GetVectorPart());

  // Parts present without content: each its version and false.
  PageItemLayer empty(UTF8String("L"));
  empty.SetRasterPart(std::make_shared<PageItemLayerRasterPart>(nullptr));
  empty.SetVectorPart(std::make_shared<PageItemLayerVectorPart>(nullptr));
  const PersistMemIOBuffer parts = Written([&](PersistOStream& os) { empty.PersistTo(os); });
  EXPECT_EQ(BytesOf(parts), Hex("11 00 00 00 00 03 " + kNameL + "0F 00 01 11 00 00 00 00 03 0F 00 00 " +
                                "0F 00 01 11 00 01 00 00 03 0F 00 00"));
  PersistMemIStream partsIs(parts);
  const PageItemLayer partsBack(partsIs);
  ASSERT_TRUE(partsBack.GetRasterPart());
  ASSERT_TRUE(partsBack.GetVectorPart());
  // A part without content reads back as a part, yet the layer's image and display list are null,
  // so a null image does not prove that the raster part is missing.
  EXPECT_FALSE(partsBack.GetImage());
  EXPECT_FALSE(partsBack.GetDisplayList());
}

TEST(PageItemLayers, PartsWithContentRoundTrip) {
  TiledImageFixtures::Store store;
  const auto image = TiledMipMappedImageFactory(1, 4, 20, 10, &store.cache);
  uint8_t pixels[20 * 10 * 4];
  // Bytes wrap at 256, so pixels[37] is 259 - 256 = 3. Neighbouring rows, 80 bytes apart, differ
  // by 560 mod 256 = 48, so shifted or swapped rows would not compare equal.
  for (unsigned i = 0; i < sizeof pixels; ++i) pixels[i] = uint8_t(i * 7);
  image->PutRect(0, 0, 20, 10, pixels, 80);
  image->MakeChangesVisible();
  const auto list = std::make_shared<DisplayList>();
  GraphicsPortRecorder(list).set_line_width(42);  // a stored list holds operations
  PageItemLayers layers;
  layers.push_back(PageItemLayer(UTF8String("raster")));
  layers.push_back(PageItemLayer(UTF8String("vector")));
  layers[0].SetRasterPart(std::make_shared<PageItemLayerRasterPart>(image));
  layers[1].SetVectorPart(std::make_shared<PageItemLayerVectorPart>(
      std::make_shared<AnchoredDisplayList>(list, Vector2(0, 0), Vector2(100, -50))));

  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { layers.PersistTo(os); });
  PersistMemIStream is(buffer);
  PageItemLayers back;
  back.push_back(PageItemLayer(UTF8String("kept")));
  back.InitializeFrom(is, &store.cache);  // appends
  // One layer was there before and two were read, so the stored layers sit at 1 and 2, in the
  // order they were written.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].GetName(), UTF8String("kept"));
  const auto image2 = back[1].GetImage();
  ASSERT_TRUE(image2);
  uint8_t read[sizeof pixels];
  image2->GetRect(0, 0, 0, 20, 10, read, 80);
  EXPECT_EQ(std::vector<uint8_t>(read, read + sizeof read), std::vector<uint8_t>(pixels, pixels + sizeof pixels));
  EXPECT_FALSE(back[1].GetVectorPart());
  const auto list2 = back[2].GetDisplayList();
  ASSERT_TRUE(list2);
  EXPECT_EQ(list2->GetOpposite().y, -50);
  uint16_t code = 0;
  float value = 0;
  {
    DisplayList::ReadStreamGetter r(*list2->GetList());
    // An operation is stored as its 16-bit code followed by its argument, so the two have to be
    // read in this order and with these types.
    r.get() >> code >> value;
  }
  EXPECT_EQ(code, kOpcode_set_line_width);
  EXPECT_EQ(value, 42);
}

// In each row the bytes after the refused version are well formed, so only the version can cause
// the error. The vector row uses the very bytes that are a valid empty raster part.
TEST(PageItemLayers, RefusedVersions) {
  struct Row {
    const char* what;
    std::string hex;
    std::function<void(PersistIStream&)> read;
    char last;
  } rows[] = {
      {"vector part 3.0.0.0", "11 00 00 00 00 03 0F 00 00", [](PersistIStream& is) { PageItemLayerVectorPart p(is); },
       '0'},
      {"raster part 3.0.0.1", "11 00 01 00 00 03 0F 00 00", [](PersistIStream& is) { PageItemLayerRasterPart p(is); },
       '1'},
      {"layer 3.0.0.1", "11 00 01 00 00 03 " + kNameL + "0F 00 00 0F 00 00",
       [](PersistIStream& is) { PageItemLayer l(is); }, '1'},
      {"list 3.0.0.1", "11 00 01 00 00 03 0A 00 00 00 00 00",
       [](PersistIStream& is) { PageItemLayers().InitializeFrom(is); }, '1'},
  };
  for (const Row& row : rows) {
    const PersistMemIOBuffer buffer = HexBuffer(row.hex);
    PersistMemIStream is(buffer);
    EXPECT_EQ(MessageOf([&] { row.read(is); }), Unexpected(row.last)) << row.what;
  }

  // A list that fails part way appends nothing; a count the data cannot hold fails at once.
  PageItemLayers layers;
  layers.push_back(PageItemLayer(UTF8String("kept")));
  // The first list announces 2 layers, holds one complete layer and then stops after a refused
  // version; the second announces 4294967295 and ends. The explicit std::string gives both
  // elements one type, which the braced list needs.
  for (const std::string& hex :
       {"11 00 00 00 00 03 0A 00 02 00 00 00 11 00 00 00 00 03 " + kNameL + "0F 00 00 0F 00 00 11 00 01 00 00 03",
        std::string("11 00 00 00 00 03 0A 00 FF FF FF FF")}) {
    const PersistMemIOBuffer buffer = HexBuffer(hex);
    PersistMemIStream is(buffer);
    EXPECT_ANY_THROW(layers.InitializeFrom(is));
    EXPECT_EQ(layers.size(), 1u);
  }
}

TEST(PageItemLayers, LookupAndSharedParts) {
  PageItemLayers layers;
  UTF8String tagged("computed");
  tagged.SetTag(7);
  layers.push_back(PageItemLayer(UTF8String("computed")));
  layers.push_back(PageItemLayer(UTF8String("vector")));
  layers.push_back(PageItemLayer(UTF8String("computed")));
  // Two layers have this name, at 0 and 2; the lookup returns the first.
  EXPECT_EQ(layers.GetLayer(UTF8String("computed")), &layers[0]);
  EXPECT_EQ(layers.GetLayer(tagged), nullptr);  // the tag word differs
  EXPECT_EQ(layers.GetLayer(UTF8String("Vector")), nullptr);
  EXPECT_EQ(PageItemLayers().GetLayer(UTF8String("vector")), nullptr);
  const PageItemLayers& constant = layers;
  EXPECT_EQ(constant.GetLayer(UTF8String("vector")), &layers[1]);

  // A copy shares the parts; clearing one leaves the other alone.
  layers[1].SetVectorPart(std::make_shared<PageItemLayerVectorPart>(nullptr));
  layers[1].SetRasterPart(std::make_shared<PageItemLayerRasterPart>(nullptr));
  PageItemLayers next = layers;
  // The pointers themselves are compared: copying the list copies the layers but not the parts
  // they point to.
  EXPECT_EQ(next[1].GetRasterPart(), layers[1].GetRasterPart());
  next[1].ClearParts();
  EXPECT_EQ(next[1].GetName(), UTF8String("vector"));
  EXPECT_FALSE(next[1].GetRasterPart());
  EXPECT_TRUE(layers[1].GetRasterPart());
  EXPECT_TRUE(layers[1].GetVectorPart());
}
