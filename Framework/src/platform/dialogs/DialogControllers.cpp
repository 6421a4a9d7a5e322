/*
 * Registers the modal dialogs' controllers by calling one install function after another; a new
 * dialog needs its own installer declared in the header and a call added here, or this function
 * will not install it.
 */
#include "DialogControllers.h"

namespace Platform {

void InstallDialogControllers() {
  InstallUndistortedLocationController();
  InstallGlobalMapScaleController();
  InstallMapSizeController();
  InstallStretchFactorController();
  InstallProjectPointController();
  InstallDatumController();
  InstallBoundariesController();
  InstallProjectionCenterController();
  InstallBlendController();
  InstallExportAnimationFramesController();
  InstallAnimationProgressController();
  InstallGraticuleController();
  InstallPasteAttributesController();
  InstallDistortionVisualizationController();
  InstallChangeProjectionController();
  InstallLineStylesController();
  InstallAssignCoverageController();
  InstallDatabasesController();
}

}  // namespace Platform
