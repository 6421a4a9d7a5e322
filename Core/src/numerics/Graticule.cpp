/*
 * Holds the settings of a grid of meridians and parallels and expands them into lists of lines.
 * The setters check their input and keep sorted lists of excluded and added positions; packaging
 * then steps outwards from the origins in both directions, leaves out exclusions, mixes in
 * additions and shortens meridians near the poles. The settings are written to a stream in a fixed
 * order that the reading constructor repeats. A static object registers that constructor under the
 * class ID, so that stored graticules can be recreated.
 */
#include "Graticule.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Graticule {
namespace {

// Written at the head of the stream and compared for equality on reading, so a change to the
// stored layout needs a new value and a way to read the old one.
constexpr uint32_t kVersion = 0x03000001;
// No family of lines runs longer than this, whatever the origins hold.
constexpr unsigned kMaximumSteps = 2 * 360 / kMinimumSpacing + 2;

// The graticule's errors: a one-character message, 0 a bad spacing, 1 a bad pruning
// latitude, 2 a bad pruning count.
[[noreturn]] void Refuse(char code) { throw IPersistable::Error(UTF8String(std::string(1, code))); }

// Infinity and NaN are refused along with small values. The lower bound also limits how many lines
// a family can have, from which kMaximumSteps is derived.
bool GoodSpacing(double s) { return std::isfinite(s) && s >= kMinimumSpacing; }

// Keeps the list ascending and free of equal values, which the binary searches here and in
// EraseSorted and Contains depend on.
template <class T>
void InsertSorted(std::vector<T>& list, T v) {
  auto it = std::lower_bound(list.begin(), list.end(), v, [](T a, T b) { return a.Value() < b.Value(); });
  if (it == list.end() || it->Value() != v.Value()) list.insert(it, v);
}

// A value that is not in the list leaves it unchanged, so callers need not look first.
template <class T>
void EraseSorted(std::vector<T>& list, T v) {
  auto it = std::lower_bound(list.begin(), list.end(), v, [](T a, T b) { return a.Value() < b.Value(); });
  if (it != list.end() && it->Value() == v.Value()) list.erase(it);
}

// The match is exact, without a tolerance: v must equal the listed value as a double.
template <class T>
bool Contains(const std::vector<T>& list, double v) {
  auto it = std::lower_bound(list.begin(), list.end(), v, [](T a, double b) { return a.Value() < b; });
  return it != list.end() && it->Value() == v;
}

// Values within [-180, 180] pass unchanged, both ends included; others are shifted by whole turns
// into [-180, 180). So 190 becomes -170, -200 becomes 160 and 540 becomes -180.
double Wrap(double x) {
  if (std::fabs(x) > 180) x -= 360 * std::floor((x + 180) / 360);
  return x;
}

// The latitude is the distance from the pole at which a shortened meridian stops, so 30 means an
// end at 60 degrees. The count spares each count-th line; a count of 0 spares none.
struct Pruning {
  bool enabled;
  unsigned count;
  vrm::DegreesLatitude latitude;
};

class Impl : public Class {
 public:
  // The spacings are not checked here; New does that before it constructs the object.
  Impl(double parallelSpacing, double meridianSpacing) {
    Defaults();
    fParallelSpacing = parallelSpacing;
    fMeridianSpacing = meridianSpacing;
  }
  explicit Impl(PersistIStream& is);

  ClassID GetClassID() const override { return ClassID("Graticule::Impl"); }
  void PersistToImpl(PersistOStream& os) const override;

 protected:
  Package PackageUpImpl() const override;
  vrm::DegreesLatitude ParallelSpacingImpl() const override { return fParallelSpacing; }
  vrm::DegreesLongitude MeridianSpacingImpl() const override { return fMeridianSpacing; }
  bool ParallelsEnabledImpl() const override { return fParallelsEnabled; }
  bool MeridiansEnabledImpl() const override { return fMeridiansEnabled; }
  const LatitudeList& ParallelExclusionsImpl() const override { return fParallelExclusions; }
  const LatitudeList& ParallelAdditionsImpl() const override { return fParallelAdditions; }
  const LongitudeList& MeridianExclusionsImpl() const override { return fMeridianExclusions; }
  const LongitudeList& MeridianAdditionsImpl() const override { return fMeridianAdditions; }
  // The four pruning getters fill in count and latitude even when the pruning is off and return
  // the enabled state.
  bool PrimaryPruningNorthImpl(unsigned& c, vrm::DegreesLatitude& l) const override { return Get(fPrimaryNorth, c, l); }
  bool SecondaryPruningNorthImpl(unsigned& c, vrm::DegreesLatitude& l) const override { return Get(fSecondaryNorth, c, l); }
  bool PrimaryPruningSouthImpl(unsigned& c, vrm::DegreesLatitude& l) const override { return Get(fPrimarySouth, c, l); }
  bool SecondaryPruningSouthImpl(unsigned& c, vrm::DegreesLatitude& l) const override { return Get(fSecondarySouth, c, l); }
  bool DrawTropicsImpl() const override { return fTropics; }
  bool DrawPolarCirclesImpl() const override { return fPolarCircles; }
  vrm::DegreesLongitude PrimeMeridianImpl() const override { return fPrimeMeridian; }
  vrm::DegreesLatitude ParallelOriginImpl() const override { return fParallelOrigin; }
  vrm::DegreesLongitude MeridianOriginImpl() const override { return fMeridianOrigin; }
  Ptr CloneImpl() const override { return std::make_shared<Impl>(*this); }
  bool equal(const Class& other) const override;

  // The check comes before the assignment, so a refused spacing leaves the old one in place.
  void SetParallelSpacingImpl(vrm::DegreesLatitude v) override {
    if (!GoodSpacing(v)) Refuse(0);
    fParallelSpacing = v;
  }
  void SetMeridianSpacingImpl(vrm::DegreesLongitude v) override {
    if (!GoodSpacing(v)) Refuse(0);
    fMeridianSpacing = v;
  }
  void SetGraticuleEnableImpl(bool parallels, bool meridians) override {
    fParallelsEnabled = parallels;
    fMeridiansEnabled = meridians;
  }
  // Entering a value in one list takes it out of its counterpart, here and in the three methods
  // below. A position is thus never both excluded and added through these calls, and the last call
  // wins.
  void ExcludeParallelImpl(vrm::DegreesLatitude v) override {
    InsertSorted(fParallelExclusions, v);
    EraseSorted(fParallelAdditions, v);
  }
  void AddParallelImpl(vrm::DegreesLatitude v) override {
    InsertSorted(fParallelAdditions, v);
    EraseSorted(fParallelExclusions, v);
  }
  void ExcludeMeridianImpl(vrm::DegreesLongitude v) override {
    InsertSorted(fMeridianExclusions, v);
    EraseSorted(fMeridianAdditions, v);
  }
  void AddMeridianImpl(vrm::DegreesLongitude v) override {
    InsertSorted(fMeridianAdditions, v);
    EraseSorted(fMeridianExclusions, v);
  }
  // Clears the individual changes only; spacings, origins and prunings stay as they are.
  void RevertToBasicSetImpl() override {
    fParallelExclusions.clear();
    fParallelAdditions.clear();
    fMeridianExclusions.clear();
    fMeridianAdditions.clear();
  }
  // The last argument marks a primary pruning, for which count 0 with latitude 0 is refused. A
  // secondary pruning may hold that pair, since PrunedEnd ignores it when its latitude is 0.
  void SetPrimaryPruningNorthImpl(bool on, unsigned c, vrm::DegreesLatitude l) override { Set(fPrimaryNorth, on, c, l, true); }
  void SetPrimaryPruningSouthImpl(bool on, unsigned c, vrm::DegreesLatitude l) override { Set(fPrimarySouth, on, c, l, true); }
  void SetSecondaryPruningNorthImpl(bool on, unsigned c, vrm::DegreesLatitude l) override { Set(fSecondaryNorth, on, c, l, false); }
  void SetSecondaryPruningSouthImpl(bool on, unsigned c, vrm::DegreesLatitude l) override { Set(fSecondarySouth, on, c, l, false); }
  void SetTropicsImpl(bool on) override { fTropics = on; }
  void SetPolarCirclesImpl(bool on) override { fPolarCircles = on; }
  void SetPrimeMeridianImpl(vrm::DegreesLongitude v) override { fPrimeMeridian = v; }
  void SetParallelOriginImpl(vrm::DegreesLatitude v) override { fParallelOrigin = v; }
  void SetMeridianOriginImpl(vrm::DegreesLongitude v) override { fMeridianOrigin = v; }

 public:
  // The exclusion and addition lists outlast a reset; RevertToBasicSetImpl is what clears them.
  void Reset() override {
    Defaults();
    fParallelSpacing = 30;
    fMeridianSpacing = 30;
  }

 private:
  static bool Get(const Pruning& p, unsigned& count, vrm::DegreesLatitude& lat) {
    count = p.count;
    lat = p.latitude;
    return p.enabled;
  }
  // A primary count of 0 with latitude 0 leaves the secondary pruning nothing to divide by.
  static void CheckCount(unsigned count, double latitude, bool primary) {
    // Counts are stored in 16 bits by PersistToImpl, so the maximum must not exceed 65535.
    if (count > kMaximumCount || (primary && count == 0 && latitude == 0)) Refuse(2);
  }
  static void Set(Pruning& p, bool on, unsigned count, vrm::DegreesLatitude lat, bool primary) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(lat.Value() >= 0 && lat.Value() < 180)) Refuse(1);
    // Both checks run even when the pruning is being switched off, and before p is touched, so a
    // refusal changes nothing.
    CheckCount(count, lat, primary);
    p = Pruning{on, count, lat};
  }
  // Leaves the spacings and the four lists alone; the callers set the spacings themselves.
  void Defaults() {
    fParallelOrigin = 0;
    fMeridianOrigin = 0;
    fPrimeMeridian = 0;
    fPrimaryNorth = fPrimarySouth = Pruning{false, 3, 30};
    fSecondaryNorth = fSecondarySouth = Pruning{false, 1, 15};
    fPolarCircles = fTropics = false;
    fParallelsEnabled = fMeridiansEnabled = true;
  }
  // The end latitude (north positive) of a normal meridian with index i.
  static double PrunedEnd(const Pruning& primary, const Pruning& secondary, unsigned i) {
    if (!primary.enabled) return 90;
    const double l1 = primary.latitude;
    const unsigned c1 = primary.count;
    if (l1 != 0 && (c1 == 0 || i % c1 != 0)) return 90 - l1;
    if (secondary.enabled && secondary.latitude != 0 && c1 != 0 &&
        (secondary.count == 0 || (i / c1) % secondary.count != 0))
      return 90 - secondary.latitude;
    return 90;
  }
  void AddMeridian(std::vector<Meridian>& out, double v, unsigned i) const {
    // v is relative to the prime meridian, and the zero line is recognised before the shift: with
    // the prime meridian at 20, v = 0 is drawn at 20 and still marked kZero. PrunedEnd counts
    // north positive, hence the minus for the south end.
    out.push_back(Meridian{Wrap(fPrimeMeridian + v), -PrunedEnd(fPrimarySouth, fSecondarySouth, i),
                           PrunedEnd(fPrimaryNorth, fSecondaryNorth, i), kNormal, v == 0 ? kZero : kPlain});
  }
  void AddAdditionalMeridian(std::vector<Meridian>& out, double a) const {
    // Added meridians have no index in the stepping, so pruning does not apply and they run from
    // pole to pole.
    out.push_back(Meridian{Wrap(fPrimeMeridian + a), -90, 90, kAdditional, a == 0 ? kZero : kPlain});
  }

  // Meridian positions in these lists are relative to the prime meridian, like the stepped values
  // they are compared with.
  LatitudeList fParallelExclusions;
  LongitudeList fMeridianExclusions;
  LatitudeList fParallelAdditions;
  LongitudeList fMeridianAdditions;
  vrm::DegreesLatitude fParallelSpacing;
  vrm::DegreesLongitude fMeridianSpacing;
  vrm::DegreesLatitude fParallelOrigin;
  vrm::DegreesLongitude fMeridianOrigin;
  vrm::DegreesLongitude fPrimeMeridian;
  Pruning fPrimaryNorth, fPrimarySouth, fSecondarySouth, fSecondaryNorth;
  bool fPolarCircles, fTropics, fParallelsEnabled, fMeridiansEnabled;
};

// Fills new vectors on each call, so later changes to the settings do not reach a package already
// handed out. The lines come in stepping order, outwards from the origin, not sorted by position.
Package Impl::PackageUpImpl() const {
  Package p{std::make_shared<std::vector<Parallel>>(), std::make_shared<std::vector<Meridian>>()};
  auto& meridians = *p.meridians;
  auto& parallels = *p.parallels;
  const double sm = fMeridianSpacing, sp = fParallelSpacing, om = fMeridianOrigin, op = fParallelOrigin;
  // Additions strictly between lo and hi, ascending.
  const auto between = [](const auto& list, double lo, double hi, auto emit) {
    // Both bounds are open, so an addition that coincides with a stepped position is not drawn on
    // top of it.
    for (const auto& a : list)
      if (lo < a.Value() && a.Value() < hi) emit(a.Value());
  };
  if (fMeridiansEnabled && sm > 0) {
    double v = om;
    // The bound is strict here and inclusive in the westward loop, so the antimeridian appears
    // once. With spacing 30 and origin 0 this loop gives 0 to 150 and the next one -30 to -180, 12
    // meridians in all. The step limit ends the loop even for a far-off origin.
    for (unsigned i = 0; v < 180 && i < kMaximumSteps; ++i, v += sm) {
      if (!Contains(fMeridianExclusions, v)) AddMeridian(meridians, v, i);
      between(fMeridianAdditions, v, v + sm, [&](double a) { AddAdditionalMeridian(meridians, a); });
    }
    v = om;
    // The index starts at 0 again, so lines at equal distance east and west of the origin are
    // pruned alike.
    for (unsigned i = 0; v >= -180 && i < kMaximumSteps; ++i, v -= sm) {
      // The origin's own line belongs to the eastward loop; only its additions to the west are
      // taken on the first step.
      if (v != om && !Contains(fMeridianExclusions, v)) AddMeridian(meridians, v, i);
      between(fMeridianAdditions, v - sm, v, [&](double a) { AddAdditionalMeridian(meridians, a); });
    }
  }
  if (fParallelsEnabled) {
    if (sp > 0) {
      const auto additional = [&](double a) { parallels.push_back(Parallel{a, kAdditional, a == 0 ? kZero : kPlain}); };
      double v = op;
      // Both loops stop short of the poles, where a parallel would shrink to a point. Spacing 30
      // from origin 0 gives 0, 30, 60, -30 and -60, and an addition at 75 is still found in the
      // last interval.
      for (unsigned i = 0; v < 90 && i < kMaximumSteps; ++i, v += sp) {
        if (!Contains(fParallelExclusions, v)) parallels.push_back(Parallel{v, kNormal, v == 0 ? kZero : kPlain});
        between(fParallelAdditions, v, v + sp, additional);
      }
      v = op;
      for (unsigned i = 0; v > -90 && i < kMaximumSteps; ++i, v -= sp) {
        if (v != op && !Contains(fParallelExclusions, v))
          parallels.push_back(Parallel{v, kNormal, v == 0 ? kZero : kPlain});
        between(fParallelAdditions, v - sp, v, additional);
      }
    }
    // The special parallels depend on parallels being enabled but not on spacing or exclusions.
    if (fPolarCircles) {
      parallels.push_back(Parallel{kPolarCircleLatitude, kSpecial, kPolarCircle});
      parallels.push_back(Parallel{-kPolarCircleLatitude, kSpecial, kPolarCircle});
    }
    if (fTropics) {
      parallels.push_back(Parallel{kTropicLatitude, kSpecial, kTropic});
      parallels.push_back(Parallel{-kTropicLatitude, kSpecial, kTropic});
    }
  }
  return p;
}

// Reads the other object through its public accessors, so it need not be an Impl. Prunings that
// are switched off still count: two graticules that draw the same lines can differ in a stored
// latitude.
bool Impl::equal(const Class& o) const {
  const auto samePruning = [](bool e1, unsigned c1, vrm::DegreesLatitude l1, bool e2, unsigned c2,
                              vrm::DegreesLatitude l2) { return e1 == e2 && c1 == c2 && l1.Value() == l2.Value(); };
  unsigned c1, c2;
  vrm::DegreesLatitude l1, l2;
  bool e1, e2;
  e1 = PrimaryPruningNorth(c1, l1), e2 = o.PrimaryPruningNorth(c2, l2);
  if (!samePruning(e1, c1, l1, e2, c2, l2)) return false;
  e1 = SecondaryPruningNorth(c1, l1), e2 = o.SecondaryPruningNorth(c2, l2);
  if (!samePruning(e1, c1, l1, e2, c2, l2)) return false;
  e1 = PrimaryPruningSouth(c1, l1), e2 = o.PrimaryPruningSouth(c2, l2);
  if (!samePruning(e1, c1, l1, e2, c2, l2)) return false;
  e1 = SecondaryPruningSouth(c1, l1), e2 = o.SecondaryPruningSouth(c2, l2);
  if (!samePruning(e1, c1, l1, e2, c2, l2)) return false;
  const auto sameList = [](const auto& a, const auto& b) {
    // The sizes must be compared first, since this form of std::equal would run past the end of a
    // shorter second list.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) { return x.Value() == y.Value(); });
  };
  return sameList(ParallelExclusions(), o.ParallelExclusions()) && sameList(ParallelAdditions(), o.ParallelAdditions()) &&
         sameList(MeridianExclusions(), o.MeridianExclusions()) && sameList(MeridianAdditions(), o.MeridianAdditions()) &&
         ParallelSpacing().Value() == o.ParallelSpacing().Value() &&
         MeridianSpacing().Value() == o.MeridianSpacing().Value() &&
         ParallelOrigin().Value() == o.ParallelOrigin().Value() &&
         MeridianOrigin().Value() == o.MeridianOrigin().Value() &&
         PrimeMeridian().Value() == o.PrimeMeridian().Value() && DrawPolarCircles() == o.DrawPolarCircles() &&
         DrawTropics() == o.DrawTropics() && ParallelsEnabled() == o.ParallelsEnabled() &&
         MeridiansEnabled() == o.MeridiansEnabled();
}

// Stores a 32-bit count and then the values as doubles; ReadList must mirror this layout.
template <class T>
void WriteList(PersistOStream& os, const std::vector<T>& list) {
  os << static_cast<uint32_t>(list.size());
  for (const T& v : list) os << v.Value();
}

template <class T>
void ReadList(PersistIStream& is, std::vector<T>& list) {
  uint32_t n;
  is >> n;
  // The count comes from the stream, so the reservation uses the result of the check, not n
  // itself; 8 is the stored size of one double. The vector can still grow beyond the reservation
  // as values are read.
  const uint64_t atOnce = is.CheckStoredCount(n, 8, sizeof(T));
  list.clear();
  list.reserve(atOnce);
  for (uint32_t i = 0; i < n; ++i) {
    double v;
    is >> v;
    list.push_back(T(v));
  }
}

// The reading constructor relies on this exact order. The latitudes put secondary south before
// secondary north, while the counts and flags put north first.
void Impl::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kVersion);
  WriteList(os, fParallelExclusions);
  WriteList(os, fMeridianExclusions);
  WriteList(os, fParallelAdditions);
  WriteList(os, fMeridianAdditions);
  os << fParallelSpacing.Value() << fMeridianSpacing.Value() << fParallelOrigin.Value() << fMeridianOrigin.Value()
     << fPrimeMeridian.Value();
  os << fPrimaryNorth.latitude.Value() << fPrimarySouth.latitude.Value() << fSecondarySouth.latitude.Value()
     << fSecondaryNorth.latitude.Value();
  os << static_cast<uint16_t>(fPrimaryNorth.count) << static_cast<uint16_t>(fPrimarySouth.count)
     << static_cast<uint16_t>(fSecondaryNorth.count) << static_cast<uint16_t>(fSecondarySouth.count);
  // Flags take one byte each, 1 or 0, independent of how the platform represents bool.
  const auto flag = [](bool b) { return static_cast<uint8_t>(b ? 1 : 0); };
  os << flag(fPolarCircles) << flag(fTropics) << flag(fParallelsEnabled) << flag(fMeridiansEnabled)
     << flag(fPrimaryNorth.enabled) << flag(fSecondaryNorth.enabled) << flag(fPrimarySouth.enabled)
     << flag(fSecondarySouth.enabled);
}

// Reads the whole record before checking and assigning. A refusal throws out of the constructor,
// so no half-filled object results.
Impl::Impl(PersistIStream& is) {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() != kVersion) version.ThrowUnexpected();
  ReadList(is, fParallelExclusions);
  ReadList(is, fMeridianExclusions);
  ReadList(is, fParallelAdditions);
  ReadList(is, fMeridianAdditions);
  // In order: two spacings, two origins, the prime meridian, then the latitudes of primary north,
  // primary south, secondary south and secondary north.
  double d[9];
  for (double& x : d) is >> x;
  uint16_t c[4];
  for (uint16_t& x : c) is >> x;
  uint8_t f[8];
  for (uint8_t& x : f) is >> x;
  // Values from a document are checked as the setters check them.
  if (!GoodSpacing(d[0]) || !GoodSpacing(d[1])) Refuse(0);
  // These indices pair each primary count with its own latitude: c[0] and d[5] for north, c[1] and
  // d[6] for south.
  if ((c[0] == 0 && d[5] == 0) || (c[1] == 0 && d[6] == 0)) Refuse(2);
  fParallelSpacing = d[0];
  fMeridianSpacing = d[1];
  fParallelOrigin = d[2];
  fMeridianOrigin = d[3];
  fPrimeMeridian = d[4];
  fPrimaryNorth = Pruning{f[4] != 0, c[0], d[5]};
  fPrimarySouth = Pruning{f[6] != 0, c[1], d[6]};
  // The indices cross over because the stream orders latitudes and counts differently: south takes
  // c[3] with d[7], north c[2] with d[8].
  fSecondarySouth = Pruning{f[7] != 0, c[3], d[7]};
  fSecondaryNorth = Pruning{f[5] != 0, c[2], d[8]};
  fPolarCircles = f[0] != 0;
  fTropics = f[1] != 0;
  fParallelsEnabled = f[2] != 0;
  fMeridiansEnabled = f[3] != 0;
}

}  // namespace

Ptr New(vrm::DegreesLatitude parallelSpacing, vrm::DegreesLongitude meridianSpacing) {
  if (!GoodSpacing(parallelSpacing) || !GoodSpacing(meridianSpacing)) Refuse(0);
  return std::make_shared<Impl>(parallelSpacing, meridianSpacing);
}

namespace {
// Its constructor runs during static initialisation and registers the factory under the same ID
// that GetClassID returns; the two strings must stay equal.
class RegisterGraticule {
 public:
  RegisterGraticule() { IPersistable::RegisterPersistableObjectClass(ClassID("Graticule::Impl"), &Factory); }
  // Returns a raw pointer from new, so ownership passes to the caller.
  static IPersistable* Factory(PersistIStream& is) { return new Impl(is); }
};
// Nothing else here refers to this object; constructing it is what performs the registration.
RegisterGraticule sRegisterGraticule;
}  // namespace

}  // namespace Graticule
