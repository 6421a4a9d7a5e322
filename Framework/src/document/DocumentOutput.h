#pragma once
// Output of a document for printing and export: rather than drawing through a view,
// each page item hands its rendered parts (a page rectangle with the item's raster
// image, its vector drawing, or both) to a receiver. The driver visits the items in
// drawing order; the statistics sum recorded parts up into the page area they cover
// and the finest raster among them, from which an exporter sizes its output.
#include <cstdint>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "DisplayList.h"
#include "ITiledImage.h"
#include "Model.h"

namespace DocumentOutput {

class IReceiver {
 public:
  virtual ~IReceiver() = default;
  // One part: its page rectangle (points), its raster image and its vector drawing,
  // either of which may be empty.
  virtual void OutputPart(const Rect2& rectangle, std::shared_ptr<const ITiledImage> image,
                          std::shared_ptr<const AnchoredDisplayList> vector) = 0;
};

struct RecordedPart {
  Rect2 rectangle;
  std::shared_ptr<const ITiledImage> image;
  std::shared_ptr<const AnchoredDisplayList> vector;
};

// Appends one RecordedPart per OutputPart to a list that outlives it.
class RecordingReceiver : public IReceiver {
 public:
  explicit RecordingReceiver(std::vector<RecordedPart>* parts) : fParts(parts) {}
  void OutputPart(const Rect2& rectangle, std::shared_ptr<const ITiledImage> image,
                  std::shared_ptr<const AnchoredDisplayList> vector) override;

 private:
  std::vector<RecordedPart>* fParts;
};

// Made for one output, filled directly, used once. Runs on the thread that prints or
// exports while the document does not change; what an item or the receiver throws
// reaches the caller.
struct Driver {
  std::shared_ptr<Model> model;
  // When set, only the listed objects and what they contain are output.
  bool selectedOnly = false;
  std::vector<std::shared_ptr<ModelObject>> objects;

  // Each page item in drawing order hands its parts to the receiver.
  void Output(IReceiver* receiver) const;
};

struct Statistics {
  bool boundsKnown = false;
  // The union of the parts' rectangles, corner by corner (first corner the smaller).
  Rect2 bounds = Rect2(0, 0, 0, 0);
  bool rasterSeen = false;
  // The largest of the raster parts; 8, 4 and 1 without any.
  uint32_t bitsPerSample = 8;
  uint32_t samplesPerPixel = 4;
  double pixelsPerPoint = 1.0;

  // A part whose page width is zero or not finite counts for the bounds only.
  void TallyPart(const RecordedPart& part);
  void Tally(const std::vector<RecordedPart>& parts);
};

}  // namespace DocumentOutput
