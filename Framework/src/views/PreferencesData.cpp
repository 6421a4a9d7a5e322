/*
 * Copies ten preferences between VrmPrefs and a plain struct, checks three of them and announces
 * two kinds of change. The expected order is Get, edits to the fields, Validate, then Store. Store
 * reads the old values through Get into a second copy and writes the new ones through Put; neither
 * Put nor Store calls Validate.
 */
#include "PreferencesData.h"

#include "Formatting.h"
#include "NotificationManager.h"
#include "Preferences.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocumentFile.h"

void PreferencesData::Get() {
  undoSteps = VrmPrefs::GetUndoSteps();
  saveEmbedsImages = VrmPrefs::GetSaveEmbedsImages();
  saveCompressedFast = VrmPrefs::GetSaveCompressedFast();
  unitOfMeasure = VrmPrefs::GetDefaultUnitOfMeasure();
  showDrawingFrequently = VrmPrefs::GetShowDrawingFrequently();
  useCustomResolution = VrmPrefs::GetUseCustomResolution();
  customResolution = VrmPrefs::GetCustomResolution();
  tileCacheMegabytes = VrmPrefs::GetTileCacheMegabytes();
  useCustomTempFolder = VrmPrefs::GetUseCustomTempFolder();
  customTempFolderPath = VrmPrefs::GetCustomTempFolderPath();
}

void PreferencesData::Put() const {
  VrmPrefs::SetUndoSteps(undoSteps);
  VrmPrefs::SetSaveEmbedsImages(saveEmbedsImages);
  VrmPrefs::SetSaveCompressedFast(saveCompressedFast);
  // The struct keeps the unit as a plain integer, so its header needs no VrmPrefs declaration; the
  // cast restores the enumeration.
  VrmPrefs::SetDefaultUnitOfMeasure(VrmPrefs::UnitOfMeasure(unitOfMeasure));
  VrmPrefs::SetShowDrawingFrequently(showDrawingFrequently);
  VrmPrefs::SetUseCustomResolution(useCustomResolution);
  VrmPrefs::SetCustomResolution(customResolution);
  VrmPrefs::SetTileCacheMegabytes(tileCacheMegabytes);
  VrmPrefs::SetUseCustomTempFolder(useCustomTempFolder);
  VrmPrefs::SetCustomTempFolderPath(customTempFolderPath);
}

UTF8String PreferencesData::Validate(Checked* refused) const {
  // Reports which value failed only if the caller asked for it, and hands the message back so that
  // each check is a single return.
  const auto refuse = [refused](Checked value, const UTF8String& message) {
    if (refused) *refused = value;
    return message;
  };
  // The field is unsigned, so 0 is the one value below the minimum.
  if (undoSteps == 0) return refuse(kUndoSteps, UTF8String("Undo steps must be greater than or equal to 1."));
  // Written so that NaN is refused too.
  if (!(customResolution >= kMinimumResolution && customResolution <= kMaximumResolution))
    return refuse(kCustomResolution,
                  Formatting::Substitute(UTF8String("Custom display resolution must be between ^1 and ^2"),
                                         VrmPrefs::UserResolutionString(kMinimumResolution),
                                         VrmPrefs::UserResolutionString(kMaximumResolution)));
  // Both bounds are accepted: 10 and 16384 pass, 9 and 16385 are refused.
  if (tileCacheMegabytes < kMinimumTileCache || tileCacheMegabytes > kMaximumTileCache)
    return refuse(kTileCache, Formatting::Substitute(UTF8String("Tile cache size must be between ^1 and ^2 megabytes."),
                                                     AsUTF8String(kMinimumTileCache), AsUTF8String(kMaximumTileCache)));
  return UTF8String();
}

void PreferencesData::Store() const {
  // The old values must be read before Put overwrites them; afterwards both comparisons would find
  // nothing changed.
  PreferencesData stored;
  stored.Get();
  Put();
  if (unitOfMeasure != stored.unitOfMeasure) NotificationManager::Global().Notify("redrawAllRulers");
  // When the second half is reached the flag is unchanged, so testing the stored one is enough.
  // Going from 1.0 to 2.0 with the custom resolution off is stored but not announced.
  if (useCustomResolution != stored.useCustomResolution ||
      (stored.useCustomResolution && customResolution != stored.customResolution))
    NotificationManager::Global().Notify("screenResolutionChanged");
}
