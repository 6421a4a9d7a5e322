// The document view's analysis and drawing commands of the Map menu: distortion,
// blend, animation frames, export, cancel drawing and redraw.
#include <algorithm>

#include "AnalysisDialogs.h"
#include "AnimationFrameExport.h"
#include "DocumentFileHandler.h"
#include "ExportDocument.h"
#include "BlendedProjection.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "DocumentViewActionGroups.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmDocumentView.h"

// The selection is checked here too, so a call that skipped the menu's validation opens no dialog
// and answers false.
bool VrmDocumentView::ExportSelectedItemsAction() {
  if (!CanExportSelectedItemsAction()) return false;
  const std::shared_ptr<Model> model = GetModel();
  return ExportDocument::RunExportDialog(model, GetSelection(),
                                         DocumentFileHandlerManager::Instance()->GetExportDefaultBaseNameForModel(model));
}

// Runs the same dialog as ExportSelectedItemsAction, but with an empty object list where that one
// passes the selection.
bool VrmDocumentView::ExportDocumentAction() {
  const std::shared_ptr<Model> model = GetModel();
  return ExportDocument::RunExportDialog(model, {},
                                         DocumentFileHandlerManager::Instance()->GetExportDefaultBaseNameForModel(model));
}

namespace {

typedef VrmDocumentView::Objects Objects;

bool CanDistortionVisualization(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunDistortionVisualization(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  const auto settings = QueryInterface<MapSettings::Class>(map);
  DistortionVisualizationDialogInput input;
  // The any-casts throw when a stored type differs from the one named here, which ends the command
  // before the dialog opens.
  input.spec = boost::any_cast<std::shared_ptr<const DistortionSpec>>(settings->Get(MapSettings::DistortionSpec));
  const auto kind =
      boost::any_cast<MapPageItemChurnDescriptor::DescriptorKind>(settings->Get(MapSettings::DescriptorKind));
  // The kind decides before the spec: a map that is no distortion map gives 0 even if it holds a
  // spec. A distortion map gives 2 for a mixed spec and 1 for any other, a null spec included.
  input.mode = kind != MapPageItemChurnDescriptor::kDistortionMap                  ? 0
               : input.spec && input.spec->GetType() == DistortionSpec::mixed ? 2
                                                                                 : 1;
  DistortionVisualizationDialogOutput output;
  if (!RunDistortionVisualizationDialog(&input, &output)) return;
  MapSettings::Settings changes;
  // Modes 1 and 2 both store kDistortionMap; what tells them apart is the type of the spec stored
  // beside it, which is how the mode is worked out again next time. Both keys go in one change so
  // that kind and spec stay in step.
  changes[MapSettings::DescriptorKind] = output.mode == 0 ? MapPageItemChurnDescriptor::kRasterReprojection
                                                          : MapPageItemChurnDescriptor::kDistortionMap;
  changes[MapSettings::DistortionSpec] = output.spec;
  view.GetController().DoSetMapSettings(map, changes);
}

// A null first map is how BlendMapsOf says that the selection gives no pair; the commands below
// test it the same way.
bool CanBlend(const VrmDocumentView& view) { return BlendMapsOf(view.GetSelection()).first != nullptr; }

void RunBlend(VrmDocumentView& view) {
  const BlendMaps maps = BlendMapsOf(view.GetSelection());
  if (!maps.first) return;
  // The dialog starts at an even weight of 0.5.
  const BlendDialogInput input{maps.first, maps.second, 0.5};
  BlendDialogOutput output;
  if (!RunBlendDialog(&input, &output)) return;
  // The descriptors are fetched only after OK, so the blend is made from the maps as they stand
  // when the dialog closes. The result goes to the controller as a new map.
  const auto first = maps.first->GetChurnDescriptorPtr(), second = maps.second->GetChurnDescriptorPtr();
  view.GetController().DoPlaceNewMap(BlendedProjection::Make(*first, *second, UnitInterval(output.weight)));
}

void RunExportAnimationFrames(VrmDocumentView& view) {
  const BlendMaps maps = BlendMapsOf(view.GetSelection());
  if (!maps.first) return;
  ExportAnimationFramesDialogInput input;
  input.firstMap = maps.first;
  input.secondMap = maps.second;
  // The output has the input's type but starts default-made, not as a copy of it; the export works
  // only from what the dialog put there.
  ExportAnimationFramesDialogInput output;
  if (!RunExportAnimationFramesDialog(&input, &output)) return;
  ExportAnimationFrames(&output);
}

bool CanExportAnimationFrames(const VrmDocumentView& view) { return CanBlend(view); }

// One selected object that is still rendering is enough; objects without the rendering interface
// are passed over. The answer can change while the selection stays the same, because rendering
// ends by itself.
bool CanCancelDrawing(const VrmDocumentView& view) {
  const Objects& selection = view.GetSelection();
  return std::any_of(selection.begin(), selection.end(), [](const std::shared_ptr<ModelObject>& object) {
    const auto rendered = QueryInterface<IThreadRenderedObject>(object);
    return rendered && rendered->IsStillRendering();
  });
}

void RunCancelDrawing(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  // Each object is asked again whether it is rendering, since it may have finished after the menu
  // was validated.
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (const auto rendered = QueryInterface<IThreadRenderedObject>(object))
      if (rendered->IsStillRendering()) rendered->CancelRendering();
}

bool CanRedraw(const VrmDocumentView& view) { return view.NumberOfSelectedObjects() > 0; }

// The whole selection goes to the controller, without a filter for maps.
void RunRedraw(VrmDocumentView& view) {
  Objects selection;
  view.GetSelectedObjects(selection);
  view.GetController().DoRedraw(selection);
}

// Each row ties a command name to its check and its action. The names are repeated in the forwards
// below and must be spelled alike in both places.
const ViewActions::Action kActions[] = {
    {"distortionVisualization:", &CanDistortionVisualization, &RunDistortionVisualization},
    {"blend:", &CanBlend, &RunBlend},
    {"exportAnimationFrames:", &CanExportAnimationFrames, &RunExportAnimationFrames},
    {"cancelDrawing:", &CanCancelDrawing, &RunCancelDrawing},
    {"redraw:", &CanRedraw, &RunRedraw},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for as long as the program
// runs.
std::span<const ViewActions::Action> ViewActions::AnalysisActions() { return kActions; }

// Supplies the Can…Action and …Action members declared in the class, by way of the table above.
VRM_VIEW_ACTION_FORWARDS(DistortionVisualization, ViewActions::AnalysisActions, "distortionVisualization:")
VRM_VIEW_ACTION_FORWARDS(Blend, ViewActions::AnalysisActions, "blend:")
VRM_VIEW_ACTION_FORWARDS(ExportAnimationFrames, ViewActions::AnalysisActions, "exportAnimationFrames:")
VRM_VIEW_ACTION_FORWARDS(CancelDrawing, ViewActions::AnalysisActions, "cancelDrawing:")
VRM_VIEW_ACTION_FORWARDS(Redraw, ViewActions::AnalysisActions, "redraw:")
