/*
 * Keeps boundary settings in degrees, writes and reads them, and builds a new region from them at
 * each request. Conversion to radians happens only while a region or a rotated point is computed.
 * The general transform overload first builds the plain region and then carries its rings and
 * reference point through the transform. RotatedCornersSpec works the other way round: it rotates
 * the outline of a box first and stores the result as a cap or as boundary XML, which is parsed
 * when its region is requested.
 */
#include "UserPathSpec.h"

#include <cmath>
#include <string>
#include <vector>

#include "BoundaryUtils.h"
#include "PersistIOStream.h"
#include "SphericalTransform.h"

namespace {

// The box record has its own version value, shared by its reader and writer.
constexpr uint32_t kCornersVersion = 0x03000001;

// 180 and -180 are the same meridian, though they compare unequal as numbers.
bool BothAntimeridian(double a, double b) { return std::fabs(a) == 180 && std::fabs(b) == 180; }

}  // namespace

std::shared_ptr<UserPath> UserPathSpec::GetUserPath(const SphericalTransform& transform) const {
  return TransformBoundary(*GetUserPath(), transform);
}

// GetClassID is built from this name, so a new specification class needs its own branch here. A
// class derived from one of the five would report the name of its base.
UTF8String UserPathSpec::ClassName() const {
  if (dynamic_cast<const GlobalUserPathSpec*>(this)) return UTF8String(GlobalUserPathSpec::ClassName());
  if (dynamic_cast<const NullUserPathSpec*>(this)) return UTF8String(NullUserPathSpec::ClassName());
  if (dynamic_cast<const CornersUserPathSpec*>(this)) return UTF8String(CornersUserPathSpec::ClassName());
  if (dynamic_cast<const SmallCircleUserPathSpec*>(this)) return UTF8String(SmallCircleUserPathSpec::ClassName());
  if (dynamic_cast<const XMLUserPathSpec*>(this)) return UTF8String(XMLUserPathSpec::ClassName());
  return UTF8String("");
}

// ---- The whole globe and the empty region

GlobalUserPathSpec::GlobalUserPathSpec(PersistIStream& is) { ReadAndCheckVersion(is, kPersistVersion3); }
void GlobalUserPathSpec::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3); }
std::shared_ptr<UserPathSpec> GlobalUserPathSpec::Clone() const { return std::make_shared<GlobalUserPathSpec>(); }
std::shared_ptr<UserPath> GlobalUserPathSpec::GetUserPath() const { return GlobalBoundary(); }
bool GlobalUserPathSpec::operator==(const UserPathSpec& o) const {
  return dynamic_cast<const GlobalUserPathSpec*>(&o) != nullptr;
}

NullUserPathSpec::NullUserPathSpec(PersistIStream& is) { ReadAndCheckVersion(is, kPersistVersion3); }
void NullUserPathSpec::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3); }
std::shared_ptr<UserPathSpec> NullUserPathSpec::Clone() const { return std::make_shared<NullUserPathSpec>(); }
std::shared_ptr<UserPath> NullUserPathSpec::GetUserPath() const { return NullBoundary(); }
bool NullUserPathSpec::operator==(const UserPathSpec& o) const {
  return dynamic_cast<const NullUserPathSpec*>(&o) != nullptr;
}

// ---- Boxes

CornersUserPathSpec::CornersUserPathSpec(PersistIStream& is) {
  ReadAndCheckVersion(is, kCornersVersion);
  // The stream order is south, west, north, east, while the public constructor takes north, south,
  // west, east. The reader and PersistToImpl must change together.
  vrm::DegreesLatitude south, north;
  vrm::DegreesLongitude west, east;
  is >> south >> west >> north >> east;
  fSouth = south;
  fWest = west;
  fNorth = north;
  fEast = east;
}

void CornersUserPathSpec::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kCornersVersion) << fSouth << fWest << fNorth << fEast;
}

std::shared_ptr<UserPathSpec> CornersUserPathSpec::Clone() const {
  return std::make_shared<CornersUserPathSpec>(*this);
}

std::shared_ptr<UserPath> CornersUserPathSpec::GetUserPath() const {
  // Equal west and east stay equal in radians, and TrapezoidalBoundary turns them into a full
  // circle of longitudes.
  return TrapezoidalBoundary(fSouth * vrm::toRadians, fWest * vrm::toRadians, fNorth * vrm::toRadians,
                             fEast * vrm::toRadians);
}

bool CornersUserPathSpec::operator==(const UserPathSpec& o) const {
  const auto* b = dynamic_cast<const CornersUserPathSpec*>(&o);
  if (!b) return false;
  return fSouth == b->fSouth && fNorth == b->fNorth && (fWest == b->fWest || BothAntimeridian(fWest, b->fWest)) &&
         (fEast == b->fEast || BothAntimeridian(fEast, b->fEast));
}

// ---- Caps

SmallCircleUserPathSpec::SmallCircleUserPathSpec(PersistIStream& is) {
  ReadAndCheckVersion(is, kPersistVersion3);
  SphericalDegrees center;
  // The radius travels as a plain double, matching the cast in PersistToImpl.
  double radius;
  is >> center >> radius;
  fCenter = center;
  fRadius = radius;
}

void SmallCircleUserPathSpec::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3) << fCenter << double(fRadius);
}

std::shared_ptr<UserPathSpec> SmallCircleUserPathSpec::Clone() const {
  return std::make_shared<SmallCircleUserPathSpec>(*this);
}

std::shared_ptr<UserPath> SmallCircleUserPathSpec::GetUserPath() const {
  const Spherical center(fCenter.latitude * vrm::toRadians, fCenter.longitude * vrm::toRadians, fCenter.height);
  // The centre doubles as the reference point, so the region is the side of the circle that holds
  // it.
  return std::make_shared<UserPath>(center, UserPath::Rings{FullCircle(center, fRadius * vrm::toRadians)});
}

bool SmallCircleUserPathSpec::operator==(const UserPathSpec& o) const {
  const auto* b = dynamic_cast<const SmallCircleUserPathSpec*>(&o);
  return b && double(fRadius) == double(b->fRadius) && fCenter == b->fCenter;
}

// ---- Free boundaries

XMLUserPathSpec::XMLUserPathSpec(PersistIStream& is) {
  ReadAndCheckVersion(is, kPersistVersion3);
  UTF8String xml;
  is >> xml;
  fXML = xml;
}

void XMLUserPathSpec::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3) << fXML; }

std::shared_ptr<UserPathSpec> XMLUserPathSpec::Clone() const { return std::make_shared<XMLUserPathSpec>(*this); }

// The text is parsed again on each call, and problems in it can surface only here, not at
// construction.
std::shared_ptr<UserPath> XMLUserPathSpec::GetUserPath() const { return BoundaryUtils::BoundingPathFromXML(fXML); }

bool XMLUserPathSpec::operator==(const UserPathSpec& o) const {
  const auto* b = dynamic_cast<const XMLUserPathSpec*>(&o);
  return b && fXML == b->fXML;
}

// ---- Boxes of a rotated frame

vrm::DegreesLongitude LongitudeAverage(vrm::DegreesLongitude west, vrm::DegreesLongitude east) {
  // East is raised by full turns until it is not below west: 170 to -170 becomes 170 to 190, with
  // the middle at 180. A plain mean would give 0, on the far side of the globe. Equal ends give
  // that same longitude.
  double w = west, e = east;
  if (std::isnan(w) || std::isnan(e)) return vrm::Nan;
  while (e < w) e += 360;
  return WrapLongitudeDegrees((w + e) / 2);
}

namespace {

struct DegreePoint {
  double latitude, longitude;
};

// Collects boundary XML for an outline given in the rotated frame, rotating each point as it is
// written. Path calls append to the text, and Finish wraps what has been gathered so far, so it
// comes last.
class RotatedBoxWriter {
 public:
  explicit RotatedBoxWriter(const CoordinateRotation& rotation) : fRotation(rotation) {}

  // The rotation works in radians, so the point is converted on the way in and back to degrees on
  // the way out.
  SphericalDegrees R(double latitude, double longitude) const {
    const SphericalCycle p(latitude * vrm::toRadians, longitude * vrm::toRadians, 0, 0);
    return SphericalDegrees(Spherical(fRotation(p)));
  }

  // Points are taken in threes as start, middle and end, so nine points give three segments; one
  // or two left over would be dropped. Callers repeat the shared point between neighbouring
  // segments, and equal input gives equal text, so the joints match exactly.
  void Path(std::initializer_list<DegreePoint> points) {
    fText += "\t<path>\n";
    const std::vector<DegreePoint> p(points);
    for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
      fText += "    <segment start='" + Text(p[i]) + "' middle='" + Text(p[i + 1]) + "' end='" + Text(p[i + 2]) +
               "' />\n";
    }
    fText += "  </path>\n";
  }

  std::shared_ptr<UserPathSpec> Finish(double insideLatitude, double insideLongitude) const {
    // Callers may pass avg + 180, which can leave the longitude range: an average of 100 gives
    // 280, wrapped to -80.
    const SphericalDegrees inside = R(insideLatitude, WrapLongitudeDegrees(insideLongitude));
    const std::string head = "<boundary inside='" + BoundaryUtils::PointText(inside.latitude, inside.longitude) + "'>\n";
    return std::make_shared<XMLUserPathSpec>(UTF8String(head + fText + "</boundary>\n"));
  }

 private:
  std::string Text(const DegreePoint& p) const {
    const SphericalDegrees r = R(p.latitude, p.longitude);
    return BoundaryUtils::PointText(r.latitude, r.longitude);
  }

  // Only a reference is held, so the rotation must outlive the writer.
  const CoordinateRotation& fRotation;
  std::string fText;
};

}  // namespace

std::shared_ptr<UserPathSpec> RotatedCornersSpec(vrm::DegreesLatitude northAngle, vrm::DegreesLatitude southAngle,
                                                 vrm::DegreesLongitude westAngle, vrm::DegreesLongitude eastAngle,
                                                 const CoordinateRotation& rotation, bool outside) {
  const double north = northAngle, south = southAngle, west = westAngle, east = eastAngle;
  const double avg = LongitudeAverage(west, east);
  // Either equal meridians or both ends on the antimeridian mean all longitudes. The full-circle
  // cases are tested before the general ones, because a box without side edges needs a cap or two
  // separate rings.
  const bool all = west == east || (std::fabs(west) == 180 && std::fabs(east) == 180);
  RotatedBoxWriter w(rotation);
  if (north == 90 && all) {
    // The complement of a polar cap is a cap about the other pole: with south at 60, the inside
    // has radius 30 and the outside radius 150.
    return outside ? std::make_shared<SmallCircleUserPathSpec>(w.R(-90, 0), 180 - (90 - south))
                   : std::make_shared<SmallCircleUserPathSpec>(w.R(90, 0), 90 - south);
  }
  if (north == 90 && south == -90) {
    // The box reaches both poles, so its outline is just two meridians. The equator points fix
    // which half circle joins the poles.
    w.Path({{-90, west}, {0, west}, {90, west}, {90, east}, {0, east}, {-90, east}});
    // The outline is the same for both choices; moving the reference point half a turn in
    // longitude selects the other side.
    return w.Finish(0, outside ? avg + 180 : avg);
  }
  if (north == 90) {
    const double mid = (south + 90) / 2;
    // Up the west meridian to the pole, down the east one, then back along the southern parallel.
    // With south at 30, mid is 60.
    w.Path({{south, west}, {mid, west}, {90, west}, {90, east}, {mid, east}, {south, east}, {south, east},
            {south, avg}, {south, west}});
    return w.Finish(mid, outside ? avg + 180 : avg);
  }
  if (south == -90 && all) {
    return outside ? std::make_shared<SmallCircleUserPathSpec>(w.R(90, 0), 90 - north)
                   : std::make_shared<SmallCircleUserPathSpec>(w.R(-90, 0), 90 + north);
  }
  if (south == -90) {
    const double mid = (north - 90) / 2;
    // The mirror case runs down the east meridian, up the west one and back along the northern
    // parallel.
    w.Path({{north, east}, {mid, east}, {-90, east}, {-90, west}, {mid, west}, {north, west}, {north, west},
            {north, avg}, {north, east}});
    return w.Finish(mid, outside ? avg + 180 : avg);
  }
  if (all) {
    // Each parallel is a closed path of two half circles. A single segment would have the same
    // start and end, and two distinct points do not determine a circle.
    for (double phi : {north, south}) w.Path({{phi, -180}, {phi, -90}, {phi, 0}, {phi, 0}, {phi, 90}, {phi, 180}});
    return outside ? w.Finish(90, 0) : w.Finish((north + south) / 2, 0);
  }
  const double mid = (north + south) / 2;
  w.Path({{south, west}, {mid, west}, {north, west}, {north, west}, {north, avg}, {north, east}, {north, east},
          {mid, east}, {south, east}, {south, east}, {south, avg}, {south, west}});
  // North is not 90 here, so the rotated frame's north pole lies outside the box and can serve as
  // the reference point for the complement.
  return outside ? w.Finish(90, 0) : w.Finish(mid, avg);
}

VRM_REGISTER_PERSISTABLE_CLASS(GlobalUserPathSpec, "GlobalUserPathSpec");
VRM_REGISTER_PERSISTABLE_CLASS(NullUserPathSpec, "NullUserPathSpec");
VRM_REGISTER_PERSISTABLE_CLASS(CornersUserPathSpec, "CornersUserPathSpec");
VRM_REGISTER_PERSISTABLE_CLASS(SmallCircleUserPathSpec, "SmallCircleUserPathSpec");
VRM_REGISTER_PERSISTABLE_CLASS(XMLUserPathSpec, "XMLUserPathSpec");
