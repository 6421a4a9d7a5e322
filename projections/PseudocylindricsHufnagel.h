#pragma once
// Pseudocylindrics with pole lines and auxiliary angles: McBryde-Thomas I and II
// and the flat-pole sinusoidal, parabolic and quartic; Urmayev I and II with their
// filters; hyperelliptical; Hufnagel and its nine presets.
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "IPersistable.h"
#include "ProjectionParameters.h"
#include "Pseudocylindrics.h"

// ===========================================================================
// McBryde-Thomas I: x = (q/p) lambda cos phi / cos(phi/q), y = p sin(phi/q).

class McBrydeThomasIEquatorial : public Projection {
  VRM_PROJECTION(McBrydeThomasIEquatorial)

 public:
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_IMAGED_START_INVERSE(McBrydeThomasIEquatorial)

 private:
  double fP = vrm::Nan, fInverseQ = vrm::Nan, fXFactor = vrm::Nan;
  // 1 / p and q, for the start.
  double fInverseP = vrm::Nan, fQ = vrm::Nan;
};

class McBrydeThomasIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeThomasIDescriptor();
};

// ===========================================================================
// McBryde-Thomas II: C1 sin(theta/C2) + sin theta = C3 sin phi,
// x = Cx lambda (1 + 3 cos theta / cos(theta/C2)), y = Cy sin(theta/C2).

class McBrydeThomasIIEquatorial : public Projection {
  VRM_PROJECTION(McBrydeThomasIIEquatorial)

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;

 private:
  double fC2 = vrm::Nan, fCy = vrm::Nan, fCx = vrm::Nan, fC3 = vrm::Nan, fInverseC2 = vrm::Nan,
         fInverseC3 = vrm::Nan, fC1 = vrm::Nan, fTolerance = vrm::Nan;
};

class McBrydeThomasIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeThomasIIDescriptor();
};

// ===========================================================================
// Urmayev I and II: sin psi = beta sin phi; x = C lambda cos psi, y = psi/(beta C),
// times 1 + (s/3) psi^2 in II. Their filters accept [0, 1].

// The range [0, 1] with a fallback; Self gives ClassName(), kFallback and kWritten
// (the version word it writes).
template <class Self>
class UrmayevRangeFilter : public RealFilter {
 public:
  ClassID GetClassID() const override { return Self::ClassName(); }
  void PersistToImpl(PersistOStream& os) const override { os << PersistObjectVersion(Self::kWritten); }
  bool operator==(const RealFilter& other) const override { return typeid(other) == typeid(Self); }
  std::shared_ptr<RealFilter> Clone() const override { return std::make_shared<Self>(); }
  bool Verify(const double& value) const override { return value >= 0 && value <= 1; }
  bool Verify(const double& value, double* corrected) const override {
    const bool ok = Verify(value);
    *corrected = ok ? value : Self::kFallback;
    return ok;
  }
};

// A range filter whose older version 0x3000000 stored v where sqrt(1 - v^2) is now
// kept: the reader marks such a filter, and its Update converts the value read after it.
template <class Self>
class UrmayevConvertingFilter : public UrmayevRangeFilter<Self> {
 public:
  static constexpr uint32_t kWritten = 0x3000001;
  static constexpr uint32_t kOldForm = 0x3000000;
  UrmayevConvertingFilter() = default;
  explicit UrmayevConvertingFilter(PersistIStream& is);
  void Update(double& value) const override;
  bool ConvertsOldForm() const { return fOldForm; }

 private:
  bool fOldForm = false;
};

class UrmayevIFilter : public UrmayevConvertingFilter<UrmayevIFilter> {
 public:
  static constexpr double kFallback = 0.5;
  static const char* ClassName() { return "UrmayevIFilter"; }
  using UrmayevConvertingFilter::UrmayevConvertingFilter;
};

class UrmayevIIFilter : public UrmayevConvertingFilter<UrmayevIIFilter> {
 public:
  static constexpr double kFallback = 0.41421356237309515;
  static const char* ClassName() { return "UrmayevIIFilter"; }
  using UrmayevConvertingFilter::UrmayevConvertingFilter;
};

// Knows only the version 0x3000000.
class UrmayevIIPoleFilter : public UrmayevRangeFilter<UrmayevIIPoleFilter> {
 public:
  static constexpr double kFallback = 0.8;
  static constexpr uint32_t kWritten = 0x3000000;
  static const char* ClassName() { return "UrmayevIIPoleFilter"; }
  UrmayevIIPoleFilter() = default;
  explicit UrmayevIIPoleFilter(PersistIStream& is) { ReadAndCheckVersion(is, kWritten); }
};

struct RPOC_UrmayevIFilter {
  static IPersistable* Factory(PersistIStream& is) { return new UrmayevIFilter(is); }
};
struct RPOC_UrmayevIIPoleFilter {
  static IPersistable* Factory(PersistIStream& is) { return new UrmayevIIPoleFilter(is); }
};
struct RPOC_UrmayevIIFilter {
  static IPersistable* Factory(PersistIStream& is) { return new UrmayevIIFilter(is); }
};

class UrmayevIEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  static constexpr double kC = 0.8773826753016617;
  VRM_PROJECTION(UrmayevIEquatorial)

  double Beta() const { return fBeta; }
  double XFactor() const { return fC; }
  double YFactor() const { return fYFactor; }

 private:
  double fBeta = vrm::Nan, fC = vrm::Nan, fYFactor = vrm::Nan;
};

class UrmayevIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  UrmayevIDescriptor();
};

class UrmayevIIEquatorial : public Projection {
  VRM_PROJECTION(UrmayevIIEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

  double Beta() const { return fBeta; }
  double XFactor() const { return fC; }
  double ThirdOfAreaScale() const { return fQ; }
  double YFactor() const { return fYFactor; }

 private:
  double fBeta = vrm::Nan, fC = vrm::Nan, fQ = vrm::Nan, fYFactor = vrm::Nan;
};

class UrmayevIIDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  UrmayevIIDescriptor();
};

// ===========================================================================
// McBryde-Thomas flat-pole sinusoidal: theta/2 + sin theta = (1 + pi/4) sin phi,
// x = (2/3) C lambda (1/2 + cos theta), y = C theta.

class McBrydeThomasFPSEquatorial : public Projection {
  VRM_PROJECTION(McBrydeThomasFPSEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(McBrydeThomasFPSEquatorial)

 private:
  double fScale = vrm::Nan, fXRatio = vrm::Nan, fTolerance = vrm::Nan;
};

class McBrydeThomasFPSDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeThomasFPSDescriptor();
};

// ===========================================================================
// McBryde-Thomas flat-pole parabolic: sin theta = (7/(3 sqrt 6)) sin phi,
// x = sqrt(6/7) lambda (2 cos(2 theta/3) - 1), y = (9/sqrt 7) sin(theta/3).

class McBrydeThomasFPPEquatorial : public Projection {
  VRM_PROJECTION(McBrydeThomasFPPEquatorial)
  bool BoundedByTheOuterMeridians() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(McBrydeThomasFPPEquatorial)

 private:
  double fSineFactor = vrm::Nan, fXFactor = vrm::Nan, fYFactor = vrm::Nan, fThird = vrm::Nan,
         fTwoThirds = vrm::Nan;
};

class McBrydeThomasFPPDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeThomasFPPDescriptor();
};

// ===========================================================================
// McBryde-Thomas flat-pole quartic: sin theta + sin(theta/2) = (1 + sqrt2/2) sin phi,
// x = Cx lambda (1 + 2 cos theta / cos(theta/2)), y = Cy sin(theta/2).

class McBrydeThomasFPQEquatorial : public Projection {
  VRM_PROJECTION(McBrydeThomasFPQEquatorial)
  bool RowsNarrowTowardThePoles() const override { return true; }

 protected:
  VRM_CLOSED_FORM_INVERSE(McBrydeThomasFPQEquatorial)

 private:
  double fSqrt2 = vrm::Nan, fXFactor = vrm::Nan, fYFactor = vrm::Nan, fTolerance = vrm::Nan;
};

class McBrydeThomasFPQDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  McBrydeThomasFPQDescriptor();
};

// ===========================================================================
// Hyperelliptical: the half-width at ordinate Y is g(Y) = alpha + (1 - alpha)(1 - |Y/gamma|^k)^(1/k),
// and a parallel lies where the area Z(Y) = integral of g from 0 to Y equals |sin phi|.
// A horizontal stretch h scales x by h and y by 1/h.

class HyperellipticalEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  HyperellipticalEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                            const ProjectionCenter& centerSetting,
                            std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) {
    Initialize();
  }
  HyperellipticalEquatorial(const HyperellipticalEquatorial& source)
      : Projection(source), fStartTable(source.fStartTable) {
    Initialize();
  }

  // Z(Y) for 0 <= Y <= gamma; integral receives gamma times the integral of the
  // superellipse's half-width from 0 to Y, halfWidth (gamma^k - Y^k)^(1/k).
  double HyperYleft(double Y, double& integral, double& halfWidth) const;

  double Alpha() const { return fAlpha; }
  double Gamma() const { return fGamma; }
  double TestValue() const { return fTestValue; }
  double PoleOrdinate() const { return fYLeft; }
  // Where the forward's Newton iteration for the ordinate of area S starts.
  double StartOrdinate(double S) const;

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();
  double Start(double S) const;
  double Area(double Y, double& integral, double& halfWidth) const;
  double fAlpha = vrm::Nan, fGamma = vrm::Nan, fInverseGamma = vrm::Nan, fK = vrm::Nan, fInverseK = vrm::Nan,
         fProfileFactor = vrm::Nan, fGammaToK = vrm::Nan, fTestValue = vrm::Nan, fYLeft = vrm::Nan,
         fStretch = vrm::Nan, fInverseStretch = vrm::Nan;
  // The integral of (1 - (t/gamma)^k)^(1/k) from 0 to gamma, over gamma.
  double fFullProfile = vrm::Nan;
  bool fNoPoleLine = false;
  // Nodes of the area along the ordinate, equally spaced from 0 to the pole line, for the
  // iteration's start; shared by copies, empty where the area does not rise along the ordinate.
  struct StartNode {
    double z, y, slope, gap;  // the area, the ordinate, dY/dZ and the next node's area less z
  };
  // The nodes, with buckets equally spaced in the area: bucket j begins at j times the last
  // node's area over the bucket count, and first[j] is the first node above that.
  struct StartTable {
    std::vector<StartNode> nodes;
    std::vector<uint32_t> first;
    double inverseWidth = 0;
  };
  std::shared_ptr<const StartTable> fStartTable;
  // The coefficients of the two series of the area, 2F1(1, (2 + k)/k; (k + 1)/k; z) and
  // 2F1(1 + 1/k, 1 - 1/k; (1 + 1/k) + 1; u), as the general series builds them.
  std::vector<double> fAreaTerms, fTailTerms;
  bool fAreaTermsPositive = false, fTailTermsPositive = false;  // no coefficient below 0
};

class HyperellipticalDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  HyperellipticalDescriptor();
};

// ===========================================================================
// Hufnagel: x = (k m/pi) lambda r(psi) cos psi, y = (k/m) r(psi) sin psi with
// r^2 = 1 + A cos 2psi + B cos 4psi and (k^2/4) G(psi) = pi sin phi; psi = psiMax
// at the poles. psiMax = 0 is the cylindric equal-area limit.

class HufnagelEquatorial : public Projection {
 public:
  bool BoundedByTheOuterMeridians() const override { return true; }
  HufnagelEquatorial(std::shared_ptr<const Datum> datum, const ProjectionCenter& aspectCenter,
                     const ProjectionCenter& centerSetting,
                     std::shared_ptr<const ProjectionParameterArray> parameters, ProjectionTraitsSet traits)
      : Projection(std::move(datum), aspectCenter, centerSetting, std::move(parameters), traits) { Initialize(); }
  HufnagelEquatorial(const HufnagelEquatorial& source)
      : Projection(source), fPhiStart(source.fPhiStart), fYStart(source.fYStart), fNodeTrig(source.fNodeTrig) {
    Initialize();
  }

  double PsiFromPhi(vrm::Latitude phi) const;
  double PsiFromY(double Y) const;
  double AreaScale() const { return fK; }
  double AspectFactor() const { return fM; }

 protected:
  SphericalCycle FImpl(const Vector2& p) const override;
  Vector2 FImpl(const SphericalCycle& p) const override;
  void SetBoundariesImpl() override;
  std::shared_ptr<IProjection> CloneImpl() const override;

 private:
  void Initialize();
  // The sines and cosines of 2psi, 4psi and 6psi, from one evaluation.
  struct Harmonics {
    explicit Harmonics(double psi);
    // From the sine and cosine of psi.
    Harmonics(double s, double c);
    void Multiples();
    double s2, c2, s4, c4, s6, c6;
  };
  // Each also gives the sine and cosine of the angle it returns.
  double PsiFromPhi(double phi, double& s, double& c) const;
  double PsiFromY(double Y, double& s, double& c) const;
  // With psiMax 90 degrees: G(90) - G(90 - d) without cancellation, its slope, and the d of
  // 90 - |phi| (its sine and cosine too).
  double TopGap(double d) const;
  double TopGapSlope(double d) const;
  double GapFromColatitude(double colatitude, double& s, double& c) const;
  // The sine and cosine of psi in [0, psiMax] from those of the nearest node, turned; false
  // elsewhere.
  bool NodeSinCos(double psi, double& s, double& c) const;
  double RSquared(const Harmonics& h) const;
  double G(double psi, const Harmonics& h) const;
  double GPrime(const Harmonics& h) const;

  bool fCylindric = false;
  double fA = vrm::Nan, fB = vrm::Nan, fK = vrm::Nan, fInverseK = vrm::Nan, fM = vrm::Nan, fInverseM = vrm::Nan,
         fInversePi = vrm::Nan, fRatio = vrm::Nan;
  std::vector<double> fQ, fPsi, fPhi;
  double fPsiMax = vrm::Nan;
  // Where the iterations start: psi from (k^2/4) G(psi) and from sin psi r(psi); shared by copies.
  std::shared_ptr<const pseudocylindrics::NewtonStartTable> fPhiStart, fYStart;
  // The sine and cosine of psi at nodes j psiMax / kNodes, each as a double and the rest to its
  // long-double value, four numbers a node; shared by copies.
  static constexpr int kNodes = 512;
  std::shared_ptr<const std::vector<double>> fNodeTrig;
  double fNodeStep = vrm::Nan, fInverseNodeStep = vrm::Nan, fNodeBound = vrm::Nan;
};

class HufnagelDescriptor : public pseudocylindrics::FamilyDescriptor {
 public:
  HufnagelDescriptor();
};

// The presets of "Hufnagel": its factory cloned with fixed parameters.
#define VRM_HUFNAGEL_PRESET(Class_)                                                     \
  class Class_ : public SpecializationDescriptor {                                      \
   public:                                                                              \
    Class_(const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory);        \
  }
VRM_HUFNAGEL_PRESET(HufnagelIIDescriptor);
VRM_HUFNAGEL_PRESET(HufnagelIII);
VRM_HUFNAGEL_PRESET(HufnagelIV);
VRM_HUFNAGEL_PRESET(HufnagelV);
VRM_HUFNAGEL_PRESET(HufnagelVII);
VRM_HUFNAGEL_PRESET(HufnagelIX);
VRM_HUFNAGEL_PRESET(HufnagelX);
VRM_HUFNAGEL_PRESET(HufnagelXI);
VRM_HUFNAGEL_PRESET(HufnagelXII);
#undef VRM_HUFNAGEL_PRESET

ProjectionDescriptorPtr GetHufnagelII();
ProjectionDescriptorPtr GetHufnagelIII();
ProjectionDescriptorPtr GetHufnagelIV();
ProjectionDescriptorPtr GetHufnagelV();
ProjectionDescriptorPtr GetHufnagelVII();
ProjectionDescriptorPtr GetHufnagelIX();
ProjectionDescriptorPtr GetHufnagelX();
ProjectionDescriptorPtr GetHufnagelXI();
ProjectionDescriptorPtr GetHufnagelXII();
