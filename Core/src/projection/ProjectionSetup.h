#pragma once
// A map's projection choice: the registered name, parameters, datum, auxiliary
// latitude, centre, post-projection matrix, undistorted location, version,
// interruption and cropping; its stored record; and the projections built from it.
#include <functional>
#include <memory>

#include "AuxiliaryLatitudes.h"
#include "Datum.h"
#include "FullProjection.h"
#include "GraphicsMatrix.h"
#include "IProjection.h"
#include "IntRange.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "SphericalTransform.h"
#include "UTFString.h"

class IProjectionDescriptor;

struct PostProjectionCropping {
  Rect2 crop;
  // The crop rectangle keeps a given width to height ratio.
  bool constrained = false;
  // The constrained width over the absolute width of the crop rectangle.
  double constrainedScale = 1;
};

PersistOStream& operator<<(PersistOStream& os, const PostProjectionCropping& cropping);
// Only version 3.0.0.0 is accepted.
PersistIStream& operator>>(PersistIStream& is, PostProjectionCropping& cropping);
PersistOStream& operator<<(PersistOStream& os, IProjection::Version version);
PersistIStream& operator>>(PersistIStream& is, IProjection::Version& version);

class ProjectionComponents {
 public:
  ProjectionComponents() = default;
  ProjectionComponents(const ProjectionComponents&) = default;
  ProjectionComponents& operator=(const ProjectionComponents&) = default;
  virtual ~ProjectionComponents() = default;

  // Version 3.0.0.1.
  void operator<<(PersistOStream& os) const;
  // Versions from 3.0.0.0 on; assigns nothing unless the whole record is read.
  void operator>>(PersistIStream& is);

  // Builds the caches from the record's own fields; corrections of name, datum
  // and parameters land in the record.
  void Setup(ProjectionRegistry& registry = ProjectionRegistry::Current());
  void Setup(std::shared_ptr<IProjection> projection, bool sphereModel, const ProjectionCenter& aspectCenter);

  UTF8String name;
  std::shared_ptr<const ProjectionParameterArray> parameters;
  std::shared_ptr<const Datum> datum;
  AuxiliaryLatitudes auxiliaryLatitude = AuxiliaryLatitudes::Unspecified;
  ProjectionCenter center;
  Matrix22 matrix;
  bool undistortedLocationSet = false;
  double undistortedLatitude = 0, undistortedLongitude = 0;  // degrees
  IProjection::Version version;
  std::shared_ptr<const IInterruption::Base> interruption;
  std::shared_ptr<const PostProjectionCropping> cropping;
  double blendFraction = 0;
  SphericalTransformPtr rotation;
  SphericalTransformPtr inverseRotation;
  std::shared_ptr<IProjection> blendedProjection;
  std::shared_ptr<IFullProjection> baseFullProjection;
  std::shared_ptr<IFullProjection> mapFullProjection;
};

// How a projection record writes and reads the two maps of a blend; the blending code
// installs both at start-up. Without them a record that holds a blend is refused.
struct BlendedRecordHooks {
  // Takes the two maps from the blend and returns the writer of their records.
  std::function<std::function<void(PersistOStream&)>(const IProjection& blend)> writer;
  // Reads the two map records and makes their blend about the centre at the fraction;
  // empty when its outline cannot be traced.
  std::function<std::shared_ptr<IProjection>(PersistIStream&, const ProjectionCenter&, UnitInterval)> reader;
};
// Returns the hooks it replaces.
BlendedRecordHooks SetBlendedRecordHooks(BlendedRecordHooks hooks);

// The linear part of the older records' affine transformation: the identity scaled
// horizontally, then vertically, then rotated by the angle in degrees.
Matrix22 StretchMatrix(double verticalStretch, double horizontalStretch, double degrees);

// Rewrites outdated projection names in place.
void CorrectProjectionName(UTF8String& name);
// Both name the same registered projection.
bool SameProjection(const UTF8String& a, const UTF8String& b,
                    ProjectionRegistry& registry = ProjectionRegistry::Current());

// Pixels per degree of a great circle for a nominal scale (a fraction), a radius in metres.
double ComputePixelsPerDegree(double scale, double radius, double pixelsPerPoint);
double ComputeNominalScale(double pixelsPerDegree, double radius, double pixelsPerPoint);

// The projection the choice names, made by the aspect that fits it. Factory
// errors for the datum (code 6) and the parameters (codes 2 to 5) are retried
// with the aspect's datum or the default parameters, each with a posted warning.
std::shared_ptr<IProjection> GetBaseProjection(UTF8String& name, const ProjectionCenter& center,
                                               std::shared_ptr<const Datum>& datum,
                                               std::shared_ptr<const ProjectionParameterArray>& parameters,
                                               AuxiliaryLatitudes auxiliaryLatitude, IProjection::Version version,
                                               ProjectionCenter& aspectCenter, bool& sphereModel,
                                               ProjectionRegistry& registry = ProjectionRegistry::Current());

AuxiliaryLatitudes RecommendAuxiliaryLatitude(const IProjection& projection);
AuxiliaryLatitudes RecommendAuxiliaryLatitude(const IProjectionDescriptor& descriptor, const ProjectionCenter& center,
                                              const Datum& datum);
