// The document view's distortion, blend, animation and export actions.
#include "AnalysisDialogs.h"
#include "AnimationFrameExport.h"
#include "DocumentFileHandler.h"
#include "ExportDocument.h"
#include "BlendedProjection.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "VrmDocumentView.h"

namespace {

typedef std::pair<std::shared_ptr<MapPageItem>, std::shared_ptr<MapPageItem>> MapPair;

// The two selected map page items, the one further left first; empty unless exactly
// two are selected and both are maps.
MapPair LeftToRight(const VrmDocumentView::Objects& selection) {
  if (selection.size() != 2) return MapPair();
  // The cast gives null for an object that is not a MapPageItem, even if it offers map settings
  // through the interface.
  MapPair maps(std::dynamic_pointer_cast<MapPageItem>(selection[0]),
               std::dynamic_pointer_cast<MapPageItem>(selection[1]));
  // Either both pointers are set or neither is, so callers need to test only the first.
  if (!maps.first || !maps.second) return MapPair();
  // Left edges of 300 and 120 are swapped. The strict comparison leaves maps with equal edges in
  // selection order.
  if (maps.first->GetDrawRect().x0 > maps.second->GetDrawRect().x0) std::swap(maps.first, maps.second);
  return maps;
}

}  // namespace

void VrmDocumentView::DistortionVisualizationAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  const auto settings = QueryInterface<MapSettings::Class>(map);
  DistortionVisualizationDialogInput input;
  // any_cast needs the exact stored type, the const included; another type throws before the
  // dialog opens.
  input.spec = boost::any_cast<std::shared_ptr<const DistortionSpec>>(settings->Get(MapSettings::DistortionSpec));
  const auto kind =
      boost::any_cast<MapPageItemChurnDescriptor::DescriptorKind>(settings->Get(MapSettings::DescriptorKind));
  // Mode 0 is a map that is not a distortion map, 2 a distortion map with a mixed spec, and 1 any
  // other distortion map, including one whose spec is null.
  input.mode = kind != MapPageItemChurnDescriptor::kDistortionMap                  ? 0
               : input.spec && input.spec->GetType() == DistortionSpec::mixed ? 2
                                                                                 : 1;
  DistortionVisualizationDialogOutput output;
  if (!RunDistortionVisualizationDialog(&input, &output)) return;
  MapSettings::Settings changes;
  // The reverse of the mapping above: modes 1 and 2 both give a distortion map, and the spec sent
  // with it tells them apart.
  changes[MapSettings::DescriptorKind] = output.mode == 0 ? MapPageItemChurnDescriptor::kRasterReprojection
                                                          : MapPageItemChurnDescriptor::kDistortionMap;
  changes[MapSettings::DistortionSpec] = output.spec;
  // Kind and spec travel in one call, so the map does not pass through a state with the new kind
  // and the old spec.
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanBlendAction() const { return LeftToRight(GetSelection()).first != nullptr; }

void VrmDocumentView::BlendAction() {
  const MapPair maps = LeftToRight(GetSelection());
  if (!maps.first) return;
  // The dialog starts at a weight of 0.5, halfway between the two maps.
  const BlendDialogInput input{maps.first, maps.second, 0.5};
  BlendDialogOutput output;
  if (!RunBlendDialog(&input, &output)) return;
  // The descriptors are fetched after the dialog has closed, so a cancelled blend never touches
  // them. The left map is the first argument of Make, the right one the second.
  const auto first = maps.first->GetChurnDescriptorPtr(), second = maps.second->GetChurnDescriptorPtr();
  fController->DoPlaceNewMap(BlendedProjection::Make(*first, *second, UnitInterval(output.weight)));
}

void VrmDocumentView::ExportAnimationFramesAction() {
  const MapPair maps = LeftToRight(GetSelection());
  if (!maps.first) return;
  ExportAnimationFramesDialogInput input;
  input.firstMap = maps.first;
  input.secondMap = maps.second;
  ExportAnimationFramesDialogInput output;
  if (!RunExportAnimationFramesDialog(&input, &output)) return;
  // The exporter works from what the dialog left in output, not from the input prepared above.
  ExportAnimationFrames(&output);
}

bool VrmDocumentView::ExportSelectedItemsAction() {
  if (!CanExportSelectedItemsAction()) return false;
  const std::shared_ptr<Model> model = GetModel();
  // The local shared pointer keeps the model alive while the dialog runs.
  return ExportDocument::RunExportDialog(model, GetSelection(),
                                         DocumentFileHandlerManager::Instance()->GetExportDefaultBaseNameForModel(model));
}

bool VrmDocumentView::ExportDocumentAction() {
  const std::shared_ptr<Model> model = GetModel();
  // The empty list takes the place of the selection, so what is selected has no influence on this
  // export.
  return ExportDocument::RunExportDialog(model, {},
                                         DocumentFileHandlerManager::Instance()->GetExportDefaultBaseNameForModel(model));
}
