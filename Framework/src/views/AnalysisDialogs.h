#pragma once
// The dialogs of the document view's distortion, blend and animation actions, opened
// as the other map dialogs are: a constant input record, an output record the caller
// reads only after OK (true). The distortion dialog is a described dialog of the
// user-interface backend; the blend and animation dialogs run on the modal dialog frame
// under the nib names "Blend" and "ExportAnimationFrames", showing both maps and what
// differs between them. Main thread only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AnimationFrameExport.h"
#include "DistortionVisualizationDialog.h"
#include "ProjectionParameters.h"

class IVrmPageItem;
class MapPageItem;
class ModelObject;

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
// first, as that resumes an aborted export) and the alignment. The output starts as a
// copy of the input.
bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output);

// The two selected maps a blend or an animation is made of, the one further left first;
// empty unless exactly two items are selected and both are maps.
typedef std::pair<std::shared_ptr<MapPageItem>, std::shared_ptr<MapPageItem>> BlendMaps;
BlendMaps BlendMapsOf(const std::vector<std::shared_ptr<ModelObject>>& selection);

// What the blend dialogs list under each map: the differences between the two maps at
// weight P, each in that map's values, split into what prevents a sensible blend and
// the rest. A failing analysis (a weight outside 0 to 1 among others) adds "Error while
// analyzing differences: " and its text to both maps' problems. Nothing without both
// maps.
struct BlendDifferenceLists {
  std::vector<UTF8String> firstProblems, firstOthers, secondProblems, secondOthers;
};
BlendDifferenceLists ListBlendDifferences(const std::shared_ptr<MapPageItem>& firstMap,
                                          const std::shared_ptr<MapPageItem>& secondMap, double p);
// The map as the page item a preview draws; null for none.
const IVrmPageItem* PageItemOfMap(const std::shared_ptr<MapPageItem>& map);
