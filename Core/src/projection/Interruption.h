#pragma once
// Interruptions: how a map cuts the world into lobes drawn side by side. The
// uninterrupted map holds the nil interruption.
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "IPersistable.h"
#include "IProjection.h"
#include "NumericalInverse.h"
#include "SphericalTransform.h"

class ProjectionCenter;

namespace IInterruption {

// A lobe: (west edge, central meridian) in degrees. A list runs west to east from
// -180; each lobe reaches the next west edge, the last one 180.
typedef std::pair<vrm::DegreesLongitude, vrm::DegreesLongitude> Lobe;
typedef std::vector<Lobe> LobeList;

class Error : public std::exception {
 public:
  explicit Error(unsigned code) noexcept : fCode(code) {}
  unsigned Code() const { return fCode; }
  const char* what() const noexcept override;

 private:
  unsigned fCode;
};

// Raises code 0 unless the list is empty or starts at -180 with finite values and
// strictly increasing west edges.
void CheckLobes(const LobeList& lobes);
// The stream form of a lobe list: a standard container of tagged pairs.
void SaveLobes(PersistOStream& os, const LobeList& lobes);
LobeList LoadLobes(PersistIStream& is);

// Immutable once built; shared by pointer and replaced as a whole.
class Base : public IPersistable {
 public:
  ~Base() override = default;
  ClassID GetClassID() const override { return GetClassIDImpl(); }

  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptor(const ForwardTransformation& f) const {
    return GetForwardInterceptorImpl(f);
  }
  std::shared_ptr<Base> Clone() const { return CloneImpl(); }
  // The outline of the interrupted map; empty when the projection's own holds.
  PlanePathListPtr Boundary(const ForwardTransformation& f) const { return BoundaryImpl(f); }
  bool empty() const { return emptyImpl(); }
  // Writes the centre the interruption needs; true when the map must adopt it.
  bool Center(ProjectionCenter& centre) const { return CenterImpl(centre); }
  unsigned CycleCount() const { return CycleCountImpl(); }
  virtual bool equal(const Base& other) const = 0;

 protected:
  virtual std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const = 0;
  virtual std::shared_ptr<Base> CloneImpl() const = 0;
  virtual PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const = 0;
  virtual bool emptyImpl() const { return false; }
  virtual bool CenterImpl(ProjectionCenter& centre) const = 0;
  virtual unsigned CycleCountImpl() const { return 1; }
  virtual ClassID GetClassIDImpl() const = 0;
};

// Cuts nothing.
class Nil : public Base {
 public:
  Nil() = default;
  explicit Nil(PersistIStream& is);
  static const char* ClassName() { return "IInterruption::Nil"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation&) const override { return nullptr; }
  bool emptyImpl() const override { return true; }
  bool CenterImpl(ProjectionCenter&) const override { return false; }
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }
};

// Lobes bounded by meridians, one list per hemisphere.
class Equatorial : public Base {
 public:
  // Raises code 0 for a list CheckLobes refuses.
  Equatorial(LobeList north, LobeList south, bool setsCenter, vrm::DegreesLongitude centralLongitude);
  Equatorial(const Equatorial&) = default;
  explicit Equatorial(PersistIStream& is);
  static const char* ClassName() { return "IInterruption::Equatorial"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;

  const LobeList& NorthLobes() const { return fNorth; }
  const LobeList& SouthLobes() const { return fSouth; }
  bool SetsCenter() const { return fSetsCenter; }
  vrm::DegreesLongitude CentralLongitude() const { return fCentralLongitude; }

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const override;
  bool CenterImpl(ProjectionCenter& centre) const override;
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }

 private:
  LobeList fNorth, fSouth;
  vrm::DegreesLongitude fCentralLongitude;
  bool fSetsCenter;
};

// n lobes around each pole.
class Rosette : public Base {
 public:
  // The count is not checked here.
  Rosette(unsigned goreCount, bool symmetric) : fGoreCount(goreCount), fSymmetric(symmetric) {}
  Rosette(const Rosette&) = default;
  // Raises code 2 for a count outside 2 ... 45.
  explicit Rosette(PersistIStream& is);
  static const char* ClassName() { return "IInterruption::Rosette"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;
  virtual unsigned GoreCount() const { return fGoreCount; }
  virtual bool GetSymmetry() const { return fSymmetric; }

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const override;
  bool CenterImpl(ProjectionCenter& centre) const override;
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }

 private:
  uint32_t fGoreCount;
  bool fSymmetric;
};

// The fixed interruption of the Philbrick Sinu-Mollweide map.
class Philbrick : public Base {
 public:
  Philbrick() { Initialize(); }
  explicit Philbrick(PersistIStream& is);
  static const char* ClassName() { return "IInterruption::Philbrick"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;
  // Builds the two rotations between the map frame and the cut frame.
  void Initialize();
  const SphericalTransformPtr& ForwardRotation() const { return fForwardRotation; }
  const SphericalTransformPtr& ReverseRotation() const { return fReverseRotation; }

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const override;
  bool CenterImpl(ProjectionCenter& centre) const override;
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }

 private:
  SphericalTransformPtr fForwardRotation, fReverseRotation;
};

// Equatorial lobes beyond a band of latitude |psi| that stays uninterrupted.
class PartialEquatorial : public Base {
 public:
  // Raises code 0 for a list CheckLobes refuses.
  PartialEquatorial(LobeList north, LobeList south, bool setsCenter, vrm::DegreesLongitude centralLongitude,
                    vrm::DegreesLatitude bandLatitude);
  PartialEquatorial(const PartialEquatorial&) = default;
  explicit PartialEquatorial(PersistIStream& is);
  static const char* ClassName() { return "IInterruption::PartialEquatorial"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;
  vrm::DegreesLatitude BandLatitude() const { return fBandLatitude; }

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const override;
  bool CenterImpl(ProjectionCenter& centre) const override;
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }

 private:
  LobeList fNorth, fSouth;
  vrm::DegreesLongitude fCentralLongitude;
  bool fSetsCenter;
  vrm::DegreesLatitude fBandLatitude;
};

// ---------------------------------------------------------------------------
// Interceptors. Each holds its own copy of the lobe lists it reads.

// The lobe of a longitude in radians: its index, or -1 when none holds it.
int FindLobe(const LobeList& lobes, double lambda);

class EquatorialFunc : public ForwardInterceptor {
 public:
  EquatorialFunc(const ForwardTransformation& f, LobeList north, LobeList south);
  Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const override;
  SphericalCycle operator()(const SphericalCycle& p) const override;
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<EquatorialFunc>(*this); }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
  // The lobe's own point whose image moved by the lobe's offset is v, in the hemisphere that v's
  // ordinate points to, else in the other; the lobes nearest v's abscissa first.
  SphericalCycle Undone(const Vector2& v, const InverseTransformation& inverse) const override;
  // Beyond every lobe of the hemispheres within reach of v's ordinate, each the wrapped rows'
  // share between its edges moved by its offset.
  bool Beyond(const Vector2& v, double reach, double widest) const override;
  // x offsets of the lobes, placed so that the lobe holding longitude 0 stays where
  // the uninterrupted map draws it and neighbours meet on the latitude phi.
  static std::vector<double> FillDX(const ForwardTransformation& f, const LobeList& lobes, double phi = 0);
  // The point moved to its lobe's frame, its lobe index and hemisphere.
  SphericalCycle Adjust(const SphericalCycle& p, int& index, bool& north) const;

 protected:
  LobeList fNorth, fSouth;
  std::vector<double> fNorthDX, fSouthDX;
};

class RosetteFunc : public ForwardInterceptor {
 public:
  RosetteFunc(const ForwardTransformation& f, unsigned n, bool mirrored);
  Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const override;
  SphericalCycle operator()(const SphericalCycle& p) const override;
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<RosetteFunc>(*this); }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
  SphericalCycle Adjust(const SphericalCycle& p, double& rotation, bool& south) const;

 private:
  uint32_t fN;
  bool fMirrored;
  double fAlpha;
  Vector2 fNorthPole, fCenter, fSouthPole;
};

class PhilbrickInterceptor : public ForwardInterceptor {
 public:
  explicit PhilbrickInterceptor(const ForwardTransformation& f);
  Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const override;
  SphericalCycle operator()(const SphericalCycle& p) const override;
  std::shared_ptr<ForwardInterceptor> Clone() const override { return std::make_shared<PhilbrickInterceptor>(*this); }
  bool Warps() const override { return false; }
  bool Reverses() const override { return false; }
  SphericalCycle Calc(const SphericalCycle& p, double& offset) const;
  double OffsetNW() const { return fNW; }
  // The lobe's own point whose image moved by the lobe's offset is v: the main part first.
  SphericalCycle Undone(const Vector2& v, const InverseTransformation& inverse) const override;

 private:
  enum class Lobe { Main, NorthWest, NorthEast, SouthWest, SouthEast };
  Lobe LobeOf(const SphericalCycle& p) const;
  void Shift(Lobe lobe, double& turn, double& offset) const;

  SphericalTransformPtr fR1, fR2;
  double fNW, fNE, fSW, fSE;
  double fPhiStar;
};

class PartialEquatorialFunc : public EquatorialFunc {
 public:
  PartialEquatorialFunc(const ForwardTransformation& f, LobeList north, LobeList south, double psi);
  Vector2 operator()(const SphericalCycle& p, const ForwardTransformation& f) const override;
  SphericalCycle operator()(const SphericalCycle& p) const override;
  std::shared_ptr<ForwardInterceptor> Clone() const override {
    return std::make_shared<PartialEquatorialFunc>(*this);
  }
  // Within the band the uninterrupted point, beyond it a lobe's.
  SphericalCycle Undone(const Vector2& v, const InverseTransformation& inverse) const override;
  // The band's whole rows are not told apart from the lobes'.
  bool Beyond(const Vector2&, double, double) const override { return false; }

 private:
  double fPsi;
};

// ---------------------------------------------------------------------------
// Factories and presets; each call builds a new object.

std::shared_ptr<Base> NewNil();
// Copies the lists; raises code 0 for a list CheckLobes refuses.
std::shared_ptr<Base> NewEquatorial(const LobeList& north, const LobeList& south, bool setsCenter,
                                    vrm::DegreesLongitude centralLongitude);
// Raises code 2 unless 2 <= count <= 45.
std::shared_ptr<Base> NewRosette(unsigned count, bool symmetric);
std::shared_ptr<Base> NewPhilbrick();

std::shared_ptr<Base> NewBoggs();
std::shared_ptr<Base> NewBoggs2();
std::shared_ptr<Base> NewGoodeContinental();
std::shared_ptr<Base> NewGoodeOceanic();
std::shared_ptr<Base> NewMcBryde();
std::shared_ptr<Base> NewEastWestHemispheres();
std::shared_ptr<Base> NewSegmented();
std::shared_ptr<Base> NewSinoidal();
// n equal lobes in both hemispheres; raises code 1 unless 3 <= n <= 45.
std::shared_ptr<Base> NewGore(unsigned n);

enum class Styles : unsigned {
  None = 0,
  Boggs = 1,
  GoodeContinental = 2,
  GoodeOceanic = 3,
  Gores = 4,
  Hemispheres = 5,
  McBryde = 6,
  Philbrick = 7,
  Rosette = 8,
  Segmented = 9,
  Sinoidal = 10,
};

// The interruption of a style; count and symmetry serve gores and rosettes.
std::shared_ptr<Base> Construct(Styles style, unsigned count, bool symmetric);
// The style of an interruption, recognised by exact equality with a fresh preset.
Styles Analyze(const std::shared_ptr<const Base>& interruption, unsigned& count, bool& symmetric);

}  // namespace IInterruption
