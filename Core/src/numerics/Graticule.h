/*
 * Declares an abstract graticule in two layers: public non-virtual functions that callers use, and
 * the protected pure virtuals they forward to, which a concrete class fills in. Settings go in
 * through New and the setters, and PackageUp turns them into two lists of plain records, one of
 * parallels and one of meridians. Objects are handled through the shared pointer Ptr, so holders
 * of copies of one Ptr work on the same settings.
 */
#pragma once
// The settings of a map's graticule and the parallels and meridians they produce.
#include <cstdint>
#include <memory>
#include <vector>

#include "IPersistable.h"
#include "VrmBase.h"

namespace Graticule {

// Unscoped with a fixed 32-bit base, so a value converts to an integer without a cast and keeps
// its size on any compiler; the way back needs a cast.
enum Type : int32_t { kNormal = 0, kAdditional = 1, kSpecial = 2 };
// Styles: 0 plain, 1 equator or prime meridian, 2 polar circle, 3 tropic.
enum Style : int32_t { kPlain = 0, kZero = 1, kPolarCircle = 2, kTropic = 3 };

// The fields have no initial values, so fill a record whole, as in {30.0, kNormal, kPlain}.
struct Parallel {
  double latitude;
  Type type;
  // Takes Style values but is a plain integer, so nothing in the type confines it to 0 to 3.
  int32_t style;
};

// Unlike a parallel, a meridian carries its two ends, so records of one longitude can cover
// different stretches of latitude. In brace initialisation south comes before north, and swapping
// the two doubles still compiles.
struct Meridian {
  double longitude;
  double south;
  double north;
  Type type;
  int32_t style;
};

// Copying a Package copies pointers, not lists: a change made through one copy shows in the
// others. A default-built Package holds two null pointers, not two empty lists.
struct Package {
  std::shared_ptr<std::vector<Parallel>> parallels;
  std::shared_ptr<std::vector<Meridian>> meridians;
};

using LatitudeList = std::vector<vrm::DegreesLatitude>;
using LongitudeList = std::vector<vrm::DegreesLongitude>;

class Class;
using Ptr = std::shared_ptr<Class>;

// A new operation needs a public forwarder, a pure virtual below and an override in each concrete
// class.
class Class : public IPersistable {
 public:
  Package PackageUp() const { return PackageUpImpl(); }
  vrm::DegreesLatitude ParallelSpacing() const { return ParallelSpacingImpl(); }
  vrm::DegreesLongitude MeridianSpacing() const { return MeridianSpacingImpl(); }
  bool ParallelsEnabled() const { return ParallelsEnabledImpl(); }
  bool MeridiansEnabled() const { return MeridiansEnabledImpl(); }
  // These four return references, so the result must not outlive the object, and a setter called
  // meanwhile may change the list. Copy it before editing exclusions or additions in a loop over
  // it.
  const LatitudeList& ParallelExclusions() const { return ParallelExclusionsImpl(); }
  const LatitudeList& ParallelAdditions() const { return ParallelAdditionsImpl(); }
  const LongitudeList& MeridianExclusions() const { return MeridianExclusionsImpl(); }
  const LongitudeList& MeridianAdditions() const { return MeridianAdditionsImpl(); }
  // The answer comes back in three parts: the returned flag, count and lat. Initialise both
  // arguments first, since the interface does not promise to write them when the flag is false.
  bool PrimaryPruningNorth(unsigned& count, vrm::DegreesLatitude& lat) const { return PrimaryPruningNorthImpl(count, lat); }
  bool SecondaryPruningNorth(unsigned& count, vrm::DegreesLatitude& lat) const { return SecondaryPruningNorthImpl(count, lat); }
  bool PrimaryPruningSouth(unsigned& count, vrm::DegreesLatitude& lat) const { return PrimaryPruningSouthImpl(count, lat); }
  bool SecondaryPruningSouth(unsigned& count, vrm::DegreesLatitude& lat) const { return SecondaryPruningSouthImpl(count, lat); }
  bool DrawTropics() const { return DrawTropicsImpl(); }
  bool DrawPolarCircles() const { return DrawPolarCirclesImpl(); }
  vrm::DegreesLongitude PrimeMeridian() const { return PrimeMeridianImpl(); }
  vrm::DegreesLatitude ParallelOrigin() const { return ParallelOriginImpl(); }
  vrm::DegreesLongitude MeridianOrigin() const { return MeridianOriginImpl(); }
  Ptr Clone() const { return CloneImpl(); }
  // Both operators rest on equal, so they cannot disagree. It receives any Class, so an
  // implementation has to cope with an object of another concrete type.
  bool operator==(const Class& other) const { return equal(other); }
  bool operator!=(const Class& other) const { return !equal(other); }

  // The forwarders check nothing themselves; refusing a spacing that is out of range falls to the
  // Impl functions.
  void SetParallelSpacing(vrm::DegreesLatitude v) { SetParallelSpacingImpl(v); }
  void SetMeridianSpacing(vrm::DegreesLongitude v) { SetMeridianSpacingImpl(v); }
  // Both flags are set at once, so changing one means passing the other's present value, as in
  // SetGraticuleEnable(false, g->MeridiansEnabled()).
  void SetGraticuleEnable(bool parallels, bool meridians) { SetGraticuleEnableImpl(parallels, meridians); }
  void ExcludeParallel(vrm::DegreesLatitude v) { ExcludeParallelImpl(v); }
  void ExcludeMeridian(vrm::DegreesLongitude v) { ExcludeMeridianImpl(v); }
  void AddParallel(vrm::DegreesLatitude v) { AddParallelImpl(v); }
  void AddMeridian(vrm::DegreesLongitude v) { AddMeridianImpl(v); }
  void RevertToBasicSet() { RevertToBasicSetImpl(); }
  void SetPrimaryPruningNorth(bool on, unsigned count, vrm::DegreesLatitude lat) { SetPrimaryPruningNorthImpl(on, count, lat); }
  void SetPrimaryPruningSouth(bool on, unsigned count, vrm::DegreesLatitude lat) { SetPrimaryPruningSouthImpl(on, count, lat); }
  void SetSecondaryPruningNorth(bool on, unsigned count, vrm::DegreesLatitude lat) { SetSecondaryPruningNorthImpl(on, count, lat); }
  void SetSecondaryPruningSouth(bool on, unsigned count, vrm::DegreesLatitude lat) { SetSecondaryPruningSouthImpl(on, count, lat); }
  void SetTropics(bool on) { SetTropicsImpl(on); }
  void SetPolarCircles(bool on) { SetPolarCirclesImpl(on); }
  void SetPrimeMeridian(vrm::DegreesLongitude v) { SetPrimeMeridianImpl(v); }
  void SetParallelOrigin(vrm::DegreesLatitude v) { SetParallelOriginImpl(v); }
  void SetMeridianOrigin(vrm::DegreesLongitude v) { SetMeridianOriginImpl(v); }

 protected:
  // Every function here is pure, so a derived class stays abstract until it has defined them all,
  // and Reset too.
  virtual Package PackageUpImpl() const = 0;
  virtual vrm::DegreesLatitude ParallelSpacingImpl() const = 0;
  virtual vrm::DegreesLongitude MeridianSpacingImpl() const = 0;
  virtual bool ParallelsEnabledImpl() const = 0;
  virtual bool MeridiansEnabledImpl() const = 0;
  virtual const LatitudeList& ParallelExclusionsImpl() const = 0;
  virtual const LatitudeList& ParallelAdditionsImpl() const = 0;
  virtual const LongitudeList& MeridianExclusionsImpl() const = 0;
  virtual const LongitudeList& MeridianAdditionsImpl() const = 0;
  virtual bool PrimaryPruningNorthImpl(unsigned& count, vrm::DegreesLatitude& lat) const = 0;
  virtual bool SecondaryPruningNorthImpl(unsigned& count, vrm::DegreesLatitude& lat) const = 0;
  virtual bool PrimaryPruningSouthImpl(unsigned& count, vrm::DegreesLatitude& lat) const = 0;
  virtual bool SecondaryPruningSouthImpl(unsigned& count, vrm::DegreesLatitude& lat) const = 0;
  virtual bool DrawTropicsImpl() const = 0;
  virtual bool DrawPolarCirclesImpl() const = 0;
  virtual vrm::DegreesLongitude PrimeMeridianImpl() const = 0;
  virtual vrm::DegreesLatitude ParallelOriginImpl() const = 0;
  virtual vrm::DegreesLongitude MeridianOriginImpl() const = 0;
  virtual Ptr CloneImpl() const = 0;
  virtual bool equal(const Class& other) const = 0;
  virtual void SetParallelSpacingImpl(vrm::DegreesLatitude v) = 0;
  virtual void SetMeridianSpacingImpl(vrm::DegreesLongitude v) = 0;
  virtual void SetGraticuleEnableImpl(bool parallels, bool meridians) = 0;
  virtual void ExcludeParallelImpl(vrm::DegreesLatitude v) = 0;
  virtual void ExcludeMeridianImpl(vrm::DegreesLongitude v) = 0;
  virtual void AddParallelImpl(vrm::DegreesLatitude v) = 0;
  virtual void AddMeridianImpl(vrm::DegreesLongitude v) = 0;
  virtual void RevertToBasicSetImpl() = 0;
  virtual void SetPrimaryPruningNorthImpl(bool on, unsigned count, vrm::DegreesLatitude lat) = 0;
  virtual void SetPrimaryPruningSouthImpl(bool on, unsigned count, vrm::DegreesLatitude lat) = 0;
  virtual void SetSecondaryPruningNorthImpl(bool on, unsigned count, vrm::DegreesLatitude lat) = 0;
  virtual void SetSecondaryPruningSouthImpl(bool on, unsigned count, vrm::DegreesLatitude lat) = 0;
  virtual void SetTropicsImpl(bool on) = 0;
  virtual void SetPolarCirclesImpl(bool on) = 0;
  virtual void SetPrimeMeridianImpl(vrm::DegreesLongitude v) = 0;
  virtual void SetParallelOriginImpl(vrm::DegreesLatitude v) = 0;
  virtual void SetMeridianOriginImpl(vrm::DegreesLongitude v) = 0;

 public:
  // Unlike the functions above, this one has no forwarder: callers reach the override directly.
  virtual void Reset() = 0;
};

// A graticule with the given spacings and the default settings. A spacing that is not
// finite or below kMinimumSpacing raises the setters' error, as the reader refuses it.
Ptr New(vrm::DegreesLatitude parallelSpacing, vrm::DegreesLongitude meridianSpacing);

// The special parallels.
constexpr double kPolarCircleLatitude = 66.56083;
// The two latitudes are complements: 90 - 23.439167 = 66.560833, which the polar circle keeps to
// five decimals. Change them together.
constexpr double kTropicLatitude = 23.439167;
// The finest spacing accepted, so that a graticule never produces an endless net.
constexpr double kMinimumSpacing = 1e-3;
constexpr unsigned kMaximumCount = 65535;

}  // namespace Graticule
