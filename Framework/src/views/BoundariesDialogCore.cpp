/*
 * Turns typed or dragged boundary input into a path specification and the region built from it.
 * The change method of the current mode parses its texts and passes a specification to Adopt, or a
 * reason to Refuse; either way specification, region and refusal are updated together. Mouse input
 * is first written into the same texts and then takes the same path, so dragging obeys the rules
 * of typing. The second class has no texts: it rebuilds the region of a fixed specification when
 * the projection centre or the policy requires it.
 */
#include "BoundariesDialogCore.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "Formatting.h"
#include "Parsing.h"
#include "SphericalTransform.h"
#include "UserPathSpec.h"

using EarthGLCore::ConstructUserBoundaryRegion;
using EarthGLCore::IInRegion;
using EarthGLCore::InEverything;
using EarthGLCore::InNothing;

namespace {

const char kBadNorth[] = "The north latitude must lie between 90°S and 90°N.";
const char kBadSouth[] = "The south latitude must lie between 90°S and 90°N.";
const char kBadWest[] = "The west longitude must lie between 180°W and 360°E.";
const char kBadEast[] = "The east longitude must lie between 180°W and 360°E.";
const char kEqualLatitudes[] = "The north and south latitudes must differ.";
const char kBadCircleLatitude[] = "The latitude of the centre must lie between 90°S and 90°N.";
const char kBadCircleLongitude[] = "The longitude of the centre must lie between 180°W and 360°E.";
const char kBadRadius[] = "The radius must be more than 0° and less than 180°.";

const char kDefaultCustomBoundary[] =
    "<!-- Custom boundaries are defined by XML that specifies an inside point -->\n"
    "<!-- and one or more closed paths built of small or great circle segments. -->\n"
    "<!-- To define an entire circular path, you must use at least two segments. -->\n"
    "<!-- Each segment requires a start, middle, and end point to make it unique. -->\n"
    "<!-- The interior is all points from which a path to the specified inside  -->\n"
    "<!-- point crosses the boundary an even number of times, or not at all. -->\n"
    "\n"
    "<boundary inside='90,0'>\n"
    "  <path>\n"
    "    <!-- The 50th parallel.  Note the use of two segments to define the small circle. -->\n"
    "    <segment start='50,0' middle='50,90' end='50,180' />\n"
    "    <segment start='50,180' middle='50,-90' end='50,0' />\n"
    "  </path>\n"
    "  <path>\n"
    "    <!-- A spherical quadrilateral.  Two segments are great circle segments. -->\n"
    "    <!-- You may use -, N, S, E, W, and either deg/min/sec or decimal values. -->\n"
    "    <segment start='20N,80W' middle='20,0' end='20N,90.5E' />\n"
    "    <segment start='20N,90/30/0E' middle='0,90/30' end='30S,90.5E' />\n"
    "    <segment start='-30,90.5' middle='30S,0' end='-30,-80' />\n"
    "    <segment start='-30,-80' middle='0,-80' end='20,-80' />\n"
    "  </path>\n"
    "</boundary>";

// A lasting object, because TransformOrIdentity returns a reference to it when there is no
// transform.
const NullSphericalTransform kIdentity;

const SphericalTransform& TransformOrIdentity(const std::shared_ptr<const SphericalTransform>& t) {
  return t ? *t : kIdentity;
}

void ReportSquelched() { std::fputs("CustomBoundariesDialogHelper squelched exception\n", stdout); }

double Deg(double radians) { return radians * vrm::toDegrees; }

// Longitude into [−π, π).
double HalfOpenLongitude(double lambda) {
  // std::remainder may return either end of the range, so π is folded onto −π to give each
  // meridian one value. For example 190° becomes −170°, and 180° becomes −180°.
  double r = std::remainder(lambda, vrm::twoPi);
  if (r >= vrm::pi) r -= vrm::twoPi;
  return r;
}

}  // namespace

const char* CoreBoundariesDialogHelper::DefaultCustomBoundary() { return kDefaultCustomBoundary; }

// Without a natural region the whole sphere stands in for it. The anchor and the last point start
// as NaN, which compares equal to nothing, so no first mouse position is mistaken for a repeated
// one.
CoreBoundariesDialogHelper::CoreBoundariesDialogHelper(std::shared_ptr<IInRegion> natural,
                                                       std::shared_ptr<const UserPathSpec> initial,
                                                       std::shared_ptr<const SphericalTransform> bt,
                                                       std::shared_ptr<const SphericalTransform> it, BoundaryPolicy p)
    : boundaryTransform(std::move(bt)),
      inverseTransform(std::move(it)),
      policy(p),
      naturalRegion(std::make_shared<EarthGLCore::InMemoizedRegion>(
          natural ? std::move(natural) : std::make_shared<InEverything>())),
      anchor(vrm::Nan, vrm::Nan, 0),
      lastPoint(vrm::Nan, vrm::Nan, 0) {
  // Stays selected for a null specification too, since each dynamic_cast then gives null. Only the
  // texts of the matching mode are filled from the specification.
  Mode selected = kUnconstrained;
  if (const auto* c = dynamic_cast<const CornersUserPathSpec*>(initial.get())) {
    northCornerText = Formatting::DMSLatitude(c->North());
    southCornerText = Formatting::DMSLatitude(c->South());
    westCornerText = Formatting::DMSLongitude(c->West());
    eastCornerText = Formatting::DMSLongitude(c->East());
    selected = kCorners;
  } else if (const auto* s = dynamic_cast<const SmallCircleUserPathSpec*>(initial.get())) {
    smallCircleLatitudeText = Formatting::DMSLatitude(s->Center().latitude);
    smallCircleLongitudeText = Formatting::DMSLongitude(s->Center().longitude);
    smallCircleRadiusText = Formatting::DMS(s->Radius());
    selected = kCircle;
  } else if (const auto* x = dynamic_cast<const XMLUserPathSpec*>(initial.get())) {
    customBoundaryText = x->XML();
    selected = kCustom;
  }
  // Done whatever the mode, so that a later switch to custom starts from a complete example
  // instead of a blank text.
  if (customBoundaryText.Units().empty()) customBoundaryText = UTF8String(kDefaultCustomBoundary);
  // Set directly and followed by RunChange, because SetMode returns early on an equal mode and the
  // first region would then not be built.
  mode = selected;
  RunChange();
}

// The texts of the mode being left are kept, so switching back restores its boundary from them.
void CoreBoundariesDialogHelper::SetMode(Mode m) {
  if (m == mode) return;
  mode = m;
  RunChange();
}

void CoreBoundariesDialogHelper::RunChange() {
  switch (mode) {
    case kUnconstrained: UnconstrainedChange(); break;
    case kCorners: CornersChange(); break;
    case kCircle: CircleChange(); break;
    case kCustom: CustomChange(); break;
    default: break;
  }
}

// Builds the region before assigning any member, so a specification that raises never ends up
// beside a region that is not its own. On failure Refuse replaces the earlier pair, and the
// exception's text becomes the refusal.
bool CoreBoundariesDialogHelper::Adopt(std::shared_ptr<const UserPathSpec> spec) {
  try {
    auto region = ConstructUserBoundaryRegion(spec, TransformOrIdentity(boundaryTransform), policy);
    userPathSpec = std::move(spec);
    userRegion = std::move(region);
    refusal = UTF8String();
    refusedText = nullptr;
    changed = 1;
    return true;
  } catch (const std::exception& e) {
    ReportSquelched();
    Refuse(e.what());
  } catch (...) {
    ReportSquelched();
    Refuse("The boundary cannot be built.");
  }
  return false;
}

// The text pointer names the field at fault and is null when no single field is to blame. It
// refers to a member of this object, so it is valid only as long as the helper.
void CoreBoundariesDialogHelper::Refuse(const char* why, const UTF8String* text) {
  refusal = UTF8String(why);
  refusedText = text;
  // An earlier boundary is replaced by an empty region, so a refused input does not go on showing
  // the previous one. If there was neither specification nor region, only the refusal is recorded.
  if (userPathSpec || userRegion) {
    userPathSpec = nullptr;
    userRegion = std::make_shared<InNothing>();
    changed = 1;
  }
}

void CoreBoundariesDialogHelper::UnconstrainedChange() { Adopt(std::make_shared<GlobalUserPathSpec>()); }

void CoreBoundariesDialogHelper::CornersChange() {
  // In another mode an edit of these texts must not replace the active boundary; the text waits
  // until its mode is selected. The circle and custom changes have the same guard.
  if (mode != kCorners) return;
  double north, south, west, east;
  // Fields are checked in this order and the first bad one is reported, so a single refusal shows
  // at a time.
  if (!Parsing::DMSLatitude(northCornerText, north)) return Refuse(kBadNorth, &northCornerText);
  if (!Parsing::DMSLatitude(southCornerText, south)) return Refuse(kBadSouth, &southCornerText);
  if (!Parsing::DMSLongitude(westCornerText, west)) return Refuse(kBadWest, &westCornerText);
  if (!Parsing::DMSLongitude(eastCornerText, east)) return Refuse(kBadEast, &eastCornerText);
  // Only equal latitudes are refused here: a north below the south, and any pair of longitudes, go
  // on to the region's construction.
  if (north == south) return Refuse(kEqualLatitudes);
  Adopt(std::make_shared<CornersUserPathSpec>(north, south, west, east));
}

// The three results are meaningful only when this returns true; a failure has already been
// reported through Refuse.
bool CoreBoundariesDialogHelper::ParseCircle(double& latitude, double& longitude, double& radius) {
  if (!Parsing::DMSLatitude(smallCircleLatitudeText, latitude)) {
    Refuse(kBadCircleLatitude, &smallCircleLatitudeText);
    return false;
  }
  if (!Parsing::DMSLongitude(smallCircleLongitudeText, longitude)) {
    Refuse(kBadCircleLongitude, &smallCircleLongitudeText);
    return false;
  }
  // The range test is negated as a whole so that a NaN radius fails too. Both 0 and 180 are
  // excluded.
  if (!Parsing::DMS(smallCircleRadiusText, radius) || !(radius > 0 && radius < 180)) {
    Refuse(kBadRadius, &smallCircleRadiusText);
    return false;
  }
  return true;
}

void CoreBoundariesDialogHelper::CircleChange() {
  if (mode != kCircle) return;
  double latitude, longitude, radius;
  if (!ParseCircle(latitude, longitude, radius)) return;
  Adopt(std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(latitude, longitude, 0), radius));
}

void CoreBoundariesDialogHelper::CustomChange() {
  if (mode != kCustom) return;
  Adopt(std::make_shared<XMLUserPathSpec>(customBoundaryText));
}

void CoreBoundariesDialogHelper::SetUserPathInterpretation(BoundaryPolicy p) {
  if (p == policy) return;
  policy = p;
  // Set before the rebuild, so a new policy is signalled even when the rebuild ends in a refusal
  // that replaces nothing.
  changed = 1;
  RunChange();
}

// Describes the same circle from the opposite point, which exchanges inside and outside. Centre
// 30°N 100°E with radius 40° becomes 30°S 80°W with radius 140°: 100 + 180 = 280, less 360 is −80.
// CircleChange adopts it only in circle mode.
void CoreBoundariesDialogHelper::Antipodal() {
  double latitude, longitude, radius;
  if (!ParseCircle(latitude, longitude, radius)) return;
  longitude += 180;
  if (longitude > 180) longitude -= 360;
  smallCircleLatitudeText = Formatting::DMSLatitude(-latitude);
  smallCircleLongitudeText = Formatting::DMSLongitude(longitude);
  smallCircleRadiusText = Formatting::DMS(180 - radius);
  CircleChange();
}

// Takes a mouse position back through the inverse transform under policy 1, where the texts are in
// the frame before the transform. Otherwise the point is only normalized.
Spherical CoreBoundariesDialogHelper::TextFrame(const Spherical& p) const {
  Spherical q = p;
  if (policy == 1 && inverseTransform) q = (*inverseTransform)(SphericalCycle(p, 0));
  return Normalize(q);
}

void CoreBoundariesDialogHelper::InitialMouseDown(const Spherical& point) {
  const Spherical p = TextFrame(point);
  // Recorded in every mode; later moves measure from the anchor and compare with the last point.
  anchor = lastPoint = p;
  if (mode == kCircle) {
    smallCircleLatitudeText = Formatting::DMSLatitude(Deg(p.phi));
    smallCircleLongitudeText = Formatting::DMSLongitude(Deg(p.lambda));
    // A radius of 0 is refused by ParseCircle, so the region stays empty until the drag has gained
    // some distance.
    smallCircleRadiusText = Formatting::DMS(0);
    CircleChange();
  } else if (mode == kCorners) {
    northCornerText = Formatting::DMSLatitude(Deg(p.phi));
    westCornerText = Formatting::DMSLongitude(Deg(p.lambda));
    // The opposite corner is unknown at this point; the first move fills it in.
    southCornerText = UTF8String();
    eastCornerText = UTF8String();
    CornersChange();
  }
}

void CoreBoundariesDialogHelper::MouseMove(const Spherical& point) {
  const Spherical p = TextFrame(point);
  // Skips the rebuild when the pointer is still on the same point of the sphere, which can be
  // written in several ways: longitudes a full turn apart, the two signs of the antimeridian, or
  // any longitude at a pole.
  if (p.height == lastPoint.height && p.phi == lastPoint.phi) {
    const bool sameLongitude = HalfOpenLongitude(p.lambda) == HalfOpenLongitude(lastPoint.lambda);
    const bool bothAntimeridian = std::fabs(p.lambda) == vrm::pi && std::fabs(lastPoint.lambda) == vrm::pi;
    const bool atPole =
        std::fabs(p.phi) == vrm::piHalf && !std::isnan(p.lambda) && !std::isnan(lastPoint.lambda);
    if (sameLongitude || bothAntimeridian || atPole) return;
  }
  if (mode == kCircle) {
    const Vector3 a(anchor), b(p);
    // The arctangent of cross and dot product stays accurate for very small angles and those near
    // 180°, where the arccosine of the dot product loses digits.
    const double distance = std::atan2(a.Cross(b).Length(), a.Dot(b));
    // Cut to whole degrees: 12.9° gives 12°. A drag shorter than 1° therefore gives 0 and is
    // refused.
    smallCircleRadiusText = Formatting::DMS(std::trunc(Deg(distance)));
    CircleChange();
  } else if (mode == kCorners) {
    // North and south are sorted, so dragging up or down works alike. West stays at the anchor and
    // east follows the pointer, so a drag from 170°E to 170°W gives a box across the antimeridian.
    northCornerText = Formatting::DMSLatitude(Deg(std::fmax(anchor.phi, p.phi)));
    southCornerText = Formatting::DMSLatitude(Deg(std::fmin(anchor.phi, p.phi)));
    eastCornerText = Formatting::DMSLongitude(Deg(p.lambda));
    CornersChange();
  }
  lastPoint = p;
}

CoreProjectionCenterDialogBoundariesHelper::CoreProjectionCenterDialogBoundariesHelper(
    std::shared_ptr<const UserPathSpec> spec, const ProjectionCenter& c, BoundaryPolicy p)
    : userPathSpec(std::move(spec)), center(c), policy(p) {
  Rebuild();
}

void CoreProjectionCenterDialogBoundariesHelper::Rebuild() {
  changed = 1;
  // The rotation that takes the projection centre to latitude 0, longitude 0 with no spin;
  // together with the policy it decides how the path is placed.
  const CoordinateRotation rotation(center, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0), vrm::Radians(0)));
  try {
    userRegion = ConstructUserBoundaryRegion(userPathSpec, rotation, policy);
  } catch (const std::exception&) {
    ReportSquelched();
    // A path that cannot be built gives an empty region, so userRegion is set after construction
    // in this case too.
    userRegion = std::make_shared<InNothing>();
  }
}

void CoreProjectionCenterDialogBoundariesHelper::SetProjectionCenter(const ProjectionCenter& c) {
  if (c == center) return;
  // Stored under each policy, because a later switch rebuilds with it. Only policy 1 makes the
  // region follow the centre at once.
  center = c;
  if (policy == 1) Rebuild();
}

void CoreProjectionCenterDialogBoundariesHelper::SetUserPathInterpretation(BoundaryPolicy p) {
  if (p == policy) return;
  policy = p;
  Rebuild();
}
