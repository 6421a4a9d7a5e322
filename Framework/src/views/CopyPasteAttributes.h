#pragma once
// Copy and paste of map attributes: one process-wide attribute clipboard, filled from
// one map through its settings and pasted, group by chosen group, onto other maps in
// one command of the document controller. Main thread only.
#include <memory>
#include <tuple>
#include <vector>

#include "DocumentController.h"
#include "MapSettings.h"
#include "UTFString.h"

namespace CopyPasteAttributes {

// What a copy keeps: one member per copied setting, shared objects as copies of their own.
struct Attributes {
  Attributes();

  std::shared_ptr<const UserPathSpec> boundarySpec;
  BoundaryPolicy boundaryPolicy = 0;
  std::shared_ptr<const PostProjectionCropping> cropping;
  std::vector<DatabaseAttr::Class> databases;
  std::shared_ptr<const Datum> datum;
  AuxiliaryLatitudes auxiliaryLatitude = AuxiliaryLatitudes::Unspecified;
  std::shared_ptr<const DistortionSpec> distortionSpec;
  MapPageItemChurnDescriptor::DescriptorKind descriptorKind = MapPageItemChurnDescriptor::kNoKind;
  Generalization::Kinds generalizationKind = Generalization::kNone;
  double generalizationLevel = 0;
  bool generalizeVectors = false;
  std::shared_ptr<const Graticule::Class> graticule;
  std::shared_ptr<const IInterruption::Base> interruption;
  std::shared_ptr<const LineStyles> lineStyles;
  double nominalScale = 0;
  UTF8String projection;
  ProjectionCenter projectionCenter;
  std::shared_ptr<const ProjectionParameterArray> parameters;
  unsigned short renderQuality = 0;
  double pixelsPerPoint = 0;
  std::tuple<double, double, double, double> affineTransformation{0, 0, 0, 0};
  std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude> undistortedLocation;
  unsigned short tissotIndicatrices = 0;

  // The value of a copied setting, of the setting's own type.
  boost::any Value(MapSettings::Key key) const;
};

// The 17 groups in display order: ids to the first vector, names to the second.
void GetOrderedKeysAndNames(std::vector<unsigned>& keys, std::vector<UTF8String>& names);
// The settings a group pastes; empty for an unknown id.
std::vector<MapSettings::Key> SettingsOfGroup(unsigned group);

// Replaces the clipboard with the map's settings, only once every one was read (a wrong
// value type raises boost::bad_any_cast, and the clipboard stays as it was).
void Copy(const std::shared_ptr<ModelObject>& map);
bool CanPaste();
// Applies the chosen groups' values, later groups replacing earlier ones, to all
// targets in one controller command; nothing at all before the first copy.
void Paste(const std::vector<unsigned>& groups, const std::vector<std::shared_ptr<ModelObject>>& targets,
           DocumentController& controller);
// The settings Paste would send.
MapSettings::Settings SettingsToPaste(const std::vector<unsigned>& groups);

// The clipboard's record (for tests), and forgetting it.
const Attributes& Clipboard();
void ClearClipboard();

}  // namespace CopyPasteAttributes
