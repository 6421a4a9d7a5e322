/*
 * Blends two map descriptors into one at a fraction between 0 and 1. Control enters at the last
 * function, which returns a copy at either end and otherwise picks a route. Maps sharing a
 * projection have their parameters, center, matrix and other settings mixed one by one. Maps with
 * different projections get a new projection built from both, and then just some of the settings
 * are mixed. The helpers take weights w1 and w2 that are expected to sum to 1, and they throw an
 * Error when two settings have no meaningful mixture.
 */
#include <cmath>

#include "BlendedProjection.h"
#include "Datum.h"
#include "Graticule.h"
#include "Interruption.h"
#include "MapPageItemChurnDescriptor.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

namespace BlendedProjection {

namespace {

// Values already in [-pi, pi] come back untouched, so both ends survive as given. Anything else is
// shifted by whole turns into [-pi, pi): 3.5 gives floor(6.64 / 6.28) = 1 turn and becomes about
// -2.78.
double WrapPi(double x) {
  return (x < -vrm::pi || x > vrm::pi) ? x - 2 * vrm::pi * std::floor((x + vrm::pi) / (2 * vrm::pi)) : x;
}

// Both values must really be of type V, or the reference casts throw std::bad_cast. The result
// starts as a copy of a, so whatever V holds besides the value handed to Set comes from the first
// map.
template <class V, class Mix>
ProjectionParameterValuePtr Mixed(const ProjectionParameterValue& a, const ProjectionParameterValue& b, Mix mix) {
  const V& x = dynamic_cast<const V&>(a);
  const V& y = dynamic_cast<const V&>(b);
  auto out = std::make_shared<V>(x);
  out->Set(mix(x.Get(), y.Get()));
  return out;
}

// The point at fraction f of the great circle from a to b on the unit sphere.
Spherical AlongGreatCircle(const Spherical& a, const Spherical& b, double f) {
  const Vector3 p(a), q(b);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN, hence the clamp.
  const double dot = std::clamp(p.x * q.x + p.y * q.y + p.z * q.z, -1.0, 1.0);
  const double omega = std::acos(dot);
  // Coincident points would divide by sin(0) below.
  if (omega == 0) return a;
  // Spherical interpolation weights. For points 90 degrees apart and f = 0.25, u is sin(67.5°) =
  // 0.924 and v is sin(22.5°) = 0.383, which keeps the result on the unit sphere.
  const double s = std::sin(omega), u = std::sin((1 - f) * omega) / s, v = std::sin(f * omega) / s;
  return Spherical(Vector3(u * p.x + v * q.x, u * p.y + v * q.y, u * p.z + v * q.z));
}

}  // namespace

// Mixes entry by entry, so both arrays need the same length and the same type at each index.
// Numbers and angles mix linearly, counts must land on a whole number, and text is taken from A.
std::shared_ptr<ProjectionParameterArray> BlendParameters(const ProjectionParameterArray& A, double w1,
                                                          const ProjectionParameterArray& B, double w2) {
  if (A.size() != B.size()) throw Error(Error::eIncompatibleParameters);
  // Weights of exactly 0 and 1 select one side outright, which is the one situation in which
  // booleans can be handled.
  const bool fractional = (w1 != 0 && w1 != 1) || (w2 != 0 && w2 != 1);
  auto linear = [&](double a, double b) { return w1 * a + w2 * b; };
  // Accepts a mixture only within 1e-12 of an integer: 2 and 4 at equal weights give 3, while 2
  // and 3 give 2.5 and throw.
  auto whole = [&](double a, double b) {
    const double v = linear(a, b), r = std::round(v);
    if (std::fabs(v - r) > 1e-12) throw Error(Error::eNonIntegerParameters);
    return r;
  };
  // The operands are taken by value so that decltype names the plain angle type, which is then
  // rebuilt from the mixed number.
  auto angle = [&](auto x, auto y) { return decltype(x)(linear(x.Value(), y.Value())); };
  auto integral = [&](auto x, auto y) { return static_cast<decltype(x)>(whole(double(x), double(y))); };
  auto out = std::make_shared<ProjectionParameterArray>();
  for (unsigned long i = 0; i < A.size(); ++i) {
    const ProjectionParameterValue& a = *A[i];
    const ProjectionParameterValue& b = *B[i];
    if (a.GetType() != b.GetType()) throw Error(Error::eIncompatibleParameters);
    ProjectionParameterValuePtr entry;
    switch (a.GetType()) {
      case ProjectionParameterTypes::Boolean:
        // A fractional weight is refused even when both flags agree, because the values are not
        // compared here.
        if (fractional) throw Error(Error::eNonIntegerParameters);
        entry = Mixed<BooleanParameterValue>(a, b, [&](bool x, bool y) { return w1 == 0 ? y : x; });
        break;
      case ProjectionParameterTypes::Real:
        entry = Mixed<RealParameterValue>(a, b, linear);
        break;
      case ProjectionParameterTypes::Degrees:
        entry = Mixed<DegreesParameterValue>(a, b, angle);
        break;
      case ProjectionParameterTypes::Radians:
        entry = Mixed<RadiansParameterValue>(a, b, angle);
        break;
      case ProjectionParameterTypes::Latitude:
        entry = Mixed<LatitudeParameterValue>(a, b, angle);
        break;
      case ProjectionParameterTypes::Longitude:
        entry = Mixed<LongitudeParameterValue>(a, b, angle);
        break;
      case ProjectionParameterTypes::ArcDistance:
        entry = Mixed<ArcDistanceParameterValue>(a, b, angle);
        break;
      case ProjectionParameterTypes::SphericalPoint:
        entry = Mixed<SphericalPointParameterValue>(a, b, [&](const SphericalDegrees& x, const SphericalDegrees& y) {
          // The mixed longitude is wrapped back into range, and the height is set to 0 whatever
          // the inputs held.
          return SphericalDegrees(linear(x.latitude, y.latitude),
                                  WrapLongitudeDegrees(linear(x.longitude, y.longitude)), 0);
        });
        break;
      case ProjectionParameterTypes::Cartesian:
        entry = Mixed<CartesianParameterValue>(
            a, b, [&](const Vector2& x, const Vector2& y) { return Vector2(linear(x.x, y.x), linear(x.y, y.y)); });
        break;
      case ProjectionParameterTypes::Character:
        entry = Mixed<CharacterParameterValue>(a, b, integral);
        break;
      case ProjectionParameterTypes::Whole:
        entry = Mixed<WholeParameterValue>(a, b, integral);
        break;
      case ProjectionParameterTypes::Integer:
        entry = Mixed<IntegerParameterValue>(a, b, integral);
        break;
      case ProjectionParameterTypes::Enumeration: {
        const auto& x = dynamic_cast<const EnumerationParameterValue&>(a);
        const auto& y = dynamic_cast<const EnumerationParameterValue&>(b);
        const double r = whole(x.Get(), y.Get());
        // Cloning keeps the first map's enumeration as the base, and Pick then changes just the
        // selection. The selection itself passes through the same whole-number test as the counts.
        auto e = std::dynamic_pointer_cast<EnumerationParameterValue>(x.Clone());
        if (!e) throw Error(Error::eIncompatibleParameters);
        e->Pick(static_cast<uint16_t>(r));
        entry = e;
        break;
      }
      case ProjectionParameterTypes::String:
      case ProjectionParameterTypes::StaticText:
        // Text is not compared. The result shares A's entry rather than a copy, whatever the
        // weights are.
        entry = A[i];
        break;
      default:
        // Nil, union, and anything that cannot mix must agree.
        if (a != b) throw Error(Error::eIncompatibleParameters);
        entry = A[i];
        break;
    }
    // Visibility and enablement follow A, even where the value came from B.
    out->push_back(entry, A.Visible(static_cast<unsigned short>(i)), A.Enabled(static_cast<unsigned short>(i)));
  }
  return out;
}

// Tests without throwing the length and type conditions that BlendParameters enforces. Values are
// not examined, so a true result does not rule out a throw there, for instance over a non-integer
// count.
bool CheckParametersAndTypes(const ProjectionParameterArray& A, const ProjectionParameterArray& B) {
  if (A.size() != B.size()) return false;
  for (unsigned long i = 0; i < A.size(); ++i)
    if (A[i]->GetType() != B[i]->GetType()) return false;
  return true;
}

// Chooses the simplest path between the centers: along the parallel when latitude and spin agree,
// spin alone when the location agrees, and otherwise a great circle with the spin mixed beside it.
// The great circle uses w2 alone as its fraction, which relies on w1 being 1 - w2.
ProjectionCenter BlendCenters(const ProjectionCenter& c1, double w1, const ProjectionCenter& c2, double w2) {
  const double p1 = c1.Phi().Value(), p2 = c2.Phi().Value();
  const double l1 = c1.Lambda().Value(), l2 = c2.Lambda().Value();
  const double s1 = c1.Spin().Value();
  // Moved below by whole turns into [s1 - pi, s1 + pi) so that the spin takes the short way round.
  // With s1 = 3 and s2 = -2.5, s2 becomes 3.78, the halfway spin is 3.39, and wrapping gives
  // -2.89.
  double s2 = c2.Spin().Value();
  if (p1 == p2 && s1 == s2)
    return ProjectionCenter(c1.Phi(), vrm::Longitude(WrapPi(w1 * l1 + w2 * l2)), c1.Spin());
  if (p1 == p2 && l1 == l2) return ProjectionCenter(c1.Phi(), c1.Lambda(), vrm::Radians(w1 * s1 + w2 * s2));
  const Spherical p = AlongGreatCircle(Spherical(p1, l1), Spherical(p2, l2), w2);
  while (s1 - vrm::pi > s2) s2 += 2 * vrm::pi;
  while (s2 >= s1 + vrm::pi) s2 -= 2 * vrm::pi;
  return ProjectionCenter(vrm::Latitude(p.phi), vrm::Longitude(p.lambda), vrm::Radians(WrapPi(w1 * s1 + w2 * s2)));
}

// Maps the dynamic type to a code: 0 none, 1 globe, 2 box, 3 small circle, 4 XML.
// BlendUserBoundarySpec relies on these codes for its static casts, so a change here must be
// matched there.
int GetPathSpecType(const UserPathSpec& spec) {
  if (dynamic_cast<const NullUserPathSpec*>(&spec)) return 0;
  if (dynamic_cast<const GlobalUserPathSpec*>(&spec)) return 1;
  if (dynamic_cast<const CornersUserPathSpec*>(&spec)) return 2;
  if (dynamic_cast<const SmallCircleUserPathSpec*>(&spec)) return 3;
  if (dynamic_cast<const XMLUserPathSpec*>(&spec)) return 4;
  throw Error(Error::eIncompatibleBoundaries);
}

// Rejects pairs that have no intermediate shape, then handles the rest by kind. A missing boundary
// pairs only with another missing one, XML only with an equal XML, and a box never with a circle.
// These checks come before the weight shortcuts, so an incompatible pair throws even at weight 1.
std::shared_ptr<UserPathSpec> BlendUserBoundarySpec(const UserPathSpec& s1, double w1, const UserPathSpec& s2,
                                                    double w2) {
  const int k1 = GetPathSpecType(s1), k2 = GetPathSpecType(s2);
  if ((k1 == 0) != (k2 == 0)) throw Error(Error::eIncompatibleBoundaries);
  if (k1 == 0) return std::make_shared<NullUserPathSpec>();
  if (k1 == 1 && k2 == 1) return std::make_shared<GlobalUserPathSpec>();
  if ((k1 == 4) != (k2 == 4)) throw Error(Error::eIncompatibleBoundaries);
  if (k1 == 4) {
    if (!(s1 == s2)) throw Error(Error::eIncompatibleBoundaries);
    return s1.Clone();
  }
  if ((k1 == 2 && k2 == 3) || (k1 == 3 && k2 == 2)) throw Error(Error::eIncompatibleBoundaries);
  if (w1 == 1) return s1.Clone();
  if (w2 == 1) return s2.Clone();
  // Returns a copy of the box. The unchecked cast is valid only after the kind code has been found
  // to be 2.
  auto corners = [](const UserPathSpec& s) { return static_cast<const CornersUserPathSpec&>(s); };
  // The box's east raised by whole turns until it is not west of its west.
  auto eastOf = [](const CornersUserPathSpec& c) {
    // A box from west 170 to east -170 crosses the antimeridian; its east becomes 190, so the
    // width is 20 and not -340.
    double east = c.East().Value();
    while (c.West().Value() > east) east += 360;
    return east;
  };
  auto box = [](double north, double south, double west, double east) {
    return std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(north), vrm::DegreesLatitude(south),
                                                 vrm::DegreesLongitude(west), vrm::DegreesLongitude(east));
  };
  if (k1 == 2 && k2 == 2) {
    const CornersUserPathSpec a = corners(s1), b = corners(s2);
    // Mixing the raised easts keeps the edges in order: 170 to 190 and 150 to 170 at equal weights
    // give 160 to 180.
    return box(w1 * a.North().Value() + w2 * b.North().Value(), w1 * a.South().Value() + w2 * b.South().Value(),
               w1 * a.West().Value() + w2 * b.West().Value(), w1 * eastOf(a) + w2 * eastOf(b));
  }
  if (k1 == 2 || k2 == 2) {
    // A box against the globe widens about its middle meridian.
    const CornersUserPathSpec c = corners(k1 == 2 ? s1 : s2);
    const double wb = k1 == 2 ? w1 : w2, wg = k1 == 2 ? w2 : w1;
    // m is the meridian opposite the middle of the box, so the globe counts as the span from m to
    // m + 360. A box from 0 to 40 has m = -160, and at equal weights the result runs from -80 to
    // 120, still centred on 20.
    const double west = c.West().Value(), east = eastOf(c), m = (west + east) / 2 - 180;
    // The globe contributes the poles as its north and south limits, so a north edge of 60 at
    // equal weights becomes 75.
    return box(wb * c.North().Value() + wg * 90, wb * c.South().Value() - wg * 90,
               WrapLongitudeDegrees(wb * west + wg * m), WrapLongitudeDegrees(wb * east + wg * (m + 360)));
  }
  // Boxes are finished by this point, so at least one side is a circle. When both are, this is
  // s1's.
  const auto& circle1 = static_cast<const SmallCircleUserPathSpec&>(k1 == 3 ? s1 : s2);
  if (k1 == 1 || k2 == 1) {
    const double wc = k1 == 3 ? w1 : w2, wg = k1 == 3 ? w2 : w1;
    // The globe acts as a circle of radius 180 about the same center: radius 30 at equal weights
    // gives 105.
    return std::make_shared<SmallCircleUserPathSpec>(circle1.Center(),
                                                     vrm::Degrees(wc * circle1.Radius().Value() + wg * 180));
  }
  const auto& circle2 = static_cast<const SmallCircleUserPathSpec&>(s2);
  const SphericalDegrees c1 = circle1.Center(), c2 = circle2.Center();
  constexpr double deg = vrm::pi / 180;
  // Centers are held in degrees while the great circle works in radians, so they are converted on
  // the way in and back on the way out.
  const Spherical p = AlongGreatCircle(Spherical(c1.latitude * deg, c1.longitude * deg),
                                       Spherical(c2.latitude * deg, c2.longitude * deg), w2);
  return std::make_shared<SmallCircleUserPathSpec>(
      SphericalDegrees(p.phi / deg, p.lambda / deg, c1.height),
      vrm::Degrees(w1 * circle1.Radius().Value() + w2 * circle2.Radius().Value()));
}

// On/off settings, exclusions and additions cannot be mixed and must match, even at weight 1.
// Spacings and origins mix linearly, and the two meridian settings take the short way round.
std::shared_ptr<Graticule::Class> BlendGraticules(const Graticule::Class& g1, double w1, const Graticule::Class& g2,
                                                  double w2) {
  if (g1.ParallelsEnabled() != g2.ParallelsEnabled() || g1.MeridiansEnabled() != g2.MeridiansEnabled() ||
      g1.ParallelExclusions() != g2.ParallelExclusions() || g1.ParallelAdditions() != g2.ParallelAdditions() ||
      g1.MeridianExclusions() != g2.MeridianExclusions() || g1.MeridianAdditions() != g2.MeridianAdditions() ||
      g1.DrawTropics() != g2.DrawTropics() || g1.DrawPolarCircles() != g2.DrawPolarCircles())
    throw Error(Error::eGraticules);
  if (w1 == 1) return g1.Clone();
  if (w2 == 1) return g2.Clone();

  typedef bool (Graticule::Class::*Getter)(unsigned&, vrm::DegreesLatitude&) const;
  typedef void (Graticule::Class::*Setter)(bool, unsigned, vrm::DegreesLatitude);
  // One row per pruning rule, pairing its getter and setter with the values used when neither
  // graticule has the rule on. The mixed outcome is stored in the row until all rows have passed.
  struct Pruning {
    Getter get;
    Setter set;
    unsigned defaultCount;
    double defaultLatitude;
    bool on = false;
    double count = 0, latitude = 0;
  } prunings[] = {{&Graticule::Class::PrimaryPruningNorth, &Graticule::Class::SetPrimaryPruningNorth, 3, 30},
                  {&Graticule::Class::SecondaryPruningNorth, &Graticule::Class::SetSecondaryPruningNorth, 1, 15},
                  {&Graticule::Class::PrimaryPruningSouth, &Graticule::Class::SetPrimaryPruningSouth, 3, 30},
                  {&Graticule::Class::SecondaryPruningSouth, &Graticule::Class::SetSecondaryPruningSouth, 1, 15}};
  // Every count is checked before anything is set.
  for (Pruning& p : prunings) {
    unsigned c1 = 0, c2 = 0;
    vrm::DegreesLatitude l1(0), l2(0);
    const bool on1 = (g1.*p.get)(c1, l1), on2 = (g2.*p.get)(c2, l2);
    double lat1 = l1.Value(), lat2 = l2.Value();
    if (!on1 && !on2) {
      p.on = false;
      p.count = p.defaultCount;
      p.latitude = p.defaultLatitude;
      continue;
    }
    // A rule that is on in one graticule only borrows that count and starts from latitude 0. With
    // count 3 at latitude 40 and weight 0.25, the result is count 3 at latitude 10, so the rule
    // grows in gradually.
    if (!on1) c1 = c2, lat1 = 0;
    if (!on2) c2 = c1, lat2 = 0;
    p.on = true;
    p.count = w1 * c1 + w2 * c2;
    p.latitude = w1 * lat1 + w2 * lat2;
    // A borrowed count is mixed with itself and stays whole apart from rounding, so only two
    // genuine counts need the test.
    if (on1 && on2 && std::fabs(p.count - std::round(p.count)) > 1e-12) throw Error(Error::eGraticules);
  }
  // A longitude of the first moved by whole turns to within half a turn of the second's, then mixed.
  auto meridian = [&](double a, double b) {
    while (a < b - 180) a += 360;
    while (a >= b + 180) a -= 360;
    // With a = 170, b = -170 and w1 = 0.75, a becomes -190, the mixture is -185, and wrapping
    // gives 175. Mixing the raw values would give 85.
    return WrapLongitudeDegrees(w1 * a + w2 * b);
  };
  // Anything not set below is inherited from the first graticule.
  Graticule::Ptr out = g1.Clone();
  out->SetParallelSpacing(vrm::DegreesLatitude(w1 * g1.ParallelSpacing().Value() + w2 * g2.ParallelSpacing().Value()));
  out->SetMeridianSpacing(vrm::DegreesLongitude(w1 * g1.MeridianSpacing().Value() + w2 * g2.MeridianSpacing().Value()));
  out->SetParallelOrigin(vrm::DegreesLatitude(w1 * g1.ParallelOrigin().Value() + w2 * g2.ParallelOrigin().Value()));
  out->SetPrimeMeridian(vrm::DegreesLongitude(meridian(g1.PrimeMeridian().Value(), g2.PrimeMeridian().Value())));
  out->SetMeridianOrigin(vrm::DegreesLongitude(meridian(g1.MeridianOrigin().Value(), g2.MeridianOrigin().Value())));
  for (const Pruning& p : prunings)
    ((*out).*p.set)(p.on, static_cast<unsigned>(std::round(p.count)), vrm::DegreesLatitude(p.latitude));
  return out;
}

namespace {

typedef MapPageItemChurnDescriptor::Class Descriptor;

// The realised scale of a refreshed map, else the one it asks for.
double RealisedPixelsPerDegree(const Descriptor& d) {
  // NaN in the effective scale marks a scale that has not been realised.
  return std::isnan(d.effectivePixelsPerDegree) ? d.pixelsPerDegree : d.effectivePixelsPerDegree;
}

// Both uncropped: none; both cropped alike (flags, and scales where constrained): a's.
std::shared_ptr<const PostProjectionCropping> BlendCroppings(const Descriptor& a, const Descriptor& b) {
  if (!a.cropping && !b.cropping) return nullptr;
  if (!a.cropping || !b.cropping) throw Error(Error::eCropping);
  const PostProjectionCropping &x = *a.cropping, &y = *b.cropping;
  // Cropped maps with differing constraints yield no cropping, whereas a cropped map against an
  // uncropped one throws above.
  if (x.constrained != y.constrained || (x.constrained && x.constrainedScale != y.constrainedScale)) return nullptr;
  return std::make_shared<const PostProjectionCropping>(x);
}

void BlendBoundary(MapPageItemChurnDescriptor::Map& r, const Descriptor& a, const Descriptor& b, double t) {
  // Both boundary specs are dereferenced directly, so neither descriptor may hold a null one.
  r.boundarySpec = BlendUserBoundarySpec(*a.boundarySpec, 1 - t, *b.boundarySpec, t);
}

void BlendGraticule(MapPageItemChurnDescriptor::Map& r, const Descriptor& a, const Descriptor& b, double t) {
  r.graticule = BlendGraticules(*a.graticule, 1 - t, *b.graticule, t);
}

// Only when both maps have one: equal locations stay, others follow the great circle.
void BlendUndistortedLocations(MapPageItemChurnDescriptor::Map& r, const Descriptor& a, const Descriptor& b, double t) {
  if (!a.undistortedLocationSet || !b.undistortedLocationSet) return;
  r.undistortedLocationSet = true;
  r.undistortedLatitude = a.undistortedLatitude;
  r.undistortedLongitude = a.undistortedLongitude;
  // Leaving early keeps the stored degrees exact, without a round trip through radians and
  // vectors.
  if (a.undistortedLatitude == b.undistortedLatitude && a.undistortedLongitude == b.undistortedLongitude) return;
  constexpr double deg = vrm::pi / 180;
  const Spherical p = AlongGreatCircle(Spherical(a.undistortedLatitude * deg, a.undistortedLongitude * deg),
                                       Spherical(b.undistortedLatitude * deg, b.undistortedLongitude * deg), t);
  r.undistortedLatitude = p.phi / deg;
  r.undistortedLongitude = p.lambda / deg;
}

// Mixes the ranges only when both are distortion maps with a spec. Otherwise the result is a clone
// of a's spec, or null if a has none.
std::shared_ptr<const DistortionSpec> BlendDistortion(const Descriptor& a, const Descriptor& b, double t) {
  if (a.kind != MapPageItemChurnDescriptor::kDistortionMap || b.kind != MapPageItemChurnDescriptor::kDistortionMap ||
      !a.distortionSpec || !b.distortionSpec)
    return a.distortionSpec ? a.distortionSpec->Clone() : nullptr;
  const DistortionSpec &x = *a.distortionSpec, &y = *b.distortionSpec;
  auto mix = [&](double p, double q) { return (1 - t) * p + t * q; };
  // Type, transform and colour scheme come from a. The number of gradations is cut to a whole
  // number, so 5 and 8 at the halfway point give 6.
  return std::make_shared<const DistortionSpec>(
      x.GetType(), x.GetTransform(),
      static_cast<unsigned short>(std::trunc(mix(x.GetGradations(), y.GetGradations()))), x.GetColorScheme(),
      vrm::Radians(mix(x.GetMinimumAngular().Value(), y.GetMinimumAngular().Value())),
      vrm::Radians(mix(x.GetMaximumAngular().Value(), y.GetMaximumAngular().Value())),
      mix(x.GetMinimumArea(), y.GetMinimumArea()), mix(x.GetMaximumArea(), y.GetMaximumArea()));
}

}  // namespace

// Incompatible maps surface as an Error from one of the helpers, and no partly filled descriptor
// is returned.
std::shared_ptr<Descriptor> Make(const Descriptor& a, const Descriptor& b, UnitInterval fraction) {
  const double t = fraction.Value();
  // The ends return plain copies and skip every compatibility check, so even maps that cannot be
  // blended succeed here.
  if (t == 0) return std::make_shared<Descriptor>(a);
  if (t == 1) return std::make_shared<Descriptor>(b);
  const double u = 1 - t;
  auto mix = [&](double p, double q) { return u * p + t * q; };

  MapPageItemChurnDescriptor::Map r;
  r.kind = a.kind;
  r.databases = a.databases;
  r.lineStyles = a.lineStyles;
  r.quality = a.quality;
  r.generalizationKind = a.generalizationKind;
  r.generalizeVectors = a.generalizeVectors;
  r.tissotIndicatrices = a.tissotIndicatrices;
  // The realised scales are mixed, so a map drawn at a scale other than the requested one
  // contributes what was actually shown.
  r.pixelsPerDegree = mix(RealisedPixelsPerDegree(a), RealisedPixelsPerDegree(b));
  r.pixelsPerPoint = mix(a.pixelsPerPoint, b.pixelsPerPoint);

  if (SameProjection(a.name, b.name)) {
    r.name = a.name;
    // With the projection shared, the blend is an ordinary map of that projection with
    // intermediate parameters, and no composite projection is needed.
    r.parameters = BlendParameters(*a.parameters, u, *b.parameters, t);
    BlendBoundary(r, a, b, t);
    BlendGraticule(r, a, b, t);
    r.cropping = BlendCroppings(a, b);
    r.datum = BlendDatums(*a.datum, u, *b.datum, t);
    r.center = BlendCenters(a.center, u, b.center, t);
    for (std::size_t i = 0; i < 4; ++i) r.matrix[i] = mix(a.matrix[i], b.matrix[i]);
    BlendUndistortedLocations(r, a, b, t);
    r.interruption = a.interruption;
    r.distortionSpec = BlendDistortion(a, b, t);
    r.generalizationLevel = mix(a.generalizationLevel, b.generalizationLevel);
    r.auxiliaryLatitude = a.auxiliaryLatitude;
    r.boundaryPolicy = a.boundaryPolicy;
    r.version = a.version;
  } else {
    // The center is mixed first because the composite projection is built around it.
    r.center = BlendCenters(a.center, u, b.center, t);
    const std::shared_ptr<IProjection> blend = Make(static_cast<const ScaledProjectionComponents&>(a),
                                                    static_cast<const ScaledProjectionComponents&>(b), r.center,
                                                    fraction);
    // A null result means that an outline of one of the maps could not be traced back to the
    // sphere.
    if (!blend) throw Error(Error::eIncompatibleProjections);
    r.blendedProjection = blend;
    r.blendFraction = t;
    r.cropping = BlendCroppings(a, b);
    BlendBoundary(r, a, b, t);
    BlendGraticule(r, a, b, t);
    r.datum = BlendDatums(*a.datum, u, *b.datum, t);
    r.name = UTF8String("Blended projection: ") + a.name + UTF8String("+") + b.name;
    // The parameters come from the composite itself, since the two lists belong to different
    // projections and need not correspond.
    r.parameters = blend->GetParameters();
    r.interruption = IInterruption::NewNil();
    r.distortionSpec = a.distortionSpec;
    r.generalizationLevel = a.generalizationLevel;
    r.auxiliaryLatitude = AuxiliaryLatitudes::Unspecified;
    // Policies that differ have no mixture, so the result falls back to 0.
    r.boundaryPolicy = a.boundaryPolicy == b.boundaryPolicy ? a.boundaryPolicy : 0;
    r.version = IProjection::Version(IProjection::kBaseVersion);
  }
  return std::make_shared<Descriptor>(r);
}

}  // namespace BlendedProjection
