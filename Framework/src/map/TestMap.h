#pragma once
// The new-map descriptor builder: fills a fresh map record for a named projection with
// its set-up, datum, centre, boundary, distortion colouring, graticule, databases and
// line styles. The New Map command asks for kind 1, "sinusoidal", variant 0; other
// variants select further set-ups of the transverse Mercator family.
#include <cstdint>

#include "MapPageItemChurnDescriptor.h"
#include "UTFString.h"

// Throws the registry's error for an unknown name and the factory's and datum
// table's errors; the record is then partly filled.
void TestMap(MapPageItemChurnDescriptor::DescriptorKind kind, const UTF8String& projectionName, uint32_t variant,
             MapPageItemChurnDescriptor::Map& record);

namespace TestMapTesting {
// The upper angle bound of the distortion colouring for an upper ratio r: pi when r is
// infinite, else 2 asin((r - 1) / (r + 1)).
double UpperAngle(double r);
// The XML boundary of variant 3: four triangular lobes, one in each quarter.
UTF8String FourLobeBoundaryXML();
}  // namespace TestMapTesting
