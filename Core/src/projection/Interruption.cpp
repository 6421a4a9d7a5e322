// The interruption model: nil, equatorial, rosette, Philbrick and partial
// equatorial interruptions, their interceptors, outlines, records and presets.
#include "Interruption.h"

#include <algorithm>
#include <cmath>

#include "BoundingPlaneCurves.h"
#include "GraphicsMatrix.h"
#include "IPlanePath.h"
#include "PersistIOStream.h"
#include "ProjectionClass.h"
#include "SinusoidalMollweide.h"

namespace IInterruption {

namespace {

// Record versions. The lobe layouts are written with the first; a rosette record of the first has
// no symmetry flag, one of the second has it.
constexpr uint32_t kVersion3001 = 0x03000001;
constexpr uint32_t kVersion3002 = 0x03000002;
// The type identifiers that SaveLobes writes for the list and before each lobe; LoadLobes expects
// the same values, so changing one changes the record format.
constexpr uint16_t kLobeListKind = 1;
constexpr uint16_t kLobeTag = 5;

// Compares exactly, without a tolerance. Analyze relies on this: it rebuilds a preset with the
// same arithmetic, so the same layout has the same bits. A NaN makes two lists unequal.
bool EqualLobes(const LobeList& a, const LobeList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i].first.Value() == b[i].first.Value() && a[i].second.Value() == b[i].second.Value())) return false;
  return true;
}

// A NaN angle fails the comparisons, so it is rejected without a test of its own; the height has
// no bounds and needs one. The cycle is not looked at.
bool ValidPoint(const SphericalCycle& p) {
  return p.phi >= -vrm::piHalf && p.phi <= vrm::piHalf && p.lambda >= -vrm::pi && p.lambda <= vrm::pi &&
         !std::isnan(p.height);
}

// The failure value of the interceptors. Its NaN angles fail ValidPoint, so a failure handed on to
// a later step is still seen as one.
const SphericalCycle kNanPoint(vrm::Nan, vrm::Nan, 0, 0);
const Vector2 kNanVector(vrm::Nan, vrm::Nan);

// Values inside [-pi, pi] come back untouched, both bounds included, so pi does not turn into -pi.
// Outside, whole turns are removed: 3.5 becomes about -2.78. A NaN passes through.
double Wrap(double x) {
  if (x < -vrm::pi || x > vrm::pi) return x - vrm::twoPi * std::floor((x + vrm::pi) / vrm::twoPi);
  return x;
}

double X(const ForwardTransformation& f, double phi, double lambda) {
  return f(SphericalCycle(phi, lambda, 0, 0)).x;
}

// The squared distance between the images of two points on one parallel. LobeOutline uses it to
// tell a pole drawn as a point from a pole drawn as a line.
double Gap2(const ForwardTransformation& f, double phi, double lambda1, double lambda2) {
  const Vector2 a = f(SphericalCycle(phi, lambda1, 0, 0)), b = f(SphericalCycle(phi, lambda2, 0, 0));
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Edges of lobe k, moved eps into the lobe.
std::pair<double, double> LobeEdges(const LobeList& lobes, std::size_t k, double eps) {
  // A lobe stores its west edge and its centre; its east edge is the west edge of the next lobe,
  // or 180 degrees for the last. With west edges -180 and -40, lobe 0 runs from -180 to -40 and
  // lobe 1 from -40 to 180, each less eps at both ends.
  const double west = Wrap(lobes[k].first * vrm::toRadians + eps);
  const double east = k + 1 < lobes.size() ? Wrap(lobes[k + 1].first * vrm::toRadians - eps) : Wrap(vrm::pi - eps);
  return {west, east};
}

// The fields that the equatorial and partial equatorial records share, after
// their version word 3.0.0.1.
void ReadLayout(PersistIStream& is, LobeList& north, LobeList& south, vrm::DegreesLongitude& centre, bool& sets) {
  // The order of the reads must match WriteLayout field by field.
  ReadAndCheckVersion(is, kVersion3001);
  north = LoadLobes(is);
  south = LoadLobes(is);
  is >> centre >> sets;
  // The stream constructors do not pass through the checks of the ordinary constructors, so lists
  // from a record are checked here. Error 0 leaves this function when one is out of order.
  CheckLobes(north);
  CheckLobes(south);
}
void WriteLayout(PersistOStream& os, const LobeList& north, const LobeList& south, vrm::DegreesLongitude centre,
                 bool sets) {
  // PartialEquatorial appends its band latitude after these fields, so a field added at the end
  // here would shift that record too.
  os << PersistObjectVersion(kVersion3001);
  SaveLobes(os, north);
  SaveLobes(os, south);
  os << centre << sets;
}
// Equal lists and flags; the centre counts only when it is set.
bool SameLayout(const LobeList& n1, const LobeList& s1, double c1, bool sets1, const LobeList& n2,
                const LobeList& s2, double c2, bool sets2) {
  return EqualLobes(n1, n2) && EqualLobes(s1, s2) && sets1 == sets2 && (!sets1 || c1 == c2);
}

// Takes over the path, closes it before the conversion to the readable form, and wraps it in a
// list of one.
PlanePathListPtr OnePath(std::shared_ptr<IPlanePath::IWritable> path) {
  path->EndPath();
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  paths->push_back(std::move(path));
  return IPlanePath::ConvertToReadable(paths);
}

using BoundingPlaneCurves::NewMeridian;
using BoundingPlaneCurves::NewParallel;

// The lobe edges of the equatorial interruptions: the lobes beyond latitude +-band,
// joined inside the band by its side meridians when `sides` is set.
PlanePathListPtr LobeOutline(const ForwardTransformation& f, const LobeList& north, const LobeList& south,
                             double band, bool sides) {
  // FindLobe gives a longitude exactly on a shared edge to the lobe on its east. Keeping the
  // outline eps inside the edges makes both sides of a cut belong to their own lobes.
  const double eps = 16 * vrm::granularity;
  const double top = vrm::piHalf - eps, bottom = -vrm::piHalf + eps;
  const ForwardTransformation* F = &f;
  auto path = IPlanePath::NewWritable();
  // The outline is one ring with the lobes on its right: the northern lobes from west to east, up
  // the west edge and down the east edge, then the southern lobes from east to west, down the east
  // edge and up the west edge.
  for (std::size_t i = 0; i < north.size(); ++i) {
    const auto [west, east] = LobeEdges(north, i, eps);
    // Inside the band the lobes are joined, so just the outermost two edges, the west of the first
    // lobe and the east of the last, continue to the equator.
    if (i == 0 && sides) path->Add(NewMeridian(F, west, 0, band));
    path->Add(NewMeridian(F, west, band, top));
    // Where the pole is a point, both edges end in the same place and a parallel between them
    // would have no length. The limit is on the squared distance, so it stands for a gap of about
    // 3e-7.
    if (Gap2(f, top, west, east) > 1e-13) path->Add(NewParallel(F, top, west, east, BoundingPlaneCurves::East));
    path->Add(NewMeridian(F, east, top, band));
    if (i + 1 == north.size() && sides) path->Add(NewMeridian(F, east, band, 0));
  }
  // The index is unsigned, so the test comes before the decrement: the body sees size - 1 down to
  // 0, and an empty list runs no pass.
  for (std::size_t j = south.size(); j-- > 0;) {
    const auto [west, east] = LobeEdges(south, j, eps);
    if (j + 1 == south.size() && sides) path->Add(NewMeridian(F, east, 0, -band));
    path->Add(NewMeridian(F, east, -band, bottom));
    if (Gap2(f, bottom, east, west) > 1e-13) path->Add(NewParallel(F, bottom, east, west, BoundingPlaneCurves::West));
    path->Add(NewMeridian(F, west, bottom, -band));
    if (j == 0 && sides) path->Add(NewMeridian(F, west, -band, 0));
  }
  return OnePath(std::move(path));
}

// As the callers use them, the first rotation takes a point of the oblique frame to geographic
// coordinates and the second takes it back. Both callers unpack the pair in this order, so the
// order is part of the contract.
std::pair<SphericalTransformPtr, SphericalTransformPtr> PhilbrickRotations() {
  const ProjectionCenter a(vrm::DegreesLatitude(55), vrm::DegreesLongitude(20), vrm::Degrees(0));
  const ProjectionCenter o(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
  return {std::make_shared<CoordinateRotation>(o, a), std::make_shared<CoordinateRotation>(a, o)};
}

}  // namespace

// A code without a text of its own, such as the 3 that Construct throws, ends in the default.
const char* Error::what() const noexcept {
  switch (fCode) {
    case 0: return "IInterruption: Longitude pairs are unordered";
    case 1: return "IInterruption: Gore count must be between 3 and 45";
    case 2: return "IInterruption: Gore count must be between 2 and 45";
    default: return "IInterruption::Error: unknown error";
  }
}

// Accepts an empty list, or one that starts at exactly -180 with finite values and strictly rising
// west edges. In a hemisphere with an empty list FindLobe finds no lobe, so the interceptors
// answer NaN there. The centres are tested for being finite, not for lying inside their lobes.
void CheckLobes(const LobeList& lobes) {
  if (lobes.empty()) return;
  if (lobes.front().first.Value() != -180) throw IInterruption::Error(0);
  for (std::size_t i = 0; i < lobes.size(); ++i) {
    if (!std::isfinite(lobes[i].first.Value()) || !std::isfinite(lobes[i].second.Value())) throw IInterruption::Error(0);
    // Equal edges are refused too, since the lobe between them would hold no longitude.
    if (i > 0 && !(lobes[i].first.Value() > lobes[i - 1].first.Value())) throw IInterruption::Error(0);
  }
}

// Writes the head, a tag of kNone, the count, and then for each lobe a tag, a version word, the
// west edge and the centre. LoadLobes reads in exactly this order.
void SaveLobes(PersistOStream& os, const LobeList& lobes) {
  PersistIOHelpers::Detail::WriteHead(os, PersistTypeID(kLobeListKind));
  os.WriteTypeTag(PersistTypes::kNone);
  PersistIOHelpers::Detail::WriteCount(os, lobes.size(), true);
  for (const Lobe& lobe : lobes) {
    os.WriteTypeTag(kLobeTag);
    os << PersistObjectVersion(kPersistVersion3) << lobe.first << lobe.second;
  }
}

// Restores the list without judging it: the order of the edges is checked by ReadLayout once both
// hemispheres and the remaining shared fields are in.
LobeList LoadLobes(PersistIStream& is) {
  PersistIOHelpers::Detail::ReadHead(is, PersistTypeID(kLobeListKind));
  is.ReadTypeTag(PersistTypes::kNone);
  bool flag = false;
  // A pair takes at least its version word and two angles.
  const uint64_t count = PersistIOHelpers::Detail::ReadCount(is, flag, 4 + 8 + 8, sizeof(Lobe));
  PersistTypedScope<PersistIStream> scope(is, flag && is.IsTyped());
  // The list gets its full length first, with NaN as filler, and the loop then overwrites each
  // entry in place.
  LobeList lobes(static_cast<std::size_t>(count), Lobe(vrm::Nan, vrm::Nan));
  for (Lobe& lobe : lobes) {
    is.ReadTypeTag(kLobeTag);
    ReadAndCheckVersion(is);
    is >> lobe.first >> lobe.second;
  }
  return lobes;
}

// ---------------------------------------------------------------------------
// Nil

Nil::Nil(PersistIStream& is) { ReadAndCheckVersion(is, kPersistVersion3); }

void Nil::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3); }

// There are no parameters to compare, so being of the same class is enough; the pointer form of
// dynamic_cast gives null for another class instead of throwing.
bool Nil::equal(const Base& other) const { return dynamic_cast<const Nil*>(&other) != nullptr; }

std::shared_ptr<const ForwardInterceptor> Nil::GetForwardInterceptorImpl(const ForwardTransformation&) const {
  return NewNullForwardInterceptor();
}

std::shared_ptr<Base> Nil::CloneImpl() const { return std::make_shared<Nil>(); }

// ---------------------------------------------------------------------------
// Equatorial

Equatorial::Equatorial(LobeList north, LobeList south, bool setsCenter, vrm::DegreesLongitude centralLongitude)
    : fNorth(std::move(north)), fSouth(std::move(south)), fCentralLongitude(centralLongitude),
      fSetsCenter(setsCenter) {
  // The lists are checked as members because the parameters have been moved from. A throw here
  // means that no object comes into being.
  CheckLobes(fNorth);
  CheckLobes(fSouth);
}

Equatorial::Equatorial(PersistIStream& is) { ReadLayout(is, fNorth, fSouth, fCentralLongitude, fSetsCenter); }

void Equatorial::PersistToImpl(PersistOStream& os) const {
  WriteLayout(os, fNorth, fSouth, fCentralLongitude, fSetsCenter);
}

bool Equatorial::equal(const Base& other) const {
  const auto* o = dynamic_cast<const Equatorial*>(&other);
  return o && SameLayout(fNorth, fSouth, fCentralLongitude, fSetsCenter, o->fNorth, o->fSouth, o->fCentralLongitude,
                         o->fSetsCenter);
}

// The interceptor computes its lobe offsets from f when it is built, so it fits that
// transformation alone. If the projection changes, a new interceptor has to be made.
std::shared_ptr<const ForwardInterceptor> Equatorial::GetForwardInterceptorImpl(const ForwardTransformation& f) const {
  return std::make_shared<EquatorialFunc>(f, fNorth, fSouth);
}

std::shared_ptr<Base> Equatorial::CloneImpl() const { return std::make_shared<Equatorial>(*this); }

// With a band of 0 and no sides, the lobe edges run from the equator itself to the poles.
PlanePathListPtr Equatorial::BoundaryImpl(const ForwardTransformation& f) const {
  return LobeOutline(f, fNorth, fSouth, 0, false);
}

// The centre is written in either case; the result says whether this interruption asks for it to
// be used.
bool Equatorial::CenterImpl(ProjectionCenter& centre) const {
  centre.Set(vrm::DegreesLatitude(0), fCentralLongitude, vrm::Degrees(0));
  return fSetsCenter;
}

// ---------------------------------------------------------------------------
// Rosette

Rosette::Rosette(PersistIStream& is) {
  // Two record forms are read. The older one has no symmetry flag, and such a rosette counts as
  // symmetric. Any other version is refused before further fields are read.
  PersistObjectVersion version;
  is >> version;
  if (version.Value() != kVersion3001 && version.Value() != kVersion3002) version.ThrowUnexpected();
  uint16_t count = 0;
  is >> count;
  bool symmetric = true;
  if (version.Value() == kVersion3002) is >> symmetric;
  // The count is checked before it is stored, with the same limits as in NewRosette, because
  // BoundaryImpl and the interceptor divide by it.
  if (count < 2 || count > 45) throw IInterruption::Error(2);
  fGoreCount = count;
  fSymmetric = symmetric;
}

void Rosette::PersistToImpl(PersistOStream& os) const {
  // Written in the newer form, whichever form was read. The cast fixes the width of the count at
  // the 16 bits that the reader takes.
  os << PersistObjectVersion(kVersion3002) << static_cast<uint16_t>(fGoreCount) << fSymmetric;
}

bool Rosette::equal(const Base& other) const {
  const auto* o = dynamic_cast<const Rosette*>(&other);
  return o && o->GoreCount() == GoreCount() && o->GetSymmetry() == GetSymmetry();
}

std::shared_ptr<const ForwardInterceptor> Rosette::GetForwardInterceptorImpl(const ForwardTransformation& f) const {
  return std::make_shared<RosetteFunc>(f, fGoreCount, fSymmetric);
}

std::shared_ptr<Base> Rosette::CloneImpl() const { return std::make_shared<Rosette>(*this); }

PlanePathListPtr Rosette::BoundaryImpl(const ForwardTransformation& f) const {
  // Half the width of a gore: with 6 gores, 30 degrees. The first gore is centred on longitude 0,
  // which is why c starts at -h.
  const double h = vrm::twoPi / (2.0 * fGoreCount);
  const double eps = 64 * vrm::granularity;
  const ForwardTransformation* F = &f;
  auto paths = std::make_shared<std::vector<std::shared_ptr<IPlanePath::IWritable>>>();
  auto north = IPlanePath::NewWritable();
  double c = -h;
  for (unsigned i = 0; i < fGoreCount; ++i) {
    // c is moved from the west edge to the east edge between the two statements, so their order
    // matters. With 6 gores the first pass gives -30 and 30 degrees, the second 30 and 90, each
    // pulled in by eps.
    const double west = Wrap(c + eps);
    c += 2 * h;
    const double east = Wrap(c - eps);
    // From the pole down the east edge, west along the equator and up the west edge, with the gore
    // on the right. Each gore ends at the pole, where the next one begins.
    north->Add(NewMeridian(F, east, vrm::piHalf, eps));
    north->Add(NewParallel(F, eps, east, west, BoundingPlaneCurves::West));
    north->Add(NewMeridian(F, west, eps, vrm::piHalf));
  }
  north->EndPath();
  paths->push_back(north);
  // The southern gores form a path of their own. They are taken from east to west, and each is
  // walked from the pole up its west edge and down its east edge, which keeps the gore on the
  // right here too.
  auto south = IPlanePath::NewWritable();
  c = h;
  for (unsigned i = 0; i < fGoreCount; ++i) {
    const double east = Wrap(c - eps);
    c -= 2 * h;
    const double west = Wrap(c + eps);
    south->Add(NewMeridian(F, west, -vrm::piHalf, -eps));
    south->Add(NewParallel(F, -eps, west, east, BoundingPlaneCurves::East));
    south->Add(NewMeridian(F, east, -eps, -vrm::piHalf));
  }
  south->EndPath();
  paths->push_back(south);
  return IPlanePath::ConvertToReadable(paths);
}

bool Rosette::CenterImpl(ProjectionCenter& centre) const {
  centre.Set(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
  return true;
}

// ---------------------------------------------------------------------------
// Philbrick

Philbrick::Philbrick(PersistIStream& is) {
  ReadAndCheckVersion(is, kPersistVersion3);
  // The rotations are not part of the record, so they have to be rebuilt after reading;
  // BoundaryImpl dereferences one of them.
  Initialize();
}

void Philbrick::Initialize() { std::tie(fForwardRotation, fReverseRotation) = PhilbrickRotations(); }

void Philbrick::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3); }

bool Philbrick::equal(const Base& other) const { return dynamic_cast<const Philbrick*>(&other) != nullptr; }

std::shared_ptr<const ForwardInterceptor> Philbrick::GetForwardInterceptorImpl(const ForwardTransformation& f) const {
  return std::make_shared<PhilbrickInterceptor>(f);
}

std::shared_ptr<Base> Philbrick::CloneImpl() const { return std::make_shared<Philbrick>(*this); }

bool Philbrick::CenterImpl(ProjectionCenter& centre) const {
  // The same point as the one PhilbrickRotations builds its oblique frame on.
  centre.Set(vrm::DegreesLatitude(55), vrm::DegreesLongitude(20), vrm::Degrees(0));
  return true;
}

PlanePathListPtr Philbrick::BoundaryImpl(const ForwardTransformation& f) const {
  using namespace BoundingPlaneCurves;
  const ForwardTransformation* F = &f;
  // The meridians below are split at the latitudes -J, so that no single piece runs across the
  // southern joint.
  const double J = SinusoidalMollweideJoint().first;
  const double top = vrm::piHalf - 1e-8;
  const double r = vrm::toRadians;
  // Takes latitude and longitude in degrees of the oblique frame to a geographic point in radians.
  auto R = [&](double phi, double lambda) { return (*fForwardRotation)(SphericalCycle(phi * r, lambda * r, 0, 0)); };
  // Four points around oblique latitude -40, longitude 20, where the southern cuts meet, each 1e-8
  // degrees off in both coordinates. They are the ends at which the meridian runs and the two
  // traces join.
  const SphericalCycle P0 = R(-40.00000001, 20.00000001), P1 = R(-39.99999999, 20.00000001),
                       P2 = R(-39.99999999, 19.99999999), P3 = R(-40.00000001, 19.99999999);
  auto path = IPlanePath::NewWritable();
  // The northern part: from P3 up to just short of the pole, down one side of the cut along
  // longitude 0 to latitude 35 and up its other side, then down to P0. The parallels near the pole
  // and at the tip of the cut close the small gaps.
  path->Add(NewMeridian(F, P3.lambda, P3.phi, -J));
  path->Add(NewMeridian(F, P3.lambda, -J, top));
  path->Add(NewParallel(F, top, P3.lambda, -1e-8, East));
  path->Add(NewMeridian(F, -1e-8, top, 35 * r));
  path->Add(NewParallel(F, 35 * r, -1e-8, 1e-8, East));
  path->Add(NewMeridian(F, 1e-8, 35 * r, top));
  path->Add(NewParallel(F, top, 1e-8, P0.lambda, East));
  path->Add(NewMeridian(F, P0.lambda, top, -J));
  path->Add(NewMeridian(F, P0.lambda, -J, P0.phi));
  // The cuts in the oblique frame: parallels (on = latitude) and meridians
  // (on = longitude) in degrees; each row starts where the one before ends.
  struct Oblique {
    // Set for a parallel, clear for a meridian. The direction is read for parallels only; the
    // meridian rows carry one without effect.
    bool parallel;
    double on, from, to;
    Directions direction;
  };
  auto trace = [&](std::initializer_list<Oblique> rows) {
    for (const Oblique& o : rows) {
      if (o.parallel)
        path->Add(NewTransformedParallel(F, o.on * r, o.from * r, o.to * r, o.direction, fForwardRotation));
      else
        path->Add(NewTransformedMeridian(F, o.on * r, o.from * r, o.to * r, fForwardRotation));
    }
  };
  // The south-eastern cut, out along the stairs to oblique longitude 90, latitude 10, and back
  // 2e-8 degrees beside them. It starts at P0 and ends at P1. A row's `to` is the `on` of the next
  // row, and its `on` is the next row's `from`; an edit that breaks this chain opens the outline.
  // The corners are those that LobeOf tests.
  trace({{true, -40.00000001, 20.00000001, 40.00000001, East},
         {false, 40.00000001, -40.00000001, -30.00000001, East},
         {true, -30.00000001, 40.00000001, 50.00000001, East},
         {false, 50.00000001, -30.00000001, -20.00000001, East},
         {true, -20.00000001, 50.00000001, 60.00000001, East},
         {false, 60.00000001, -20.00000001, -10.00000001, East},
         {true, -10.00000001, 60.00000001, 70.00000001, East},
         {false, 70.00000001, -10.00000001, -0.00000001, East},
         {true, -0.00000001, 70.00000001, 90.00000001, East},
         {false, 90.00000001, -0.00000001, 10, East},
         {true, 10, 90.00000001, 89.99999999, West},
         {false, 89.99999999, 10, 0.00000001, West},
         {true, 0.00000001, 89.99999999, 69.99999999, West},
         {false, 69.99999999, 0.00000001, -9.99999999, West},
         {true, -9.99999999, 69.99999999, 59.99999999, West},
         {false, 59.99999999, -9.99999999, -19.99999999, West},
         {true, -19.99999999, 59.99999999, 49.99999999, West},
         {false, 49.99999999, -19.99999999, -29.99999999, West},
         {true, -29.99999999, 49.99999999, 39.99999999, West},
         {false, 39.99999999, -29.99999999, -39.99999999, West},
         {true, -39.99999999, 39.99999999, 20.00000001, West}});
  // Down to the south pole and back up, a hair apart: the cut between the two southern lobes.
  path->Add(NewMeridian(F, P1.lambda, P1.phi, -vrm::piHalf));
  path->Add(NewParallel(F, -vrm::piHalf, P1.lambda, P2.lambda, West));
  path->Add(NewMeridian(F, P2.lambda, -vrm::piHalf, P2.phi));
  // The south-western cut, built like the south-eastern one, from P2 out to oblique longitude -50
  // and back. The last row ends at P3, where the path began, which closes the ring.
  trace({{true, -39.99999999, 19.99999999, 0.00000001, West},
         {false, 0.00000001, -39.99999999, -29.99999999, West},
         {true, -29.99999999, 0.00000001, -9.99999999, West},
         {false, -9.99999999, -29.99999999, -19.99999999, West},
         {true, -19.99999999, -9.99999999, -19.99999999, West},
         {false, -19.99999999, -19.99999999, -9.99999999, West},
         {true, -9.99999999, -19.99999999, -29.99999999, West},
         {false, -29.99999999, -9.99999999, 0.00000001, West},
         {true, 0.00000001, -29.99999999, -39.99999999, West},
         {false, -39.99999999, 0.00000001, 10.00000001, West},
         {true, 10.00000001, -39.99999999, -50, West},
         {false, -50, 10.00000001, 9.99999999, West},
         {true, 9.99999999, -50, -40.00000001, East},
         {false, -40.00000001, 9.99999999, -0.00000001, East},
         {true, -0.00000001, -40.00000001, -30.00000001, East},
         {false, -30.00000001, -0.00000001, -10.00000001, East},
         {true, -10.00000001, -30.00000001, -20.00000001, East},
         {false, -20.00000001, -10.00000001, -20.00000001, East},
         {true, -20.00000001, -20.00000001, -10.00000001, East},
         {false, -10.00000001, -20.00000001, -30.00000001, East},
         {true, -30.00000001, -10.00000001, -0.00000001, East},
         {false, -0.00000001, -30.00000001, -40.00000001, East},
         {true, -40.00000001, -0.00000001, 19.99999999, East}});
  return OnePath(std::move(path));
}

// ---------------------------------------------------------------------------
// Partial equatorial

PartialEquatorial::PartialEquatorial(LobeList north, LobeList south, bool setsCenter,
                                     vrm::DegreesLongitude centralLongitude, vrm::DegreesLatitude bandLatitude)
    : fNorth(std::move(north)), fSouth(std::move(south)), fCentralLongitude(centralLongitude),
      fSetsCenter(setsCenter), fBandLatitude(bandLatitude) {
  CheckLobes(fNorth);
  CheckLobes(fSouth);
}

PartialEquatorial::PartialEquatorial(PersistIStream& is) {
  // The band latitude follows the shared layout in the record, so it is read after this call.
  ReadLayout(is, fNorth, fSouth, fCentralLongitude, fSetsCenter);
  is >> fBandLatitude;
}

void PartialEquatorial::PersistToImpl(PersistOStream& os) const {
  WriteLayout(os, fNorth, fSouth, fCentralLongitude, fSetsCenter);
  os << fBandLatitude;
}

bool PartialEquatorial::equal(const Base& other) const {
  const auto* o = dynamic_cast<const PartialEquatorial*>(&other);
  return o && fBandLatitude.Value() == o->fBandLatitude.Value() &&
         SameLayout(fNorth, fSouth, fCentralLongitude, fSetsCenter, o->fNorth, o->fSouth, o->fCentralLongitude,
                    o->fSetsCenter);
}

std::shared_ptr<const ForwardInterceptor> PartialEquatorial::GetForwardInterceptorImpl(
    const ForwardTransformation& f) const {
  // The interceptor takes the half-width of the band in radians and compares it with |phi|, hence
  // the absolute value: 15 degrees become about 0.262.
  return std::make_shared<PartialEquatorialFunc>(f, fNorth, fSouth, std::fabs(fBandLatitude.Value()) * vrm::toRadians);
}

std::shared_ptr<Base> PartialEquatorial::CloneImpl() const { return std::make_shared<PartialEquatorial>(*this); }

PlanePathListPtr PartialEquatorial::BoundaryImpl(const ForwardTransformation& f) const {
  // The sides are wanted here because the lobes start at the edge of the band, and the band itself
  // needs its west and east borders.
  return LobeOutline(f, fNorth, fSouth, fBandLatitude.Value() * vrm::toRadians, true);
}

bool PartialEquatorial::CenterImpl(ProjectionCenter& centre) const {
  centre.Set(vrm::DegreesLatitude(0), fCentralLongitude, vrm::Degrees(0));
  return fSetsCenter;
}

// ---------------------------------------------------------------------------
// Interceptors

int FindLobe(const LobeList& lobes, double lambda) {
  // The lobes are half open, west edge included. The last one reaches to 181 so that 180 itself,
  // or a value rounded just above it, still finds a lobe. With west edges -180 and -40, 100
  // degrees gives 1 and -100 gives 0; a NaN, or an empty list, gives -1.
  const double degrees = lambda * vrm::toDegrees;
  for (std::size_t k = 0; k < lobes.size(); ++k) {
    const double next = k + 1 < lobes.size() ? lobes[k + 1].first.Value() : 181.0;
    if (degrees >= lobes[k].first.Value() && degrees < next) return static_cast<int>(k);
  }
  return -1;
}

EquatorialFunc::EquatorialFunc(const ForwardTransformation& f, LobeList north, LobeList south)
    : fNorth(std::move(north)), fSouth(std::move(south)), fNorthDX(FillDX(f, fNorth)), fSouthDX(FillDX(f, fSouth)) {}

// Finds how far each lobe's image, projected about the lobe's own centre, must move in x so that
// neighbours touch at latitude phi. With an abscissa equal to the longitude in degrees and the
// lobes (-180, -100) and (-40, 60), the edges lie at -80 and 60 and at -100 and 120, and the
// offsets come out as -100 and 60.
std::vector<double> EquatorialFunc::FillDX(const ForwardTransformation& f, const LobeList& lobes, double phi) {
  const std::size_t n = lobes.size();
  std::vector<double> dx(n), xW(n), xE(n);
  double x0 = 0;
  std::size_t k0 = 0;
  for (std::size_t k = n; k-- > 0;) {
    const double w = lobes[k].first, c = lobes[k].second, e = k + 1 < n ? double(lobes[k + 1].first) : 180.0;
    xW[k] = X(f, phi, (w - c) * vrm::toRadians);
    xE[k] = X(f, phi, (e - c) * vrm::toRadians);
    // The lobe that holds longitude 0 is the anchor: the image of its centre stays where the
    // uninterrupted projection puts it, and the other lobes are placed from there.
    if (e > 0 && w <= 0) {
      x0 = X(f, phi, c * vrm::toRadians);
      k0 = k;
    }
  }
  // The west edge of lobe k is laid on the east edge of lobe k - 1. In the example this gives 0
  // and 60 - -100 = 160, before the shift.
  for (std::size_t k = 0; k < n; ++k) dx[k] = k == 0 ? 0 : dx[k - 1] + (xE[k - 1] - xW[k]);
  // Without a lobe there is no dx[k0] to read. In the example the shift is 60 - 160 = -100.
  if (n > 0) {
    const double shift = x0 - dx[k0];
    for (double& d : dx) d += shift;
  }
  return dx;
}

// Moves a point into the frame of its lobe by subtracting the lobe's centre: -120 degrees in a
// lobe centred on -100 becomes -20. The index is set to -1 first, so each early return reports
// that no lobe was found. The equator counts as north.
SphericalCycle EquatorialFunc::Adjust(const SphericalCycle& p, int& index, bool& north) const {
  index = -1;
  north = p.phi >= 0;
  if (!ValidPoint(p)) return kNanPoint;
  index = FindLobe(north ? fNorth : fSouth, p.lambda);
  if (index < 0) return kNanPoint;
  const double c = (north ? fNorth : fSouth)[index].second;
  return SphericalCycle(p.phi, p.lambda - c * vrm::toRadians, p.height, p.cycle);
}

Vector2 EquatorialFunc::operator()(const SphericalCycle& p, const ForwardTransformation& f) const {
  int k;
  bool north;
  const SphericalCycle q = Adjust(p, k, north);
  // The point is tested again because subtracting the centre can carry the longitude beyond pi, as
  // when a lobe centred on 60 degrees holds -180 and yields -240.
  if (k < 0 || !ValidPoint(q)) return kNanVector;
  Vector2 v = f(q);
  v.x += (north ? fNorthDX : fSouthDX)[k];
  return v;
}

// Gives the point in the lobe's frame without the x offset, which a caller that projects it alone
// will not find in the result.
SphericalCycle EquatorialFunc::operator()(const SphericalCycle& p) const {
  int k;
  bool north;
  return Adjust(p, k, north);
}

namespace {

// Within this of a lobe's edge a longitude counts as the lobe's, moved onto its last or first
// value: the sum of the lobe's centre and a longitude found in its frame rounds.
constexpr double kLobeEdge = 1e-12;

// The longitudes (radians) between which lobe k lies: FindLobe's [west, east).
std::pair<double, double> LobeSpan(const LobeList& lobes, int k) {
  // The outer limits are pi itself and not a converted list entry, so they agree exactly with the
  // limits of ValidPoint.
  return {k == 0 ? -vrm::pi : lobes[k].first * vrm::toRadians,
          k + 1 < int(lobes.size()) ? lobes[k + 1].first * vrm::toRadians : vrm::pi};
}

// Whether lambda lies in lobe k, once moved onto the lobe from within kLobeEdge of its edges.
bool IntoLobe(const LobeList& lobes, int k, double& lambda) {
  // lambda is changed only where the function goes on to return true by moving it; on false it
  // keeps its value.
  if (FindLobe(lobes, lambda) == k) return true;
  const auto [west, east] = LobeSpan(lobes, k);
  // Put as a negation so that a NaN is refused.
  if (!(lambda >= west - kLobeEdge && lambda <= east + kLobeEdge)) return false;
  // Onto the nearer edge, then inward by units until the lobe holds it.
  const bool nearWest = lambda - west < east - lambda;
  double moved = nearWest ? std::max(lambda, west) : std::min(lambda, east);
  // An east edge shared with a neighbour belongs to that neighbour, and the conversion to degrees
  // in FindLobe can round across an edge. A few steps of one representable value each bring the
  // longitude inside; if four do not, the point is refused.
  for (int step = 0; step < 4 && FindLobe(lobes, moved) != k; ++step)
    moved = std::nextafter(moved, nearWest ? east : west);
  if (FindLobe(lobes, moved) != k) return false;
  lambda = moved;
  return true;
}

}  // namespace

// Inverts the two-argument operator by trial: it takes a lobe's offset off, applies the inverse in
// the lobe's frame, and accepts the result only if it lies in that same hemisphere and lobe. A
// place in the gap between lobes passes no trial and gives NaN.
SphericalCycle EquatorialFunc::Undone(const Vector2& v, const InverseTransformation& inverse) const {
  // The sign of y only decides which hemisphere is tried first, so a projection whose equator is
  // not at y = 0 is still covered by the second pass.
  const bool northFirst = !(v.y < 0);
  for (const bool north : {northFirst, !northFirst}) {
    const LobeList& lobes = north ? fNorth : fSouth;
    const std::vector<double>& dx = north ? fNorthDX : fSouthDX;
    const int n = int(lobes.size());
    if (n == 0) continue;
    // The offsets grow west to east: from the nearest lobe outward on both sides.
    int nearest = 0;
    for (int k = 1; k < n; ++k)
      if (std::fabs(v.x - dx[k]) < std::fabs(v.x - dx[nearest])) nearest = k;
    // Tries nearest, then one to the east, one to the west, two to the east and so on. For three
    // lobes with nearest 1 the order is 1, 2, 0. 2n steps reach every lobe from any start, and
    // indices outside the list are skipped.
    for (int step = 0; step < 2 * n; ++step) {
      const int k = nearest + (step % 2 ? (step + 1) / 2 : -(step / 2));
      if (k < 0 || k >= n) continue;
      const SphericalCycle u = inverse(Vector2(v.x - dx[k], v.y));
      if (!ValidPoint(u) || (u.phi >= 0) != north) continue;
      SphericalCycle p(u.phi, u.lambda + lobes[k].second * vrm::toRadians, 0, 0);
      // FindLobe lets the last lobe run to 181 degrees, so ValidPoint is still needed to refuse a
      // longitude past pi.
      if (IntoLobe(lobes, k, p.lambda) && ValidPoint(p)) return p;
    }
  }
  return kNanPoint;
}

// True only when the square of half-side reach around v misses the span of each lobe it could
// touch. Whatever cannot be decided, such as a value that is not finite, an empty list or a lobe
// reaching more than pi from its centre, gives false, so a caller can skip on true and must
// compute on false.
bool EquatorialFunc::Beyond(const Vector2& v, double reach, double widest) const {
  if (widest < 0) return true;
  if (!std::isfinite(widest) || !std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  for (const bool north : {true, false}) {
    // The hemisphere's rows lie on its side of the equator's image, the ordinate 0.
    if (north ? v.y + reach < 0 : v.y - reach > 0) continue;
    const LobeList& lobes = north ? fNorth : fSouth;
    const std::vector<double>& dx = north ? fNorthDX : fSouthDX;
    const int n = int(lobes.size());
    if (n == 0) return false;
    for (int k = 0; k < n; ++k) {
      // The lobe's longitudes in its own frame; the row's abscissa is the longitude's share of widest.
      const auto [lobeWest, lobeEast] = LobeSpan(lobes, k);
      const double centre = lobes[k].second * vrm::toRadians, west = lobeWest - centre, east = lobeEast - centre;
      if (!(west >= -vrm::pi && east <= vrm::pi)) return false;
      // The span is stretched to include the lobe's own centre at 0, because narrower rows shrink
      // towards it. A lobe from -80 to 60 degrees about its centre, with widest 3.6, covers -1.6
      // to 1.2 around its offset.
      const double low = dx[k] + std::min(0.0, west) / vrm::pi * widest, high = dx[k] + std::max(0.0, east) / vrm::pi * widest;
      if (v.x >= low - reach && v.x <= high + reach) return false;
    }
  }
  return true;
}

PartialEquatorialFunc::PartialEquatorialFunc(const ForwardTransformation& f, LobeList north, LobeList south,
                                             double psi)
    : EquatorialFunc(f, {}, {}), fPsi(psi) {
  // The base was built with empty lists, so it computed no offsets. They are filled here at the
  // edges of the band instead, which makes the lobes meet at latitudes psi and -psi; the lists
  // must be in place before FillDX reads them.
  fNorth = std::move(north);
  fSouth = std::move(south);
  fNorthDX = FillDX(f, fNorth, psi);
  fSouthDX = FillDX(f, fSouth, -psi);
}

Vector2 PartialEquatorialFunc::operator()(const SphericalCycle& p, const ForwardTransformation& f) const {
  // The band includes its edges and uses the plain projection without lobe or offset. A NaN
  // latitude fails this comparison and gets its NaN result from the base.
  if (std::fabs(p.phi) <= fPsi) return f(p);
  return EquatorialFunc::operator()(p, f);
}

SphericalCycle PartialEquatorialFunc::operator()(const SphericalCycle& p) const {
  if (std::fabs(p.phi) <= fPsi) return p;
  return EquatorialFunc::operator()(p);
}

// The band is tried first, with no offset to remove. If the inverse lands outside it, the lobes
// are searched, and a point found there must lie beyond the band, since the forward direction
// would not have used a lobe otherwise. The comparison also turns a NaN result into the failure
// value.
SphericalCycle PartialEquatorialFunc::Undone(const Vector2& v, const InverseTransformation& inverse) const {
  const SphericalCycle u = inverse(v);
  if (ValidPoint(u) && std::fabs(u.phi) <= fPsi) return SphericalCycle(u.phi, u.lambda, 0, 0);
  const SphericalCycle p = EquatorialFunc::Undone(v, inverse);
  return std::fabs(p.phi) > fPsi ? p : kNanPoint;
}

RosetteFunc::RosetteFunc(const ForwardTransformation& f, unsigned n, bool mirrored)
    : fN(n), fMirrored(mirrored), fAlpha(vrm::twoPi / (2.0 * n)) {
  // The poles are the pivots about which the gores are turned. With mirroring, the southern pivot
  // is the northern one negated and f is not asked for it.
  fNorthPole = f(SphericalCycle(vrm::piHalf, 0, 0, 0));
  fCenter = f(SphericalCycle(0, 0, 0, 0));
  fSouthPole = mirrored ? Vector2(-fNorthPole.x, -fNorthPole.y) : f(SphericalCycle(-vrm::piHalf, 0, 0, 0));
}

// Brings a point into the gore around longitude 0 and reports the turn that was taken out. With 6
// gores fAlpha is 30 degrees: 100 becomes 40, then -20, with a rotation of 120, and the two add up
// to the longitude again. `south` tells the side of the original point, even after mirroring has
// flipped its latitude.
SphericalCycle RosetteFunc::Adjust(const SphericalCycle& p, double& rotation, bool& south) const {
  rotation = 0;
  south = p.phi < 0;
  if (!ValidPoint(p)) return kNanPoint;
  SphericalCycle q(Normalize(Spherical(p)), 0);
  if (fMirrored && south) q.phi = -q.phi;
  // The gore is half open: fAlpha itself moves on to the next gore, while -fAlpha stays.
  while (q.lambda >= fAlpha) {
    rotation += 2 * fAlpha;
    q.lambda -= 2 * fAlpha;
  }
  while (q.lambda < -fAlpha) {
    rotation -= 2 * fAlpha;
    q.lambda += 2 * fAlpha;
  }
  return q;
}

Vector2 RosetteFunc::operator()(const SphericalCycle& p, const ForwardTransformation& f) const {
  double r;
  bool south;
  const SphericalCycle q = Adjust(p, r, south);
  if (!ValidPoint(q)) return kNanVector;
  const Vector2 xy = f(q);
  const bool ownSouth = south && !fMirrored;
  GraphicsMatrix m;
  // Around the south pole longitudes run the other way than around the north pole, so an
  // unmirrored southern gore turns in the opposite sense.
  m.Rotate(vrm::Radians(ownSouth ? -r : r));
  const Vector2& pivot = ownSouth ? fSouthPole : fNorthPole;
  const Vector2 uv = m.Apply(Vector2(xy.x - pivot.x, xy.y - pivot.y));
  if (!south) return Vector2(uv.x + fNorthPole.x, uv.y + fNorthPole.y);
  // A mirrored southern point was projected and turned as a northern one; now its y is reflected
  // in the equator's image. With fCenter.y = 0, a y of 1 becomes -1.
  if (fMirrored) return Vector2(uv.x + fNorthPole.x, 2 * fCenter.y - (uv.y + fNorthPole.y));
  return Vector2(uv.x + fSouthPole.x, uv.y + fSouthPole.y);
}

SphericalCycle RosetteFunc::operator()(const SphericalCycle& p) const {
  double r;
  bool south;
  return Adjust(p, r, south);
}

PhilbrickInterceptor::PhilbrickInterceptor(const ForwardTransformation& f) {
  std::tie(fR1, fR2) = PhilbrickRotations();
  // The geographic latitude of the tip of the south-eastern cut, at oblique latitude 10, longitude
  // 90. LobeOf leaves points at or north of it, up to 35 degrees, in the main lobe.
  fPhiStar = (*fR1)(SphericalCycle(10 * vrm::toRadians, 90 * vrm::toRadians, 0, 0)).phi;
  // The abscissas of the outer lobes' central meridians, on the parallels where those lobes are
  // joined to the main one: 35 degrees for the northern pair, fPhiStar for the southern. Shift
  // adds them after projection.
  fNW = X(f, 35 * vrm::toRadians, -20 * vrm::toRadians);
  fNE = X(f, 35 * vrm::toRadians, 20 * vrm::toRadians);
  fSW = X(f, fPhiStar, -90 * vrm::toRadians);
  fSE = X(f, fPhiStar, 90 * vrm::toRadians);
}

// Names the lobe of a geographic point. Longitude 0 north of 35 degrees belongs to the
// north-eastern lobe, which matches the cut drawn by BoundaryImpl.
PhilbrickInterceptor::Lobe PhilbrickInterceptor::LobeOf(const SphericalCycle& p) const {
  if (p.phi > 35 * vrm::toRadians) return p.lambda < 0 ? Lobe::NorthWest : Lobe::NorthEast;
  // Also sends a NaN latitude to the main lobe, and spares the rotation for points north of the
  // southern cuts.
  if (!(p.phi < fPhiStar)) return Lobe::Main;
  const SphericalCycle t = (*fR2)(p);
  const double phi = t.phi * vrm::toDegrees, lambda = t.lambda * vrm::toDegrees;
  if (lambda >= -160 && lambda < 20) {
    // The stairs of the south-western cut in the oblique frame. Latitude -15 at longitude -25 lies
    // below the step at -20 and belongs to the lobe; latitude -5 at the same longitude lies above
    // it and stays in the main lobe.
    if ((lambda < -40 && phi < 10) || (lambda < -30 && phi < 0) || (lambda < -20 && phi < -10) ||
        (lambda < -10 && phi < -20) || (lambda < 0 && phi < -30) || phi < -40)
      return Lobe::SouthWest;
  } else if (lambda < -160 || lambda > 20) {
    // The stairs of the south-eastern cut, with its last tread reaching from 70 to 90 degrees.
    if ((lambda > 90 && phi < 10) || (lambda > 70 && phi < 0) || (lambda > 60 && phi < -10) ||
        (lambda > 50 && phi < -20) || (lambda > 40 && phi < -30) || phi < -40)
      return Lobe::SouthEast;
  }
  return Lobe::Main;
}

// The longitude a lobe adds to its points (radians) and the abscissa it moves their images by.
void PhilbrickInterceptor::Shift(Lobe lobe, double& turn, double& offset) const {
  const double r = vrm::toRadians;
  // Turn and offset belong together: the south-western lobe moves its central meridian -90 to 0,
  // and its image then goes back by the abscissa of -90. Each enumerator sets both outputs, which
  // the callers leave uninitialised.
  switch (lobe) {
    case Lobe::Main: turn = 0, offset = 0; return;
    case Lobe::NorthWest: turn = 20 * r, offset = fNW; return;
    case Lobe::NorthEast: turn = -20 * r, offset = fNE; return;
    case Lobe::SouthWest: turn = 90 * r, offset = fSW; return;
    case Lobe::SouthEast: turn = -90 * r, offset = fSE; return;
  }
}

SphericalCycle PhilbrickInterceptor::Calc(const SphericalCycle& p, double& offset) const {
  SphericalCycle q = p;
  double turn;
  Shift(LobeOf(p), turn, offset);
  if (turn != 0) q.lambda += turn;
  return q;
}

// Inverts the projection by trying the lobes in a fixed order, the main one first. A result counts
// only if LobeOf puts it in the lobe whose shift was undone; otherwise the next lobe is tried, and
// NaN is the answer when none fits.
SphericalCycle PhilbrickInterceptor::Undone(const Vector2& v, const InverseTransformation& inverse) const {
  for (const Lobe lobe : {Lobe::Main, Lobe::NorthWest, Lobe::NorthEast, Lobe::SouthWest, Lobe::SouthEast}) {
    double turn, offset;
    Shift(lobe, turn, offset);
    const SphericalCycle u = inverse(Vector2(v.x - offset, v.y));
    if (!ValidPoint(u)) continue;
    SphericalCycle p(u.phi, u.lambda - turn, 0, 0);
    // Undoing a turn can leave the range by less than a full turn: -100 - 90 = -190 degrees
    // becomes 170.
    if (p.lambda < -vrm::pi) p.lambda += vrm::twoPi;
    if (p.lambda > vrm::pi) p.lambda -= vrm::twoPi;
    if (ValidPoint(p) && LobeOf(p) == lobe) return p;
  }
  return kNanPoint;
}

Vector2 PhilbrickInterceptor::operator()(const SphericalCycle& p, const ForwardTransformation& f) const {
  double offset;
  // Calc sets the offset while the argument is evaluated, so it is ready for the next statement.
  Vector2 v = f(Calc(p, offset));
  v.x += offset;
  return v;
}

SphericalCycle PhilbrickInterceptor::operator()(const SphericalCycle& p) const {
  double offset;
  return Calc(p, offset);
}

// ---------------------------------------------------------------------------
// Factories and presets

std::shared_ptr<Base> NewNil() { return std::make_shared<Nil>(); }

// The lists pass through CheckLobes in the constructor, so badly ordered edges throw Error 0 here.
std::shared_ptr<Base> NewEquatorial(const LobeList& north, const LobeList& south, bool setsCenter,
                                    vrm::DegreesLongitude centralLongitude) {
  return std::make_shared<Equatorial>(north, south, setsCenter, centralLongitude);
}

std::shared_ptr<Base> NewRosette(unsigned count, bool symmetric) {
  if (count < 2 || count > 45) throw IInterruption::Error(2);
  return std::make_shared<Rosette>(count, symmetric);
}

std::shared_ptr<Base> NewPhilbrick() { return std::make_shared<Philbrick>(); }

namespace {
// Pairs of west edge and centre in degrees, shared by the two Boggs presets and the continental
// Goode one. Those three differ only in the centre of their second northern lobe: 60, 20 and 30.
const LobeList kBoggsSouth = {{-180, -160}, {-100, -60}, {-20, 20}, {80, 140}};
}

std::shared_ptr<Base> NewBoggs() { return NewEquatorial({{-180, -100}, {-40, 60}}, kBoggsSouth, true, 0); }
std::shared_ptr<Base> NewBoggs2() { return NewEquatorial({{-180, -100}, {-40, 20}}, kBoggsSouth, true, 0); }
std::shared_ptr<Base> NewGoodeContinental() {
  return NewEquatorial({{-180, -100}, {-40, 30}}, kBoggsSouth, true, 0);
}
std::shared_ptr<Base> NewGoodeOceanic() {
  return NewEquatorial({{-180, -140}, {-100, -10}, {60, 130}}, {{-180, -110}, {-60, 20}, {100, 140}}, true, -160);
}
std::shared_ptr<Base> NewMcBryde() {
  return NewEquatorial({{-180, -140}, {-80, 20}, {80, 140}}, {{-180, -100}, {-40, 20}, {110, 160}}, true, -180);
}
// Asks for no central longitude, so SameLayout ignores the 0 given here.
std::shared_ptr<Base> NewEastWestHemispheres() {
  const LobeList lobes = {{-180, -90}, {0, 90}};
  return NewEquatorial(lobes, lobes, false, 0);
}
std::shared_ptr<Base> NewSegmented() {
  const LobeList lobes = {{-180, -90}, {-20, 20}, {60, 130}};
  return NewEquatorial(lobes, lobes, true, 0);
}
std::shared_ptr<Base> NewSinoidal() {
  return NewEquatorial({{-180, -120}, {-60, 60}}, {{-180, -60}, {60, 120}}, true, 0);
}

// With n = 4 the west edges are -180, -90, 0 and 90 and the centres -135, -45, 45 and 135.
std::shared_ptr<Base> NewGore(unsigned n) {
  if (n < 3 || n > 45) throw IInterruption::Error(1);
  const double w = 360.0 / n;
  double d = -180;
  LobeList lobes;
  for (unsigned i = 0; i < n; ++i) {
    lobes.emplace_back(d, 0.5 * w + d);
    // The edges are summed step by step. A different formula could round differently, and Analyze,
    // which compares exactly, would then no longer recognise stored gore layouts.
    d = d + w;
  }
  return NewEquatorial(lobes, lobes, false, 0);
}

// Reads count for gores and rosettes only and symmetric for rosettes only. A value outside the
// enumeration leaves the switch and throws Error 3.
std::shared_ptr<Base> Construct(Styles style, unsigned count, bool symmetric) {
  switch (style) {
    case Styles::None: return NewNil();
    case Styles::Boggs: return NewBoggs();
    case Styles::GoodeContinental: return NewGoodeContinental();
    case Styles::GoodeOceanic: return NewGoodeOceanic();
    case Styles::Gores: return NewGore(count);
    case Styles::Hemispheres: return NewEastWestHemispheres();
    case Styles::McBryde: return NewMcBryde();
    case Styles::Philbrick: return NewPhilbrick();
    case Styles::Rosette: return NewRosette(count, symmetric);
    case Styles::Segmented: return NewSegmented();
    case Styles::Sinoidal: return NewSinoidal();
  }
  throw IInterruption::Error(3);
}

// The reverse of Construct: finds the style, and for gores and rosettes the count, that would
// rebuild the interruption. A null pointer counts as no interruption, and the outputs keep 1 and
// false unless a style sets them.
Styles Analyze(const std::shared_ptr<const Base>& interruption, unsigned& count, bool& symmetric) {
  count = 1;
  symmetric = false;
  if (!interruption) return Styles::None;
  if (const auto* e = dynamic_cast<const Equatorial*>(interruption.get())) {
    const std::pair<std::shared_ptr<Base> (*)(), Styles> presets[] = {
        {NewMcBryde, Styles::McBryde},           {NewBoggs, Styles::Boggs},
        {NewGoodeContinental, Styles::GoodeContinental}, {NewGoodeOceanic, Styles::GoodeOceanic},
        {NewSegmented, Styles::Segmented},       {NewSinoidal, Styles::Sinoidal},
        {NewEastWestHemispheres, Styles::Hemispheres}};
    // Each preset is built anew and compared exactly, so a layout with one altered edge or centre
    // is not taken for it.
    for (const auto& [make, style] : presets)
      if (e->equal(*make())) return style;
    const std::size_t n = e->NorthLobes().size();
    // Only gore counts NewGore accepts can match.
    if (n == e->SouthLobes().size() && n >= 3 && n <= 45 && e->equal(*NewGore(static_cast<unsigned>(n)))) {
      count = static_cast<unsigned>(n);
      return Styles::Gores;
    }
    // An equatorial layout that matches no preset, NewBoggs2 among them, reports None just as Nil
    // does, so the result alone does not tell whether there is an interruption.
    return Styles::None;
  }
  if (dynamic_cast<const Philbrick*>(interruption.get())) return Styles::Philbrick;
  if (const auto* r = dynamic_cast<const Rosette*>(interruption.get())) {
    const unsigned n = r->GoreCount();
    const bool s = r->GetSymmetry();
    if (n < 2 || n > 45) throw IInterruption::Error(2);
    if (r->equal(Rosette(n, s))) {
      count = n;
      symmetric = s;
      return Styles::Rosette;
    }
  }
  return Styles::None;
}

// Readers, in registration order.
VRM_REGISTER_PERSISTABLE_CLASS(Nil, "IInterruption::Nil");
VRM_REGISTER_PERSISTABLE_CLASS(Equatorial, "IInterruption::Equatorial");
VRM_REGISTER_PERSISTABLE_CLASS(Rosette, "IInterruption::Rosette");
VRM_REGISTER_PERSISTABLE_CLASS(Philbrick, "IInterruption::Philbrick");
VRM_REGISTER_PERSISTABLE_CLASS(PartialEquatorial, "IInterruption::PartialEquatorial");

}  // namespace IInterruption
