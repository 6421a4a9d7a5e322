/*
 * Reads and writes two globe picker settings in the default preferences, the getter and setter of
 * each sharing one key.
 */
#include "GlobePickerPrefs.h"

#include "Preferences.h"

namespace VrmPrefs {

namespace {
// Renaming either key would leave values already stored under the old name unread.
const char* const kStyleKey = "earthGLStyle";
const char* const kThreeDKey = "boundaries3D";
}  // namespace

unsigned GetEarthGLStyle() { return Preferences::Default()->Get<unsigned>(UTF8String(kStyleKey), 0u); }

void SetEarthGLStyle(unsigned style) { Preferences::Default()->Set<unsigned>(UTF8String(kStyleKey), style); }

bool GetBoundaries3D() { return Preferences::Default()->Get<bool>(UTF8String(kThreeDKey), false); }

void SetBoundaries3D(bool threeD) { Preferences::Default()->Set<bool>(UTF8String(kThreeDKey), threeD); }

}  // namespace VrmPrefs
