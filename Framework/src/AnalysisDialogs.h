#pragma once
// The dialogs of the document view's distortion, blend and animation actions, opened
// as the other map dialogs are: a constant input record, an output record filled on OK
// (true), left alone on Cancel (false). Described dialogs of the user-interface
// backend; OK without edits gives back the input's own values. Main thread only.
#include <cstdint>
#include <memory>

#include "AnimationFrameExport.h"
#include "ProjectionParameters.h"

class MapPageItem;

// mode 0 draws the raster databases, 1 colours one measure (angular, scale factor,
// areal), 2 mixed distortion.
struct DistortionVisualizationDialogInput {
  int32_t mode = 0;
  std::shared_ptr<const DistortionSpec> spec;
};
typedef DistortionVisualizationDialogInput DistortionVisualizationDialogOutput;

struct BlendDialogInput {
  std::shared_ptr<MapPageItem> firstMap, secondMap;
  double weight = 0.5;
};
struct BlendDialogOutput {
  double weight = 0.5;
};

// The choices of the distortion dialog's "Show" pop-up, in order.
extern const char* const kDistortionChoices[7];

// "Distortion Visualization": what the map shows; a measure chosen anew starts from
// its default limits, the measure shown keeps the input's.
bool RunDistortionVisualizationDialog(const DistortionVisualizationDialogInput* input,
                                      DistortionVisualizationDialogOutput* output);
// "Blend": the weight P, from 0 (the first map) to 1 (the second).
bool RunBlendDialog(const BlendDialogInput* input, BlendDialogOutput* output);
// "Export Animation Frames": start and end P, the number of frames, the resolution in
// pixels per point, the output folder (an existing one; a folder holding files asks
// first, as that resumes an aborted export) and the alignment.
bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output);
