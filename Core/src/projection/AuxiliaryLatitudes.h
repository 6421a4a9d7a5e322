#pragma once
// The choice of auxiliary latitude with which an ellipsoidal datum is mapped onto
// a projection that models a sphere; persisted as an unsigned 16-bit number.
#include <cstdint>

enum class AuxiliaryLatitudes : uint16_t {
  Disabled = 0,
  Unspecified = 1,  // chosen from the projection's traits at set-up
  None = 2,         // the projection's own formulas
  Conformal = 3,
  Authalic = 4,
  Rectifying = 5,
  Parametric = 6,
  Geocentric = 7,
};
