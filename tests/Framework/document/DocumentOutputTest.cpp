#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DocumentOutput.h"
#include "ModelFixtures.h"
#include "PageItemDrawOrder.h"
#include "TiledImageFixtures.h"
#include "VrmDocument.h"

using DocumentOutput::RecordedPart;

namespace {

// A page item that outputs one part, its rectangle, with no image.
class OutputItem : public TestItem {
 public:
  void Output(DocumentOutput::IReceiver* receiver) const override { receiver->OutputPart(fRect, nullptr, nullptr); }
};

// The values of the items a document outputs, in order.
std::vector<int> OutputValues(const DocumentOutput::Driver& driver) {
  std::vector<RecordedPart> parts;
  DocumentOutput::RecordingReceiver receiver(&parts);
  driver.Output(&receiver);
  std::vector<int> values;
  for (const RecordedPart& part : parts) values.push_back(static_cast<int>(part.rectangle.x0));
  return values;
}

struct Document {
  std::shared_ptr<Model> model = VrmDocumentUtils::MakeNewDocument(Vector2(100, 100));
  std::shared_ptr<ModelObject> group;

  std::shared_ptr<ModelObject> Add(const std::shared_ptr<ModelObject>& parent, int value) {
    auto item = MakeObject<OutputItem>(model);
    item->fRect = Rect2(value, 0, value + 1, 1);
    item->MoveObjectInto(parent, ModelObject::kAppend);
    return item;
  }
  // Enclosing group: item 1 (the front-most), a group of 2 and 3 (with an empty group
  // between them), item 4 (the back-most).
  Document() {
    InTransaction(model, [&] {
      const auto enclosing = VrmDocumentUtils::GetEnclosingGroupOf(model);
      Add(enclosing, 1);
      group = ModelObject::CreateObject(model, "Group");
      group->MoveObjectInto(enclosing, ModelObject::kAppend);
      Add(group, 2);
      ModelObject::CreateObject(model, "Group")->MoveObjectInto(group, ModelObject::kAppend);
      Add(group, 3);
      Add(enclosing, 4);
    });
  }
};

RecordedPart Part(double x0, double y0, double x1, double y1, std::shared_ptr<const ITiledImage> image = nullptr) {
  return RecordedPart{Rect2(x0, y0, x1, y1), std::move(image), nullptr};
}

std::shared_ptr<const ITiledImage> Image(unsigned bits, unsigned samples, unsigned width) {
  return std::make_shared<TiledImageFixtures::MemoryImage>(bits, samples, width, 1);
}

}  // namespace

TEST(DocumentOutput, DrawOrderAndSelection) {
  Document doc;
  // Back to front: child 0 of each group last.
  EXPECT_EQ(OutputValues({doc.model, false, {}}), (std::vector<int>{4, 3, 2, 1}));
  PageItemDrawOrder order(doc.model);
  std::vector<std::shared_ptr<IVrmPageItem>> items;
  while (auto item = order.Next()) items.push_back(item);
  EXPECT_EQ(items.size(), 4u);

  // Selecting a group outputs what it contains, in drawing order, and nothing else.
  EXPECT_EQ(OutputValues({doc.model, true, {doc.group}}), (std::vector<int>{3, 2}));
  EXPECT_EQ(
      OutputValues({doc.model, true, {doc.group->GetChild(2), doc.model->GetRootObject()->GetChild(0)->GetChild(0)}}),
      (std::vector<int>{3, 1}));
  EXPECT_TRUE(OutputValues({doc.model, true, {}}).empty());

  // Documents with nothing to output.
  EXPECT_TRUE(OutputValues({VrmDocumentUtils::MakeNewDocument(Vector2(1, 1)), false, {}}).empty());
  EXPECT_TRUE(OutputValues({MakeModel(), false, {}}).empty());
  EXPECT_FALSE(PageItemDrawOrder(nullptr).Next());
}

TEST(DocumentOutput, StatisticsOfParts) {
  DocumentOutput::Statistics none;
  none.Tally({});
  EXPECT_FALSE(none.boundsKnown);
  EXPECT_FALSE(none.rasterSeen);
  EXPECT_EQ(none.bitsPerSample, 8u);
  EXPECT_EQ(none.samplesPerPixel, 4u);
  EXPECT_EQ(none.pixelsPerPoint, 1.0);

  DocumentOutput::Statistics bounds;
  bounds.Tally({Part(0, 0, 100, 50), Part(50, 20, 300, 40)});
  EXPECT_TRUE(bounds.boundsKnown);
  EXPECT_EQ(bounds.bounds.x0, 0);
  EXPECT_EQ(bounds.bounds.y0, 0);
  EXPECT_EQ(bounds.bounds.x1, 300);
  EXPECT_EQ(bounds.bounds.y1, 50);
  EXPECT_FALSE(bounds.rasterSeen);
  EXPECT_EQ(bounds.pixelsPerPoint, 1.0);

  DocumentOutput::Statistics raster;
  raster.TallyPart(Part(0, 0, 200, 10, Image(16, 2, 600)));
  EXPECT_TRUE(raster.rasterSeen);
  EXPECT_EQ(raster.bitsPerSample, 16u);
  EXPECT_EQ(raster.samplesPerPixel, 2u);
  EXPECT_EQ(raster.pixelsPerPoint, 3.0);
  raster.TallyPart(Part(300, 0, 100, 10, Image(8, 4, 200)));  // 1 pixel a point, corners reversed
  EXPECT_EQ(raster.bitsPerSample, 16u);
  EXPECT_EQ(raster.samplesPerPixel, 4u);
  EXPECT_EQ(raster.pixelsPerPoint, 3.0);

  // The first raster part sets the values even when they are below the defaults.
  DocumentOutput::Statistics low;
  low.Tally({Part(0, 0, 10, 10), Part(0, 0, 100, 10, Image(8, 2, 50))});
  EXPECT_EQ(low.bitsPerSample, 8u);
  EXPECT_EQ(low.samplesPerPixel, 2u);
  EXPECT_EQ(low.pixelsPerPoint, 0.5);

  // A part without page width counts for the bounds only.
  for (const RecordedPart& flat : {Part(5, 0, 5, 80, Image(16, 4, 100)), Part(5, 0, NAN, 80, Image(16, 4, 100)),
                                   Part(-INFINITY, 0, 5, 80, Image(16, 4, 100))}) {
    DocumentOutput::Statistics s = low;
    s.TallyPart(flat);
    EXPECT_EQ(s.bitsPerSample, 8u);
    EXPECT_EQ(s.samplesPerPixel, 2u);
    EXPECT_EQ(s.pixelsPerPoint, 0.5);
    EXPECT_EQ(s.bounds.y1, 80);
    DocumentOutput::Statistics first;
    first.TallyPart(flat);
    EXPECT_FALSE(first.rasterSeen);
    EXPECT_EQ(first.pixelsPerPoint, 1.0);
  }
}
