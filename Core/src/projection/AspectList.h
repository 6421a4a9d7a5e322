#pragma once
// The ordered aspects of a projection descriptor, one factory each, with the
// factories of earlier versions, and the choice of the aspect that best serves
// a requested centre, datum and auxiliary latitude.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "AuxiliaryLatitudes.h"
#include "ProjectionFactory.h"

class Datum;

class AspectList {
 public:
  class AspectContainer {
   public:
    explicit AspectContainer(ProjectionFactoryPtr current) : fCurrent(std::move(current)) {}
    const ProjectionFactoryPtr& Get() const { return fCurrent; }
    // Replaces any factory stored under the same version.
    void AddVersioned(ProjectionFactoryPtr factory, IProjection::Version version);
    // 0 and unstored versions from 768 on give the current factory; an unstored
    // older version raises std::invalid_argument.
    ProjectionFactoryPtr GetVersioned(IProjection::Version version) const;
    // The stored versions, in no defined order.
    std::vector<IProjection::Version> GetVersions() const;

   private:
    ProjectionFactoryPtr fCurrent;
    std::unordered_map<IProjection::Version, ProjectionFactoryPtr> fVersioned;
  };

  AspectList() = default;

  // Filling, by the descriptor that owns the list.
  uint64_t Add(ProjectionFactoryPtr factory);
  void AddVersioned(uint64_t index, IProjection::Version version, ProjectionFactoryPtr factory);

  // Lookups: read-only, safe on a list shared between threads.
  uint64_t Count() const { return fEntries.size(); }
  ProjectionFactoryPtr Nth(uint64_t index) const;
  ProjectionFactoryPtr NthVersioned(uint64_t index, IProjection::Version version) const;
  std::vector<IProjection::Version> NthVersions(uint64_t index) const;
  ProjectionFactoryPtr MatchAspect(const ProjectionCenter& centre, const Datum& datum,
                                   AuxiliaryLatitudes auxiliary, IProjection::Version version) const;

  // Iteration with the list's cursor; for the list's owner only.
  ProjectionFactoryPtr First();
  ProjectionFactoryPtr Last();
  bool HasNext() const { return fCursor < fEntries.size(); }
  ProjectionFactoryPtr Next();
  ProjectionFactoryPtr Previous();

 private:
  const AspectContainer& Entry(uint64_t index) const;

  uint64_t fCursor = 0;
  std::vector<AspectContainer> fEntries;
};

// The kind of aspect a centre asks for: equatorial, transverse, polar, oblique
// or oblique with spin, from its latitude and spin (exact comparisons).
Aspect::ProjectionAspects RequestedAspectKind(const ProjectionCenter& centre);
// Whether the aspect datum serves the datum, and in approximate whether only
// approximately (an ellipsoidal formula for a sphere).
bool DatumMatch(const Datum& datum, const AspectDatum& aspectDatum, bool& approximate);
