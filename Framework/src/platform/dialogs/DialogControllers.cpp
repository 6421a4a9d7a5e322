#include "DialogControllers.h"

namespace Platform {

void InstallDialogControllers() {
  InstallUndistortedLocationController();
  InstallGlobalMapScaleController();
  InstallMapSizeController();
  InstallStretchFactorController();
  InstallProjectPointController();
  InstallGraticuleController();
  InstallPasteAttributesController();
  InstallDistortionVisualizationController();
  InstallChangeProjectionController();
}

}  // namespace Platform
