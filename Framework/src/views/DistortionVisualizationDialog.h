#pragma once
// The distortion visualisation dialog's records and function (see AnalysisDialogs.h
// for the frame they follow). Main thread only.
#include <cstdint>
#include <memory>

#include "ProjectionParameters.h"

// mode 0 draws the raster databases, 1 colours one measure (angular, scale factor,
// areal), 2 mixed distortion.
struct DistortionVisualizationDialogInput {
  int32_t mode = 0;
  std::shared_ptr<const DistortionSpec> spec;
};
typedef DistortionVisualizationDialogInput DistortionVisualizationDialogOutput;

// "DistortionVisualization": the raster databases or one of six distortion measures,
// with its limits, gradations and colour scheme. The output's spec follows the
// choices as the user makes them; the limits reach it at OK.
bool RunDistortionVisualizationDialog(const DistortionVisualizationDialogInput* input,
                                      DistortionVisualizationDialogOutput* output);
