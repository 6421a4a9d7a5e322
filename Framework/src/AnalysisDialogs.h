#pragma once
// The dialogs of the document view's distortion, blend and animation actions, opened
// as the other map dialogs are: a constant input record, an output record filled on OK
// (true), left alone on Cancel (false). Described dialogs of the user-interface
// backend; OK without edits gives back the input's own values. Main thread only.
#include <cstdint>
#include <memory>

#include "AnimationFrameExport.h"
#include "DistortionVisualizationDialog.h"
#include "ProjectionParameters.h"

class MapPageItem;

struct BlendDialogInput {
  std::shared_ptr<MapPageItem> firstMap, secondMap;
  double weight = 0.5;
};
struct BlendDialogOutput {
  double weight = 0.5;
};

// "Blend": the weight P, from 0 (the first map) to 1 (the second).
bool RunBlendDialog(const BlendDialogInput* input, BlendDialogOutput* output);
// "Export Animation Frames": start and end P, the number of frames, the resolution in
// pixels per point, the output folder (an existing one; a folder holding files asks
// first, as that resumes an aborted export) and the alignment.
bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output);
