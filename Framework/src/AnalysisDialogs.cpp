#include "AnalysisDialogs.h"

#include <cmath>
#include <vector>

#include "BlendedProjection.h"
#include "CoreUI/DialogBuilders.h"
#include "CoreUI/DialogFrame.h"
#include "CoreUI/DynamicUI.h"
#include "MapPageItem.h"

namespace {

using DynamicUI::AddPopUp;
using DynamicUI::NewDialog;

// The measure of each choice after "Raster databases": type and transform.
struct Measure {
  DistortionSpec::Type type;
  DistortionSpec::Transform transform;
};
const Measure kMeasures[6] = {{DistortionSpec::angular, DistortionSpec::linear},
                              {DistortionSpec::scalar, DistortionSpec::linear},
                              {DistortionSpec::areal, DistortionSpec::logarithmic},
                              {DistortionSpec::areal, DistortionSpec::infinite},
                              {DistortionSpec::mixed, DistortionSpec::logarithmic},
                              {DistortionSpec::mixed, DistortionSpec::infinite}};

std::size_t ChoiceOf(int mode, const DistortionSpec& spec) {
  if (mode == 0) return 0;
  for (std::size_t i = 0; i < 6; ++i)
    if (kMeasures[i].type == spec.GetType() && (spec.GetType() == DistortionSpec::angular ||
                                                spec.GetType() == DistortionSpec::scalar ||
                                                kMeasures[i].transform == spec.GetTransform()))
      return i + 1;
  return mode == 2 ? 6 : 1;
}

}  // namespace

const char* const kDistortionChoices[7] = {"Raster databases",
                                           "Angular distortion",
                                           "Scale factor",
                                           "Areal distortion (finite)",
                                           "Areal distortion (infinite)",
                                           "Mixed distortion (finite)",
                                           "Mixed distortion (infinite)"};

bool RunDistortionVisualizationDialog(const DistortionVisualizationDialogInput* input,
                                      DistortionVisualizationDialogOutput* output) {
  const DistortionSpec spec = input->spec ? *input->spec : DistortionSpec();
  const std::size_t shown = ChoiceOf(input->mode, spec);
  auto dialog = NewDialog("Distortion Visualization");
  auto show = AddPopUp(*dialog, "Show", std::vector<const char*>(kDistortionChoices, kDistortionChoices + 7), shown);
  if (!DynamicUI::RunDialog(dialog)) return false;
  const std::size_t chosen = show->GetCurrentSelection();
  DistortionVisualizationDialogOutput result;
  result.spec = std::make_shared<const DistortionSpec>(spec);
  if (chosen == 0 || chosen > 6) {
    result.mode = 0;
  } else {
    const Measure m = kMeasures[chosen - 1];
    result.mode = m.type == DistortionSpec::mixed ? 2 : 1;
    if (chosen != shown || input->mode == 0) {
      // A measure chosen anew: its default limits.
      double pivot = 1, limit = m.transform == DistortionSpec::infinite ? vrm::Infinity : 100;
      if (m.type == DistortionSpec::scalar) limit = 10;
      result.spec = std::make_shared<const DistortionSpec>(m.type, m.transform, spec.GetGradations(),
                                                           spec.GetColorScheme(), spec.GetMinimumAngular(),
                                                           spec.GetMaximumAngular(), pivot, limit);
    }
  }
  *output = result;
  return true;
}

bool RunBlendDialog(const BlendDialogInput* input, BlendDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Blend"), input, output);
}

bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("ExportAnimationFrames"), input, output);
}

BlendDifferenceLists ListBlendDifferences(const std::shared_ptr<MapPageItem>& firstMap,
                                          const std::shared_ptr<MapPageItem>& secondMap, double p) {
  BlendDifferenceLists lists;
  try {
    if (firstMap && secondMap) {
      const auto first = firstMap->GetChurnDescriptorPtr();
      const auto second = secondMap->GetChurnDescriptorPtr();
      const UnitInterval weight(p);  // raises for a weight outside 0 to 1
      BlendedProjection::Difference(*second, *first, lists.secondProblems, lists.secondOthers, lists.firstProblems,
                                    lists.firstOthers, weight);
    }
  } catch (const std::exception& e) {
    const UTF8String text(std::string("Error while analyzing differences: ") + e.what());
    lists.firstProblems.push_back(text);
    lists.secondProblems.push_back(text);
  }
  return lists;
}

const IVrmPageItem* PageItemOfMap(const std::shared_ptr<MapPageItem>& map) { return map.get(); }
