// The names of the persistence stream's type tags.
#include "PersistTypeID.h"

#include <map>
#include <string>

namespace {

// Built on the first call, so a Register call from another file's static initializer finds the
// fixed rows already in place, whichever file is initialized first.
std::map<unsigned, std::string>& Names() {
  static std::map<unsigned, std::string>* names = [] {
    // A row's position is its tag number, so the order must match PersistTypes: "Vector2" sits at
    // index 19, which is kVector2.
    static const char* const kFixed[] = {
        "none",          "std::vector",      "std::deque",       "std::set",
        "set::map",      "char",             "unsigned char",    "int16_t",
        "uint16_t",      "int32_t",          "uint32_t",         "int64_t",
        "uint64_t",      "float",            "double",           "bool",
        "ClassID",       "PersistObjectVersion", "PersistTypeID", "Vector2",
        "Rect2",         "UTF8String",       "UTF16String",      "UTF32String",
        "PersistMemIOBuffer", "CompressedStream", "DisplayList", "Spherical",
        "SphericalDegrees", "Vector3",       "Latitude",         "Longitude",
        "DegreesLatitude", "DegreesLongitude", "GraphicsMatrix", "NewMapPreferences",
    };
    // Catches an added or dropped row, but not two swapped ones.
    static_assert(sizeof(kFixed) / sizeof(kFixed[0]) == 36);
    auto* table = new std::map<unsigned, std::string>;  // lives for the whole run
    for (unsigned i = 0; i < 36; ++i) (*table)[i] = kFixed[i];
    return table;
  }();
  return *names;
}

// Filled before any stream is used.
const bool sNamesReady = (Names(), true);

}  // namespace

// A repeated number replaces the earlier name, even a fixed one. Null becomes "" because a
// std::string cannot be assigned from a null pointer.
void PersistTypeNameCollector::Register(const char* name, unsigned number) { Names()[number] = name ? name : ""; }

UTF8String PersistTypeNameCollector::NameFromNumber(unsigned number) {
  const auto& names = Names();
  // find, unlike operator[], adds no row for an unknown number.
  const auto it = names.find(number);
  return UTF8String(it == names.end() ? std::string("unknown") : it->second);
}

UTF8String PersistTypeID::Name() const { return PersistTypeNameCollector::NameFromNumber(fNumber); }
