#pragma once
// Factories that make the projections of one aspect of a registered projection:
// what the aspect offers by default, what a user may not change (the
// invariants), the check of a requested configuration against them, and
// AddAspect, which makes a factory and appends it to a descriptor's aspects.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Aspect.h"
#include "IProjection.h"
#include "UTFString.h"
#include "VrmBase.h"

class AspectList;
class Datum;
class ProjectionParameterArray;
class UserPathSpec;
namespace IInterruption {
class Base;
}

// The names of an aspect, or their menu forms.
typedef std::vector<UTF8String> ProjectionNameList;
typedef std::shared_ptr<const ProjectionNameList> ProjectionNameListPtr;

// Hands the map's boundary code how a boundary follows the centre.
typedef uint32_t BoundaryPolicy;

// Rewrites a projection's parameters before it is made (presets whose stored
// parameters are not the parent's).
class ParameterInjections {
 public:
  virtual ~ParameterInjections() = default;
  virtual std::shared_ptr<const ProjectionParameterArray> operator()(
      std::shared_ptr<const ProjectionParameterArray> parameters) const = 0;
};

// What a user may not change in a projection made by a factory: bit 0 every
// parameter, 1 the aspect, 2 the central meridian, 3 the datum, 8 + i parameter i.
class ProjectionInvariants {
 public:
  // Nothing prohibited, no parameters.
  ProjectionInvariants();
  // Nothing prohibited, one clear bit per parameter.
  explicit ProjectionInvariants(const ProjectionParameterArray& parameters);
  // Everything prohibited but the central meridian, which is as given.
  ProjectionInvariants(bool prohibitCentralMeridianChange, const ProjectionParameterArray& parameters);
  // One bit per entry of the prohibitions; the parameters are not consulted.
  ProjectionInvariants(bool prohibitDatumChange, bool prohibitAspectChange, bool prohibitCentralMeridianChange,
                       const ProjectionParameterArray& parameters, const std::vector<bool>& prohibitions);

  bool ProhibitsDatumChange() const { return fBits[3]; }
  bool ProhibitsAspectChange() const { return fBits[1]; }
  bool ProhibitsCentralMeridianChange() const { return fBits[2]; }
  uint64_t ParameterCount() const { return fBits.size() - kFirstParameter; }
  bool ProhibitsSomeParameter() const;
  // False for an index beyond the parameters.
  bool ProhibitsParameter(uint64_t index) const;
  // Bit 0 is left as it is.
  void ProhibitParameter(bool prohibit, uint64_t index);

 private:
  static constexpr uint64_t kFirstParameter = 8;
  std::vector<bool> fBits;
};

class ProjectionFactoryError : public std::exception {
 public:
  enum : uint32_t {
    eNoBaseProjection = 0,
    eMenuNameCount = 1,
    eInvariantCount = 2,
    eParameterCount = 3,
    eParameterType = 4,
    eParameterValue = 5,
    eDatumNotAllowed = 6,
    eCenterNotAllowed = 7,
  };
  explicit ProjectionFactoryError(uint32_t code) noexcept : fCode(code) {}
  uint32_t Code() const noexcept { return fCode; }
  const char* what() const noexcept override;

 private:
  uint32_t fCode;
};

// Filled once by Initialize (a preset re-initialises a clone), then only read.
class IProjectionFactory {
 public:
  typedef std::shared_ptr<const ProjectionParameterArray> ParametersPtr;
  typedef std::shared_ptr<const ::ParametricCenter> ParametricCenterPtr;
  typedef std::shared_ptr<const IInterruption::Base> InterruptionPtr;
  typedef std::shared_ptr<const UserPathSpec> BoundaryPtr;
  typedef std::shared_ptr<const ParameterInjections> InjectionsPtr;

  virtual ~IProjectionFactory();

  // Makes a projection of the aspect, after the injections and the check of the configuration.
  virtual std::shared_ptr<IProjection> New(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                           const ProjectionCenter& centerSetting, ParametersPtr parameters) const = 0;
  // With invariants that prohibit nothing.
  virtual void Initialize(IProjection::Version version, Aspect::ProjectionAspects kind, const AspectDatum& aspectDatum,
                          ParametersPtr parameters, ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                          BoundaryPtr boundary, BoundaryPolicy policy, const ProjectionCenter& centre,
                          ProjectionTraitsSet traits, InterruptionPtr interruption, vrm::Longitude primeMeridian,
                          ParametricCenterPtr parametricCenter);
  // Hides the prohibited parameters in a copy of the array; error 2 when the
  // counts differ, error 1 when the two name lists do.
  virtual void Initialize(IProjection::Version version, Aspect::ProjectionAspects kind, const AspectDatum& aspectDatum,
                          ParametersPtr parameters, ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                          const ProjectionInvariants& invariants, BoundaryPtr boundary, BoundaryPolicy policy,
                          const ProjectionCenter& centre, ProjectionTraitsSet traits, InterruptionPtr interruption,
                          vrm::Longitude primeMeridian, ParametricCenterPtr parametricCenter);
  virtual std::shared_ptr<const Aspect> GetAspect() const { return fAspect; }
  virtual ParametersPtr GetDefaultParameters() const { return fParameters; }
  virtual uint64_t GetMonikerCount() const;
  // Empty beyond the last moniker.
  virtual UTF8String GetMoniker(uint64_t index) const;
  virtual UTF8String GetMenuMoniker(uint64_t index) const;
  virtual BoundaryPtr DefaultBoundary() const { return fBoundary; }
  virtual BoundaryPolicy DefaultPolicy() const { return fPolicy; }
  virtual ProjectionCenter DefaultCenter() const { return fCentre; }
  // The parametric centre of the parameters, or the default centre without one.
  virtual ProjectionCenter ParametricCenter(const ProjectionParameterArray& parameters) const;
  virtual InterruptionPtr DefaultInterruption() const { return fInterruption; }
  virtual vrm::Longitude DefaultPrimeMeridian() const { return fPrimeMeridian; }
  virtual ProjectionTraitsSet GetTraits() const { return fTraits; }
  virtual bool HasInverse() const { return fTraits.Contains(ProjectionTraits::HasInverse); }
  virtual bool HasPartials() const { return fTraits.Contains(ProjectionTraits::HasPartials); }
  virtual bool IsConformal() const { return fTraits.Contains(ProjectionTraits::IsConformal); }
  virtual bool IsAuthalic() const { return fTraits.Contains(ProjectionTraits::IsAuthalic); }
  virtual bool IsEquidistant() const { return fTraits.Contains(ProjectionTraits::IsEquidistant); }
  virtual IProjection::Version GetVersion() const { return fVersion; }
  virtual ProjectionInvariants GetInvariants() const { return fInvariants; }
  // Errors 3 to 7, in that order, for the first way the request breaks the
  // defaults or the invariants. No datum is accepted by no datum model.
  virtual void CheckConfiguration(const std::shared_ptr<const Datum>& datum, const ProjectionCenter& centre,
                                  const ProjectionParameterArray& parameters) const;
  // Its own aspect, names, interruption and boundary; the same parameters,
  // parametric centre and injections.
  virtual std::shared_ptr<IProjectionFactory> Clone() const = 0;
  virtual void SetParameterInjections(InjectionsPtr injections) { fInjections = std::move(injections); }
  virtual InjectionsPtr GetParameterInjections() const { return fInjections; }

  const ProjectionNameListPtr& GetMonikerList() const { return fMonikers; }
  const ProjectionNameListPtr& GetMenuMonikerList() const { return fMenuMonikers; }
  const ParametricCenterPtr& GetParametricCenter() const { return fParametricCenter; }

 protected:
  // Every shared field empty, the default centre all NaN.
  IProjectionFactory() = default;
  IProjectionFactory(const IProjectionFactory& other);
  IProjectionFactory& operator=(const IProjectionFactory&) = delete;

  // The parameters a projection is made with: the injections applied, then
  // checked. No parameters count as an empty array.
  ParametersPtr Prepare(const std::shared_ptr<const Datum>& datum, const ProjectionCenter& centerSetting,
                        ParametersPtr parameters) const;

 private:
  IProjection::Version fVersion = 0;
  std::shared_ptr<const Aspect> fAspect;
  ParametersPtr fParameters;
  ProjectionNameListPtr fMonikers;
  ProjectionNameListPtr fMenuMonikers;
  InterruptionPtr fInterruption;
  ProjectionCenter fCentre;
  BoundaryPtr fBoundary;
  BoundaryPolicy fPolicy = 0;
  vrm::Longitude fPrimeMeridian = vrm::Longitude(0);
  ProjectionInvariants fInvariants;
  ProjectionTraitsSet fTraits;
  ParametricCenterPtr fParametricCenter;
  InjectionsPtr fInjections;
};
typedef std::shared_ptr<const IProjectionFactory> ProjectionFactoryPtr;

// The factory of implementation class T, which is built from (datum, aspect
// centre, centre setting, parameters, traits).
template <class T>
class ProjectionFactory : public IProjectionFactory {
 public:
  ProjectionFactory() = default;
  ProjectionFactory(const ProjectionFactory& other) = default;
  ~ProjectionFactory() override = default;

  std::shared_ptr<IProjection> New(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                                   const ProjectionCenter& centerSetting, ParametersPtr parameters) const override {
    ParametersPtr prepared = Prepare(datum, centerSetting, std::move(parameters));
    return std::make_shared<T>(std::move(datum), aspectCenter, centerSetting, std::move(prepared), GetTraits());
  }
  std::shared_ptr<IProjectionFactory> Clone() const override { return std::make_shared<ProjectionFactory>(*this); }
};

// Appends the factory's aspect to the list and returns its index there.
uint64_t AppendAspect(AspectList& aspects, std::shared_ptr<const IProjectionFactory> factory);
// Keeps the factory as the one of maps stored with that version of the aspect at index.
void AppendVersionedAspect(AspectList& aspects, uint64_t index, IProjection::Version version,
                           std::shared_ptr<const IProjectionFactory> factory);

// Makes a factory of T for one aspect, initialised at version 0, and appends it.
template <class T>
uint64_t AddAspect(const std::shared_ptr<AspectList>& aspects, Aspect::ProjectionAspects kind,
                   const AspectDatum& aspectDatum, IProjectionFactory::ParametersPtr parameters,
                   ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                   IProjectionFactory::BoundaryPtr boundary, const ProjectionCenter& centre, ProjectionTraitsSet traits,
                   IProjectionFactory::InterruptionPtr interruption, BoundaryPolicy policy,
                   vrm::Longitude primeMeridian, IProjectionFactory::ParametricCenterPtr parametricCenter) {
  auto factory = std::make_shared<ProjectionFactory<T>>();
  factory->Initialize(0, kind, aspectDatum, std::move(parameters), std::move(monikers), std::move(menuMonikers),
                      std::move(boundary), policy, centre, traits, std::move(interruption), primeMeridian,
                      std::move(parametricCenter));
  return AppendAspect(*aspects, std::move(factory));
}

// The same with invariants: the parameters are copied and the prohibited ones hidden.
template <class T>
uint64_t AddAspect(const std::shared_ptr<AspectList>& aspects, Aspect::ProjectionAspects kind,
                   const AspectDatum& aspectDatum, IProjectionFactory::ParametersPtr parameters,
                   ProjectionNameListPtr monikers, ProjectionNameListPtr menuMonikers,
                   const ProjectionInvariants& invariants, IProjectionFactory::BoundaryPtr boundary,
                   const ProjectionCenter& centre, ProjectionTraitsSet traits,
                   IProjectionFactory::InterruptionPtr interruption, BoundaryPolicy policy,
                   vrm::Longitude primeMeridian, IProjectionFactory::ParametricCenterPtr parametricCenter) {
  auto factory = std::make_shared<ProjectionFactory<T>>();
  factory->Initialize(0, kind, aspectDatum, std::move(parameters), std::move(monikers), std::move(menuMonikers),
                      invariants, std::move(boundary), policy, centre, traits, std::move(interruption), primeMeridian,
                      std::move(parametricCenter));
  return AppendAspect(*aspects, std::move(factory));
}

// Makes a factory of T initialised at `version` and keeps it as that version of the aspect at index.
template <class T>
void AddVersionedAspect(const std::shared_ptr<AspectList>& aspects, uint64_t index, IProjection::Version version,
                        Aspect::ProjectionAspects kind, const AspectDatum& aspectDatum,
                        IProjectionFactory::ParametersPtr parameters, ProjectionNameListPtr monikers,
                        ProjectionNameListPtr menuMonikers, IProjectionFactory::BoundaryPtr boundary,
                        const ProjectionCenter& centre, ProjectionTraitsSet traits,
                        IProjectionFactory::InterruptionPtr interruption, BoundaryPolicy policy,
                        vrm::Longitude primeMeridian, IProjectionFactory::ParametricCenterPtr parametricCenter) {
  auto factory = std::make_shared<ProjectionFactory<T>>();
  factory->Initialize(version, kind, aspectDatum, std::move(parameters), std::move(monikers), std::move(menuMonikers),
                      std::move(boundary), policy, centre, traits, std::move(interruption), primeMeridian,
                      std::move(parametricCenter));
  AppendVersionedAspect(*aspects, index, version, std::move(factory));
}
