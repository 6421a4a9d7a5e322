// The document view's actions on what the selected maps show and on the page:
// generalization level, projection parameters, change of projection, New Map and
// Document Layout.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>

#include "CoreUIAlerts.h"
#include "DocumentController.h"
#include "DynamicUI.h"
#include "UIBackend.h"
#include "ErrorMessages.h"
#include "Formatting.h"
#include "MapSettings.h"
#include "Model.h"
#include "Parsing.h"
#include "Preferences.h"
#include "ProjectionActionDialogs.h"
#include "ProjectionMenus.h"
#include "ProjectionParametersUI.h"
#include "VrmAssert.h"
#include "VrmDocument.h"
#include "DocumentViewActionGroups.h"
#include "VrmDocumentView.h"

namespace {

std::shared_ptr<MapSettings::Class> SettingsOf(const std::shared_ptr<ModelObject>& object) {
  return QueryInterface<MapSettings::Class>(object);
}

template <class T>
T Setting(const std::shared_ptr<ModelObject>& map, MapSettings::Key key) {
  // The any_cast takes the exact stored type and throws boost::bad_any_cast on any other, with no
  // conversion between related pointer types. A shared pointer to const must therefore be asked
  // for as a pointer to const.
  return boost::any_cast<T>(SettingsOf(map)->Get(key));
}

typedef std::shared_ptr<const ProjectionParameterArray> ParametersPtr;

// Actions belong to the main thread: a call from another is reported and does nothing.
bool OnMainThread() {
  const bool onMain = CoreUI::OnMainThread();
  VRM_ASSERT(onMain);
  return onMain;
}

}  // namespace

// With the menu's modifier keys down, the name goes to a new map and the selected maps keep their
// projection. Otherwise the selected maps change in one controller call, so the name and version
// land together on all of them. Without a ProjectionMenus instance the plain change applies.
void VrmDocumentView::ChangeProjectionAction(const UTF8String& name) {
  if (!OnMainThread()) return;
  const ProjectionMenus* menus = ProjectionMenus::Instance();
  if (menus && menus->fModifierKeysDown) {
    NewMapAction(MapPageItemChurnDescriptor::kRasterReprojection, name, 0);
    return;
  }
  // Maps already in the wanted projection are left out. With three maps selected, two of them
  // already in it, one map reaches the controller; with all three in it, the controller is not
  // called and the version setting is not touched.
  Objects changed;
  for (const std::shared_ptr<ModelObject>& map : SelectedMaps())
    if (Setting<UTF8String>(map, MapSettings::Projection) != name) changed.push_back(map);
  if (changed.empty()) return;
  MapSettings::Settings changes;
  changes[MapSettings::Projection] = name;
  changes[MapSettings::ProjectionVersion] = IProjection::Version(0);
  fController->DoSetMapSettings(changed, changes);
}

// The controller call's result is not used to find the new map. Instead the group's children are
// listed before and after, and whatever appears in the second list alone becomes the selection.
void VrmDocumentView::NewMapAction(unsigned kind, const UTF8String& name, unsigned variant) {
  if (!OnMainThread()) return;
  const std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(GetModel());
  Objects before, after, added;
  group->GetAllChildren(before);
  fController->DoPlaceTestMap(kind, name, variant, 2.0);
  group->GetAllChildren(after);
  // set_difference needs both ranges sorted in the same order, here by pointer. The before list
  // owns its objects, so no new object can reuse an old address and be missed. Children A and B
  // before, then A, B and C after, give C.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  // This runs whatever the difference holds, so the old selection is dropped even when nothing was
  // added.
  DeselectAll();
  Select(added);
}

void VrmDocumentView::NewMapAction() {
  NewMapAction(MapPageItemChurnDescriptor::kRasterReprojection, UTF8String("sinusoidal"), 0);
}

// Runs the page size dialog and hands both sides to the controller as one size. The custom unit
// vectors are passed on by address, so they are locals of this function and outlive the dialog.
void VrmDocumentView::DocumentLayoutAction(const Vector2& printablePage) {
  if (!OnMainThread()) return;
  const std::vector<CustomUnit> widthUnit{
      {Formatting::Substitute(UTF8String("pages @ ^1 effective width"), VrmPrefs::UserDistanceString(printablePage.x)),
       printablePage.x}};
  const std::vector<CustomUnit> heightUnit{
      {Formatting::Substitute(UTF8String("pages @ ^1 effective height"), VrmPrefs::UserDistanceString(printablePage.y)),
       printablePage.y}};
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Document Layout"));
  const Vector2 size = QueryInterface<IVrmDocument>(GetModel()->GetRootObject())->GetSize();
  // Width and height share one builder; it returns the control so that its value and title can be
  // read after the dialog closes.
  const auto addField = [&](const char* title, double value, const std::vector<CustomUnit>& units) {
    auto field = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kDistance);
    field->SetTitle(UTF8String(title));
    field->SetValue(value);
    field->SetCustomUnits(&units);
    dialog->AddControl(field);
    return field;
  };
  const auto width = addField("Document Width", size.x, widthUnit);
  const auto height = addField("Document Height", size.y, heightUnit);
  if (!DynamicUI::RunDialog(dialog)) return;
  // The fields show four decimals of the unit: a value left as shown keeps its exact
  // value.
  const auto taken = [](double shown, double value, double largestUnit) {
    // Half of the fourth decimal, scaled to the largest unit, is the most that rounding can shift
    // a value. With 72 as that unit the limit is 0.0036: a size of 612.002 read back as 612 stays
    // 612.002, while 613 is taken as typed.
    return std::fabs(value - shown) <= 0.5e-4 * largestUnit ? shown : value;
  };
  // A page unit longer than 72 widens the tolerance, since one displayed decimal then covers more
  // distance. A printable width of 540 gives 0.027.
  const Vector2 chosen(taken(size.x, width->GetValue(), std::max(72.0, printablePage.x)),
                       taken(size.y, height->GetValue(), std::max(72.0, printablePage.y)));
  if (fController->DoDocumentSize(chosen)) return;
  // A size beyond the limits: the fields it came from.
  const DocumentController::PageSides sides = DocumentController::RefusedPageSides(chosen);
  // The sides are tested separately, so one refused size can report both fields.
  if (sides.width) CoreUI::FieldRefused(width->GetTitle());
  if (sides.height) CoreUI::FieldRefused(height->GetTitle());
}

namespace {

typedef VrmDocumentView::Objects Objects;

bool CanGeneralizationLevel(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

// The first selected map supplies the level shown, but the accepted value goes to every selected
// map. The list is copied before the dialog runs, so the change applies to the maps that were
// selected when the action began.
void RunGeneralizationLevel(VrmDocumentView& view) {
  if (!OnMainThread()) return;
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  const double level = Setting<double>(maps.front(), MapSettings::GeneralizationLevel);
  auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("Generalization Level"));
  auto field = std::make_shared<DynamicUI::TextControl>(true);
  field->SetTitle(UTF8String("Vector line work detail (normally 1.0):"));
  field->SetText(Formatting::Double(level, 2));
  dialog->AddControl(field);
  dialog->SetValidationFunction(GeneralizationValidator(*field));
  if (!DynamicUI::RunDialog(dialog)) return;
  double value = 0;
  // Text that does not parse leaves the maps as they were.
  if (!Parsing::Double(field->GetText(), value)) return;
  MapSettings::Settings changes;
  changes[MapSettings::GeneralizationLevel] = value;
  view.GetController().DoSetMapSettings(maps, changes);
}

// The count is tested before front() is used, which would be undefined on an empty selection. A
// projection without parameters, or with none to show, disables the action.
bool CanParameters(const VrmDocumentView& view) {
  if (!view.ExactlyOneMapSelected()) return false;
  const ParametersPtr parameters = Setting<ParametersPtr>(view.GetSelection().front(), MapSettings::ProjectionParameters);
  return parameters && ProjectionParametersUI::HasVisibleParameters(parameters);
}

void RunParameters(VrmDocumentView& view) {
  if (!OnMainThread()) return;
  if (!view.ExactlyOneMapSelected()) return;
  const std::shared_ptr<ModelObject> map = view.GetSelection().front();
  const ParametersPtr parameters = Setting<ParametersPtr>(map, MapSettings::ProjectionParameters);
  if (!parameters) return;
  // The stored array is shared and const, so the dialog edits a clone. Cancelling discards the
  // clone and the map has not changed.
  const std::shared_ptr<ProjectionParameterArray> copy = parameters->Clone();
  if (!ProjectionParametersUI::RunDialog(UTF8String("Projection Parameters"), copy)) return;
  MapSettings::Settings changes;
  // The conversion back to a pointer to const stores the type that Setting<ParametersPtr> reads;
  // storing the clone's own pointer type would make that read throw.
  changes[MapSettings::ProjectionParameters] = ParametersPtr(copy);
  view.GetController().DoSetMapSettings(map, changes);
}

bool CanChangeProjection(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

// One dialog serves all selected maps, and its whole output is stored under the ChangeProjection
// key, unlike ChangeProjectionAction, which writes the name and version as settings of their own.
void RunChangeProjection(VrmDocumentView& view) {
  if (!OnMainThread()) return;
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  ChangeProjectionDialogInput input;
  std::set<UTF8String> names;
  for (const std::shared_ptr<ModelObject>& map : maps) names.insert(Setting<UTF8String>(map, MapSettings::Projection));
  // The set is ordered by name, so with mixed projections the dialog starts from the lowest name,
  // not from the projection of the first map.
  if (!names.empty()) input.projectionName = *names.begin();
  ChangeProjectionDialogOutput output;
  if (!RunChangeProjectionDialog(&input, &output)) return;
  // Each map is a change of its own: a failure on one leaves the others changed, each
  // to be undone by itself.
  for (std::size_t i = 0; i < maps.size(); ++i) {
    MapSettings::Settings changes;
    changes[MapSettings::ChangeProjection] = output;
    // A failure posts a message and the loop goes on. If the second of three maps fails, the
    // message says map 2 of 3 and the third is still tried.
    if (!view.GetController().DoSetMapSettings(maps[i], changes))
      ErrorMessages::Pending::Post(Formatting::Substitute(
          UTF8String("The projection of selected map ^1 of ^2 could not be changed; the other maps keep their "
                     "change."),
          Formatting::Unsigned(unsigned(i + 1)), Formatting::Unsigned(unsigned(maps.size()))));
  }
}

// Each entry ties an action name to its enabling test and its handler. The names must match the
// strings in the forwards at the end of the file.
const ViewActions::Action kActions[] = {
    {"generalizationLevel:", &CanGeneralizationLevel, &RunGeneralizationLevel},
    {"parameters:", &CanParameters, &RunParameters},
    {"changeProjection:", &CanChangeProjection, &RunChangeProjection},
};

}  // namespace

// The span points into a static array, so it stays valid after the call returns.
std::span<const ViewActions::Action> ViewActions::ProjectionActions() { return kActions; }

VRM_VIEW_ACTION_FORWARDS(GeneralizationLevel, ViewActions::ProjectionActions, "generalizationLevel:")
VRM_VIEW_ACTION_FORWARDS(Parameters, ViewActions::ProjectionActions, "parameters:")
VRM_VIEW_ACTION_FORWARDS(ChangeProjection, ViewActions::ProjectionActions, "changeProjection:")
