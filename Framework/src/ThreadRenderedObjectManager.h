#pragma once
// The view-update period that thread-rendered items publish their drawing at.

class ThreadRenderedObjectManager {
 public:
  static ThreadRenderedObjectManager& Instance();
  // Seconds between view updates: 0.05 while the preference "showDrawingFrequently"
  // is on (its default), else 1.0.
  double GetUpdateTimerFrequency() const;
};
