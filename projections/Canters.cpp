// Canters EU, and the file's registration table.
#include "Canters.h"

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "AspectList.h"
#include "BoundingPlaneCurves.h"
#include "GeographicRange.h"
#include "Interruption.h"
#include "ProjectionClass.h"
#include "ProjectionOutlines.h"
#include "ProjectionParameters.h"
#include "Transcendental.h"
#include "UserPathSpec.h"

namespace {

// Handed to the ProjectionDescriptor base by the descriptor's constructor.
constexpr IProjectionDescriptor::Version kVersion = 768;
constexpr unsigned kAuthalic = 8;
constexpr double kDeg = vrm::toRadians;

// The shears' coefficients, each table ending with the sentinel -999.
constexpr double kSentinel = -999;
// P(u) and Q(w) as ascending powers: F(u) = u P(u) shears along x and G(w) = w Q(w) along y.
// Editing a coefficient changes shapes but not areas, because FImpl divides the other coordinate
// by the same derivative.
constexpr double CoeffX1[] = {0.9991, kSentinel};
constexpr double CoeffY1[] = {1.0009, kSentinel};
constexpr double CoeffX2[] = {1.0004, -0.0053, kSentinel};
constexpr double CoeffY2[] = {1.001, 0.007, kSentinel};
constexpr double CoeffX3[] = {0.9937, -0.0066, -0.044, kSentinel};
constexpr double CoeffY3[] = {0.9939, 0.0043, -0.0137, kSentinel};
// Five entries make P a polynomial of degree 4 and F(u) = u P(u) one of degree 5, hence the fifth
// order.
constexpr double CoeffX5[] = {1.0011, -0.0053, -0.0444, -0.0217, 0.0306, kSentinel};
constexpr double CoeffY5[] = {1.0012, 0.0028, -0.0135, 0.0175, 0.0036, kSentinel};

// The entries before the sentinel; 1000 for a table without one among its first 1001.
constexpr uint64_t CountCoefficients(const double* table) {
  uint64_t n = 0;
  while (n <= 1000 && table[n] != kSentinel) ++n;
  // The cap bounds the scan, so a table without a sentinel gives 1000 rather than an endless
  // count.
  return n > 1000 ? 1000 : n;
}

// A table without its sentinel would be read beyond its end.
constexpr bool EndsWithSentinel(const double* table, std::size_t size) { return table[size - 1] == kSentinel; }
static_assert(EndsWithSentinel(CoeffX1, std::size(CoeffX1)) && EndsWithSentinel(CoeffY1, std::size(CoeffY1)) &&
              EndsWithSentinel(CoeffX2, std::size(CoeffX2)) && EndsWithSentinel(CoeffY2, std::size(CoeffY2)) &&
              EndsWithSentinel(CoeffX3, std::size(CoeffX3)) && EndsWithSentinel(CoeffY3, std::size(CoeffY3)) &&
              EndsWithSentinel(CoeffX5, std::size(CoeffX5)) && EndsWithSentinel(CoeffY5, std::size(CoeffY5)));

// Everything that varies with the polynomial order; Initialize copies one row into the
// projection's fields.
struct OrderRow {
  const double* x;
  const double* y;
  double spin;      // degrees
  double latitude;  // of the centre, degrees
};
// Indexed by CantersOblique::Order, so the rows must keep the order of that enumeration and of the
// names in the descriptor.
constexpr OrderRow kOrders[] = {{CoeffX1, CoeffY1, 30.48, 50},
                                {CoeffX2, CoeffY2, 2.21, 49},
                                {CoeffX3, CoeffY3, -9.7, 49},
                                {CoeffX5, CoeffY5, -9.09, 49}};
// Both shears of an order have the same degree: a mismatch would make every point NaN.
constexpr bool SameCounts() {
  for (const OrderRow& row : kOrders)
    if (CountCoefficients(row.x) != CountCoefficients(row.y)) return false;
  return true;
}
static_assert(SameCounts(), "the x and y tables of an order differ in length");

constexpr double kCentreLongitude = 7;
constexpr double kSouth = 20, kNorth = 80, kWest = -40, kEast = 90;

// sum a_k w^k and sum (k + 1) a_k w^k, by Horner's rule.
void Shear(const double* a, uint64_t n, double w, double& value, double& derivative) {
  // The derivative is that of w times the value, not of the value itself. With a = {1.0004,
  // -0.0053} and w = 0.1 the value goes from -0.0053 to 0.99987, and the derivative from -0.0106
  // to 0.99934. With n = 0 both stay 0 and the table is not read, so a null table is allowed.
  value = 0;
  derivative = 0;
  for (uint64_t k = n; k-- > 0;) {
    value = value * w + a[k];
    derivative = derivative * w + double(k + 1) * a[k];
  }
}

}  // namespace

// Derives all fields from the first parameter. Without an enumeration there, the spin stays NaN,
// the tables null and the count 0, and FImpl then yields NaN through its divisions by zero.
void CantersOblique::Initialize() {
  double latitude = 49, spin = vrm::Nan;
  fX = fY = nullptr;
  const ProjectionParameterArray* parameters = Const().parameters.get();
  if (parameters && parameters->size() > 0 && (*parameters)[0] &&
      (*parameters)[0]->GetType() == ProjectionParameterTypes::Enumeration) {
    const uint16_t order = dynamic_cast<const EnumerationParameterValue&>(*(*parameters)[0]).Get();
    // Values past the last row fall back to the fifth order, so 7 reads row 3 and the index cannot
    // leave the table.
    const OrderRow& row = kOrders[order < kFifth ? order : uint16_t(kFifth)];
    latitude = row.latitude;
    spin = row.spin;
    fX = row.x;
    fY = row.y;
  }
  fSpin = spin * kDeg;
  fCentre = ProjectionCenter(vrm::DegreesLatitude(latitude), vrm::DegreesLongitude(kCentreLongitude), vrm::Degrees(0));
  // The spin enters twice: here in the pole's centre, before the shears, and in fOutput, after
  // them. The shears therefore act along turned axes, and changing one of the two alone would
  // leave the map tilted.
  fRotation = std::make_shared<CoordinateRotation>(
      ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(-spin)),
      ProjectionCenter(vrm::Latitude(latitude * kDeg), vrm::Longitude(kCentreLongitude * kDeg), vrm::Radians(0)));
  // A fresh matrix, so that a repeated call does not add its turn to the previous one.
  fOutput = GraphicsMatrix();
  fOutput.Rotate(vrm::Radians(-spin * kDeg));
  const uint64_t nx = fX ? CountCoefficients(fX) : 0, ny = fY ? CountCoefficients(fY) : 0;
  // FImpl uses this one count for both tables, so it must be valid for each.
  fCount = nx == ny ? nx : 0;
  // Last, because the boundary curves are given this object and need its rotation, matrix and
  // count to be set.
  SetBoundariesImpl();
}

bool CantersOblique::InDomainImpl(const SphericalCycle& p) const {
  if (!InStandardGeographicRange(p)) return false;
  // The limits are inclusive and formed by the same products as in SetBoundariesImpl, so points on
  // the outline belong to the domain.
  return p.phi >= kSouth * kDeg && p.phi <= kNorth * kDeg && p.lambda >= kWest * kDeg && p.lambda <= kEast * kDeg;
}

Vector2 CantersOblique::FImpl(const SphericalCycle& p) const {
  if (!InDomainImpl(p)) return Vector2(vrm::Nan, vrm::Nan);
  // The north-polar Lambert azimuthal equal-area point of the rotated sphere.
  const SphericalCycle q = (*fRotation)(p);
  // The sine of half the distance from the rotated pole; twice it is the map radius. A point 30°
  // from the pole has sigma = sin 15° = 0.2588 and radius 0.5176.
  const double sigma = vrm::Sin(vrm::pi / 4 - q.phi / 2);
  double s, c;
  vrm::SinCos(q.lambda, &s, &c);
  const double u = 2 * sigma * s, v = -2 * sigma * c;
  // x' = F(u) = u P(u) with y' = v / F'(u), then y'' = G(w) = w Q(w) with x'' = x' / G'(w).
  double value, derivative;
  Shear(fX, fCount, u, value, derivative);
  // Both results must be taken before the next call overwrites value and derivative. Each shear
  // stretches one axis by its derivative and shrinks the other by it, so its area factor is 1.
  const double x1 = u * value, w = v / derivative;
  Shear(fY, fCount, w, value, derivative);
  // For the first order, (u, v) = (0.1, 0.2) gives x1 = 0.09991 and w = 0.20018, then (0.09982,
  // 0.20036) before the final turn.
  return fOutput.Apply(Vector2(x1 / derivative, w * value));
}

// The image of the box, anticlockwise from its south-west corner.
void CantersOblique::SetBoundariesImpl() {
  using namespace BoundingPlaneCurves;
  const vrm::Latitude south(kSouth * kDeg), north(kNorth * kDeg);
  const vrm::Longitude west(kWest * kDeg), east(kEast * kDeg);
  // Each curve begins where the one before it ends, which closes the path. The parallels name
  // their direction because two longitudes are joined by two arcs, here 130° or 230° long.
  SetBounds(OutlinePath({NewMeridian(this, west, south, north), NewParallel(this, north, west, east, East),
                         NewMeridian(this, east, north, south), NewParallel(this, south, east, west, West)}));
}

// ===========================================================================
// Descriptor

CantersDescriptor::CantersDescriptor()
    : ProjectionDescriptor(kVersion, UTF8String("Canters EU"), UTF8String("Canters EU"), UTF8String(), NewAzimuthal(),
                           std::make_shared<AspectList>()) {
  auto order = std::make_shared<EnumerationParameterValue>(UTF8String("Polynomial order"));
  // The position of a name is the value Initialize reads back, so the sequence must match Order
  // and kOrders.
  for (const char* name : {"First order", "Second order", "Third order", "Fifth order"}) *order += UTF8String(name);
  order->Pick(CantersOblique::kFifth);
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(order, true, true);
  // The centre given here, 49 N and 7 E, is that of the fifth order picked above.
  AddAspect<CantersOblique>(AspectsToFill(), Aspect::ProjectionAspects::Custom, AspectDatum(DatumModels::Spherical),
                            parameters, AltNames("Canters EU"), AltNames("Canters EU"),
                            std::make_shared<GlobalUserPathSpec>(),
                            ProjectionCenter(vrm::DegreesLatitude(49), vrm::DegreesLongitude(7), vrm::Degrees(0)),
                            ProjectionTraitsSet::FromBits(kAuthalic), IInterruption::NewNil(), 0, vrm::Longitude(0),
                            nullptr);
}

// ===========================================================================
// Registration

const ProjectionDescriptorMakers& CantersMakers() {
  // A function-local static is built on the first call, so the table is ready even when that call
  // comes from another static initialiser.
  static const ProjectionDescriptorMakers makers = {
      [] { return ProjectionDescriptorPtr(std::make_shared<CantersDescriptor>()); },  // "Canters EU"
  };
  return makers;
}

namespace {
// The constant exists for its initialiser, whose side effect registers the family.
const bool kRegistered = ProjectionDescriptors::RegisterFamily(CantersMakers());
}  // namespace
