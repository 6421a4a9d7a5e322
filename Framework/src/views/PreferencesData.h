#pragma once
// The values the preferences window edits, as a copy of the default store: read
// together, checked together when the user presses OK, then written together with the
// notifications that views must hear at once. Main thread only.
#include "UTFString.h"

struct PreferencesData {
  unsigned int undoSteps = 20;
  bool saveEmbedsImages = true;
  bool saveCompressedFast = true;
  unsigned int unitOfMeasure = 0;  // VrmPrefs::UnitOfMeasure
  bool showDrawingFrequently = true;
  bool useCustomResolution = true;
  double customResolution = 1.0;  // device pixels per point
  unsigned int tileCacheMegabytes = 200;
  bool useCustomTempFolder = false;
  UTF8String customTempFolderPath;

  // Custom resolutions from 10 to 1200 pixels per inch, bounds included.
  static constexpr double kMinimumResolution = 10.0 / 72;
  static constexpr double kMaximumResolution = 1200.0 / 72;
  static constexpr unsigned int kMinimumTileCache = 10, kMaximumTileCache = 16384;

  // The ten values of the default store (their defaults where absent or unreadable).
  void Get();
  // Writes all ten, in field order.
  void Put() const;

  // The values Validate refuses.
  enum Checked { kUndoSteps, kCustomResolution, kTileCache };
  // The message of the first value refused, in the order the window checks them
  // (the resolution's bounds in the unit stored now), and which value it was; empty
  // when all are accepted.
  UTF8String Validate(Checked* refused = nullptr) const;
  // Stores every value, then notifies "redrawAllRulers" when the unit changed and
  // "screenResolutionChanged" when the custom resolution's use changed, or it is in use
  // and its value changed. Validate first.
  void Store() const;
};
