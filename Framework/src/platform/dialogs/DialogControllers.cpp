#include "DialogControllers.h"

namespace Platform {

void InstallDialogControllers() {
  InstallUndistortedLocationController();
  InstallGlobalMapScaleController();
  InstallMapSizeController();
  InstallStretchFactorController();
  InstallProjectPointController();
  InstallBoundariesController();
  InstallProjectionCenterController();
}

}  // namespace Platform
