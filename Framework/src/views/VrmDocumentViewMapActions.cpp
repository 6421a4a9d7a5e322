// The document view's actions on the selected maps and placed images.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "CopyPasteAttributes.h"
#include "DynamicUI.h"
#include "MapDialogs.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "PlacedImage.h"
#include "SpecialSettings.h"
#include "DocumentViewActionGroups.h"
#include "VrmDocumentView.h"

namespace {

// A map is any object that answers the map settings interface, whatever its class. The selection
// tests and SelectedMaps all rest on this one test.
bool IsMap(const std::shared_ptr<ModelObject>& object) { return QueryInterface<MapSettings::Class>(object) != nullptr; }

// T must be exactly the stored type, because any_cast converts nothing: a stored double read as an
// int throws. The interface pointer is used directly, so pass only objects for which IsMap holds.
template <class T>
T Setting(const std::shared_ptr<ModelObject>& map, MapSettings::Key key) {
  return boost::any_cast<T>(QueryInterface<MapSettings::Class>(map)->Get(key));
}

// These tuples spell out the types stored under AffineTransformation and UndistortedLocation.
// Changing an element's type or position breaks the any-cast or mixes up the values.
typedef std::tuple<double, double, double, double> Linear;
typedef std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude> Location;

}  // namespace

bool VrmDocumentView::ExactlyOneMapSelected() const {
  // The count comes first because front() is undefined on an empty selection.
  return NumberOfSelectedObjects() == 1 && IsMap(GetSelection().front());
}

bool VrmDocumentView::AtLeastOneMapSelected() const {
  const Objects& selection = GetSelection();
  return std::any_of(selection.begin(), selection.end(), IsMap);
}

// Keeps the selection's order and drops whatever is not a map; the result is empty when no map is
// selected.
VrmDocumentView::Objects VrmDocumentView::SelectedMaps() const {
  Objects selection, maps;
  GetSelectedObjects(selection);
  for (const std::shared_ptr<ModelObject>& object : selection)
    if (IsMap(object)) maps.push_back(object);
  return maps;
}

// Compares the class ID, while the resolution command below, which shares this check, finds its
// object by a cast.
bool VrmDocumentView::CanAddLayerToPlacedImageAction() const {
  return NumberOfSelectedObjects() == 1 && GetSelection().front()->GetClassID() == ClassID("PImage");
}

bool VrmDocumentView::CanGenerateInfosAction() const {
  return SpecialSettings::GetDoProjectionInfoForManual() || SpecialSettings::GetDoProjectionInfoForWebAndDialog();
}

namespace {

typedef VrmDocumentView::Objects Objects;

bool CanSetPlacedImageResolution(const VrmDocumentView& view) { return view.CanAddLayerToPlacedImageAction(); }

void RunSetPlacedImageResolution(VrmDocumentView& view) {
  if (view.NumberOfSelectedObjects() != 1) return;
  const std::shared_ptr<PlacedImage> image = std::dynamic_pointer_cast<PlacedImage>(view.GetSelection().front());
  // An object that is no placed image ends the command quietly, before any dialog is built.
  if (!image) return;
  double horizontal = 0, vertical = 0;
  image->GetResolution(horizontal, vertical);
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Placed Image Resolution"));
  auto resolution = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kResolution);
  resolution->SetTitle(UTF8String("Resolution"));
  // One field stands for both axes and shows the larger value. An image of 300 by 150 shows 300,
  // and OK then sends 300 for both.
  const double shownValue = std::max(horizontal, vertical);
  resolution->SetValue(shownValue);
  // A shared pointer captured here would make the control own itself through its function, and it
  // would never be freed. The raw pointer is valid whenever the function runs, since the function
  // lives inside the control.
  DynamicUI::UnitizedValueControl* shown = resolution.get();  // the control owns the function
  resolution->SetValidationFunction([shown](UTF8String& message) {
    // Refuses zero, negative and infinite values, and NaN too, since NaN > 0 is false. The message
    // is set only on refusal.
    if (shown->GetValue() > 0 && std::isfinite(shown->GetValue())) return true;
    message = UTF8String("Please provide a valid resolution.");
    return false;
  });
  dialog->AddControl(resolution);
  if (!DynamicUI::RunDialog(dialog)) return;
  // For example, 72.1234567 is shown as 72.1235. The two differ by about 0.000043, less than the
  // tolerance of about 0.000072, so the exact value is sent instead of the rounded one.
  double v = resolution->GetValue();
  // The field shows six digits: a value left as shown keeps its exact value.
  if (std::fabs(v - shownValue) <= 1e-6 * shownValue) v = shownValue;
  view.GetController().DoSetPlacedImageResource(image, v, v);
}

bool CanResetProjection(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

// The same one-key change goes to all selected maps in a single controller call, with no dialog.
void RunResetProjection(VrmDocumentView& view) {
  MapSettings::Settings changes;
  changes[MapSettings::ResetToDefaults] = true;
  view.GetController().DoSetMapSettings(view.SelectedMaps(), changes);
}

bool CanNominalScale(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunNominalScale(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  // ScaleToRadius only informs the dialog; just the scale and the resolution are written back, in
  // one change.
  const GlobalMapScaleDialogInput input{Setting<double>(map, MapSettings::NominalScale),
                                        Setting<double>(map, MapSettings::ScaleToRadius),
                                        Setting<double>(map, MapSettings::PixelsPerPoint)};
  GlobalMapScaleDialogOutput output{};
  if (!RunGlobalMapScaleDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::NominalScale] = output.scale;
  changes[MapSettings::PixelsPerPoint] = output.resolution;
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanMapSize(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunMapSize(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  const Vector2 size = Setting<Vector2>(map, MapSettings::MapSize);
  const double r = Setting<double>(map, MapSettings::PixelsPerPoint);
  // MapSize is stored in pixels and the dialog works in points, so the size is divided by the
  // pixels per point: 1200 pixels at 2 per point show as 600.
  const MapSizeDialogInput input{size.x / r, size.y / r, r};
  // The output starts as a copy of the input, so the exact comparisons below find a field that the
  // dialog left alone equal and leave its key out.
  MapSizeDialogOutput output = input;
  if (!RunMapSizeDialog(&input, &output)) return;
  MapSettings::Settings changes;
  // The new pixel size uses the new resolution: 300 points entered together with 4 pixels per
  // point store 1200 pixels. If only the resolution changes, MapSize is not sent.
  if (output.width != input.width || output.height != input.height)
    changes[MapSettings::MapSize] = Vector2(output.width * output.resolution, output.height * output.resolution);
  if (output.resolution != input.resolution) changes[MapSettings::PixelsPerPoint] = output.resolution;
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanStretchFactor(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunStretchFactor(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  const Linear m = Setting<Linear>(map, MapSettings::AffineTransformation);
  // The four coefficients keep their tuple order from a to d, both here and on the way back. The
  // fifth field starts at 0 and is not stored in the map.
  const StretchFactorDialogInput input{std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m), 0};
  StretchFactorDialogOutput output = input;
  if (!RunStretchFactorDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::AffineTransformation] = Linear(output.a, output.b, output.c, output.d);
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanProjectPoint(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunProjectPoint(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  // The descriptor is reached through MapPageItem, a narrower test than ExactlyOneMapSelected.
  // Another class with map settings, or a map without a full projection, ends the command without
  // a dialog.
  const std::shared_ptr<MapPageItem> map = std::dynamic_pointer_cast<MapPageItem>(view.GetSelection().front());
  if (!map) return;
  const std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor = map->GetChurnDescriptorPtr();
  if (!descriptor || !descriptor->mapFullProjection) return;
  // The dialog input carries only a raw pointer. This copy keeps the projection alive even if the
  // map takes another descriptor meanwhile.
  const std::shared_ptr<IFullProjection> projection = descriptor->mapFullProjection;  // held for the dialog
  const ProjectPointDialogInput input{projection.get()};
  RunProjectPointDialog(&input);
}

bool CanUndistortedLocation(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunUndistortedLocation(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  const Location location = Setting<Location>(map, MapSettings::UndistortedLocation);
  // The stored tuple begins with the flag, but the dialog's structure ends with it, hence the
  // order 1, 2, 0. Writing back puts the flag first again.
  const UndistortedLocationDialogInput input{std::get<1>(location), std::get<2>(location), std::get<0>(location)};
  UndistortedLocationDialogOutput output = input;
  if (!RunUndistortedLocationDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::UndistortedLocation] = Location(output.isSet, output.latitude, output.longitude);
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanProjectionCenter(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunProjectionCenter(VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  // The boundary is given to the dialog for reading only; the output has no field for it. Centre
  // and policy are sent together, so one change covers both.
  const ProjectionCenterDialogInput input{
      Setting<std::shared_ptr<const UserPathSpec>>(map, MapSettings::BoundarySpec),
      Setting<ProjectionCenter>(map, MapSettings::ProjectionCenter),
      Setting<BoundaryPolicy>(map, MapSettings::BoundaryPolicy)};
  ProjectionCenterDialogOutput output{input.center, input.policy};
  if (!RunProjectionCenterDialog(&input, &output)) return;
  MapSettings::Settings changes;
  changes[MapSettings::ProjectionCenter] = output.center;
  changes[MapSettings::BoundaryPolicy] = output.policy;
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanCopyAttributes(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

void RunCopyAttributes(VrmDocumentView& view) {
  if (view.ExactlyOneMapSelected()) CopyPasteAttributes::Copy(view.GetSelection().front());
}

// Needs both copied attributes to paste and a map to receive them. The action repeats this check
// before it opens its dialog.
bool CanPasteAttributes(const VrmDocumentView& view) {
  return CopyPasteAttributes::CanPaste() && view.AtLeastOneMapSelected();
}

void RunPasteAttributes(VrmDocumentView& view) {
  if (!CanPasteAttributes(view)) return;
  PasteAttributesDialogInput input;
  // Keys and names are filled by one call as matching lists, in the order the dialog receives
  // them.
  CopyPasteAttributes::GetOrderedKeysAndNames(input.keys, input.names);
  PasteAttributesDialogOutput output;
  if (!RunPasteAttributesDialog(&input, &output)) return;
  // Only the keys that the dialog returns are pasted, and they go to all selected maps, not just
  // the first.
  CopyPasteAttributes::Paste(output.keys, view.SelectedMaps(), view.GetController());
}

// The commands that open a dialog check their selection again inside the Run function, so they can
// also be called without the menu's validation.
const ViewActions::Action kActions[] = {
    {"setPlacedImageResolution:", &CanSetPlacedImageResolution, &RunSetPlacedImageResolution},
    {"resetProjection:", &CanResetProjection, &RunResetProjection},
    {"nominalScale:", &CanNominalScale, &RunNominalScale},
    {"mapSize:", &CanMapSize, &RunMapSize},
    {"stretchFactor:", &CanStretchFactor, &RunStretchFactor},
    {"projectPoint:", &CanProjectPoint, &RunProjectPoint},
    {"undistortedLocation:", &CanUndistortedLocation, &RunUndistortedLocation},
    {"projectionCenter:", &CanProjectionCenter, &RunProjectionCenter},
    {"copyAttributes:", &CanCopyAttributes, &RunCopyAttributes},
    {"pasteAttributes:", &CanPasteAttributes, &RunPasteAttributes},
};

}  // namespace

// Hands out a view of the static table; nothing is copied.
std::span<const ViewActions::Action> ViewActions::MapActions() { return kActions; }

// The names here must match the rows of the table above.
VRM_VIEW_ACTION_FORWARDS(SetPlacedImageResolution, ViewActions::MapActions, "setPlacedImageResolution:")
VRM_VIEW_ACTION_FORWARDS(ResetProjection, ViewActions::MapActions, "resetProjection:")
VRM_VIEW_ACTION_FORWARDS(NominalScale, ViewActions::MapActions, "nominalScale:")
VRM_VIEW_ACTION_FORWARDS(MapSize, ViewActions::MapActions, "mapSize:")
VRM_VIEW_ACTION_FORWARDS(StretchFactor, ViewActions::MapActions, "stretchFactor:")
VRM_VIEW_ACTION_FORWARDS(ProjectPoint, ViewActions::MapActions, "projectPoint:")
VRM_VIEW_ACTION_FORWARDS(UndistortedLocation, ViewActions::MapActions, "undistortedLocation:")
VRM_VIEW_ACTION_FORWARDS(ProjectionCenter, ViewActions::MapActions, "projectionCenter:")
VRM_VIEW_ACTION_FORWARDS(CopyAttributes, ViewActions::MapActions, "copyAttributes:")
VRM_VIEW_ACTION_FORWARDS(PasteAttributes, ViewActions::MapActions, "pasteAttributes:")
