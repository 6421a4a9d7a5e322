#pragma once
// The controllers of the modal dialogs, one file each, installed into the dialog
// frame under their nib names.
namespace Platform {

void InstallDialogControllers();

void InstallUndistortedLocationController();
void InstallGlobalMapScaleController();
void InstallMapSizeController();
void InstallStretchFactorController();
void InstallProjectPointController();
void InstallDatumController();
void InstallBoundariesController();
void InstallProjectionCenterController();
void InstallBlendController();
void InstallExportAnimationFramesController();
void InstallAnimationProgressController();
void InstallGraticuleController();
void InstallPasteAttributesController();
void InstallDistortionVisualizationController();
void InstallChangeProjectionController();
void InstallLineStylesController();
void InstallAssignCoverageController();
void InstallDatabasesController();

}  // namespace Platform
