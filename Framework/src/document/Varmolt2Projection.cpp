// The previous version's projection numbers: the name each stands for, the typed
// parameters its old values become, and the centre, rotation and stretch changes
// some numbers make.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "AspectList.h"
#include "Datum.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "SphericalTransform.h"
#include "Aspect.h"
#include "Varmolt2Document.h"

namespace Varmolt2 {

namespace {

// One row of the translation table. The name points to a literal, so pointers handed out by NameOf
// stay valid for the whole run.
struct NamedNumber {
  unsigned short number;
  const char* name;
};

// Rows must stay in strictly ascending order of number: NameOf searches by halving and would miss
// misplaced rows, and KnownProjectionNumbers passes the order on. The compiler does not check
// this. The names are also keys: ImpliedCenter looks up those of 55, 56 and 69 in the projection
// registry, so their spelling has to match it.
constexpr NamedNumber kNames[] = {
    {1, "Mercator"},
    {4, "Lambert equal-area cylindric"},
    {5, "cylindric equal-area"},
    {6, "plate carrée"},
    {7, "equidistant cylindric"},
    {8, "transverse plate carrée"},
    {10, "central cylindric"},
    {11, "Gall stereographic"},
    {12, "Miller cylindric"},
    {13, "sinusoidal"},
    {14, "McBryde-Thomas flat-pole sinusoidal"},
    {15, "Eckert V"},
    {16, "Winkel I"},
    {17, "Eckert VI"},
    {18, "McBryde S3"},
    {19, "Mollweide"},
    {20, "Eckert III"},
    {21, "Eckert IV"},
    {22, "Wagner IV"},
    {23, "Hatano asymmetric"},
    {24, "Goode homolosine"},
    {25, "Boggs eumorphic"},
    {26, "Craster parabolic"},
    {27, "McBryde-Thomas flat-pole parabolic"},
    {28, "quartic authalic"},
    {29, "McBryde-Thomas flat-pole quartic"},
    {30, "Putniṇš P5"},
    {31, "Denoyer semi-elliptical"},
    {32, "Robinson"},
    {33, "Collignon"},
    {34, "Eckert I"},
    {35, "Eckert II"},
    {36, "loximuthal"},
    {37, "equidistant conic"},
    {38, "Lambert conformal conic"},
    {39, "bipolar oblique conic conformal"},
    {40, "Albers equal-area conic"},
    {41, "Lambert equal-area conic"},
    {42, "perspective conic"},
    {43, "American polyconic"},
    {44, "rectangular polyconic"},
    {46, "Bonne"},
    {47, "Werner"},
    {48, "gnomonic"},
    {49, "stereographic"},
    {50, "orthographic"},
    {51, "vertical perspective"},
    {52, "azimuthal equidistant"},
    {53, "Lambert azimuthal equal-area"},
    {54, "Airy"},
    {55, "two-point azimuthal"},
    {56, "two-point equidistant"},
    {57, "Miller oblated stereographic"},
    {58, "Wiechel"},
    {59, "Craig retroazimuthal"},
    {60, "Hammer retroazimuthal back hemisphere"},
    {61, "Littrow"},
    {62, "Berghaus star"},
    {63, "Aitoff"},
    {64, "Hammer"},
    {65, "Briesemeister"},
    {66, "Winkel tripel"},
    {67, "Eckert-Greifendorff"},
    {68, "Wagner VII"},
    {69, "Chamberlin trimetric"},
    {70, "tilted perspective"},
    {71, "Bacon globular"},
    {72, "Fournier globular I"},
    {73, "Al-Bīrūnī"},
    {74, "Apian globular I"},
    {75, "Ortelius oval"},
    {76, "Lagrange"},
    {77, "Eisenlohr"},
    {78, "August epicycloidal"},
    {79, "Guyou"},
    {80, "Peirce quincuncial"},
    {81, "Adams hemisphere in a square"},
    {82, "Adams world in a square I"},
    {83, "Adams world in a square II"},
    {85, "conformal world in an ellipse"},
    {86, "van der Grinten I"},
    {87, "van der Grinten II"},
    {88, "van der Grinten III"},
    {89, "van der Grinten IV"},
    {90, "armadillo"},
    {91, "GS50"},
    {497, "TsNIIGAiK"},
    {498, "tri-optimal"},
    {499, "lateral equidistant"},
    {595, "Karchenko-Shabanova"},
    {596, "Pavlov cylindric"},
    {597, "Urmayev III"},
    {598, "B.S.A.M."},
    {599, "Braun"},
    {666, "Nietschmann equatorial"},
    {667, "Putniṇš P6´"},
    {668, "Putniṇš P6"},
    {669, "Putniṇš P5´"},
    {670, "The Times"},
    {671, "Urmayev I"},
    {672, "Urmayev II"},
    {673, "McBryde-Thomas II"},
    {674, "McBryde-Thomas I"},
    {675, "Eckert III+IV"},
    {676, "Putniṇš P4´"},
    {677, "Putniṇš P3´"},
    {678, "Putniṇš P3"},
    {679, "Putniṇš P2"},
    {680, "Putniṇš P1"},
    {682, "Winkel II"},
    {683, "Foucaut equal-area"},
    {684, "Foucaut stereographic"},
    {685, "Nell"},
    {686, "Kavrayskiy VII"},
    {687, "Wagner VI"},
    {688, "Wagner V"},
    {689, "Wagner III"},
    {690, "Wagner II"},
    {691, "hyperelliptical"},
    {692, "trapezoidal"},
    {693, "Snyder minimum-error pointed-pole"},
    {694, "Snyder minimum-error flat-pole"},
    {695, "Nell-Hammer"},
    {696, "Apian II"},
    {697, "Wagner I"},
    {698, "Fournier II"},
    {699, "Kavrayskiy V"},
    {797, "heart"},
    {798, "amulet"},
    {799, "shield"},
    {877, "Nystrom"},
    {878, "Tóth azimuthal"},
    {889, "Eureka"},
    {890, "advg95"},
    {891, "Shibue"},
    {892, "CP Polar"},
    {893, "Cram Gores"},
    {894, "Cram Globe"},
    {895, "Breusing geometric"},
    {896, "Breusing harmonic"},
    {897, "fisheye"},
    {898, "Dravec trimetric"},
    {899, "quasiazimuthal equal-area apple"},
    {990, "Dietrich-Kitada"},
    {992, "Dravec 1995"},
    {993, "Aitoff-Wagner"},
    {994, "Dravec-Hammer"},
    {995, "Dravec-Mollweide"},
    {996, "Dravec-Kavrayskiy V"},
    {997, "Dravec-sinusoidal"},
    {998, "Dravec-Snyder flat-pole"},
    {999, "Dravec-Snyder pointed-pole"},
};

const char* NameOf(unsigned short number) {
  const auto* end = std::end(kNames);
  // Finds the first row whose number is not below the wanted one, so a gap lands on its successor:
  // 45 stops at 46 and the comparison below turns it into null. Numbers above 999 reach the end,
  // which must be tested before the row is read.
  const auto* it = std::lower_bound(std::begin(kNames), end, number,
                                    [](const NamedNumber& n, unsigned short v) { return n.number < v; });
  return it != end && it->number == number ? it->name : nullptr;
}

// Truncated towards zero; NaN gives 0 and values beyond the range its end.
int64_t Truncated(double value) {
  // NaN and out-of-range values are caught first because converting them to int64_t is undefined.
  // The limit 9.2e18 lies a little below INT64_MAX, which has no exact double.
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return int64_t(value);
}

// The choice an old value picks: its integer's low 8 bits, less one, as 16 bits.
uint16_t ChoiceOf(double value) { return uint16_t((Truncated(value) & 0xFF) - 1); }

// Builds typed parameter values and appends them to one array, in the order of the calls; each
// method returns the appender so that calls can be chained. It holds only a reference, so the
// array must outlive it.
class Appender {
 public:
  explicit Appender(ProjectionParameterArray& array) : fArray(array) {}

  // Value is constructed from the title followed by the forwarded arguments. Types without a
  // shorthand below, such as WholeParameterValue, are added through this directly.
  template <class Value, class... Args>
  Appender& Add(const char* title, Args&&... args) {
    fArray.push_back(std::make_shared<Value>(UTF8String(title), std::forward<Args>(args)...), true, true);
    return *this;
  }
  Appender& Real(const char* title, double v) { return Add<RealParameterValue>(title, v); }
  // The old values are in degrees; wrapping them in vrm::Degrees carries the unit in the type, so
  // no conversion is written out here.
  Appender& Latitude(const char* title, double v) { return Add<LatitudeParameterValue>(title, vrm::Degrees(v)); }
  Appender& Longitude(const char* title, double v) { return Add<LongitudeParameterValue>(title, vrm::Degrees(v)); }
  Appender& Degrees(const char* title, double v) { return Add<DegreesParameterValue>(title, vrm::Degrees(v)); }
  // Takes latitude before longitude, the order in which the old values hold each pair, and sets
  // the height to 0.
  Appender& Point(const char* title, double lat, double lon) {
    return Add<SphericalPointParameterValue>(title, SphericalDegrees(lat, lon, 0));
  }
  // Does not go through Add, because the value has to be filled with its choices and given its
  // selection as well as constructed.
  Appender& Enumeration(const char* title, std::initializer_list<const char*> choices, double old) {
    auto value = std::make_shared<EnumerationParameterValue>(UTF8String(title));
    for (const char* choice : choices) *value += UTF8String(choice);
    // Comes after the loop, since the choice refers to the list just built. An old value of 2
    // passes 1 to Pick.
    value->Pick(ChoiceOf(old));
    fArray.push_back(value, true, true);
    return *this;
  }

 private:
  ProjectionParameterArray& fArray;
};

// Turns the six old values into the parameters of one projection. What p[0] to p[5] mean depends
// entirely on the number, and values a case does not mention are dropped. There is no default: a
// number without a case, such as 19, appends nothing.
void AppendParameters(unsigned short number, const double* p, ProjectionParameterArray& array) {
  Appender a(array);
  switch (number) {
    case 1:
      a.Real("Center scale factor", p[0]);
      break;
    case 5: case 7: case 16: case 682: case 689: case 798: case 799:
      a.Latitude("Standard parallel", p[0]);
      break;
    case 32:
      a.Enumeration("Computational style", {"Interpolation", "Spline", "Polynomial"}, p[0]);
      break;
    case 36: case 59: case 60:
      a.Latitude("Latitude of origin", p[0]);
      break;
    // The old values hold only the two standard parallels, in p[0] and p[1]; the latitude of
    // origin is not among them and is set to 0.
    case 37: case 38: case 40: case 41: case 42:
      a.Latitude("Latitude of origin", 0).Latitude("Standard parallel 1", p[0]).Latitude("Standard parallel 2", p[1]);
      break;
    // Reads nothing from p: the one parameter gets the fixed value 0.
    case 43:
      a.Latitude("Latitude of origin", 0);
      break;
    case 44: case 46:
      a.Latitude("Latitude of origin", 0).Latitude("Standard parallel", p[0]);
      break;
    case 51:
      a.Real("Distance from surface in kms", p[0]);
      break;
    case 54: case 896:
      a.Degrees("Radius of minimum error 0 \u2264 R << 180\u00B0", p[0]);
      break;
    case 55: case 56:
      a.Point("Anchor point 1", p[0], p[1]).Point("Anchor point 2", p[2], p[3]);
      break;
    case 57:
      a.Degrees("East/west elliptical radius in degrees", p[0]).Degrees("North/south elliptical radius in degrees", p[1]);
      break;
    case 66:
      a.Enumeration("Usage", {"Winkel", "Bartholomew"}, p[0]);
      break;
    case 67:
      a.Real("Parallel curvature W", p[0]);
      break;
    // The one case that uses all six values, which is why p has to point at six readable doubles.
    case 69:
      a.Point("Anchor point 1", p[0], p[1]).Point("Anchor point 2", p[2], p[3]).Point("Anchor point 3", p[4], p[5]);
      break;
    case 70:
      a.Degrees("Azimuth intersecting top in degrees", p[0])
          .Real("Height above surface in kms", p[1])
          .Degrees("Tilt from vertical in degrees", p[2]);
      break;
    case 76:
      a.Latitude("Parallel shown straight", p[0]).Longitude("Circular longitude pair", p[1]);
      break;
    case 85:
      a.Latitude("Modular angle 0\u00B0 << \u00DF << 90\u00B0", p[0]);
      break;
    case 671: case 683:
      a.Real("Length of pole-line 0.0 \u2264 \u00DF \u2264 1.0", p[0]);
      break;
    case 672:
      a.Real("Length of pole-line 0.0 \u2264 \u00DF \u2264 1.0", p[0]).Real("Scale along equator 0.0 << s << 1.0", p[1]);
      break;
    case 691:
      a.Real("alpha", p[0]).Real("gamma", p[1]).Real("k", p[2]);
      break;
    // Unlike the conic numbers above, these two parallels come without a latitude of origin.
    case 692:
      a.Latitude("Standard parallel 1", p[0]).Latitude("Standard parallel 2", p[1]);
      break;
    case 797:
      a.Latitude("Standard parallel", p[0]).Real("Meridian duplication factor x > 0", p[1]);
      break;
    // The spread is cut to a whole number first, so 2.9 becomes 2. Going through Truncated keeps
    // the conversion defined for NaN and huge values too.
    case 897:
      a.Real("Central magnification 1 \u2264 \u00DF << \u221E", p[0])
          .Add<WholeParameterValue>("Spread (integer) 0 \u2264 \u00B5 << \u221E", uint32_t(Truncated(p[1])));
      break;
    case 992:
      a.Real("Fitting factor 0.963 \u2264 \u03B3 \u2264 2.0", p[0]);
      break;
    case 994:
      a.Real("Curvature, 29\u00B0S <= \u00B5 <= 42\u00B0N", p[0]);
      break;
    case 995:
      a.Real("Curvature, 29\u00B0S <= \u00B5 <= 43\u00B0N", p[0]);
      break;
    case 996:
      a.Real("Curvature, 29\u00B0S <= \u00B5 <= 44\u00B0N", p[0]);
      break;
    case 997:
      a.Real("Curvature, 26\u00B0S <= \u00B5 <= 36\u00B0N", p[0]);
      break;
    case 998:
      a.Real("Curvature, 33\u00B0S <= \u00B5 <= 63\u00B0N", p[0]);
      break;
    case 999:
      a.Real("Curvature, 35\u00B0S <= \u00B5 <= 90\u00B0N", p[0]);
      break;
  }
}

// Moves the record's projection centre through the rotation.
void Recentre(Map& map, const CoordinateRotation& rotation) {
  const Spherical& c = map.projectionCenter;
  // The record holds degrees but the rotation works in radians, so both angles are converted on
  // the way in and back again below. The result is complete before the centre is overwritten,
  // which matters because c refers to that same centre.
  const SphericalCycle moved =
      rotation(SphericalCycle(c.phi * vrm::toRadians, c.lambda * vrm::toRadians, c.height, 0));
  // Only the position and height are taken over. Callers that also need a change of spin add it to
  // centerSpin themselves.
  map.projectionCenter = Spherical(moved.phi * vrm::toDegrees, moved.lambda * vrm::toDegrees, moved.height);
}

// The centre the anchor points of the record's parameters imply.
ProjectionCenter ImpliedCenter(const char* name, const ProjectionParameterArray& parameters) {
  // The registry is consulted only for projections whose centre follows from their anchor points.
  // Both failures here throw ProjectionManagerError rather than Error, so a caller of ReadDoc that
  // catches Error alone would miss them.
  const NamedProjectionPtr named = GetNamedProjection(UTF8String(name));
  if (!named || !named->descriptor)
    throw ProjectionManagerError(eNoProjectionByThatName, UTF8String(name));
  const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  // Asks for the aspect that fits a centre at latitude 0, longitude 0 with no spin, on the default
  // sphere; that aspect then works out the centre from the parameters.
  const ProjectionFactoryPtr factory = named->descriptor->Aspects()->MatchAspect(
      origin, DefaultSphericalDatum(), AuxiliaryLatitudes::None, IProjection::Version(0));
  if (!factory) throw ProjectionManagerError(eNoProjectionByThatName, UTF8String(name));
  return factory->GetAspect()->Does(origin, parameters);
}

// Divides one stretch and multiplies the other, so their product stays the same apart from
// rounding while vertical over horizontal grows by the factor squared. With both at 1 and a factor
// of 1.05 they become about 0.952 and 1.05, a ratio of 1.1025.
void Restretch(Map& map, double factor) {
  map.horizontalStretch /= factor;
  map.verticalStretch *= factor;
}

// Changes the record in place, relative to the values read from the file, so it must run once per
// record and only after those fields are filled. Numbers without a case keep their centre, spin,
// rotation and stretches. The name serves only the registry lookup for 55, 56 and 69.
void Adjust(Map& map, unsigned short number, const char* name) {
  const ProjectionCenter origin(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0));
  switch (number) {
    case 39: {
      // vrm::DMS gives degrees, while the latitude and longitude built here take radians, hence
      // the factors.
      const ProjectionCenter pole(vrm::Latitude(vrm::DMS(17, 14, 50.9201) * vrm::toRadians),
                                  vrm::Longitude(vrm::DMS(-73, 2, 11.7341) * vrm::toRadians), vrm::Radians(0));
      Recentre(map, CoordinateRotation(pole, origin));
      map.centerSpin += pole.Spin().Value() * vrm::toDegrees;
      break;
    }
    case 55: case 56: case 69: {
      // Depends on the anchor points already being in map.parameters, so AppendParameters has to
      // run before Adjust.
      const ProjectionCenter implied = ImpliedCenter(name, *map.parameters);
      Recentre(map, CoordinateRotation(implied, origin));
      // The spin comes in radians and centerSpin is kept in degrees.
      map.centerSpin += implied.Spin().Value() * vrm::toDegrees;
      break;
    }
    case 81: case 83:
      // In degrees, and not brought back into a range: 0 becomes -45 and -150 becomes -195. Number
      // 82 has no such turn.
      map.rotation -= 45;
      break;
    case 90: {
      // These constructors take degrees directly, unlike the ones for number 39. The two centres,
      // 10 degrees east on the equator and 40 degrees north on the zero meridian, define the
      // rotation applied to the record's centre.
      const ProjectionCenter a(vrm::DegreesLatitude(0), vrm::DegreesLongitude(10), vrm::Degrees(0));
      const ProjectionCenter b(vrm::DegreesLatitude(40), vrm::DegreesLongitude(0), vrm::Degrees(0));
      Recentre(map, CoordinateRotation(a, b));
      break;
    }
    // This and the next three cases differ only in their factor. Numbers 994 and 997 also have a
    // curvature parameter but leave the stretches alone.
    case 995:
      Restretch(map, 1.05);
      break;
    case 996:
      Restretch(map, 1.08);
      break;
    case 998:
      Restretch(map, 1.23);
      break;
    case 999:
      Restretch(map, 1.185);
      break;
  }
}

}  // namespace

std::string InterpretProjection(Map& map, unsigned short number, const double* p) {
  const char* name = NameOf(number);
  // Checked before anything is changed, so an unknown number leaves the record as it was.
  if (!name) throw Error(Error::kUnknownProjection);
  // An existing array is kept and appended to. A second call on the same record would therefore
  // repeat its parameters and apply the adjustments again.
  if (!map.parameters) map.parameters = std::make_shared<ProjectionParameterArray>();
  AppendParameters(number, p, *map.parameters);
  Adjust(map, number, name);
  return name;
}

void NameProjection(Map& map, unsigned short number, const double* p) {
  // A new array for each record means no parameters are shared between maps or left from an
  // earlier call. It is set before the number is checked, so after a failure the record has an
  // array but keeps its previous projection name.
  map.parameters = std::make_shared<ProjectionParameterArray>();
  map.projectionName = InterpretProjection(map, number, p);
}

std::vector<unsigned short> KnownProjectionNumbers() {
  std::vector<unsigned short> numbers;
  // Copies the numbers in table order, so the ascending result rests on kNames being sorted.
  for (const NamedNumber& n : kNames) numbers.push_back(n.number);
  return numbers;
}

}  // namespace Varmolt2
