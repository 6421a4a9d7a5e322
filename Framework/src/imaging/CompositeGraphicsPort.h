#pragma once
// A port that forwards every call to its registered ports in registration order.
#include <vector>

#include "IGraphicsPort.h"

class CompositeGraphicsPort : public IGraphicsPort {
 public:
  // Not owned: the concrete port owns the members it registers.
  void AddImpl(IGraphicsPort* port) { fImpls.push_back(port); }

  VRM_GRAPHICS_PORT_OPERATIONS(override)

 private:
  std::vector<IGraphicsPort*> fImpls;
};
