/*
 * Keeps a process-wide record of one map's attributes and turns chosen parts of it into a settings
 * change for other maps. Copy reads the settings one by one into a local record and then moves it
 * into the clipboard. For a paste, SettingsToPaste expands group ids into keys through the Groups
 * table and asks Attributes::Value for the value under each key, and Paste hands the result to the
 * controller. A new attribute therefore has to be added in step to the record, the group table,
 * Value and Copy.
 */
#include "CopyPasteAttributes.h"

#include <cmath>
#include <stdexcept>

#include "Datum.h"
#include "Formatting.h"
#include "Graticule.h"
#include "Interruption.h"
#include "LineStyles.h"
#include "Model.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

namespace CopyPasteAttributes {

namespace {

using MapSettings::Key;

struct Group {
  unsigned id;
  const char* name;
  std::vector<Key> settings;
};

// Display order. The ids are stored with the last choice of the paste dialog: they never change.
const std::vector<Group>& Groups() {
  // Ids are independent of position: 13 and 14 stand between 2 and 3 because the list follows the
  // display order. Each key named here needs a case in Attributes::Value, or pasting its group
  // throws. No key appears in two groups.
  static const std::vector<Group> groups = {
      {0, "Boundaries", {MapSettings::BoundarySpec, MapSettings::BoundaryPolicy, MapSettings::Cropping}},
      {1, "Databases", {MapSettings::Databases}},
      {2, "Datum", {MapSettings::Datum, MapSettings::AuxiliaryLatitude}},
      {13, "Distortion Visualization", {MapSettings::DistortionSpec, MapSettings::DescriptorKind}},
      {14,
       "Generalization",
       {MapSettings::GeneralizationKind, MapSettings::GeneralizationLevel, MapSettings::GeneralizeVectors}},
      {3, "Graticule", {MapSettings::Graticule}},
      {4, "Interruptions", {MapSettings::Interruptions}},
      {5, "Line Styles", {MapSettings::LineStyles}},
      {6, "Nominal Scale", {MapSettings::NominalScale}},
      {7, "Projection", {MapSettings::Projection}},
      {8, "Projection Center", {MapSettings::ProjectionCenter}},
      {9, "Projection Parameters", {MapSettings::ProjectionParameters}},
      {10, "Quality", {MapSettings::RenderQuality}},
      {11, "Resolution", {MapSettings::PixelsPerPoint}},
      {12, "Affine transformation", {MapSettings::AffineTransformation}},
      {15, "Tissot Indicatrices", {MapSettings::TissotIndicatrices}},
      {16, "Undistorted Location", {MapSettings::UndistortedLocation}},
  };
  return groups;
}

// Shared by all the functions below. The flag is separate because a default record cannot be told
// from a copied one by its contents.
Attributes gClipboard;
bool gHasClipboard = false;

template <class T>
T As(const MapSettings::Class& settings, Key key) {
  // The cast matches the held type exactly and does no numeric conversion: reading an unsigned
  // short setting as int would throw, not widen.
  return boost::any_cast<T>(settings.Get(key));
}

// An independent copy of a shared object; empty stays empty.
template <class T>
std::shared_ptr<const T> Cloned(const std::shared_ptr<const T>& object) {
  // The clipboard must own its objects, so that later work on the source map's object cannot reach
  // what was copied.
  return object ? std::shared_ptr<const T>(object->Clone()) : nullptr;
}
// A plain function is preferred to the template on an equal match, so datums are cloned through
// this overload.
std::shared_ptr<const ::Datum> Cloned(const std::shared_ptr<const ::Datum>& datum) {
  return datum ? std::shared_ptr<const ::Datum>(datum->Clone()) : nullptr;
}

}  // namespace

// The flag is false and both coordinates are NaN, so a fresh record holds no usable location, even
// for code that overlooks the flag.
Attributes::Attributes()
    : undistortedLocation(false, vrm::DegreesLatitude(std::nan("")), vrm::DegreesLongitude(std::nan(""))) {}

// The boost::any takes the type of the member returned, so each member has to keep the type that
// Copy reads for the same key. If renderQuality became an int, for example, the pasted value would
// no longer be the unsigned short that As asks for. Shared objects go out as another pointer to
// the clipboard's own copy, not as a new clone.
boost::any Attributes::Value(Key key) const {
  switch (key) {
    case MapSettings::BoundarySpec: return boundarySpec;
    case MapSettings::BoundaryPolicy: return boundaryPolicy;
    case MapSettings::Cropping: return cropping;
    case MapSettings::Databases: return databases;
    case MapSettings::Datum: return datum;
    case MapSettings::AuxiliaryLatitude: return auxiliaryLatitude;
    case MapSettings::DistortionSpec: return distortionSpec;
    case MapSettings::DescriptorKind: return descriptorKind;
    case MapSettings::GeneralizationKind: return generalizationKind;
    case MapSettings::GeneralizationLevel: return generalizationLevel;
    case MapSettings::GeneralizeVectors: return generalizeVectors;
    case MapSettings::Graticule: return graticule;
    case MapSettings::Interruptions: return interruption;
    case MapSettings::LineStyles: return lineStyles;
    case MapSettings::NominalScale: return nominalScale;
    case MapSettings::Projection: return projection;
    case MapSettings::ProjectionCenter: return projectionCenter;
    case MapSettings::ProjectionParameters: return parameters;
    case MapSettings::RenderQuality: return renderQuality;
    case MapSettings::PixelsPerPoint: return pixelsPerPoint;
    case MapSettings::AffineTransformation: return affineTransformation;
    case MapSettings::UndistortedLocation: return undistortedLocation;
    case MapSettings::TissotIndicatrices: return tissotIndicatrices;
    // Reached when a key was added to a group without a case above. Paste builds its settings
    // before it calls the controller, so no target has been touched by then.
    default: throw std::logic_error("CopyPasteAttributes: the setting is not kept on the clipboard");
  }
}

// The two vectors run in parallel, so index i in one belongs to index i in the other. Earlier
// contents are dropped.
void GetOrderedKeysAndNames(std::vector<unsigned>& keys, std::vector<UTF8String>& names) {
  keys.clear();
  names.clear();
  for (const Group& group : Groups()) {
    keys.push_back(group.id);
    names.push_back(UTF8String(group.name));
  }
}

std::vector<Key> SettingsOfGroup(unsigned id) {
  for (const Group& group : Groups())
    if (group.id == id) return group.settings;
  // A remembered id that is no longer in the table adds nothing to a paste and raises no error.
  return {};
}

void Copy(const std::shared_ptr<ModelObject>& map) {
  const std::shared_ptr<MapSettings::Class> settings = QueryInterface<MapSettings::Class>(map);
  if (!settings) throw Formatting::Exception("Object has no map settings to change.");
  const MapSettings::Class& s = *settings;
  // Gathered apart: a failure leaves the clipboard as it was.
  Attributes a;
  a.boundarySpec = Cloned(As<std::shared_ptr<const UserPathSpec>>(s, MapSettings::BoundarySpec));
  a.boundaryPolicy = As<::BoundaryPolicy>(s, MapSettings::BoundaryPolicy);
  const auto cropping = As<std::shared_ptr<const PostProjectionCropping>>(s, MapSettings::Cropping);
  // This one is duplicated by its copy constructor instead of Clone; a null cropping stays null.
  a.cropping = cropping ? std::make_shared<const PostProjectionCropping>(*cropping) : nullptr;
  a.databases = As<std::vector<DatabaseAttr::Class>>(s, MapSettings::Databases);
  a.datum = Cloned(As<std::shared_ptr<const ::Datum>>(s, MapSettings::Datum));
  a.auxiliaryLatitude = As<AuxiliaryLatitudes>(s, MapSettings::AuxiliaryLatitude);
  a.distortionSpec = Cloned(As<std::shared_ptr<const ::DistortionSpec>>(s, MapSettings::DistortionSpec));
  a.descriptorKind = As<MapPageItemChurnDescriptor::DescriptorKind>(s, MapSettings::DescriptorKind);
  a.generalizationKind = As<Generalization::Kinds>(s, MapSettings::GeneralizationKind);
  a.generalizationLevel = As<double>(s, MapSettings::GeneralizationLevel);
  a.generalizeVectors = As<bool>(s, MapSettings::GeneralizeVectors);
  a.graticule = Cloned(As<std::shared_ptr<const Graticule::Class>>(s, MapSettings::Graticule));
  a.interruption = Cloned(As<std::shared_ptr<const IInterruption::Base>>(s, MapSettings::Interruptions));
  a.lineStyles = Cloned(As<std::shared_ptr<const ::LineStyles>>(s, MapSettings::LineStyles));
  a.nominalScale = As<double>(s, MapSettings::NominalScale);
  a.projection = As<UTF8String>(s, MapSettings::Projection);
  a.projectionCenter = As<::ProjectionCenter>(s, MapSettings::ProjectionCenter);
  a.parameters = Cloned(As<std::shared_ptr<const ProjectionParameterArray>>(s, MapSettings::ProjectionParameters));
  a.renderQuality = As<unsigned short>(s, MapSettings::RenderQuality);
  a.pixelsPerPoint = As<double>(s, MapSettings::PixelsPerPoint);
  a.affineTransformation = As<std::tuple<double, double, double, double>>(s, MapSettings::AffineTransformation);
  a.undistortedLocation =
      As<std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>>(s, MapSettings::UndistortedLocation);
  a.tissotIndicatrices = As<unsigned short>(s, MapSettings::TissotIndicatrices);
  // Nothing above this line writes to the clipboard, and the flag is set only once the record is
  // in place.
  gClipboard = std::move(a);
  gHasClipboard = true;
}

bool CanPaste() { return gHasClipboard; }

// Does not look at gHasClipboard: before the first copy it would return the defaults of the
// record, such as a nominal scale of 0, which is why Paste checks first. The order of the ids does
// not matter while the groups share no key, and a repeated id just writes the same value again.
MapSettings::Settings SettingsToPaste(const std::vector<unsigned>& groups) {
  MapSettings::Settings changes;
  for (unsigned id : groups)
    for (Key key : SettingsOfGroup(id)) changes[key] = gClipboard.Value(key);
  return changes;
}

void Paste(const std::vector<unsigned>& groups, const std::vector<std::shared_ptr<ModelObject>>& targets,
           DocumentController& controller) {
  if (!gHasClipboard) return;
  controller.DoSetMapSettings(targets, SettingsToPaste(groups));
}

// The reference stays bound to the one clipboard object, so its contents change with the next Copy
// or ClearClipboard.
const Attributes& Clipboard() { return gClipboard; }

void ClearClipboard() {
  // Assigning a default record also releases the clipboard's hold on the cloned objects.
  gClipboard = Attributes();
  gHasClipboard = false;
}

}  // namespace CopyPasteAttributes
