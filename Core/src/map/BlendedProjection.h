#pragma once
// Blended projections: the projection between two maps' projections at a fraction, its
// outline, and the blending of two maps' settings.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <boost/any.hpp>

#include "AuxiliaryLatitudes.h"
#include "IProjection.h"
#include "IntRange.h"
#include "ParametricCurve.h"
#include "ProjectionClass.h"
#include "ProjectionShared.h"

class Datum;
class DistortionSpec;
class IFullProjection;
class ProjectionParameterArray;
class ScaledProjectionComponents;
class UserPathSpec;
namespace Graticule {
class Class;
}
namespace IInterruption {
class Base;
}
namespace MapPageItemChurnDescriptor {
class Class;
}

namespace BlendedProjection {

class Error : public std::exception {
 public:
  enum : uint32_t {
    eIncompatibleProjections = 2,
    eIncompatibleBoundaries = 3,
    eAuxiliaryLatitudes = 4,
    eDatabases = 5,
    eLineStyles = 6,
    eInterruptions = 7,
    eRasterVersusDistortion = 8,
    eRenderQuality = 9,
    eTissot = 10,
    eIncompatibleParameters = 11,
    eNonIntegerParameters = 12,
    eGraticules = 13,
    eDistortion = 14,
    eCropping = 15,
  };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  uint32_t Code() const noexcept { return fCode; }
  const char* what() const noexcept override;

 private:
  uint32_t fCode;
};

// Implemented by the blended projection beside its projection interface; a map finds
// it by casting the projection it holds.
class Class : public IProjection {
 public:
  // The centre the map gives it.
  void SetCenter(const ProjectionCenter& center) { SetCenterImpl(center); }
  // Whether it works on the sphere, so that an ellipsoidal datum takes auxiliary latitudes.
  bool ImplementsSphericalDatum() const { return ImplementsSphericalDatumImpl(); }
  // The centre it reports for the map's set-up.
  ProjectionCenter ImplementsCenter() const { return ImplementsCenterImpl(); }
  // The two blended maps' components.
  void GetComponents(ScaledProjectionComponents& first, ScaledProjectionComponents& second) const {
    GetComponentsImpl(first, second);
  }
  void SetBounds(PlanePathListPtr bounds) { SetBoundsImpl(std::move(bounds)); }

 protected:
  virtual ProjectionCenter ImplementsCenterImpl() const = 0;
  virtual bool ImplementsSphericalDatumImpl() const = 0;
  virtual void SetCenterImpl(const ProjectionCenter& center) = 0;
  virtual void GetComponentsImpl(ScaledProjectionComponents& first, ScaledProjectionComponents& second) const = 0;
  virtual void SetupInverse() const = 0;
  virtual void SetBoundsImpl(PlanePathListPtr bounds) = 0;
};

// Hands the blend's numerical inverse the density tree of its shared object.
class DTFactory : public SharedTreeFactory {
 public:
  using SharedTreeFactory::SharedTreeFactory;
};

// The blend of two datums: every number w1 times the first's plus w2 times the second's.
// A blended flattening outside [0, 1] raises the range error.
std::shared_ptr<const Datum> BlendDatums(const Datum& first, double w1, const Datum& second, double w2);

// The blended projection itself, without an outline (Make gives it one). Raises
// code 2 when the two projections have different cycle counts.
std::shared_ptr<Class> NewBlend(UnitInterval t, double s, bool implementsSphericalDatum,
                                const ProjectionCenter& center, const ScaledProjectionComponents& first,
                                const ScaledProjectionComponents& second,
                                std::shared_ptr<IFullProjection> firstProjection,
                                std::shared_ptr<IFullProjection> secondProjection);

// A smooth curve through a polyline, parametrised by chord length: a cubic through four
// samples; with two or three points linear along the chords.
class BlendedCurve : public IParametricCurve {
 public:
  // Raises the curve's construction error for fewer than two points.
  explicit BlendedCurve(const std::shared_ptr<const std::vector<Vector2>>& points);

 protected:
  Vector2 FImpl(UnitParameter t) const override;

 private:
  std::shared_ptr<const std::vector<Vector2>> fPoints;
  std::vector<double> fChords;
};

typedef std::vector<std::vector<SphericalCycle>> SphericalPaths;
typedef std::vector<std::shared_ptr<const std::vector<Vector2>>> PlanePaths;

// Every spherical path through f, as a plane path each.
void PopulateVector(const SphericalPaths& in, PlanePaths& out, const ForwardTransformation& f);

// Merges the first map's traced outline with the second's, filling each gap of the first
// with unused points of the second; distances are scaled by `scale` (page units per plane unit).
PlanePaths MergeOutlines(const PlanePaths& a, const PlanePaths& b, double scale);

// The blended projection of two maps at the fraction (0 the first, 1 the second), with its
// outline; empty when either map's outline cannot be traced.
std::shared_ptr<IProjection> Make(const ScaledProjectionComponents& first, const ScaledProjectionComponents& second,
                                  const ProjectionCenter& center, UnitInterval fraction);

}  // namespace BlendedProjection

namespace BlendedProjection {

// Entry by entry: counts or types that differ, or unequal values that cannot mix, raise
// code 11; a whole value that falls between integers, or a Boolean at a fractional
// weight, code 12.
std::shared_ptr<ProjectionParameterArray> BlendParameters(const ProjectionParameterArray& first, double w1,
                                                          const ProjectionParameterArray& second, double w2);
// Same counts and the same type at every position.
bool CheckParametersAndTypes(const ProjectionParameterArray& first, const ProjectionParameterArray& second);
// Longitudes mix linearly at one latitude and spin; otherwise the point follows the great circle.
ProjectionCenter BlendCenters(const ProjectionCenter& first, double w1, const ProjectionCenter& second, double w2);

}  // namespace BlendedProjection

namespace BlendedProjection {

// 0 null, 1 global, 2 corners, 3 small circle, 4 XML; any other class raises code 3.
int GetPathSpecType(const UserPathSpec& spec);
// The boundary between two: kinds that cannot meet raise code 3.
std::shared_ptr<UserPathSpec> BlendUserBoundarySpec(const UserPathSpec& first, double w1, const UserPathSpec& second,
                                                    double w2);

}  // namespace BlendedProjection

namespace BlendedProjection {

// Lines, lists, tropics and polar circles must agree (else code 13); spacings, origins,
// prime meridian and prunings mix.
std::shared_ptr<Graticule::Class> BlendGraticules(const Graticule::Class& first, double w1,
                                                  const Graticule::Class& second, double w2);

// The map between two maps at the fraction t: t = 0 and 1 copy the first and the second
// map; otherwise one projection's maps blend every setting, and different projections
// make a blended projection. The first failing rule raises its code; neither map changes.
std::shared_ptr<MapPageItemChurnDescriptor::Class> Make(const MapPageItemChurnDescriptor::Class& first,
                                                        const MapPageItemChurnDescriptor::Class& second,
                                                        UnitInterval t);

}  // namespace BlendedProjection

namespace MapSettings {
enum Key : uint32_t;
}

namespace BlendedProjection {

// The settings in which two maps differ, one map's values each, under the map-setting
// key; every key holds the one value type of its row in the table of the analysis.
typedef std::map<MapSettings::Key, boost::any> DifferenceMap;

// Stops the checks that only apply to one projection.
class DifferentProjections : public std::exception {
 public:
  const char* what() const noexcept override { return "Blended projection: different projections"; }
};

// Receives each difference that forbids the blend, with its error code.
class DifferenceCallback {
 public:
  virtual ~DifferenceCallback() = default;
  virtual void operator()(DifferenceMap::const_iterator entry, uint32_t code) = 0;
};

// Collects the entries, dropping the codes.
class AccumulateDifferences : public DifferenceCallback {
 public:
  explicit AccumulateDifferences(std::vector<DifferenceMap::const_iterator>* entries) : fEntries(entries) {}
  void operator()(DifferenceMap::const_iterator entry, uint32_t) override { fEntries->push_back(entry); }

 private:
  std::vector<DifferenceMap::const_iterator>* fEntries;
};

// Clears both maps, then stores a's and b's value of every compared setting that differs.
void Differences(const MapPageItemChurnDescriptor::Class& a, const MapPageItemChurnDescriptor::Class& b,
                 DifferenceMap& diffsA, DifferenceMap& diffsB);
// Calls callback for every difference that forbids the blend at t (a weighted 1 - t).
// sameProjection comes in as whether both maps name one projection and is cleared when
// their parameters cannot blend as one. A value of the wrong type under a key raises
// Formatting::Exception naming the key; errors other than blending errors pass.
void DifferenceErrors(const DifferenceMap& diffsA, const DifferenceMap& diffsB, UnitInterval t,
                      DifferenceCallback& callback, bool& sameProjection);

// Squared distance below 1e-14, and below 1.5.
bool Close(const Vector2& p, const Vector2& q);
bool FairlyClose(const Vector2& p, const Vector2& q);

}  // namespace BlendedProjection

namespace Formatting {
// "true"/"false", "yes"/"no", "on"/"off".
UTF8String Bool(bool value);
UTF8String YesNo(bool value);
UTF8String OnOff(bool value);
// "none", "Douglas-Peucker", "Visvalingam-Whyatt", else "Unknown".
UTF8String GeneralizationKinds(uint32_t kind);
}  // namespace Formatting

namespace BlendedProjection {

// The report of what differs between two maps at t: one sentence per differing setting
// and map, in that map's values, appended to the map's errors when the difference
// forbids the blend, else to its other differences. Exceptions of the analysis pass;
// what was appended stays.
void Difference(const MapPageItemChurnDescriptor::Class& a, const MapPageItemChurnDescriptor::Class& b,
                std::vector<UTF8String>& errorsA, std::vector<UTF8String>& othersA, std::vector<UTF8String>& errorsB,
                std::vector<UTF8String>& othersB, UnitInterval t);

// The sentences of the settings described in parts: this map's values where they
// differ from the other's.
void FormatParameters(const ProjectionParameterArray& self, const ProjectionParameterArray& other, UTF8String& out);
void FormatGraticule(const Graticule::Class& self, const Graticule::Class& other, UTF8String& out);
void FormatProjectionCenter(const ProjectionCenter& self, const ProjectionCenter& other, UTF8String& out);
void FormatDatum(const Datum& self, const Datum& other, UTF8String& out);
void FormatUserBoundary(const UserPathSpec& self, UTF8String& out);
void FormatTransformation(const std::tuple<double, double, double, double>& self,
                          const std::tuple<double, double, double, double>& other, UTF8String& out);
void FormatInterruption(const std::shared_ptr<const IInterruption::Base>& self, UTF8String& out);
void FormatAuxiliaryLatitude(AuxiliaryLatitudes self, UTF8String& out);
void FormatDistortionSpec(const DistortionSpec& self, const DistortionSpec& other, UTF8String& out);

}  // namespace BlendedProjection
