/*
 * Hands the records of three dialogs to CoreUI under fixed names, and prepares what the blend
 * dialogs show. BlendMapsOf turns a selection into an ordered pair of maps, and
 * ListBlendDifferences compares two maps at a given weight. A standard exception in that
 * comparison becomes text in the lists instead of reaching the caller. No state is kept between
 * calls.
 */
#include "AnalysisDialogs.h"

#include <cmath>
#include <vector>

#include "BlendedProjection.h"
#include "DialogBuilders.h"
#include "DialogFrame.h"
#include "DynamicUI.h"
#include "MapPageItem.h"

namespace {

using DynamicUI::AddPopUp;
using DynamicUI::NewDialog;

}  // namespace

bool RunDistortionVisualizationDialog(const DistortionVisualizationDialogInput* input,
                                      DistortionVisualizationDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("DistortionVisualization"), input, output);
}

bool RunBlendDialog(const BlendDialogInput* input, BlendDialogOutput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("Blend"), input, output);
}

bool RunExportAnimationFramesDialog(const ExportAnimationFramesDialogInput* input,
                                    ExportAnimationFramesDialogInput* output) {
  return CoreUI::RunInstalledDialog(UTF8String("ExportAnimationFrames"), input, output);
}

BlendMaps BlendMapsOf(const std::vector<std::shared_ptr<ModelObject>>& selection) {
  if (selection.size() != 2) return BlendMaps();
  BlendMaps maps(std::dynamic_pointer_cast<MapPageItem>(selection[0]),
                 std::dynamic_pointer_cast<MapPageItem>(selection[1]));
  if (!maps.first || !maps.second) return BlendMaps();
  // Only a strictly larger left edge swaps the two, so maps with equal left edges stay in
  // selection order.
  if (maps.first->GetDrawRect().x0 > maps.second->GetDrawRect().x0) std::swap(maps.first, maps.second);
  return maps;
}

BlendDifferenceLists ListBlendDifferences(const std::shared_ptr<MapPageItem>& firstMap,
                                          const std::shared_ptr<MapPageItem>& secondMap, double p) {
  BlendDifferenceLists lists;
  try {
    if (firstMap && secondMap) {
      const auto first = firstMap->GetChurnDescriptorPtr();
      const auto second = secondMap->GetChurnDescriptorPtr();
      const UnitInterval weight(p);  // raises for a weight outside 0 to 1
      // The second map's descriptor and lists go in first, the first map's after them. Descriptors
      // and lists must change places together, or differences would be listed under the wrong map.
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

// The pointer is borrowed and does not keep the map alive, so the caller must hold a shared
// pointer while using it.
const IVrmPageItem* PageItemOfMap(const std::shared_ptr<MapPageItem>& map) { return map.get(); }
