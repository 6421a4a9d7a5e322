// The document view's dialog actions on map settings: boundaries, graticule, line
// styles, datum and databases.
#include "UIBackend.h"
#include "LineStyles.h"
#include "MapDialogs.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettingDialogs.h"
#include "MapSettings.h"
#include "ProjectionManager.h"
#include "ProjectionSetup.h"
#include "SphericalTransform.h"
#include "VrmAssert.h"
#include "DocumentViewActionGroups.h"
#include "VrmDocumentView.h"

namespace {

namespace K = MapSettings;

template <class T>
T Read(const std::shared_ptr<ModelObject>& map, K::Key key) {
  // As any_cast matches the stored type exactly, T must repeat it down to the const of a
  // pointed-to type; a mismatch throws boost::bad_any_cast.
  return boost::any_cast<T>(QueryInterface<K::Class>(map)->Get(key));
}

void CheckThread() { VRM_ASSERT(CoreUI::OnMainThread()); }

}  // namespace

// The projection and center are fixed when the asker is built, so one asker can answer for each
// datum put to it. The descriptor is dereferenced here and must not be null; RunDatum throws
// before building an asker without one.
AuxiliaryLatitudes DatumActionAsker::operator()(const Datum& datum) const {
  return RecommendAuxiliaryLatitude(*fDescriptor, fCenter, datum);
}

namespace {

typedef VrmDocumentView::Objects Objects;

bool CanBoundaries(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

// Works on the whole selection, not just the maps in it: the selection must be one object that has
// map settings and is a MapPageItem, or nothing happens. Natural boundary and projections come
// from the item itself, the rest from its settings.
void RunBoundaries(VrmDocumentView& view) {
  CheckThread();
  Objects selection;
  view.GetSelectedObjects(selection);
  if (selection.size() != 1 || !QueryInterface<K::Class>(selection.front())) return;
  const auto map = std::dynamic_pointer_cast<MapPageItem>(selection.front());
  if (!map) return;
  BoundariesDialogInput input;
  input.naturalBoundary = map->GetNaturalBoundary();
  // Both stay null when the map has no churn descriptor, and are handed to the range state factory
  // that way.
  std::shared_ptr<IFullProjection> first, second;
  if (const auto descriptor = map->GetChurnDescriptorPtr()) {
    first = descriptor->baseFullProjection;
    second = descriptor->mapFullProjection;
  }
  input.userPath = Read<std::shared_ptr<const UserPathSpec>>(map, K::BoundarySpec);
  input.center = Read<ProjectionCenter>(map, K::ProjectionCenter);
  input.policy = Read<BoundaryPolicy>(map, K::BoundaryPolicy);
  // The rotation is built from the zero center and the map's own center, so the range states
  // follow the center the map has when the dialog opens.
  const std::shared_ptr<const SphericalTransform> rotation = std::make_shared<CoordinateRotation>(
      ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)), input.center);
  input.rangeStateFactory = NewRangeStateFactory(first, second, rotation);
  input.cropping = Read<std::shared_ptr<const PostProjectionCropping>>(map, K::Cropping);
  BoundariesDialogOutput output;
  if (!RunBoundariesDialog(&input, &output)) return;
  K::Settings changes;
  // The path, policy and cropping go into one set of changes, so the controller receives them in a
  // single call.
  changes[K::BoundarySpec] = output.userPath;
  changes[K::BoundaryPolicy] = output.policy;
  changes[K::Cropping] = output.cropping;
  view.GetController().DoSetMapSettings(std::shared_ptr<ModelObject>(map), changes);
}

bool CanGraticule(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

// The dialog starts from the first map's graticule, and the accepted one replaces that of every
// selected map, including maps whose graticule differed.
void RunGraticule(VrmDocumentView& view) {
  CheckThread();
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  const GraticuleDialogInput input{Read<std::shared_ptr<const Graticule::Class>>(maps.front(), K::Graticule)};
  GraticuleDialogOutput output;
  if (!RunGraticuleDialog(&input, &output)) return;
  K::Settings changes;
  // The conversion to a pointer to const keeps the stored type equal to the one Read asks for when
  // the dialog next opens.
  changes[K::Graticule] = std::shared_ptr<const Graticule::Class>(output.graticule);
  view.GetController().DoSetMapSettings(maps, changes);
}

bool CanLineStyles(const VrmDocumentView& view) { return view.ExactlyOneMapSelected(); }

// The paths offered come from two sources: a stock list, then the coverages of each database in
// the map's descriptor. A map without a descriptor offers the stock paths alone.
void RunLineStyles(VrmDocumentView& view) {
  CheckThread();
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  const auto map = std::dynamic_pointer_cast<MapPageItem>(maps.front());
  if (!map) return;
  LineStylesDialogInput input;
  input.lineStyles = Read<std::shared_ptr<const LineStyles>>(map, K::LineStyles);
  StockStylePath::AddPathsThatShouldAlwaysAppearInLineStylesUI(input.pathsToShow);
  if (const auto descriptor = map->GetChurnDescriptorPtr())
    for (const DatabaseAttr::Class& database : descriptor->databases)
      DatabaseAttr::GetCoverages(database, input.pathsToShow);
  // Copied after both sources have been added, so every listed path starts expanded. An earlier
  // copy would leave the database coverages out.
  input.pathsToExpand = input.pathsToShow;
  LineStylesDialogOutput output;
  if (!RunLineStylesDialog(&input, &output)) return;
  K::Settings changes;
  changes[K::LineStyles] = std::shared_ptr<const LineStyles>(output.lineStyles);
  view.GetController().DoSetMapSettings(maps, changes);
}

bool CanDatum(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

// The first map supplies the datum, latitude, projection and center for the dialog; the result
// goes to all selected maps.
void RunDatum(VrmDocumentView& view) {
  CheckThread();
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  const std::shared_ptr<ModelObject>& first = maps.front();
  DatumDialogInput input;
  input.datum = Read<std::shared_ptr<const Datum>>(first, K::Datum);
  input.auxiliaryLatitudes = Read<AuxiliaryLatitudes>(first, K::AuxiliaryLatitude);
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(Read<UTF8String>(first, K::Projection));
  // An unknown projection name ends the action with an exception before any dialog appears, since
  // both the recommendation below and the asker need a descriptor.
  if (!descriptor) throw ProjectionError(ProjectionError::eMissingDependentProjection);
  const ProjectionCenter center = Read<ProjectionCenter>(first, K::ProjectionCenter);
  // An unspecified latitude is replaced by the recommended one in the dialog's input; the map
  // itself is not changed by this. Without a datum there is nothing to base a recommendation on,
  // and it stays unspecified.
  if (input.auxiliaryLatitudes == AuxiliaryLatitudes::Unspecified && input.datum)
    input.auxiliaryLatitudes = RecommendAuxiliaryLatitude(*descriptor, center, *input.datum);
  input.asker = std::make_shared<const DatumActionAsker>(descriptor, center);
  DatumDialogOutput output;
  if (!RunDatumDialog(&input, &output)) return;
  K::Settings changes;
  // The datum and latitude are set together because the recommended latitude depends on the datum.
  changes[K::Datum] = output.datum;
  changes[K::AuxiliaryLatitude] = output.auxiliaryLatitudes;
  view.GetController().DoSetMapSettings(maps, changes);
}

bool CanDatabases(const VrmDocumentView& view) { return view.AtLeastOneMapSelected(); }

void RunDatabases(VrmDocumentView& view) {
  CheckThread();
  const Objects maps = view.SelectedMaps();
  if (maps.empty()) return;
  DatabasesDialogInput input;
  input.databases = Read<std::vector<DatabaseAttr::Class>>(maps.front(), K::Databases);
  // The datum is input for the dialog; the databases alone are written back.
  input.datum = Read<std::shared_ptr<const Datum>>(maps.front(), K::Datum);
  DatabasesDialogOutput output;
  if (!RunDatabasesDialog(&input, &output)) return;
  K::Settings changes;
  changes[K::Databases] = output.databases;
  view.GetController().DoSetMapSettings(maps, changes);
}

// The enabling tests differ: boundaries and line styles need exactly one map, the others at least
// one. The names must match the forwards below.
const ViewActions::Action kActions[] = {
    {"boundaries:", &CanBoundaries, &RunBoundaries},
    {"graticule:", &CanGraticule, &RunGraticule},
    {"lineStyles:", &CanLineStyles, &RunLineStyles},
    {"datum:", &CanDatum, &RunDatum},
    {"databases:", &CanDatabases, &RunDatabases},
};

}  // namespace

// The array has static storage, so callers may keep the span.
std::span<const ViewActions::Action> ViewActions::SettingActions() { return kActions; }

VRM_VIEW_ACTION_FORWARDS(Boundaries, ViewActions::SettingActions, "boundaries:")
VRM_VIEW_ACTION_FORWARDS(Graticule, ViewActions::SettingActions, "graticule:")
VRM_VIEW_ACTION_FORWARDS(LineStyles, ViewActions::SettingActions, "lineStyles:")
VRM_VIEW_ACTION_FORWARDS(Datum, ViewActions::SettingActions, "datum:")
VRM_VIEW_ACTION_FORWARDS(Databases, ViewActions::SettingActions, "databases:")
