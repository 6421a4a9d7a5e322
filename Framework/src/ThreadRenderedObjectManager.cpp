/*
 * One instance, created at first use, whose period is looked up in the preferences at each call.
 */
#include "ThreadRenderedObjectManager.h"

#include "Preferences.h"

ThreadRenderedObjectManager& ThreadRenderedObjectManager::Instance() {
  static ThreadRenderedObjectManager manager;
  return manager;
}

double ThreadRenderedObjectManager::GetUpdateTimerFrequency() const {
  return Preferences::Default()->Get<bool>("showDrawingFrequently", true) ? 0.05 : 1.0;
}
