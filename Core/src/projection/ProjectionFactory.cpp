// Projection factories, their invariants and the check of a requested configuration.
#include "ProjectionFactory.h"

#include "AspectList.h"
#include "Datum.h"
#include "Interruption.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

// ---------------------------------------------------------------- invariants

ProjectionInvariants::ProjectionInvariants() : fBits(kFirstParameter, false) {}

// Just the size of the array is read: three parameters give 8 + 3 = 11 clear bits.
ProjectionInvariants::ProjectionInvariants(const ProjectionParameterArray& parameters)
    : fBits(kFirstParameter + parameters.size(), false) {}

// Starts from all bits set and then clears the exceptions. With two parameters and false, bits 0,
// 1, 3, 8 and 9 of the ten stay set.
ProjectionInvariants::ProjectionInvariants(bool prohibitCentralMeridianChange,
                                           const ProjectionParameterArray& parameters)
    : fBits(kFirstParameter + parameters.size(), true) {
  // Bits 4 to 7 carry no prohibition, so they are cleared to match what the other constructors
  // leave there.
  for (uint64_t bit = 4; bit < kFirstParameter; ++bit) fBits[bit] = false;
  fBits[2] = prohibitCentralMeridianChange;
}

ProjectionInvariants::ProjectionInvariants(bool prohibitDatumChange, bool prohibitAspectChange,
                                           bool prohibitCentralMeridianChange, const ProjectionParameterArray&,
                                           const std::vector<bool>& prohibitions)
    : fBits(kFirstParameter, false) {
  // Prohibitions {true, false} give ten bits with bit 8 set and bits 9 and 0 clear. An empty
  // vector leaves this true, so bit 0 is then set although there is no parameter.
  bool all = true;
  for (bool prohibited : prohibitions) {
    fBits.push_back(prohibited);
    all = all && prohibited;
  }
  fBits[0] = all;
  fBits[1] = prohibitAspectChange;
  fBits[2] = prohibitCentralMeridianChange;
  fBits[3] = prohibitDatumChange;
}

// Looks at the bits of the single parameters and not at bit 0, which can be set when there are no
// parameters at all.
bool ProjectionInvariants::ProhibitsSomeParameter() const {
  for (uint64_t bit = kFirstParameter; bit < fBits.size(); ++bit)
    if (fBits[bit]) return true;
  return false;
}

bool ProjectionInvariants::ProhibitsParameter(uint64_t index) const {
  // The bound is tested first because indexing a vector<bool> past its end is undefined.
  // CheckConfiguration relies on the false result when it asks about a parameter that has no bit.
  return index < ParameterCount() && fBits[kFirstParameter + index];
}

void ProjectionInvariants::ProhibitParameter(bool prohibit, uint64_t index) {
  // An index past the end is ignored; the bits do not grow to take it in.
  if (index < ParameterCount()) fBits[kFirstParameter + index] = prohibit;
}

// ---------------------------------------------------------------- errors

const char* ProjectionFactoryError::what() const noexcept {
  // The texts are literals, so nothing is allocated and the pointer outlives the exception. The
  // constructor takes any number, hence the default case.
  switch (fCode) {
    case eNoBaseProjection: return "ProjectionFactoryError: Unable to find base projection.";
    case eMenuNameCount:
      return "ProjectionFactoryError: A projection aspect declared a different number of menu names than full names.";
    case eInvariantCount: return "ProjectionFactoryError: The parameter count and ProjectInvariant count do not match.";
    case eParameterCount: return "ProjectionFactoryError: Wrong number of parameters supplied.";
    case eParameterType: return "ProjectionFactoryError: Incorrect parameter type supplied.";
    case eParameterValue: return "ProjectionFactoryError: Parameter value is outside of legal range for projection.";
    case eDatumNotAllowed: return "ProjectionFactoryError: This datum isn't allowed for projection.";
    case eCenterNotAllowed: return "ProjectionFactoryError: This projection center is not allowed for this projection.";
    default: return "ProjectionFactoryError: unknown error";
  }
}

// ---------------------------------------------------------------- factories

IProjectionFactory::~IProjectionFactory() = default;

// The pieces that are cloned or copied may each be null, as in a factory not yet initialised, and
// stay null in the copy. Sharing the parameters is harmless to the source: initialising the copy
// again replaces its pointer and leaves the array alone.
IProjectionFactory::IProjectionFactory(const IProjectionFactory& other)
    : fVersion(other.fVersion),
      fAspect(other.fAspect ? other.fAspect->Clone() : nullptr),
      fParameters(other.fParameters),
      fMonikers(other.fMonikers ? std::make_shared<const ProjectionNameList>(*other.fMonikers) : nullptr),
      fMenuMonikers(other.fMenuMonikers ? std::make_shared<const ProjectionNameList>(*other.fMenuMonikers) : nullptr),
      fInterruption(other.fInterruption ? other.fInterruption->Clone() : nullptr),
      fCentre(other.fCentre),
      fBoundary(other.fBoundary ? other.fBoundary->Clone() : nullptr),
      fPolicy(other.fPolicy),
      fPrimeMeridian(other.fPrimeMeridian),
      fInvariants(other.fInvariants),
      fTraits(other.fTraits),
      fParametricCenter(other.fParametricCenter),
      fInjections(other.fInjections) {}

void IProjectionFactory::Initialize(IProjection::Version version, Aspect::ProjectionAspects kind,
                                    const AspectDatum& aspectDatum, ParametersPtr parameters,
                                    ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                                    BoundaryPtr boundary, BoundaryPolicy policy, const ProjectionCenter& centre,
                                    ProjectionTraitsSet traits, InterruptionPtr interruption,
                                    vrm::Longitude primeMeridian, ParametricCenterPtr parametricCenter) {
  // Must be built before the call below, which moves the parameters away. It gets one clear bit
  // per parameter, so the counts agree.
  const ProjectionInvariants invariants(false, false, false, ProjectionParameterArray(),
                                        std::vector<bool>(parameters ? parameters->size() : 0, false));
  Initialize(version, kind, aspectDatum, std::move(parameters), std::move(monikers), std::move(menuMonikers),
             invariants, std::move(boundary), policy, centre, traits, std::move(interruption), primeMeridian,
             std::move(parametricCenter));
}

void IProjectionFactory::Initialize(IProjection::Version version, Aspect::ProjectionAspects kind,
                                    const AspectDatum& aspectDatum, ParametersPtr parameters,
                                    ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                                    const ProjectionInvariants& invariants, BoundaryPtr boundary,
                                    BoundaryPolicy policy, const ProjectionCenter& centre, ProjectionTraitsSet traits,
                                    InterruptionPtr interruption, vrm::Longitude primeMeridian,
                                    ParametricCenterPtr parametricCenter) {
  using Kind = Aspect::ProjectionAspects;
  // The aspect is made first because parameters and parametricCenter are moved from further down.
  // A parametric aspect therefore holds the array as passed in, without the hiding done below.
  if (kind == Kind::Parametric)
    fAspect = std::make_shared<ParametricAspect>(parametricCenter, parameters, aspectDatum);
  else if (kind == Kind::Custom)
    fAspect = std::make_shared<CustomAspect>(ProjectionCenter(centre), aspectDatum);
  else
    fAspect = std::make_shared<Aspect>(kind, aspectDatum);

  // With no parameter prohibited the counts are not compared and the caller's array is shared as
  // it is.
  if (invariants.ProhibitsSomeParameter()) {
    const uint64_t count = parameters ? parameters->size() : 0;
    // At least one parameter bit is set here, so ParameterCount() is 1 or more. A null array
    // counts as 0 and throws, which is why parameters can be dereferenced on the next line.
    if (invariants.ParameterCount() != count) throw ProjectionFactoryError(ProjectionFactoryError::eInvariantCount);
    // Hiding is done on a clone because the array passed in is const and may be shared with other
    // factories.
    const std::shared_ptr<ProjectionParameterArray> hidden = parameters->Clone();
    for (uint64_t i = 0; i < count; ++i)
      if (invariants.ProhibitsParameter(i)) hidden->Hide(static_cast<unsigned short>(i));
    fParameters = hidden;
  } else {
    fParameters = std::move(parameters);
  }

  fVersion = version;
  fMonikers = std::move(monikers);
  fMenuMonikers = std::move(menuMonikers);
  fInterruption = std::move(interruption);
  fCentre.Set(centre.Phi(), centre.Lambda(), centre.Spin());
  fBoundary = std::move(boundary);
  fPolicy = policy;
  fPrimeMeridian = primeMeridian;
  fInvariants = invariants;
  fTraits = traits;
  fParametricCenter = std::move(parametricCenter);

  // A missing list counts as empty, so two null lists agree, while three names against two menu
  // names throw. The fields are already stored by then, so a factory that threw here still holds
  // the mismatched lists.
  if (GetMonikerCount() != (fMenuMonikers ? fMenuMonikers->size() : 0))
    throw ProjectionFactoryError(ProjectionFactoryError::eMenuNameCount);
}

uint64_t IProjectionFactory::GetMonikerCount() const { return fMonikers ? fMonikers->size() : 0; }

UTF8String IProjectionFactory::GetMoniker(uint64_t index) const {
  if (index >= GetMonikerCount()) return UTF8String();
  return (*fMonikers)[index];
}

UTF8String IProjectionFactory::GetMenuMoniker(uint64_t index) const {
  // The menu list may be the shorter after a failed Initialize.
  if (index >= GetMonikerCount() || !fMenuMonikers || index >= fMenuMonikers->size()) return UTF8String();
  return (*fMenuMonikers)[index];
}

ProjectionCenter IProjectionFactory::ParametricCenter(const ProjectionParameterArray& parameters) const {
  if (fParametricCenter) return (*fParametricCenter)(parameters);
  return DefaultCenter();
}

// Returns normally when the request is acceptable and throws at the first breach. It compares with
// the stored defaults and changes nothing.
void IProjectionFactory::CheckConfiguration(const std::shared_ptr<const Datum>& datum, const ProjectionCenter& centre,
                                            const ProjectionParameterArray& parameters) const {
  // A factory without parameters is compared as if it had an empty array, so it accepts just an
  // empty request.
  static const ProjectionParameterArray kNone;
  const ProjectionParameterArray& defaults = fParameters ? *fParameters : kNone;
  // Must precede the loop, which uses one index for both arrays.
  if (parameters.size() != defaults.size()) throw ProjectionFactoryError(ProjectionFactoryError::eParameterCount);
  for (uint64_t i = 0; i < parameters.size(); ++i) {
    const ProjectionParameterValue& value = *parameters[i];
    const ProjectionParameterValue& standard = *defaults[i];
    // Type and value are tested parameter by parameter: a changed prohibited value at index 0
    // gives error 5 even if index 1 has the wrong type. Testing the type first means values are
    // compared between entries of one type.
    if (value.GetType() != standard.GetType()) throw ProjectionFactoryError(ProjectionFactoryError::eParameterType);
    if (fInvariants.ProhibitsParameter(i) && value != standard)
      throw ProjectionFactoryError(ProjectionFactoryError::eParameterValue);
  }
  // When the datum is fixed, a null datum or a factory without an aspect is refused as well.
  if (fInvariants.ProhibitsDatumChange() && !(datum && fAspect && fAspect->GetAspectDatum()->Models(*datum)))
    throw ProjectionFactoryError(ProjectionFactoryError::eDatumNotAllowed);
  // The comparison treats longitudes -pi and +pi as equal, so that difference passes. The central
  // meridian bit matters just here, inside the aspect test: if the aspect may change, any centre
  // is accepted.
  if (fInvariants.ProhibitsAspectChange() && centre != fCentre) {
    // With a free central meridian the longitude alone may differ. For a default centre of (0, 0,
    // 0), a request of (0, 1.2, 0) passes and (0.1, 0, 0) throws. A NaN latitude or spin on either
    // side equals nothing and is refused.
    if (fInvariants.ProhibitsCentralMeridianChange() || !(centre.Phi() == fCentre.Phi()) ||
        !(centre.Spin() == fCentre.Spin()))
      throw ProjectionFactoryError(ProjectionFactoryError::eCenterNotAllowed);
  }
}

IProjectionFactory::ParametersPtr IProjectionFactory::Prepare(const std::shared_ptr<const Datum>& datum,
                                                              const ProjectionCenter& centerSetting,
                                                              ParametersPtr parameters) const {
  // Injections are thus handed an array and not null, even when the caller gave no parameters.
  if (!parameters) parameters = std::make_shared<const ProjectionParameterArray>();
  if (fInjections) parameters = (*fInjections)(std::move(parameters));
  // Repeated because the injections may return null, and the check below dereferences the pointer.
  if (!parameters) parameters = std::make_shared<const ProjectionParameterArray>();
  // The check sees the array after injection, so it is the rewritten parameters that must match
  // the defaults in count and type. The centre and datum are passed on unchanged.
  CheckConfiguration(datum, centerSetting, *parameters);
  return parameters;
}

// Defined here, where AspectList is complete; the header just declares that class, so its
// AddAspect templates go through this function.
uint64_t AppendAspect(AspectList& aspects, std::shared_ptr<const IProjectionFactory> factory) {
  return aspects.Add(std::move(factory));
}

// The index is the one AppendAspect returned for the aspect. The version should equal the one the
// factory was initialised with, as AddVersionedAspect ensures by passing the same value to both.
void AppendVersionedAspect(AspectList& aspects, uint64_t index, IProjection::Version version,
                           std::shared_ptr<const IProjectionFactory> factory) {
  aspects.AddVersioned(index, version, std::move(factory));
}
