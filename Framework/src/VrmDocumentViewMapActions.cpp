// The document view's actions on the selected maps and placed images.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "CopyPasteAttributes.h"
#include "CoreUI/DynamicUI.h"
#include "MapDialogs.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "PlacedImage.h"
#include "SpecialSettings.h"
#include "VrmDocumentView.h"

namespace {

// What makes an object a map here is the settings interface, not its class. ProjectPointAction
// needs more and casts to MapPageItem itself.
bool IsMap(const std::shared_ptr<ModelObject>& object) { return QueryInterface<MapSettings::Class>(object) != nullptr; }

template <class T>
T Setting(const std::shared_ptr<ModelObject>& map, MapSettings::Key key) {
  // The object must have passed IsMap, since the interface pointer is used without a test. T must
  // be exactly the type stored under the key; otherwise any_cast throws, which the actions below
  // let happen before their dialog opens.
  return boost::any_cast<T>(QueryInterface<MapSettings::Class>(map)->Get(key));
}

// The exact type stored for AffineTransformation, used both to read and to write it. A struct with
// the same four numbers would not match in any_cast.
typedef std::tuple<double, double, double, double> Linear;
// The stored form of UndistortedLocation: the flag that says whether it is set, then latitude,
// then longitude.
typedef std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude> Location;

}  // namespace

bool VrmDocumentView::ExactlyOneMapSelected() const {
  // The count is tested first, so front() is not called on an empty selection.
  return NumberOfSelectedObjects() == 1 && IsMap(GetSelection().front());
}

bool VrmDocumentView::AtLeastOneMapSelected() const {
  const Objects& selection = GetSelection();
  // One map in a mixed selection is enough; SelectedMaps then drops the other objects before a
  // change is sent.
  return std::any_of(selection.begin(), selection.end(), IsMap);
}

VrmDocumentView::Objects VrmDocumentView::SelectedMaps() const {
  Objects selection, maps;
  GetSelectedObjects(selection);
  // Keeps the maps in selection order, so the first element is the first selected map.
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (IsMap(object)) maps.push_back(object);
  return maps;
}

bool VrmDocumentView::CanAddLayerToPlacedImageAction() const {
  return NumberOfSelectedObjects() == 1 && GetSelection().front()->GetClassID() == ClassID("PImage");
}

bool VrmDocumentView::CanSetPlacedImageResolutionAction() const { return CanAddLayerToPlacedImageAction(); }

void VrmDocumentView::SetPlacedImageResolutionAction() {
  if (NumberOfSelectedObjects() != 1) return;
  // The class is checked by cast here because the action needs the PlacedImage interface, not just
  // the class ID that validation compares.
  const std::shared_ptr<PlacedImage> image = std::dynamic_pointer_cast<PlacedImage>(GetSelection().front());
  if (!image) return;
  double horizontal = 0, vertical = 0;
  image->GetResolution(horizontal, vertical);
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Placed Image Resolution"));
  auto resolution = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kResolution);
  resolution->SetTitle(UTF8String("Resolution"));
  // One field stands for both axes and shows the larger value: an image at 72 by 150 shows 150,
  // and OK then sets 150 on both.
  const double shownValue = std::max(horizontal, vertical);
  resolution->SetValue(shownValue);
  // A raw pointer avoids a cycle: a shared pointer captured by the function would keep the control
  // alive through itself.
  DynamicUI::UnitizedValueControl* shown = resolution.get();  // the control owns the function
  resolution->SetValidationFunction([shown](UTF8String& message) {
    // Refuses zero, negative and infinite values. NaN fails as well, because it does not compare
    // greater than 0.
    if (shown->GetValue() > 0 && std::isfinite(shown->GetValue())) return true;
    message = UTF8String("Please provide a valid resolution.");
    return false;
  });
  dialog->AddControl(resolution);
  if (!DynamicUI::RunDialog(dialog)) return;
  // The tolerance is relative: with 300 shown it is 0.0003, so 300.0002 counts as unchanged while
  // 300.001 is taken as a new value.
  double v = resolution->GetValue();
  // The field shows six digits: a value left as shown keeps its exact value.
  if (std::fabs(v - shownValue) <= 1e-6 * shownValue) v = shownValue;
  fController->DoSetPlacedImageResource(image, v, v);
}

bool VrmDocumentView::CanResetProjectionAction() const { return AtLeastOneMapSelected(); }

void VrmDocumentView::ResetProjectionAction() {
  MapSettings::Settings changes;
  changes[MapSettings::ResetToDefaults] = true;
  // The maps go to the controller in one call together, not one call per map.
  fController->DoSetMapSettings(SelectedMaps(), changes);
}

bool VrmDocumentView::CanNominalScaleAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::NominalScaleAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  // The three settings are read before the dialog opens. ScaleToRadius is input for the dialog and
  // is not written back.
  const GlobalMapScaleDialogInput input{Setting<double>(map, MapSettings::NominalScale),
                                        Setting<double>(map, MapSettings::ScaleToRadius),
                                        Setting<double>(map, MapSettings::PixelsPerPoint)};
  GlobalMapScaleDialogOutput output{};
  if (!RunGlobalMapScaleDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::NominalScale] = output.scale;
  changes[MapSettings::PixelsPerPoint] = output.resolution;
  // Scale and resolution are sent together, even if just one of them was edited.
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanMapSizeAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::MapSizeAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  const Vector2 size = Setting<Vector2>(map, MapSettings::MapSize);
  const double r = Setting<double>(map, MapSettings::PixelsPerPoint);
  // MapSize is stored in pixels and the dialog works in points: 1200 pixels at 2 pixels per point
  // are shown as 600.
  const MapSizeDialogInput input{size.x / r, size.y / r, r};
  // Starting from a copy of the input lets the comparisons below find what was edited.
  MapSizeDialogOutput output = input;
  if (!RunMapSizeDialog(&input, &output)) return;
  MapSettings::Settings changes;
  // A size left alone is not sent, which spares it the division and multiplication that could
  // round it. An edited one is converted with the resolution chosen in the dialog: 700 points at 2
  // pixels per point become 1400 pixels.
  if (output.width != input.width || output.height != input.height)
    changes[MapSettings::MapSize] = Vector2(output.width * output.resolution, output.height * output.resolution);
  if (output.resolution != input.resolution) changes[MapSettings::PixelsPerPoint] = output.resolution;
  // When nothing was edited, the controller receives an empty set of changes.
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanStretchFactorAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::StretchFactorAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  const Linear m = Setting<Linear>(map, MapSettings::AffineTransformation);
  // The four numbers pass through in the order in which they are stored, and the line that builds
  // the change after OK must keep that order.
  const StretchFactorDialogInput input{std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m), 0};
  StretchFactorDialogOutput output = input;
  if (!RunStretchFactorDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::AffineTransformation] = Linear(output.a, output.b, output.c, output.d);
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanProjectPointAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::ProjectPointAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<MapPageItem> map = std::dynamic_pointer_cast<MapPageItem>(GetSelection().front());
  if (!map) return;
  const std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor = map->GetChurnDescriptorPtr();
  // A map without a descriptor or a full projection ends the action quietly, with no dialog.
  if (!descriptor || !descriptor->mapFullProjection) return;
  const std::shared_ptr<IFullProjection> projection = descriptor->mapFullProjection;  // held for the dialog
  const ProjectPointDialogInput input{projection.get()};
  RunProjectPointDialog(&input);
}

bool VrmDocumentView::CanGenerateInfosAction() const {
  // Depends on the two settings alone, not on the selection.
  return SpecialSettings::GetDoProjectionInfoForManual() || SpecialSettings::GetDoProjectionInfoForWebAndDialog();
}

bool VrmDocumentView::CanUndistortedLocationAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::UndistortedLocationAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  const Location location = Setting<Location>(map, MapSettings::UndistortedLocation);
  // The dialog's structure takes latitude and longitude first and the flag last, whereas the
  // stored tuple begins with the flag. The order is turned round here and turned back after OK.
  const UndistortedLocationDialogInput input{std::get<1>(location), std::get<2>(location), std::get<0>(location)};
  UndistortedLocationDialogOutput output = input;
  if (!RunUndistortedLocationDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::UndistortedLocation] = Location(output.isSet, output.latitude, output.longitude);
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanProjectionCenterAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::ProjectionCenterAction() {
  if (!ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = GetSelection().front();
  // The boundary spec is there for the dialog to work with; the output carries just centre and
  // policy.
  const ProjectionCenterDialogInput input{
      Setting<std::shared_ptr<const UserPathSpec>>(map, MapSettings::BoundarySpec),
      Setting<ProjectionCenter>(map, MapSettings::ProjectionCenter),
      Setting<BoundaryPolicy>(map, MapSettings::BoundaryPolicy)};
  // Seeded with the current values, so whatever the dialog leaves alone is sent back unchanged.
  ProjectionCenterDialogOutput output{input.center, input.policy};
  if (!RunProjectionCenterDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::ProjectionCenter] = output.center;
  changes[MapSettings::BoundaryPolicy] = output.policy;
  fController->DoSetMapSettings(map, changes);
}

bool VrmDocumentView::CanCopyAttributesAction() const { return ExactlyOneMapSelected(); }

void VrmDocumentView::CopyAttributesAction() {
  if (ExactlyOneMapSelected()) CopyPasteAttributes::Copy(GetSelection().front());
}

bool VrmDocumentView::CanPasteAttributesAction() const {
  // Both conditions must hold: attributes that can be pasted and at least one map to receive them.
  return CopyPasteAttributes::CanPaste() && AtLeastOneMapSelected();
}

void VrmDocumentView::PasteAttributesAction() {
  // Checked again here, so a call made without prior validation does nothing instead of opening
  // the dialog.
  if (!CanPasteAttributesAction()) return;
  PasteAttributesDialogInput input;
  // Fills the keys and the names shown for them; the dialog hands back the chosen keys.
  CopyPasteAttributes::GetOrderedKeysAndNames(input.keys, input.names);
  PasteAttributesDialogOutput output;
  if (!RunPasteAttributesDialog(&input, &output)) return;
  // Objects in the selection that are not maps are left out, and the controller is passed along
  // for Paste to work through.
  CopyPasteAttributes::Paste(output.keys, SelectedMaps(), *fController);
}
