// The pseudocylindric family: sinusoidal, Mollweide and the projections built on
// them, Robinson, Snyder's minimum-error projections, and the other members of the
// family, with the family's registration table.
#include "Pseudocylindrics.h"
#include "PseudocylindricsHufnagel.h"

#include <cmath>
#include <iterator>

#include "IPersistable.h"
#include "ProjectionFactory.h"

using namespace pseudocylindrics;

// ---- sinusoidal ----

Vector2 SinusoidalEquatorial::FImpl(const SphericalCycle& p) const {
  return Vector2(WrappingLongitude(p) * vrm::Cos(p.phi), p.phi);
}

// The pole inverts to no point: its longitude is undetermined.
SphericalCycle SinusoidalEquatorial::FImpl(const Vector2& p) const {
  if (p.y < -vrm::piHalf || p.y > vrm::piHalf) return NoLocation();
  const double lambda = p.x / vrm::Cos(p.y);
  if (lambda < -vrm::pi || lambda > vrm::pi) return NoLocation();
  return Location(p.y, lambda);
}

void SinusoidalEquatorial::SetBoundariesImpl() { SetBounds(GetPseudocylindricPath(this)); }

std::shared_ptr<const IProjectionAnalyzer> SinusoidalEquatorial::MakeAnalyzerImpl() const {
  return std::make_shared<SinusoidalAnalyzer>(*this, Const().datum->ESquared());
}

std::shared_ptr<IProjection> SinusoidalEquatorial::CloneImpl() const {
  return std::make_shared<SinusoidalEquatorial>(*this);
}

double SinusoidalAnalyzer::XPartialPhiImpl(const Spherical& p) const { return -p.lambda * vrm::Sin(p.phi); }
double SinusoidalAnalyzer::XPartialLambdaImpl(const Spherical& p) const { return vrm::Cos(p.phi); }

void SinusoidalAnalyzer::PhiPartialsImpl(const Spherical& p, double& xphi, double& yphi) const {
  xphi = XPartialPhiImpl(p);
  yphi = YPartialPhiImpl(p);
}

void SinusoidalAnalyzer::LambdaPartialsImpl(const Spherical& p, double& xlambda, double& ylambda) const {
  xlambda = XPartialLambdaImpl(p);
  ylambda = YPartialLambdaImpl(p);
}

void SinusoidalAnalyzer::PartialsImpl(const Spherical& p, double& xphi, double& xlambda, double& yphi,
                                      double& ylambda) const {
  PhiPartialsImpl(p, xphi, yphi);
  LambdaPartialsImpl(p, xlambda, ylambda);
}

void SinusoidalAnalyzer::TissotABImpl(const Spherical& p, double& a, double& b) const {
  // The longitude wrapped without a cycle shift.
  const double m = std::fabs(CycleLongitude(p.lambda, 0) * vrm::Sin(p.phi));
  const double r = std::sqrt(m * m + 4);
  a = (r + m) / 2;
  b = (r - m) / 2;
}

double SinusoidalAnalyzer::TissotAImpl(const Spherical& p) const {
  double a, b;
  TissotABImpl(p, a, b);
  return a;
}

double SinusoidalAnalyzer::TissotBImpl(const Spherical& p) const {
  double a, b;
  TissotABImpl(p, a, b);
  return b;
}

vrm::Radians SinusoidalAnalyzer::ArealIsocolAzimuthImpl(const Spherical& p, double& north, double& east) const {
  north = 0;
  east = 0;
  return -vrm::Atan2(p.lambda * vrm::Cos(p.phi), vrm::Sin(p.phi));
}

SinusoidalDescriptor::SinusoidalDescriptor() : FamilyDescriptor("sinusoidal", "sinusoidal") {
  AddEquatorial<SinusoidalEquatorial>(AspectRecipe(AltNames("sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"),
                                                   AltNames("sinusoidal", "Sanson-Flamsteed", "Mercator equal-area"),
                                                   0x0B));
}

// ===========================================================================
// Registration: the family's one table, in registration order. A row not built
// yet is a null maker, which the initialiser skips; fill it in place.

const ProjectionDescriptorMakers& PseudocylindricMakers() {
  static const ProjectionDescriptorMakers makers = [] {
    const ProjectionDescriptorMaker table[] = {
        nullptr,  // 0 "trapezoidal" (TrapezoidalDescriptor)
        nullptr,  // 1 "The Times" (TheTimesDescriptor)
        nullptr,  // 2 "Fournier II" (FournierIIDescriptor)
        nullptr,  // 3 "Collignon" (CollignonDescriptor)
        nullptr,  // 4 "Nell-Hammer" (NellHammerDescriptor)
        nullptr,  // 5 "Nell" (NellDescriptor)
        nullptr,  // 6 "Apian II" (ApianusIIDescriptor)
        nullptr,  // 7 "loximuthal" (LoximuthalDescriptor)
        nullptr,  // 8 "Hatano asymmetric" (HatanoDescriptor)
        nullptr,  // 9 "McBryde S3" (McBrydeS3Descriptor)
        nullptr,  // 10 "quartic authalic" (QuarticAuthalicDescriptor)
        nullptr,  // 11 "Foucaut equal-area" (FoucautEqualAreaDescriptor)
        nullptr,  // 12 "Foucaut stereographic" (FoucautStereographicDescriptor)
        nullptr,  // 13 "Winkel I" (WinkelIDescriptor)
        nullptr,  // 14 "Winkel II" (WinkelIIDescriptor)
        nullptr,  // 15 "Wagner VI" (WagnerVIDescriptor)
        nullptr,  // 16 "Wagner V" (WagnerVDescriptor)
        nullptr,  // 17 "Wagner IV" (WagnerIVDescriptor)
        nullptr,  // 18 "Wagner III" (WagnerIIIDescriptor)
        nullptr,  // 19 "Wagner II" (WagnerIIDescriptor)
        nullptr,  // 20 "Wagner I" (WagnerIDescriptor)
        Maker<McBrydeThomasIDescriptor>(),  // 21 "McBryde-Thomas I"
        Maker<McBrydeThomasIIDescriptor>(),  // 22 "McBryde-Thomas II"
        Maker<UrmayevIDescriptor>(),  // 23 "Urmayev I"
        Maker<UrmayevIIDescriptor>(),  // 24 "Urmayev II"
        Maker<McBrydeThomasFPSDescriptor>(),  // 25 "McBryde-Thomas flat-pole sinusoidal"
        Maker<McBrydeThomasFPPDescriptor>(),  // 26 "McBryde-Thomas flat-pole parabolic"
        Maker<McBrydeThomasFPQDescriptor>(),  // 27 "McBryde-Thomas flat-pole quartic"
        nullptr,  // 28 "Putniṇš P1" (PutninsP1Descriptor)
        nullptr,  // 29 "Putniṇš P3" (PutninsP3Descriptor)
        nullptr,  // 30 "Putniṇš P5" (PutninsP5Descriptor)
        nullptr,  // 31 "Putniṇš P3´" (PutninsP3PDescriptor)
        nullptr,  // 32 "Putniṇš P5´" (PutninsP5PDescriptor)
        nullptr,  // 33 "Putniṇš P2" (PutninsP2Descriptor)
        nullptr,  // 34 "Putniṇš P4´" (PutninsP4PDescriptor)
        nullptr,  // 35 "Putniṇš P6´" (PutninsP6PDescriptor)
        nullptr,  // 36 "Putniṇš P6" (PutninsP6Descriptor)
        Maker<HyperellipticalDescriptor>(),  // 37 "hyperelliptical"
        nullptr,  // 38 "Craster parabolic" (CrasterParabolicDescriptor)
        nullptr,  // 39 "Putniṇš P1´" (PutninsP1PDescriptor)
        nullptr,  // 40 "Boggs eumorphic" (BoggsDescriptor)
        nullptr,  // 41 "Goode homolosine" (GoodeDescriptor)
        nullptr,  // 42 "Robinson" (RobinsonDescriptor)
        Maker<SinusoidalDescriptor>(),  // 43 "sinusoidal"
        nullptr,  // 44 "Snyder minimum-error flat-pole" (SnyderFlatDescriptor)
        nullptr,  // 45 "Snyder minimum-error pointed-pole" (SnyderPointedDescriptor)
        nullptr,  // 46 "Mollweide" (MollweideDescriptor)
        nullptr,  // 47 "Kavrayskiy V" (KavrayskiyVDescriptor)
        nullptr,  // 48 "Kavrayskiy VII" (KavrayskiyVIIDescriptor)
        nullptr,  // 49 "Eckert VI" (EckertVIDescriptor)
        nullptr,  // 50 "Eckert V" (EckertVDescriptor)
        nullptr,  // 51 "Eckert IV" (EckertIVDescriptor)
        nullptr,  // 52 "Eckert III+IV" (EckertIIIpIVDescriptor)
        nullptr,  // 53 "Eckert III" (EckertIIIDescriptor)
        nullptr,  // 54 "Eckert II" (EckertIIDescriptor)
        nullptr,  // 55 "Eckert I" (EckertIDescriptor)
        nullptr,  // 56 "Philbrick Sinu-Mollweide" (PhilbrickDescriptor)
        nullptr,  // 57 "HEALPix" (HEALPixDescriptor)
        nullptr,  // 58 "Atlantis" (AtlantisDescriptor)
        nullptr,  // 59 "Cabot" (CabotDescriptor)
        nullptr,  // 60 "Bromley" (BromleyDescriptor)
        nullptr,  // 61 "equal-area polynomial" (PolynomialDescriptor)
        Maker<HufnagelDescriptor>(),  // 62 "Hufnagel"
        GetHufnagelII,  // 63 "Hufnagel II"
        GetHufnagelIII,  // 64 "Hufnagel III"
        GetHufnagelIV,  // 65 "Hufnagel IV"
        GetHufnagelVII,  // 66 "Hufnagel VII"
        GetHufnagelIX,  // 67 "Hufnagel IX"
        GetHufnagelX,  // 68 "Hufnagel X"
        GetHufnagelXI,  // 69 "Hufnagel XI"
        GetHufnagelXII,  // 70 "Hufnagel XII"
        nullptr,  // 71 "sinucyli" (SinuCyliDescriptor)
        nullptr,  // 72 "Tobler-Mercator" (ToblerMercatorDescriptor)
        nullptr,  // 73 "simple equal-area homotopy" (CylindricSinusoidalDescriptor)
        nullptr,  // 74 "Equal Earth" (EqualEarthDescriptor)
        nullptr,  // 75 "Hölzel" (HoelzelDescriptor)
        nullptr,  // 76 "Gall-Bomford" (GallBomfordDescriptor)
        GetHufnagelV,  // 77 "Hufnagel V"
    };
    static_assert(std::size(table) == 78, "one row per registration");
    ProjectionDescriptorMakers built;
    for (const ProjectionDescriptorMaker& maker : table)
      if (maker) built.push_back(maker);
    return built;
  }();
  return makers;
}

namespace {

// The persistable filters, registered after the makers in this order; a row not
// built yet has a null reader.
const struct {
  const char* id;
  IPersistable::Factory reader;
} kFilters[] = {
    {"FoucautFilter", nullptr},        // RPOC_FoucautFilter::Factory
    {"UrmayevIFilter", RPOC_UrmayevIFilter::Factory},
    {"UrmayevIIPoleFilter", RPOC_UrmayevIIPoleFilter::Factory},
    {"UrmayevIIFilter", RPOC_UrmayevIIFilter::Factory},
    {"HEALPixFilter", nullptr},        // RPOC_HEALPixFilter::Factory
};

const bool kRegistered = [] {
  for (const ProjectionDescriptorMaker& maker : PseudocylindricMakers()) ProjectionDescriptors::Register(maker);
  for (const auto& filter : kFilters)
    if (filter.reader) IPersistable::RegisterPersistableObjectClass(ClassID(filter.id), filter.reader);
  return true;
}();
}  // namespace
