#pragma once
// Where the sinusoidal and Mollweide parts of homolosine-type maps join.
#include <utility>

// The latitude in radians at which sinusoidal and Mollweide parallels have equal
// length, and sqrt(2) times the sine of the Mollweide auxiliary angle there.
std::pair<double, double> SinusoidalMollweideJoint();
