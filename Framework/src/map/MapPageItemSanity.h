#pragma once
// The checks a map's new descriptor passes before the map takes it: hard limits on the
// size in points and in pixels, and questions when the image would be large for the
// machine or its resolution very low or very high. A Yes is remembered, so that nearby
// values do not ask again.
//
// Main thread only: the checks show modal alerts, and the remembered answers and the
// estimate cache are unlocked.
#include <cstdint>
#include <limits>

#include "MapPageItemChurnDescriptor.h"

namespace MapPageItemSanity {

// What the user last accepted.
struct RememberedAnswers {
  int64_t lastAgreedToBytes = 0;
  double lastAgreedToLowResolution = std::numeric_limits<double>::infinity();
  double lastAgreedToHighResolution = 0;
};

// The answers kept until the program quits.
RememberedAnswers& ProcessAnswers();

// A remembered Yes covers values up to this factor from the accepted one.
constexpr double kRememberedAnswerFactor = 1.25;
// The resolution beyond which detail cannot be seen: 600 pixels per inch.
constexpr double kVisibleDetailPixelsPerPoint = 8.333333333333334;

// Returns when the descriptor may be used. A hard limit exceeded raises
// Formatting::Exception; a No to a question raises cancel_exception. Reads the
// descriptor's range size, resolution and databases only.
void CheckDescriptorSanity(const MapPageItemChurnDescriptor::Class& descriptor);
// The same against a given physical memory size and remembered answers.
void CheckDescriptorSanity(const MapPageItemChurnDescriptor::Class& descriptor, uint64_t physicalMemoryBytes,
                           RememberedAnswers& answers);

// Bits per pixel of the map image the raster databases need, alpha included; at least 32.
// Estimates are cached by the databases' stored bytes; failures give 32.
unsigned GetRequiredBitsPerPixelEstimate(const MapPageItemChurnDescriptor::Class& descriptor);

}  // namespace MapPageItemSanity
