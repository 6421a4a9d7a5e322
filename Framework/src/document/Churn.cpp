// The base of rendering editions.
#include "Churn.h"

#include <stdexcept>

// Takes only the number from the previous edition: 4 gives 5, and an empty pointer gives 0.
// Layers, flags and failure texts are not carried over.
Churn::Churn(const std::shared_ptr<Churn>& previous) : fEditionNumber(previous ? previous->fEditionNumber + 1 : 0) {}

Churn::Churn(PersistIStream& is, TileCache* cache) {
  ReadAndCheckVersion(is, kChurnVersion);
  uint64_t number = 0;
  bool cancelledOrErrored = false;
  is >> number >> cancelledOrErrored;
  fLayers.InitializeFrom(is, cache);
  fEditionNumber = number;
  fCancelledOrErrored = cancelledOrErrored;
}

Churn::~Churn() = default;

bool Churn::AdoptResultLayer(unsigned index, const PageItemLayer& layer) {
  if (index >= fLayers.size()) throw std::out_of_range("Churn::AdoptResultLayer: no layer at that index");
  PageItemLayer& current = fLayers[index];
  // The parts are compared as objects, not by their pixels, so a renderer that redraws into a part
  // already adopted gets false here.
  if (current.GetRasterPart() == layer.GetRasterPart() && current.GetVectorPart() == layer.GetVectorPart())
    return false;
  current = layer;
  return true;
}

void Churn::PersistTo(PersistOStream& os) const {
  const bool contentOnly = os.GetPolicy(kContentOnlyPolicy) == "true";
  os << PersistObjectVersion(kChurnVersion) << (contentOnly ? uint64_t(0) : fEditionNumber)
     << (!contentOnly && fCancelledOrErrored);
  const bool embed = os.GetPolicy(kEmbedImagesPolicy) == "true";
  // Parts are cleared on a copy because saving must leave the edition's own images in place. With
  // embedding on and only layer 1 of three complete, layers 0 and 2 go out by name alone.
  PageItemLayers layers = fLayers;  // the copies share the parts
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (!embed || !LayerImageIsCompletelyRendered(static_cast<unsigned>(i))) layers[i].ClearParts();
  layers.PersistTo(os);
}
