// Aspect lists and the matching of a requested aspect.
#include "AspectList.h"

#include <cmath>
#include <stdexcept>
#include <typeinfo>

#include "Datum.h"
#include "ProjectionParameters.h"

namespace {
// Shared by Entry, Next and MatchAspect, which report an index, a cursor or an empty list with the
// same text.
const char* const kBeyondLast = "cannot retrieve beyond last element of aspect list";
}  // namespace

// ---------------------------------------------------------------- entries

void AspectList::AspectContainer::AddVersioned(ProjectionFactoryPtr factory, IProjection::Version version) {
  // Adding a version that is already present replaces its factory.
  fVersioned[version] = std::move(factory);
}

ProjectionFactoryPtr AspectList::AspectContainer::GetVersioned(IProjection::Version version) const {
  // Version 0 asks for the current factory. A registered version is looked up before the range
  // test, so it is found even below kBaseVersion; an unregistered one throws below that bound and
  // otherwise falls back to the current factory.
  if (version == 0) return fCurrent;
  const auto found = fVersioned.find(version);
  if (found != fVersioned.end()) return found->second;
  if (version < IProjection::kBaseVersion) throw std::invalid_argument("unrecognized version for projection");
  return fCurrent;
}

std::vector<IProjection::Version> AspectList::AspectContainer::GetVersions() const {
  std::vector<IProjection::Version> versions;
  versions.reserve(fVersioned.size());
  // Lists only versions added through AddVersioned; the current factory's own version is not
  // included unless it was registered too.
  for (const auto& entry : fVersioned) versions.push_back(entry.first);
  return versions;
}

// ---------------------------------------------------------------- list

uint64_t AspectList::Add(ProjectionFactoryPtr factory) {
  fEntries.emplace_back(std::move(factory));
  // The returned index is the one that AddVersioned and the Nth methods take.
  return fEntries.size() - 1;
}

void AspectList::AddVersioned(uint64_t index, IProjection::Version version, ProjectionFactoryPtr factory) {
  if (index >= fEntries.size()) throw std::range_error("parent index is too large");
  fEntries[index].AddVersioned(std::move(factory), version);
}

// The one bounds check for the Nth methods, so they can use the entry without testing the index
// again.
const AspectList::AspectContainer& AspectList::Entry(uint64_t index) const {
  if (index >= fEntries.size()) throw std::range_error(kBeyondLast);
  return fEntries[index];
}

ProjectionFactoryPtr AspectList::Nth(uint64_t index) const { return Entry(index).Get(); }

ProjectionFactoryPtr AspectList::NthVersioned(uint64_t index, IProjection::Version version) const {
  return Entry(index).GetVersioned(version);
}

std::vector<IProjection::Version> AspectList::NthVersions(uint64_t index) const {
  return Entry(index).GetVersions();
}

ProjectionFactoryPtr AspectList::First() {
  if (fEntries.empty()) throw std::range_error("aspect list is empty; cannot retrieve first element");
  // The cursor stands between entries and holds the index that Next will return. With three
  // entries, First returns entry 0 and leaves 1, Next returns entry 1 and leaves 2, and Previous
  // then returns entry 1 again.
  fCursor = 1;
  return fEntries.front().Get();
}

ProjectionFactoryPtr AspectList::Last() {
  if (fEntries.empty()) throw std::range_error("aspect list is empty; cannot retrieve last element");
  // The cursor now stands past the end: Next would throw, and Previous would return the last entry
  // once more.
  fCursor = fEntries.size();
  return fEntries.back().Get();
}

ProjectionFactoryPtr AspectList::Next() {
  // The test comes before the increment, so a failed call leaves the cursor where it was and
  // Previous still works.
  if (fCursor >= fEntries.size()) throw std::range_error(kBeyondLast);
  return fEntries[fCursor++].Get();
}

ProjectionFactoryPtr AspectList::Previous() {
  if (fCursor == 0) throw std::range_error("cannot retrieve element before first element of aspect list");
  return fEntries[--fCursor].Get();
}

// ---------------------------------------------------------------- matching

Aspect::ProjectionAspects RequestedAspectKind(const ProjectionCenter& centre) {
  using Kind = Aspect::ProjectionAspects;
  // The comparisons are exact and in radians: a latitude a hair off the equator or the pole counts
  // as oblique. Longitude plays no part, and at a pole neither does spin.
  const double phi = centre.Phi(), spin = centre.Spin();
  if (phi == 0) {
    if (spin == 0) return Kind::Equatorial;
    if (std::fabs(spin) == vrm::piHalf) return Kind::Transverse;
    return Kind::ObliqueWithSpin;
  }
  if (std::fabs(phi) == vrm::piHalf) return Kind::Polar;
  return spin == 0 ? Kind::Oblique : Kind::ObliqueWithSpin;
}

bool DatumMatch(const Datum& datum, const AspectDatum& aspectDatum, bool& approximate) {
  const DatumModels kind = aspectDatum.Kind();
  bool customEqual = false;
  // The cast to a reference throws std::bad_cast if an aspect datum of kind Custom is not a
  // CustomAspectDatum.
  if (kind == DatumModels::Custom)
    customEqual = *dynamic_cast<const CustomAspectDatum&>(aspectDatum).GetDatum() == datum;
  approximate = false;
  if (datum.IsSpherical()) {
    if (kind == DatumModels::Spherical) return true;
    if (kind == DatumModels::Ellipsoidal) {
      // Ellipsoidal formulas accept a sphere, but the match is marked approximate so that an entry
      // with spherical formulas can be preferred. The reverse does not hold: an ellipsoid never
      // matches spherical formulas.
      approximate = true;
      return true;
    }
  }
  if (kind == DatumModels::Ellipsoidal && datum.IsEllipsoidal()) return true;
  return datum.IsEllipsoidal() && customEqual;
}

namespace {

// What the choice compares of one entry.
struct Figures {
  uint64_t index = 0;
  Aspect::ProjectionAspects kind{};
  ProjectionCenter implied;
  bool latitudeMatch = false, spinMatch = false, datumMatch = false, approximate = false;
};

bool IsCustomOrParametric(Aspect::ProjectionAspects kind) {
  return kind == Aspect::ProjectionAspects::Custom || kind == Aspect::ProjectionAspects::Parametric;
}

Figures FiguresOf(uint64_t index, const IProjectionFactory& factory, const ProjectionCenter& centre,
                  const Datum& matching) {
  Figures f;
  f.index = index;
  const std::shared_ptr<const Aspect> aspect = factory.GetAspect();
  f.kind = aspect->GetProjectionAspect();
  const std::shared_ptr<const ProjectionParameterArray> parameters = factory.GetDefaultParameters();
  // The implied centre is what the aspect would really use for this request, computed with the
  // factory's default parameters or an empty array if it has none. An equatorial aspect asked for
  // latitude 40 degrees implies 0, so latitudeMatch is false.
  f.implied = aspect->Does(centre, parameters ? *parameters : ProjectionParameterArray());
  f.latitudeMatch = f.implied.Phi() == centre.Phi();
  f.spinMatch = f.implied.Spin() == centre.Spin();
  f.datumMatch = DatumMatch(matching, *aspect->GetAspectDatum(), f.approximate);
  return f;
}

// Whether the incumbent serves the request in every respect.
bool Perfect(const Figures& f, Aspect::ProjectionAspects requested, const ProjectionCenter& centre) {
  if (!(f.latitudeMatch && f.spinMatch && f.datumMatch && !f.approximate)) return false;
  // RequestedAspectKind never yields Custom or Parametric, so entries of those kinds qualify
  // through an implied centre equal to the whole request, longitude included.
  return f.kind == requested || (IsCustomOrParametric(f.kind) && f.implied == centre);
}

// Whether the entry replaces the incumbent: the first figure in which they differ decides.
bool Wins(const Figures& entry, const Figures& incumbent, Aspect::ProjectionAspects requested,
          const ProjectionCenter& centre, bool sphericalMatching) {
  // An entry that is better in latitude or spin but only approximate in datum loses here at once;
  // the later figures are not consulted.
  if (entry.latitudeMatch != incumbent.latitudeMatch) return entry.latitudeMatch && !entry.approximate;
  if (entry.spinMatch != incumbent.spinMatch) return entry.spinMatch && !entry.approximate;
  if (entry.datumMatch != incumbent.datumMatch) {
    if (!entry.datumMatch) return false;
    // With a spherical matching datum, a datum match is enough to take over. With an ellipsoidal
    // one, the incumbent must also be of the requested kind or a custom or parametric aspect at
    // exactly the requested centre; otherwise it stays.
    return sphericalMatching || incumbent.kind == requested ||
           (IsCustomOrParametric(incumbent.kind) && centre == incumbent.implied);
  }
  if (entry.approximate != incumbent.approximate) return !entry.approximate;
  // For latitude 0 and spin 0, an oblique and an equatorial aspect tie on the centre, and the
  // equatorial one wins here. A full tie keeps the incumbent, so the order of the list matters.
  return entry.kind != incumbent.kind && entry.kind == requested;
}

}  // namespace

ProjectionFactoryPtr AspectList::MatchAspect(const ProjectionCenter& centre, const Datum& datum,
                                             AuxiliaryLatitudes auxiliary, IProjection::Version version) const {
  // When an auxiliary latitude is in use, entries are compared against the default spherical datum
  // instead of the caller's, so spherical formulas can match an ellipsoidal request.
  const Datum matching = auxiliary == AuxiliaryLatitudes::Unspecified || auxiliary == AuxiliaryLatitudes::None
                             ? Datum(datum)
                             : DefaultSphericalDatum();
  const Aspect::ProjectionAspects requested = RequestedAspectKind(centre);
  if (fEntries.empty()) throw std::range_error(kBeyondLast);

  // A list with a single entry skips the comparison and yields that entry however poorly it fits.
  uint64_t chosen = 0;
  if (fEntries.size() > 1) {
    const bool sphericalMatching = matching.IsSpherical();
    Figures incumbent = FiguresOf(0, *fEntries[0].Get(), centre, matching);
    for (uint64_t i = 1; i < fEntries.size(); ++i) {
      // This break affects the result as well as the cost: a custom or parametric incumbent at
      // exactly the requested centre would otherwise lose the last tie-break to a later entry of
      // the requested kind.
      if (Perfect(incumbent, requested, centre)) break;
      Figures entry = FiguresOf(i, *fEntries[i].Get(), centre, matching);
      if (Wins(entry, incumbent, requested, centre, sphericalMatching)) incumbent = std::move(entry);
    }
    chosen = incumbent.index;
  }

  const ProjectionFactoryPtr& factory = fEntries[chosen].Get();
  // The version is applied only after the aspect is chosen and has no influence on the choice.
  // GetVersioned may still throw or fall back to the current factory.
  if (version != 0 && version != factory->GetVersion()) return fEntries[chosen].GetVersioned(version);
  return factory;
}
