// Map settings read from and applied to a map descriptor.
#include "MapSettings.h"

#include "Formatting.h"
#include "Graticule.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

namespace MapSettings {

// Raised in both directions, by reading a setting and by applying one.
const char* const kUnknownKeyMessage = "MapPageItem::Get() -- Map attribute hasn't been added to switch.";

namespace {

using Descriptor = MapPageItemChurnDescriptor::Class;

// Being noreturn, it can end the switch in GetFromDescriptor without a return value after it.
[[noreturn]] void ThrowUnknownKey() { throw Formatting::Exception(kUnknownKeyMessage); }

// The value of an entry, of exactly type T.
template <class T>
const T& ValueAs(const boost::any& value) {
  // The reference points into the boost::any, so it lasts only as long as the settings entry.
  // Nothing is converted: an int 1 given for NominalScale throws instead of becoming 1.0.
  return boost::any_cast<const T&>(value);
}

}  // namespace

// Each of these ids can be read, so a full set of settings taken from one map can be applied to
// another, where they are passed over. An id dropped from this list needs a case in
// ApplyToDescriptor, or it raises the unknown-key error there.
bool IsReadOnly(Key key) {
  return key == ScaleToRadius || key == CenterRotation || key == InverseCenterRotation || key == ExtentCorners ||
         key == ExtentOrigin;
}

// The boost::any takes on exactly the type returned here, which has to match the ValueAs type of
// the same id in ApplyToDescriptor. That is why the quality and the indicatrices are cast to
// unsigned short.
boost::any GetFromDescriptor(const Descriptor& d, Key key) {
  switch (key) {
    case NominalScale: return d.GetScale();
    case ScaleToRadius: return d.GetScaleToRadius();
    case PixelsPerPoint: return d.pixelsPerPoint;
    case MapSize: return Vector2(double(d.innerWidth), double(d.innerHeight));
    case Projection: {
      UTF8String name;
      d.GetProjectionName(name);
      return name;
    }
    case ProjectionParameters: return d.GetParameters();
    case Graticule: return d.GetGraticule();
    case ProjectionCenter: return d.GetProjectionCenter();
    case Datum: return d.GetProjectionDatum();
    case Databases: return d.databases;
    case BoundarySpec: return d.boundarySpec;
    case LineStyles: return d.lineStyles;
    case RenderQuality: return static_cast<unsigned short>(d.quality);
    case AffineTransformation: return std::make_tuple(d.matrix.a, d.matrix.b, d.matrix.c, d.matrix.d);
    case BoundaryPolicy: return d.boundaryPolicy;
    case CenterRotation: return d.rotation;
    case InverseCenterRotation: return d.inverseRotation;
    case Interruptions: return d.interruption;
    case ExtentCorners: return std::make_pair(d.extentCorner1, d.extentCorner2);
    case AuxiliaryLatitude: return d.GetAuxiliaryLatitude();
    case DistortionSpec: return d.distortionSpec;
    case Cropping: return d.cropping;
    case DescriptorKind: return d.Kind();
    // Only the projection name comes from the descriptor; the retain flags keep the dialog
    // output's defaults.
    case ChangeProjection: {
      ChangeProjectionDialogOutput out;
      d.GetProjectionName(out.projectionName);
      return out;
    }
    case GeneralizationKind: return d.generalizationKind;
    case ExtentOrigin: return d.extentOrigin;
    case TissotIndicatrices: return static_cast<unsigned short>(d.tissotIndicatrices);
    case ProjectionVersion: return d.version;
    case GeneralizationLevel: return d.generalizationLevel;
    case GeneralizeVectors: return d.generalizeVectors;
    case UndistortedLocation:
      return std::make_tuple(d.undistortedLocationSet, vrm::DegreesLatitude(d.undistortedLatitude),
                             vrm::DegreesLongitude(d.undistortedLongitude));
    case ResetToDefaults:
    default: ThrowUnknownKey();
  }
}

bool ApplyToDescriptor(Descriptor& d, const Settings& settings) {
  bool changed = false;
  for (const auto& [key, v] : settings) {
    // The map is ordered, so an id that is too high is met last, after the lower ones have been
    // applied. NominalScale together with id 32 changes the scale and then throws.
    if (key > kLastKey) ThrowUnknownKey();
    // Skipped before changed is set, so settings holding nothing but ExtentCorners answer false.
    if (IsReadOnly(key)) continue;
    switch (key) {
      // Id 0 sorts first, so the other entries are applied on top of the reset projection.
      case ResetToDefaults: d.ResetProjection(); break;
      case NominalScale: d.SetScale(ValueAs<double>(v)); break;
      case PixelsPerPoint: d.SetPixelsPerPoint(ValueAs<double>(v)); break;
      // Records a request only. GetFromDescriptor reads innerWidth and innerHeight, which this
      // case does not touch.
      case MapSize:
        d.requestedSize = ValueAs<Vector2>(v);
        d.fitToRequestedSize = true;
        break;
      // The five flags retain boundaries, datum, interruptions, centre and parameters.
      // ChangeProjection passes the user's choices instead and has a higher id, so parameters,
      // centre and datum from the same settings are already in place when it runs.
      case Projection: d.SetProjection(ValueAs<UTF8String>(v), true, true, true, true, true); break;
      case ProjectionParameters: d.SetParameters(ValueAs<std::shared_ptr<const ProjectionParameterArray>>(v)); break;
      case Graticule: {
        const auto& g = ValueAs<std::shared_ptr<const Graticule::Class>>(v);
        // Checked because the graticule is dereferenced next. Ids that merely store their pointer,
        // such as BoundarySpec, accept null.
        if (!g) throw Formatting::Exception("MapSettings: no graticule given");
        d.SetGraticule(*g);
        break;
      }
      case ProjectionCenter: d.SetProjectionCenter(ValueAs<::ProjectionCenter>(v)); break;
      case Datum: d.SetProjectionDatum(ValueAs<std::shared_ptr<const ::Datum>>(v)); break;
      case Databases: d.databases = ValueAs<std::vector<DatabaseAttr::Class>>(v); break;
      case BoundarySpec: d.boundarySpec = ValueAs<std::shared_ptr<const UserPathSpec>>(v); break;
      case LineStyles: {
        const auto& styles = ValueAs<std::shared_ptr<const ::LineStyles>>(v);
        if (!styles) throw Formatting::Exception("MapSettings: no line styles given");
        // Cloned, so the descriptor does not share an object that the sender of the settings still
        // holds.
        d.lineStyles = styles->Clone();
        break;
      }
      case RenderQuality: d.quality = ValueAs<unsigned short>(v); break;
      case AffineTransformation: d.SetTransformation(ValueAs<std::tuple<double, double, double, double>>(v)); break;
      case BoundaryPolicy: d.boundaryPolicy = ValueAs<::BoundaryPolicy>(v); break;
      case Interruptions: d.SetInterruptions(ValueAs<std::shared_ptr<const IInterruption::Base>>(v)); break;
      case AuxiliaryLatitude: d.SetAuxiliaryLatitude(ValueAs<AuxiliaryLatitudes>(v)); break;
      case DistortionSpec: d.distortionSpec = ValueAs<std::shared_ptr<const ::DistortionSpec>>(v); break;
      case Cropping: d.cropping = ValueAs<std::shared_ptr<const PostProjectionCropping>>(v); break;
      case DescriptorKind: d.SetKind(ValueAs<MapPageItemChurnDescriptor::DescriptorKind>(v)); break;
      case ChangeProjection: {
        const auto& out = ValueAs<ChangeProjectionDialogOutput>(v);
        d.SetProjection(out.projectionName, out.retainBoundaries, out.retainDatum, out.retainInterruptions,
                        out.retainProjectionCenter, out.retainParameters);
        break;
      }
      case GeneralizationKind: d.generalizationKind = ValueAs<Generalization::Kinds>(v); break;
      case TissotIndicatrices: d.tissotIndicatrices = ValueAs<unsigned short>(v); break;
      case ProjectionVersion: d.version = ValueAs<IProjection::Version>(v); break;
      case GeneralizationLevel: d.generalizationLevel = ValueAs<double>(v); break;
      case GeneralizeVectors: d.generalizeVectors = ValueAs<bool>(v); break;
      case UndistortedLocation:
        d.SetUndistortedLocation(
            ValueAs<std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>>(v));
        break;
      default: ThrowUnknownKey();
    }
    // Means that an entry was applied, not that its value differed from the old one.
    changed = true;
  }
  return changed;
}

}  // namespace MapSettings
