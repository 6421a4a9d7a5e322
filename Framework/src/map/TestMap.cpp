/*
 * Turns a projection name and a variant number into the settings of a new map. The name is looked
 * up twice, for its aspect list and for its factories, and the chosen factory supplies the default
 * parameters, centre, boundary, policy and interruption. Small name tests then pick the
 * exceptions: a datum, a centre, a boundary or a distortion range of their own. A projection is
 * built from these choices only to be questioned about its traits and its poles, and is not kept
 * in the record. User preferences come last and decide the graticule, the databases and the line
 * styles.
 */
#include "TestMap.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Aspect.h"
#include "AspectList.h"
#include "Datum.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "Graticule.h"
#include "NewMapPreferences.h"
#include "ProjectionDescriptor.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"
#include "ProjectionParameters.h"
#include "ProjectionSetup.h"
#include "UserPathSpec.h"

namespace {

// The nominal scale of a new map before the caller applies its size factor.
constexpr double kNewMapScale = 0.0256442780225;

// Names are compared byte for byte, so case, spaces and hyphens all count. A name that matches no
// list is no error: it gets the default treatment of the caller.
bool IsOneOf(const UTF8String& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name.Units() == n) return true;
  return false;
}

// The escapes spell the two UTF-8 bytes of the u umlaut; the second ends before the g because g is
// no hexadecimal digit.
bool IsTransverseFamily(const UTF8String& name) {
  return IsOneOf(name, {"Gauss conformal", "Gauss-Kr\xC3\xBCger", "transverse Mercator", "ellipsoidal transverse Mercator"});
}

bool IsPolarCentred(const UTF8String& name) {
  return IsOneOf(name, {"Peirce quincuncial", "van Leeuwen", "Snyder equal-area tetrahedron",
                        "small circle equal-area tetrahedron", "great circle equal-area tetrahedron",
                        "quasiazimuthal equal-area apple"});
}

bool IsTetrahedral(const UTF8String& name) {
  return IsOneOf(name, {"van Leeuwen", "Snyder equal-area tetrahedron", "small circle equal-area tetrahedron",
                        "great circle equal-area tetrahedron"});
}

// The lobes of the variant 3 boundary: (start, middle, end) as (latitude, longitude).
struct LobeSegment {
  double lat0, lon0, lat1, lon1, lat2, lon2;
};
// Each segment starts where the one before it ends and the fourth returns to the start of the
// first, so every lobe is a closed path; an edit must keep shared corners equal. The edges stay 3
// degrees clear of the equator, the poles and the meridians 0 and 180, so the lobes never touch.
constexpr LobeSegment kLobes[4][4] = {
    {{3, -90, 3, -46.5, 3, -3}, {3, -3, 45, -46.5, 87, -90}, {87, -90, 45, -133.5, 3, -177}, {3, -177, 3, -133.5, 3, -90}},
    {{3, 90, 3, 133.5, 3, 177}, {3, 177, 45, 133.5, 87, 90}, {87, 90, 45, 46.5, 3, 3}, {3, 3, 3, 46.5, 3, 90}},
    {{-3, -90, -3, -133.5, -3, -177}, {-3, -177, -45, -133.5, -87, -90}, {-87, -90, -45, -46.5, -3, -3},
     {-3, -3, -3, -46.5, -3, -90}},
    {{-3, 90, -3, 46.5, -3, 3}, {-3, 3, -45, 46.5, -87, 90}, {-87, 90, -45, 133.5, -3, 177}, {-3, 177, -3, 133.5, -3, 90}},
};

// One decimal is enough for the table's half degrees: 3 and -46.5 give "3.0, -46.5".
std::string PointText(double lat, double lon) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f, %.1f", lat, lon);
  return text;
}

// Takes the datum the aspect itself asks for: its own custom one, WGS 84 for an ellipsoidal aspect
// and the default sphere for the rest. A custom aspect whose object is of another class throws
// rather than falling back to the sphere.
std::shared_ptr<const Datum> DatumOfAspect(const IProjectionFactory& factory) {
  const std::shared_ptr<const AspectDatum> aspectDatum = factory.GetAspect()->GetAspectDatum();
  switch (aspectDatum->Kind()) {
    case DatumModels::Custom:
      if (const auto custom = std::dynamic_pointer_cast<const CustomAspectDatum>(aspectDatum)) return custom->GetDatum();
      throw Formatting::Exception("The projection's custom datum is missing.");
    case DatumModels::Ellipsoidal:
      return std::make_shared<Datum>(UTF8String("WGS 84"));
    default:
      return std::make_shared<Datum>(DefaultSphericalDatum());
  }
}

// The distortion colouring: the type follows the projection's traits, the range the
// name's row.
std::shared_ptr<const DistortionSpec> DistortionFor(const UTF8String& name, bool transverse, uint32_t variant,
                                                    const IProjection& projection) {
  // A conformal projection keeps angles, so only its areal distortion is worth colouring; an
  // equal-area one is the reverse. A projection with neither trait shows both.
  const DistortionSpec::Type type = projection.IsConformal()  ? DistortionSpec::areal
                                    : projection.IsAuthalic() ? DistortionSpec::angular
                                                              : DistortionSpec::mixed;
  // Infinity means no upper bound; for the angle it becomes pi below. A branch that sets only
  // boundRatio therefore leaves the angle range fully open.
  double angleRatio = vrm::Infinity, boundRatio = vrm::Infinity;
  unsigned short gradations = 17;
  DistortionSpec::Transform transfer = DistortionSpec::infinite;
  if (transverse && variant == 2) {
    boundRatio = 1.035;
  } else if (IsTetrahedral(name)) {
    // The ratio is chosen so that UpperAngle gives back twice the 26 degrees: s is about 0.438,
    // the ratio about 2.56, and (r - 1) / (r + 1) is s again, hence an angle bound of 52 degrees.
    const double s = std::sin(26 * vrm::pi / 180);
    angleRatio = boundRatio = (1 + s) / (1 - s);
    gradations = 13;
    transfer = DistortionSpec::linear;
  } else if (name.Units() == "GS50") {
    boundRatio = 1.2;
    transfer = DistortionSpec::linear;
  } else if (name.Units() == "Canters EU") {
    angleRatio = boundRatio = 1.2;
    transfer = DistortionSpec::linear;
  } else if (name.Units() == "Chamberlin trimetric") {
    angleRatio = boundRatio = 2.0;
    transfer = DistortionSpec::linear;
  }
  // With a ratio of 2 the angle bound is 2 asin(1/3), about 38.9 degrees; with 1.2 it is about
  // 10.4 degrees.
  return std::make_shared<DistortionSpec>(type, transfer, gradations, 0, vrm::Radians(0),
                                          vrm::Radians(TestMapTesting::UpperAngle(angleRatio)), 1.0, boundRatio);
}

// Whether the pole shows as a point: two points near it project almost together.
bool PoleIsPoint(const IProjection& projection, double sign) {
  // Both probes lie 0.01 radian from the pole and 0.01 radian of longitude apart. Where x is the
  // longitude itself they are 0.01 apart, squared 1e-4, and the pole is a line; in a sinusoidal
  // projection they are about 1e-4 apart, squared 1e-8, and it is a point. An undefined result
  // compares false and counts as a line.
  const double phi = sign * (vrm::pi / 2 - 0.01);
  const Vector2 a = projection(SphericalCycle(phi, 0.01, 0, 0));
  const Vector2 b = projection(SphericalCycle(phi, 0.02, 0, 0));
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < 5e-6;
}

// A graticule from the preferences is taken as it stands. Only the default one is pruned,
// separately at each pole that shows as a point, where the meridians would crowd together.
Graticule::Ptr NewGraticule(const IProjection& projection) {
  const NewMapPreferences& preferences = NewMapPreferences::Instance();
  if (preferences.HasNewMapGraticule()) return preferences.GetNewMapGraticule();
  Graticule::Ptr graticule = NewMapPreferences::GetDefaultGraticule();
  if (PoleIsPoint(projection, 1)) {
    graticule->SetPrimaryPruningNorth(true, 2, vrm::DegreesLatitude(30));
    graticule->SetSecondaryPruningNorth(true, 2, vrm::DegreesLatitude(15));
  }
  if (PoleIsPoint(projection, -1)) {
    graticule->SetPrimaryPruningSouth(true, 2, vrm::DegreesLatitude(30));
    graticule->SetSecondaryPruningSouth(true, 2, vrm::DegreesLatitude(15));
  }
  return graticule;
}

}  // namespace

double TestMapTesting::UpperAngle(double r) {
  // Needed because the quotient below would be infinity over infinity, which is NaN. A ratio of 1,
  // no distortion, gives 0.
  if (std::isinf(r)) return vrm::pi;
  return 2 * std::asin((r - 1) / (r + 1));
}

UTF8String TestMapTesting::FourLobeBoundaryXML() {
  std::string xml = "<boundary inside='0.0, 0.0'>\n";
  for (const auto& lobe : kLobes) {
    xml += "  <path>\n";
    for (const LobeSegment& s : lobe)
      xml += "    <segment start='" + PointText(s.lat0, s.lon0) + "' middle='" + PointText(s.lat1, s.lon1) +
             "' end='" + PointText(s.lat2, s.lon2) + "'/>\n";
    xml += "  </path>\n";
  }
  return UTF8String(xml + "</boundary>\n");
}

void TestMap(MapPageItemChurnDescriptor::DescriptorKind kind, const UTF8String& projectionName, uint32_t variant,
             MapPageItemChurnDescriptor::Map& record) {
  const double pixelsPerDegree =
      ComputePixelsPerDegree(kNewMapScale, 1.0, FrameworkUtils::GetWorkingScreenScaledPixelsPerPoint());

  const NamedProjectionPtr named = GetNamedProjection(projectionName);
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(projectionName);
  // The record is still untouched here and stays so until the projection has been built, so an
  // error up to that point leaves it as it was passed in.
  if (!named || !descriptor) throw Formatting::Exception("Unknown projection from test menu.");
  const bool transverse = IsTransverseFamily(projectionName);

  // The first aspect listed for the name is used, or aspect 0 when it lists none.
  const ProjectionFactoryPtr factory = descriptor->Aspects()->Nth(named->aspects.empty() ? 0 : named->aspects.front());
  const std::shared_ptr<const ProjectionParameterArray> parameters = factory->GetDefaultParameters();

  std::shared_ptr<const Datum> datum = std::make_shared<Datum>(DefaultSphericalDatum());
  ProjectionCenter center;
  // Variant 1 is absent here on purpose of the flow: a transverse name then matches none of the
  // middle branches and takes the aspect's own datum and the factory's centre.
  if (transverse && (variant == 0 || variant == 2 || variant == 3)) {
    center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(90));
    // Plain "transverse Mercator" stays on the default sphere; the other three names of the family
    // need the ellipsoid.
    if (projectionName.Units() != "transverse Mercator") datum = std::make_shared<Datum>(UTF8String("WGS 84"));
  } else if (IsPolarCentred(projectionName)) {
    center = ProjectionCenter(vrm::DegreesLatitude(90), vrm::DegreesLongitude(0), vrm::Degrees(0));
  } else if (IsOneOf(projectionName, {"GS50", "Canters EU"})) {
    center = factory->DefaultCenter();
  } else {
    datum = DatumOfAspect(*factory);
    center = factory->DefaultCenter();
  }
  // Serves only the distortion traits and the pole probes below.
  const std::shared_ptr<IProjection> projection = factory->New(datum, center, center, parameters);

  // Variant 2 narrows the default boundary to a strip from pole to pole, 8 degrees either side of
  // the central meridian.
  std::shared_ptr<const UserPathSpec> boundary = factory->DefaultBoundary();
  if (transverse && variant == 2)
    boundary = std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(90), vrm::DegreesLatitude(-90),
                                                     vrm::DegreesLongitude(-8), vrm::DegreesLongitude(8));
  else if (transverse && variant == 3)
    boundary = std::make_shared<XMLUserPathSpec>(TestMapTesting::FourLobeBoundaryXML());

  record.kind = kind;
  record.name = projectionName;
  // Only the low 16 bits are stored, while the choices above compare the full number.
  record.testMapVariant = uint16_t(variant & 0xFFFF);
  record.pixelsPerDegree = pixelsPerDegree;
  record.pixelsPerPoint = FrameworkUtils::GetWorkingScreenPixelsPerPoint();
  record.parameters = parameters;
  record.boundarySpec = boundary;
  record.matrix = Matrix22(1, 0, 0, 1);
  record.undistortedLocationSet = false;
  record.distortionSpec = DistortionFor(projectionName, transverse, variant, *projection);
  record.quality = 0;
  record.tissotIndicatrices = 0;
  record.generalizationLevel = 1.0;
  record.generalizationKind = Generalization::kDouglasPeucker;
  record.generalizeVectors = false;
  record.boundaryPolicy = factory->DefaultPolicy();
  record.datum = datum;
  record.center = center;
  record.interruption = factory->DefaultInterruption();
  record.auxiliaryLatitude = AuxiliaryLatitudes::Unspecified;

  record.graticule = NewGraticule(*projection);
  const NewMapPreferences& preferences = NewMapPreferences::Instance();
  if (const auto chosen = preferences.GetNewMapDatabases())
    record.databases = *chosen;
  else
    record.databases = NewMapPreferences::GetDefaultDatabases();
  record.lineStyles = preferences.GetNewMapLineStyles();
}
