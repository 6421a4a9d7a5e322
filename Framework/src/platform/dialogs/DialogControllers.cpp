#include "DialogControllers.h"

namespace Platform {

void InstallDialogControllers() {
  InstallUndistortedLocationController();
  InstallGlobalMapScaleController();
  InstallMapSizeController();
  InstallStretchFactorController();
  InstallProjectPointController();
  InstallBlendController();
  InstallExportAnimationFramesController();
  InstallAnimationProgressController();
}

}  // namespace Platform
