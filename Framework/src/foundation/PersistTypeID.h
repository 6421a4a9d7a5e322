#pragma once
// The 16-bit type tags of the persistence stream and their display names.
#include <cstdint>

#include "UTFString.h"

// The fixed tag numbers; they are part of the stored format.
namespace PersistTypes {
enum : uint16_t {
  kNone = 0,
  kVector = 1,
  kDeque = 2,
  kSet = 3,
  kMap = 4,
  kChar = 5,
  kUnsignedChar = 6,
  kInt16 = 7,
  kUInt16 = 8,
  kInt32 = 9,
  kUInt32 = 10,
  kInt64 = 11,
  kUInt64 = 12,
  kFloat = 13,
  kDouble = 14,
  kBool = 15,
  kClassID = 16,
  kPersistObjectVersion = 17,
  kPersistTypeID = 18,
  kVector2 = 19,
  kRect2 = 20,
  kUTF8String = 21,
  kUTF16String = 22,
  kUTF32String = 23,
  kPersistMemIOBuffer = 24,
  kCompressedStream = 25,
  kDisplayList = 26,
  kSpherical = 27,
  kSphericalDegrees = 28,
  kVector3 = 29,
  kLatitude = 30,
  kLongitude = 31,
  kDegreesLatitude = 32,
  kDegreesLongitude = 33,
  kGraphicsMatrix = 34,
  kNewMapPreferences = 35,
};
}  // namespace PersistTypes

class PersistTypeID {
 public:
  constexpr PersistTypeID() = default;
  constexpr explicit PersistTypeID(unsigned number) : fNumber(static_cast<uint16_t>(number)) {}
  constexpr uint16_t Number() const { return fNumber; }
  // The registered name, "unknown" for a number without one.
  UTF8String Name() const;
  constexpr bool operator==(const PersistTypeID& o) const { return fNumber == o.fNumber; }
  constexpr bool operator!=(const PersistTypeID& o) const { return fNumber != o.fNumber; }

 private:
  uint16_t fNumber = 0;
};

// The process-wide table from tag number to name, holding the fixed rows from the start.
class PersistTypeNameCollector {
 public:
  static void Register(const char* name, unsigned number);
  static UTF8String NameFromNumber(unsigned number);
};
