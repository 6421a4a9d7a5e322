#pragma once
// The settings of a map, addressed by id and carried as boost::any values, so that
// commands, dialogs, copy and paste of attributes and blending handle every map alike
// without knowing its descriptor. A group of settings travels as a map ordered by id
// and is applied in increasing id order. A value must have exactly its id's type.
//
// Main thread only.
#include <boost/any.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "ChangeProjectionDialogOutput.h"
#include "MapPageItemChurnDescriptor.h"

namespace MapSettings {

// The value type of each id is noted beside it.
enum Key : uint32_t {
  ResetToDefaults = 0,        // any; not examined
  NominalScale = 1,           // double, a fraction 1/n
  ScaleToRadius = 2,          // double, metres; read-only
  PixelsPerPoint = 3,         // double
  MapSize = 4,                // Vector2, pixels without the margins
  Projection = 5,             // UTF8String
  ProjectionParameters = 6,   // shared_ptr<const ProjectionParameterArray>
  Graticule = 7,              // shared_ptr<const Graticule::Class>
  ProjectionCenter = 8,       // ::ProjectionCenter
  Datum = 9,                  // shared_ptr<const ::Datum>
  Databases = 10,             // vector<DatabaseAttr::Class>
  BoundarySpec = 11,          // shared_ptr<const UserPathSpec>
  LineStyles = 12,            // shared_ptr<const ::LineStyles>
  RenderQuality = 13,         // unsigned short: 0 draft, 1 proof, 2 final
  AffineTransformation = 14,  // tuple<double, double, double, double>
  BoundaryPolicy = 15,        // ::BoundaryPolicy
  CenterRotation = 16,        // SphericalTransformPtr; read-only
  InverseCenterRotation = 17, // SphericalTransformPtr; read-only
  Interruptions = 18,         // shared_ptr<const IInterruption::Base>
  ExtentCorners = 19,         // pair<Vector2, Vector2>; read-only
  AuxiliaryLatitude = 20,     // AuxiliaryLatitudes
  DistortionSpec = 21,        // shared_ptr<const ::DistortionSpec>
  Cropping = 22,              // shared_ptr<const PostProjectionCropping>
  DescriptorKind = 23,        // MapPageItemChurnDescriptor::DescriptorKind
  ChangeProjection = 24,      // ChangeProjectionDialogOutput
  GeneralizationKind = 25,    // Generalization::Kinds
  ExtentOrigin = 26,          // Vector2; read-only
  TissotIndicatrices = 27,    // unsigned short, 0 off
  ProjectionVersion = 28,     // IProjection::Version
  GeneralizationLevel = 29,   // double
  GeneralizeVectors = 30,     // bool
  UndistortedLocation = 31,   // tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>
};

constexpr uint32_t kLastKey = UndistortedLocation;

typedef std::map<Key, boost::any> Settings;

// "MapPageItem::Get() -- Map attribute hasn't been added to switch."
extern const char* const kUnknownKeyMessage;

// The interface through which a map's settings are read and changed.
class Class {
 public:
  virtual ~Class() = default;
  // Whether Get answers for the id.
  virtual bool Have(const Key& key) const = 0;
  // kUnknownKeyMessage for id 0 and ids above the last.
  virtual boost::any Get(const Key& key) const = 0;
  // Every id from 1 to the last.
  virtual Settings GetAll() const = 0;
  // All entries as one change of the map.
  virtual void Set(const Settings& settings) = 0;
};

// Whether settings holds key.
inline bool Have(const Settings& settings, Key key) { return settings.count(key) != 0; }

// The ids Set passes over.
bool IsReadOnly(Key key);

// The value of key in a descriptor; kUnknownKeyMessage (Formatting::Exception) for id 0
// and ids above the last. Shared members are handed out shared, the rest by copy.
boost::any GetFromDescriptor(const MapPageItemChurnDescriptor::Class& descriptor, Key key);

// Applies the settings to descriptor in increasing id order, without refreshing it:
// read-only ids are skipped, id 0 resets the projection, every other id checks its
// value's type (boost::bad_any_cast) and applies it. Ids above the last raise
// kUnknownKeyMessage. Answers whether any entry was applied; on an error the
// descriptor may be half changed, so callers work on a copy.
bool ApplyToDescriptor(MapPageItemChurnDescriptor::Class& descriptor, const Settings& settings);

}  // namespace MapSettings
