#pragma once
// The controllers of the modal dialogs, one file each, installed into the dialog
// frame under their nib names.
#include "UTFString.h"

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

// The colour a gesture on a colour well gives: "R G B A", each from 0 to 1, with blanks,
// commas or semicolons between; false for any other text.
bool ParseWellColour(const UTF8String& text, double rgba[4]);

}  // namespace Platform
