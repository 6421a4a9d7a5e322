// Aspects and aspect datums.
#include "Aspect.h"

#include <typeinfo>

#include "Datum.h"
#include "ProjectionParameters.h"

// ---------------------------------------------------------------- aspect datums

std::unique_ptr<AspectDatum> AspectDatum::Clone() const { return std::make_unique<AspectDatum>(*this); }

std::shared_ptr<const Datum> AspectDatum::Does(const Datum& requested) const {
  const DatumModels kind = Kind();
  if (kind == DatumModels::Custom) return dynamic_cast<const CustomAspectDatum&>(*this).Does(requested);
  // Both returns hand out a fresh copy of the request, so the result does not depend on the
  // lifetime of the caller's datum. What falls through is a spherical request to an ellipsoidal
  // aspect.
  if (requested.IsSpherical() && kind == DatumModels::Spherical) return std::make_shared<Datum>(requested);
  if (requested.IsEllipsoidal()) return std::make_shared<Datum>(requested);
  return std::make_shared<Datum>(GeodeticDatum(UTF8String("WGS 84")));
}

bool AspectDatum::Models(const Datum& datum) const {
  switch (Kind()) {
    case DatumModels::Spherical:
      return datum.IsSpherical();
    case DatumModels::Ellipsoidal:
      return datum.IsEllipsoidal();
    // A plain AspectDatum of kind Custom holds no datum to compare with, so it models nothing;
    // CustomAspectDatum overrides this.
    default:
      return false;
  }
}

CustomAspectDatum::CustomAspectDatum(std::shared_ptr<const Datum> datum)
    : AspectDatum(DatumModels::Custom), fDatum(std::move(datum)) {}

std::unique_ptr<AspectDatum> CustomAspectDatum::Clone() const { return std::make_unique<CustomAspectDatum>(*this); }

std::shared_ptr<const Datum> CustomAspectDatum::Does(const Datum&) const {
  return std::shared_ptr<const Datum>(fDatum->Clone());
}

bool CustomAspectDatum::Models(const Datum& datum) const { return *fDatum == datum; }

bool CustomAspectDatum::operator==(const AspectDatum& other) const {
  if (other.Kind() != Kind()) return false;
  // Equal kinds do not prove the type, since a plain AspectDatum can also be built with kind
  // Custom. The pointer cast then gives null and the comparison is false instead of throwing.
  const auto* custom = dynamic_cast<const CustomAspectDatum*>(&other);
  return custom && *fDatum == *custom->fDatum;
}

// ---------------------------------------------------------------- aspects

Aspect::Aspect(ProjectionAspects kind, const AspectDatum& datum) : fKind(kind), fDatum(datum.Clone()) {}

// The aspect datum is cloned, not shared. For a CustomAspectDatum the clone is a new wrapper
// around the same underlying Datum, because its copy constructor copies the shared pointer.
Aspect::Aspect(const Aspect& other) : fKind(other.fKind), fDatum(other.fDatum->Clone()) {}

ProjectionCenter Aspect::Does(const ProjectionCenter& requested, const ProjectionParameterArray&) const {
  const vrm::Radians zero(0.0);
  // The fixed kinds ignore the request altogether, including its longitude. A request at latitude
  // 40, longitude 10 and spin 5 degrees gives (40, 10, 0) for Oblique and comes back unchanged for
  // ObliqueWithSpin.
  switch (fKind) {
    case ProjectionAspects::Polar:
      return ProjectionCenter(vrm::Latitude(vrm::piHalf), vrm::Longitude(zero), zero);
    case ProjectionAspects::Equatorial:
      return ProjectionCenter(vrm::Latitude(zero), vrm::Longitude(zero), zero);
    case ProjectionAspects::Transverse:
      return ProjectionCenter(vrm::Latitude(zero), vrm::Longitude(zero), vrm::Radians(vrm::piHalf));
    case ProjectionAspects::Oblique: {
      ProjectionCenter centre(requested);
      centre.SetSpin(zero);
      return centre;
    }
    case ProjectionAspects::ObliqueWithSpin:
      return requested;
    default:
      // Custom and Parametric arrive here only in a plain Aspect, as their own classes override
      // this method.
      return ProjectionCenter();
  }
}

bool Aspect::operator==(const Aspect& other) const {
  return fKind == other.GetProjectionAspect() && *fDatum == *other.GetAspectDatum();
}

// Builds exactly an Aspect, so a derived class must override Clone or its copy would lose the
// derived part and its behaviour.
std::shared_ptr<Aspect> Aspect::Clone() const { return std::make_shared<Aspect>(*this); }

CustomAspect::CustomAspect(const ProjectionCenter& centre, const AspectDatum& datum)
    : Aspect(ProjectionAspects::Custom, datum), fCentre(centre) {}

ProjectionCenter CustomAspect::Does(const ProjectionCenter&, const ProjectionParameterArray&) const {
  return fCentre;
}

bool CustomAspect::operator==(const Aspect& other) const {
  const auto* custom = dynamic_cast<const CustomAspect*>(&other);
  // The qualified call compares kind and aspect datum without dispatching back to this override,
  // which would recurse without end.
  return custom && Aspect::operator==(other) && fCentre == custom->fCentre;
}

std::shared_ptr<Aspect> CustomAspect::Clone() const { return std::make_shared<CustomAspect>(*this); }

ParametricAspect::ParametricAspect(std::shared_ptr<const ParametricCenter> centre,
                                   std::shared_ptr<const ProjectionParameterArray> parameters,
                                   const AspectDatum& datum)
    : Aspect(ProjectionAspects::Parametric, datum), fParameters(std::move(parameters)), fCentre(std::move(centre)) {}

ProjectionCenter ParametricAspect::Does(const ProjectionCenter&, const ProjectionParameterArray& parameters) const {
  // The centre comes from the array passed in, not from the stored fParameters, which serves the
  // equality test. Without a centre function the result is a default ProjectionCenter.
  return fCentre ? (*fCentre)(parameters) : ProjectionCenter();
}

bool ParametricAspect::operator==(const Aspect& other) const {
  const auto* parametric = dynamic_cast<const ParametricAspect*>(&other);
  if (!parametric || GetProjectionAspect() != other.GetProjectionAspect()) return false;
  // If either array is missing, the aspects are equal only when both are, which also guards the
  // dereferences below.
  if (!fParameters || !parametric->fParameters) return fParameters == parametric->fParameters;
  return *fParameters == *parametric->fParameters;
}

std::shared_ptr<Aspect> ParametricAspect::Clone() const { return std::make_shared<ParametricAspect>(*this); }
