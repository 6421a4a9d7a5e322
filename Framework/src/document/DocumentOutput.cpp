#include "DocumentOutput.h"

#include <algorithm>
#include <cmath>

#include "PageItemDrawOrder.h"
#include "VrmDocument.h"

namespace DocumentOutput {

void RecordingReceiver::OutputPart(const Rect2& rectangle, std::shared_ptr<const ITiledImage> image,
                                   std::shared_ptr<const AnchoredDisplayList> vector) {
  fParts->push_back(RecordedPart{rectangle, std::move(image), std::move(vector)});
}

void Driver::Output(IReceiver* receiver) const {
  PageItemDrawOrder order(model);
  while (const std::shared_ptr<ModelObject> object = order.NextObject()) {
    if (selectedOnly && !VrmDocumentUtils::ContainsObjectOrAnyAncestor(objects, object)) continue;
    QueryInterface<IVrmPageItem>(object)->Output(receiver);
  }
}

void Statistics::TallyPart(const RecordedPart& part) {
  const Rect2& r = part.rectangle;
  if (!boundsKnown) {
    bounds = r;
    boundsKnown = true;
  } else {
    bounds = Rect2(std::min(bounds.x0, r.x0), std::min(bounds.y0, r.y0), std::max(bounds.x1, r.x1),
                   std::max(bounds.y1, r.y1));
  }

  if (!part.image) return;
  const double width = std::fabs(r.x0 - r.x1);
  if (!(width > 0) || !std::isfinite(width)) return;  // no resolution to speak of
  const uint32_t bits = part.image->GetBitsPerSample();
  const uint32_t samples = part.image->GetSamplesPerPixel();
  const double resolution = part.image->GetPixelsWide() / width;
  if (!rasterSeen) {
    bitsPerSample = bits;
    samplesPerPixel = samples;
    pixelsPerPoint = resolution;
    rasterSeen = true;
  } else {
    bitsPerSample = std::max(bitsPerSample, bits);
    samplesPerPixel = std::max(samplesPerPixel, samples);
    pixelsPerPoint = std::max(pixelsPerPoint, resolution);
  }
}

void Statistics::Tally(const std::vector<RecordedPart>& parts) {
  for (const RecordedPart& part : parts) TallyPart(part);
}

}  // namespace DocumentOutput
