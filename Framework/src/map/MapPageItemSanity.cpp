// Size, memory and resolution checks of a map's descriptor.
#include "MapPageItemSanity.h"

#include <map>

#include "CoreUIAlerts.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "Preferences.h"
#include "SpecialSettings.h"
#include "ThreadStuff.h"

namespace MapPageItemSanity {

namespace {

// Decides whether a map of the descriptor's size and resolution may be made. Exceeding a point or
// pixel limit throws a Formatting::Exception, while a large memory need or an unusual resolution
// only leads to a question, where No throws cancel_exception. Agreed values are kept in
// RememberedAnswers, so a question returns only when the value has become worse by more than a
// factor. The memory need rests on an estimate of the bits per pixel, cached by the content of the
// database list. The checks read rangeWidth and rangeHeight, so the descriptor must have been
// refreshed.
constexpr unsigned kMinimumBitsPerPixel = 32;

const char* const kPointLimitText =
    "Varmolt is limited to creating maps no larger than ^1 x ^2, but this operation would create a map that is ^3 "
    "x ^4";
const char* const kPixelLimitText =
    "Varmolt is limited to creating maps with no more than ^1 x ^2 pixels, but this operation would create a map "
    "that is ^3 x ^4 pixels";
const char* const kMemoryTitle = "Map Size Warning";
const char* const kMemoryText =
    "This operation will create a map that is ^1 megabytes, which is large for your machine and may be very slow.  "
    "Are you sure?";
const char* const kLowResolutionTitle = "Low Resolution Warning";
const char* const kLowResolutionText =
    "This operation will result in a map with a resolution of ^1, which is so low that it will look very pixelated "
    "unless the intended viewing distance is large.  Are you sure?";
const char* const kHighResolutionTitle = "High Resolution Warning";
const char* const kHighResolutionText =
    "This operation will result in a map with a resolution of ^1, which is probably a waste  of space and "
    "computation time as you generally cannot see detail beyond ^2.  Are you sure?";

// Asks, No being the default; a No cancels.
void AskOrCancel(const char* title, const UTF8String& text) {
  if (!CoreUI::YesNoDialog(UTF8String(title), text, false)) throw cancel_exception();
}

// Maps the hash of a stored database list to bits per pixel, before the minimum is applied. It has
// no lock, so the estimate belongs on a single thread.
std::map<uint64_t, unsigned>& CachedRequiredBitsPerSample() {
  static std::map<uint64_t, unsigned> cache;
  return cache;
}

}  // namespace

RememberedAnswers& ProcessAnswers() {
  static RememberedAnswers answers;
  return answers;
}

// Multiplies the bits per sample by the colour channels plus one more. With three channels, 8 bits
// give 8 * 4 = 32 and 16 bits give 64; one channel at 8 bits gives 16, which is raised to the
// minimum of 32.
unsigned GetRequiredBitsPerPixelEstimate(const MapPageItemChurnDescriptor::Class& d) {
  unsigned bits = kMinimumBitsPerPixel;
  try {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      const std::vector<DatabaseAttr::Class> databases = d.databases;
      PersistIOHelpers::SaveStandardContainer(os, databases, PersistTypeID(PersistTypes::kVector));
    }
    // Hashing the stored form means that a change to what a database stores gives a new key, while
    // an unchanged list avoids opening the databases again.
    const uint64_t hash = buffer.GetContentHash64();
    auto& cache = CachedRequiredBitsPerSample();
    const auto found = cache.find(hash);
    if (found != cache.end()) {
      bits = found->second;
    } else {
      VrmRasterFormat::ColorSpace space{};
      unsigned bitsPerSample = 0;
      if (d.GetCommonRasterDatabasesFormat(space, bitsPerSample)) {
        bits = bitsPerSample * (VrmRasterFormat::ColorSpaceChannels(space) + 1);
        // Only a successful look is cached, so databases that did not open are tried again next
        // time.
        cache[hash] = bits;
      }
    }
  } catch (...) {
    // A failure here must not block the operation; the estimate falls back to the minimum.
    bits = kMinimumBitsPerPixel;
  }
  return std::max(bits, kMinimumBitsPerPixel);
}

void CheckDescriptorSanity(const MapPageItemChurnDescriptor::Class& d) {
  CheckDescriptorSanity(d, FrameworkUtils::GetPhysicalMemorySizeInBytes(), ProcessAnswers());
}

// The hard limits come first, so the user is not questioned about a map that is refused anyway. An
// answer given to an earlier question stays remembered even if a later one is declined.
void CheckDescriptorSanity(const MapPageItemChurnDescriptor::Class& d, uint64_t physicalMemoryBytes,
                           RememberedAnswers& answers) {
  const uint64_t w = d.rangeWidth, h = d.rangeHeight;
  const double ppp = d.pixelsPerPoint;

  const double pointLimit = SpecialSettings::GetMapMaxLinearPoints();
  const unsigned pixelLimit = SpecialSettings::GetMapMaxLinearPixels();
  const double widthPoints = double(w) / ppp, heightPoints = double(h) / ppp;
  // Written so that a NaN size fails too.
  if (!(widthPoints <= pointLimit && heightPoints <= pointLimit)) {
    const UTF8String limit = VrmPrefs::UserDistanceString(pointLimit);
    throw Formatting::Exception(UTF8String(kPointLimitText), limit, limit, VrmPrefs::UserDistanceString(widthPoints),
                                VrmPrefs::UserDistanceString(heightPoints));
  }
  if (w > pixelLimit || h > pixelLimit) {
    const UTF8String limit = Formatting::Unsigned(pixelLimit);
    throw Formatting::Exception(UTF8String(kPixelLimitText), limit, limit, Formatting::Unsigned(unsigned(w)),
                                Formatting::Unsigned(unsigned(h)));
  }

  const uint64_t bits = GetRequiredBitsPerPixelEstimate(d);
  // Computed in 64 bits: 10000 x 8000 pixels at 32 bits are 320,000,000 bytes.
  const uint64_t bytes = w * h * bits / 8;
  const double memoryLimit =
      double(physicalMemoryBytes) * SpecialSettings::GetMapWarnAbovePercentOfPhysicalMemory() / 100;
  // Both must hold: the map is above the share of physical memory, and clearly larger than the
  // size last agreed to.
  if (double(bytes) > memoryLimit && double(bytes) > double(answers.lastAgreedToBytes) * kRememberedAnswerFactor) {
    // 2^23 bits are one megabyte, so the example above is shown as 305, rounded down.
    const uint64_t megabytes = w * h * bits / (uint64_t(1) << 23);
    AskOrCancel(kMemoryTitle,
                Formatting::Substitute(UTF8String(kMemoryText), Formatting::Unsigned(unsigned(megabytes))));
    // Reached only after a Yes, since AskOrCancel throws on No.
    answers.lastAgreedToBytes = int64_t(bytes);
  }

  // Lower is worse here, so the remembered value is divided by the factor: the question returns
  // only for a resolution clearly below the one agreed to.
  if (ppp < SpecialSettings::GetMapWarnBelowPixelsPerPoint() &&
      ppp < answers.lastAgreedToLowResolution / kRememberedAnswerFactor) {
    AskOrCancel(kLowResolutionTitle,
                Formatting::Substitute(UTF8String(kLowResolutionText), VrmPrefs::UserResolutionString(ppp)));
    answers.lastAgreedToLowResolution = ppp;
  }

  // The mirror image of the low check, with the remembered value multiplied by the factor because
  // higher is worse.
  if (ppp > SpecialSettings::GetMapWarnAbovePixelsPerPoint() &&
      ppp > answers.lastAgreedToHighResolution * kRememberedAnswerFactor) {
    AskOrCancel(kHighResolutionTitle,
                Formatting::Substitute(UTF8String(kHighResolutionText), VrmPrefs::UserResolutionString(ppp),
                                       VrmPrefs::UserResolutionString(kVisibleDetailPixelsPerPoint)));
    answers.lastAgreedToHighResolution = ppp;
  }
}

}  // namespace MapPageItemSanity
