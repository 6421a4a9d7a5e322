/*
 * Saves and restores the settings of a map projection and turns them into two ready maps, a base
 * map and the full map laid over it. A record is read into a scratch copy and replaces the object
 * only when complete; it drops the built maps, so Setup has to run after a read. Setup looks the
 * name up in the registry, lets GetBaseProjection swap refused datums or parameters for accepted
 * ones, then layers interruption, cropping, matrix, latitude conversion and rotation around the
 * result. Blended maps are written and read through process-wide hooks that must be installed
 * beforehand.
 */
#include "ProjectionSetup.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "AspectList.h"
#include "AuxiliaryLatitude.h"
#include "ErrorMessages.h"
#include "IntRange.h"
#include "Formatting.h"
#include "PersistIOStream.h"
#include "ProjectionFactory.h"
#include "ProjectionManager.h"

namespace {

// Records of this version hold the four matrix entries and the undistorted location. Those of
// kOldMatrixVersion hold two scales and an angle in that place. The reader branches on the
// difference, so a change of layout needs a new number here.
constexpr uint32_t kRecordVersion = 0x3000001;
constexpr uint32_t kOldMatrixVersion = 0x3000000;
// Versions the cropping block alone, which carries its own number inside the projection record.
constexpr uint32_t kCroppingVersion = 0x3000000;
// Blended records that may be open inside one another on one thread: the 32nd is still read, the
// 33rd is refused.
constexpr int kMaxBlendNesting = 32;

// A function-local static is built on first use, so hooks can be installed during the start-up of
// another source file. The reference lets SetBlendedRecordHooks exchange the contents in place.
BlendedRecordHooks& BlendedHooks() {
  static BlendedRecordHooks hooks;
  return hooks;
}

// The text is set into "The projection record holds ... .", so callers pass a noun phrase without
// a full stop.
[[noreturn]] void Refuse(const char* what) {
  throw IPersistable::Error(UTF8String("Error reading object stream.  The projection record holds ") +
                            UTF8String(what) + UTF8String("."));
}

// A polymorphic object of class T, or the reader's error for any other class.
template <class T>
std::shared_ptr<const T> ReadObject(PersistIStream& is, const char* what) {
  std::shared_ptr<const T> typed = IPersistable::InitializeAs<T>(is);
  if (!typed) Refuse(what);
  return typed;
}

// A null object throws before anything of it is written, but fields written earlier are already in
// the stream.
void WriteObject(PersistOStream& os, const IPersistable* object, const char* what) {
  if (!object) throw IPersistable::Error(UTF8String("The projection record has no ") + UTF8String(what) + UTF8String("."));
  object->PersistTo(os);
}

// Changes the first occurrence only and leaves the text alone when there is none.
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Compares exactly: an entry off by rounding, or a NaN, makes the matrix count as not identity.
bool IsIdentity(const GraphicsMatrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

// The matrix is the last step forward and therefore the first to be undone in the inverse, which
// is why one goes to the back and the other to the front. Both are set together so that the two
// directions stay in agreement.
void SetMatrixTransforms(IFullProjection& b, const GraphicsMatrix& m) {
  b.SetForwardBackTransform(NewMatrixTransform(m));
  b.SetInverseFrontTransform(NewMatrixTransform(!m));
}

// Makes the map locally free of distortion at the location: M followed by the
// inverse of the local map from ground to plane displacements.
GraphicsMatrix UndistortedCorrection(const IFullProjection& p, const Datum& datum, double latitude,
                                     double longitude) {
  const double phi = latitude * vrm::toRadians, lambda = longitude * vrm::toRadians;
  double partials[4];
  const bool ok = p.GetAnalyzer()->Partials(SphericalCycle(phi, lambda, 0), partials);
  for (double v : partials)
    if (!ok || std::isnan(v)) throw ProjectionError(ProjectionError::eUndistortedLocationOffMap);
  // Radii of curvature in units of the semimajor axis: n across the meridian, mr along it. On a
  // sphere e2 is 0 and both are 1.
  const double e2 = datum.ESquared(), s = std::sin(phi);
  const double w = 1 / std::sqrt(1 - e2 * s * s);
  const double n = w, mr = (1 - e2) * w * w * w;
  // Turns derivatives by angle into derivatives by ground distance: a and b are the x and y change
  // per unit eastward, c and d per unit northward. A plane chart of a sphere at latitude 60 has x
  // partial 1 by longitude and y partial 1 by latitude, giving a = 1 / 0.5 = 2, b = c = 0 and d =
  // 1. The determinant is 2 and the returned matrix has the diagonal 0.5, 1, which halves x.
  const double a = partials[1] / (n * std::cos(phi)), b = partials[3] / (n * std::cos(phi));
  const double c = partials[0] / mr, d = partials[2] / mr;
  const double det = a * d - b * c;
  // A zero determinant means the map squeezes the surroundings of the point onto a line or a
  // point, so no inverse exists.
  if (det == 0 || !std::isfinite(det)) throw ProjectionError(ProjectionError::eUndistortedLocationOffMap);
  return GraphicsMatrix(d / det, -b / det, -c / det, a / det, 0, 0);
}

bool IsMoniker(const IProjectionFactory& factory, const UTF8String& name) {
  for (uint64_t i = 0; i < factory.GetMonikerCount(); ++i)
    if (factory.GetMoniker(i) == name) return true;
  return false;
}

// Picks the radius of the sphere that stands in for an ellipsoid. Rectifying and Unspecified keep
// the length of the meridian, Authalic keeps the surface area, and the remaining choices use the
// semimajor axis unchanged.
std::shared_ptr<const Datum> SphereFor(const Datum& datum, AuxiliaryLatitudes auxiliary) {
  double factor = 1;
  if (auxiliary == AuxiliaryLatitudes::Unspecified || auxiliary == AuxiliaryLatitudes::Rectifying)
    factor = 2 * RectifyingLatitude(datum.Eccentricity()).Mp() / vrm::pi;
  else if (auxiliary == AuxiliaryLatitudes::Authalic)
    factor = AuthalicLatitude(datum.Eccentricity()).Rq();
  const DistanceUnits r = datum.SemimajorAxis() * factor;
  return std::make_shared<Datum>(Ellipsoid(UTF8String(), r, r, 0xFFFFFFFF));
}

// Replaces the parameters by the factory's defaults with a posted warning;
// false when they are the defaults already.
bool DefaultsTaken(const IProjectionFactory& factory, const UTF8String& name,
                   std::shared_ptr<const ProjectionParameterArray>& parameters) {
  const auto defaults = factory.GetDefaultParameters();
  // Compares the pointers, not the values: equal parameters held in another object are still
  // replaced and reported. The false result tells the caller that another try would fail in the
  // same way.
  if (parameters == defaults) return false;
  ErrorMessages::Warnings::Post(Formatting::Substitute(
      UTF8String("The saved parameters of the projection ^1 could not be used; its default parameters were taken."),
      name));
  parameters = defaults;
  return true;
}

}  // namespace

PersistOStream& operator<<(PersistOStream& os, const PostProjectionCropping& cropping) {
  return os << PersistObjectVersion(kCroppingVersion) << cropping.crop << cropping.constrained
            << cropping.constrainedScale;
}

PersistIStream& operator>>(PersistIStream& is, PostProjectionCropping& cropping) {
  ReadAndCheckVersion(is, kCroppingVersion);
  // Read into a local first, so an exception halfway leaves the caller's cropping as it was.
  PostProjectionCropping read;
  is >> read.crop >> read.constrained >> read.constrainedScale;
  cropping = read;
  return is;
}

PersistOStream& operator<<(PersistOStream& os, IProjection::Version version) {
  return os << static_cast<unsigned short>(version.Value());
}

// The width must stay that of the writer, an unsigned short, or all fields after it shift.
PersistIStream& operator>>(PersistIStream& is, IProjection::Version& version) {
  unsigned short value = 0;
  is >> value;
  version = IProjection::Version(value);
  return is;
}

// Returns the hooks that were installed before, so a caller can put them back later.
BlendedRecordHooks SetBlendedRecordHooks(BlendedRecordHooks hooks) {
  std::swap(BlendedHooks(), hooks);
  return hooks;
}

// The order of the fields is the file format and must match operator>> step by step. Parameters,
// datum and interruption are required; a null one throws.
void ProjectionComponents::operator<<(PersistOStream& os) const {
  // A blend is written as its fraction and the two maps it blends.
  std::function<void(PersistOStream&)> writeMaps;
  // The writer is fetched before the first output, so a blend without a writer fails with the
  // stream still untouched.
  if (blendedProjection) {
    if (!BlendedHooks().writer) throw std::logic_error("A blended projection cannot be written without its writer");
    writeMaps = BlendedHooks().writer(*blendedProjection);
  }
  os << PersistObjectVersion(kRecordVersion) << name;
  WriteObject(os, parameters.get(), "parameters");
  WriteObject(os, datum.get(), "datum");
  os << static_cast<unsigned short>(auxiliaryLatitude);
  center.PersistTo(os);
  // The flag precedes the coordinates, which are present only when it is true; the reader relies
  // on it to know what follows.
  os << matrix.a << matrix.b << matrix.c << matrix.d << undistortedLocationSet;
  if (undistortedLocationSet) os << undistortedLatitude << undistortedLongitude;
  os << version;
  WriteObject(os, interruption.get(), "interruption");
  os << static_cast<bool>(cropping);
  if (cropping) os << *cropping;
  // Written for unblended records too, since the reader always expects it.
  os << static_cast<bool>(blendedProjection);
  if (!blendedProjection) return;
  os << blendFraction;
  writeMaps(os);
}

void ProjectionComponents::operator>>(PersistIStream& is) {
  // Everything goes into this copy and is assigned at the very end, so a refused record leaves the
  // object unchanged. As the copy starts with the old values, optional parts have to be cleared
  // explicitly.
  ProjectionComponents r(*this);
  PersistObjectVersion v;
  is >> v;
  if (v.Value() < kOldMatrixVersion) v.ThrowUnexpected();
  is >> r.name;
  // Older spellings are corrected here, before Setup looks the name up in the registry.
  CorrectProjectionName(r.name);
  r.parameters = ReadObject<ProjectionParameterArray>(is, "parameters of another class");
  r.datum = ReadObject<Datum>(is, "a datum of another class");
  unsigned short auxiliary = 0;
  is >> auxiliary;
  // Checked before the cast so that no value outside the enumeration gets in. The test depends on
  // Geocentric being the highest enumerator.
  if (auxiliary > static_cast<unsigned short>(AuxiliaryLatitudes::Geocentric)) Refuse("an unknown auxiliary latitude");
  r.auxiliaryLatitude = static_cast<AuxiliaryLatitudes>(auxiliary);
  r.center = ProjectionCenter(is);
  // Older records give the vertical scale first, then the horizontal one, then the angle in
  // degrees. They are converted to the matrix used today, and having no undistorted location, they
  // switch it off.
  if (v.Value() < kRecordVersion) {
    double yScale = 1, xScale = 1, degrees = 0;
    is >> yScale >> xScale >> degrees;
    r.matrix = StretchMatrix(yScale, xScale, degrees);
    r.undistortedLocationSet = false;
  } else {
    is >> r.matrix.a >> r.matrix.b >> r.matrix.c >> r.matrix.d >> r.undistortedLocationSet;
    if (r.undistortedLocationSet) is >> r.undistortedLatitude >> r.undistortedLongitude;
  }
  // Covers both layouts: a scale or angle that is not finite in an older record shows up in the
  // converted matrix as well.
  for (std::size_t i = 0; i < 4; ++i)
    if (!std::isfinite(r.matrix[i])) Refuse("a matrix entry that is not finite");
  is >> r.version;
  r.interruption = ReadObject<IInterruption::Base>(is, "an interruption of another class");
  bool hasCropping = false;
  is >> hasCropping;
  r.cropping.reset();
  if (hasCropping) {
    auto cropping = std::make_shared<PostProjectionCropping>();
    is >> *cropping;
    r.cropping = cropping;
  }
  bool blended = false;
  is >> blended;
  r.blendedProjection.reset();
  r.blendFraction = 0;
  if (blended) {
    double fraction = 0;
    is >> fraction;
    const UnitInterval t(fraction);
    if (std::isnan(fraction)) Refuse("a blend fraction that is not a number");
    // Each blended map holds two more records, which may be blends themselves.
    static thread_local int nesting = 0;
    // The counter is per thread because the hook's reader comes back into this operator for the
    // inner records. Without the limit, a deeply nested stream could exhaust the stack. The test
    // precedes the increment, so a refusal here has nothing to undo.
    if (nesting >= kMaxBlendNesting) Refuse("blended projections nested too deep");
    // Lowers the count on every way out of the block, exceptions included; otherwise a failed read
    // would use up levels for later ones.
    struct Level {
      Level() { ++nesting; }
      ~Level() { --nesting; }
    } level;
    if (!BlendedHooks().reader) Refuse("a blended projection, which cannot be read here");
    r.blendFraction = t.Value();
    // The reader is given the center, so the center has to be read from the record before this
    // point.
    r.blendedProjection = BlendedHooks().reader(is, r.center, t);
    if (!r.blendedProjection) Refuse("a blended projection whose outline cannot be traced");
  }
  // What was built from the replaced record is built again by Setup.
  r.rotation.reset();
  r.inverseRotation.reset();
  r.baseFullProjection.reset();
  r.mapFullProjection.reset();
  *this = r;
}

// Vertical comes before horizontal, as in the older records. The scales are applied before the
// rotation, and with unequal scales the other order gives a different matrix.
Matrix22 StretchMatrix(double verticalStretch, double horizontalStretch, double degrees) {
  GraphicsMatrix m;
  m.ScaleX(horizontalStretch);
  m.ScaleY(verticalStretch);
  m.Rotate(vrm::Radians(degrees * vrm::toRadians));
  return m.GetLinear();
}

// Brings names from older records to their present spelling, in place. Names already corrected,
// such as "BSAM" or "Braun cylindric", match none of the rules and stay as they are.
void CorrectProjectionName(UTF8String& name) {
  std::string& text = name.MutableUnits();
  ReplaceFirst(text, "Gauß", "Gauss");
  ReplaceFirst(text, "B.S.A.M.", "BSAM");
  ReplaceFirst(text, "Б.С.А.М.", "БСАМ");
  // Whole names only: a longer name that starts with it is another projection.
  if (text == "Braun") text = "Braun cylindric";
  ReplaceFirst(text, "Kavraiskiy", "Kavrayskiy");
  ReplaceFirst(text, "Gott elliptical equal-area", "Gott equal-area elliptical");
  ReplaceFirst(text, "Gott-Mugnolo elliptical equal-area", "Gott-Mugnolo equal-area elliptical");
  ReplaceFirst(text, "isoperimetric azimuthal", "isoperimetric pseudoazimuthal");
  ReplaceFirst(text, "AMSLunar", "AMS lunar");
  // Compared as a whole, so a name with a word in front of "equal-area cylindric" keeps its order.
  if (text == "equal-area cylindric") text = "cylindric equal-area";
}

// Identical names are settled without touching the registry. Otherwise only the synonyms of the
// first name are searched, so the answer is symmetric only as far as the registry lists synonyms
// both ways.
bool SameProjection(const UTF8String& a, const UTF8String& b, ProjectionRegistry& registry) {
  if (a == b) return true;
  registry.EnsureSetup();
  std::vector<UTF8String> synonyms;
  registry.ProjectionSynonyms(a, synonyms);
  for (const UTF8String& s : synonyms)
    if (s == b) return true;
  return false;
}

// Points per millimetre (72 / 25.4) and pixels per point give the resolution, which multiplies the
// circumference. For scale 0.000001, radius 6371000 and one pixel per point the result is about
// 315.2.
double ComputePixelsPerDegree(double scale, double radius, double pixelsPerPoint) {
  return scale * (pixelsPerPoint * 72 / 25.4) * 2 * vrm::pi * radius * 2.7777777777777777;
}

// Undoes ComputePixelsPerDegree: 0.36 is the reciprocal of the last factor there, so the two
// constants must change together. The radius and pixelsPerPoint are divisors and must not be zero.
double ComputeNominalScale(double pixelsPerDegree, double radius, double pixelsPerPoint) {
  return pixelsPerDegree * 0.36 / (radius * 2 * vrm::pi * (pixelsPerPoint * 72 / 25.4));
}

// Finds the aspect that fits the settings and has its factory build the projection. Name, datum
// and parameters are in-out arguments: on return they hold what was really used, which may differ
// from what was stored.
std::shared_ptr<IProjection> GetBaseProjection(UTF8String& name, const ProjectionCenter& center,
                                               std::shared_ptr<const Datum>& datum,
                                               std::shared_ptr<const ProjectionParameterArray>& parameters,
                                               AuxiliaryLatitudes auxiliaryLatitude, IProjection::Version version,
                                               ProjectionCenter& aspectCenter, bool& sphereModel,
                                               ProjectionRegistry& registry) {
  if (!datum) throw ProjectionFactoryError(ProjectionFactoryError::eDatumNotAllowed);
  uint32_t lastCode = 0;
  // A refused try repairs one thing and starts over. Three tries allow for a refused datum, then
  // refused parameters, then success.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Matched anew in each try, because a replaced datum can lead to another aspect.
    const ProjectionFactoryPtr factory = [&] {
      const NamedProjectionPtr named = registry.GetNamedProjection(name);
      return named->descriptor->Aspects()->MatchAspect(center, *datum, auxiliaryLatitude, version);
    }();
    const std::shared_ptr<const Aspect> aspect = factory->GetAspect();
    const ProjectionParameterArray none;
    const ProjectionCenter c0 = aspect->Does(center, parameters ? *parameters : none);
    try {
      // An aspect that works on a sphere gets a substitute sphere when the datum is an ellipsoid.
      // The caller's datum stays ellipsoidal, and sphereModel tells Setup to convert the
      // latitudes.
      const bool sphere = aspect->GetAspectDatum()->Kind() == DatumModels::Spherical;
      const std::shared_ptr<const Datum> use =
          datum->IsEllipsoidal() && sphere ? SphereFor(*datum, auxiliaryLatitude) : datum;
      std::shared_ptr<IProjection> projection = factory->New(use, c0, center, parameters);
      // Only a successful build may change the name: a synonym this factory does not list becomes
      // its first moniker.
      if (!IsMoniker(*factory, name)) name = factory->GetMoniker(0);
      // Computed again from the center the projection reports, which need not be the one
      // requested.
      aspectCenter = aspect->Does(projection->GetCenterSetting(), parameters ? *parameters : none);
      sphereModel = sphere;
      return projection;
    } catch (const ProjectionError&) {
      // The projection's constructor refused the stored parameters.
      if (!DefaultsTaken(*factory, name, parameters)) throw;
      lastCode = ProjectionFactoryError::eParameterValue;
    } catch (const RangeError&) {
      if (!DefaultsTaken(*factory, name, parameters)) throw;
      lastCode = ProjectionFactoryError::eParameterValue;
    } catch (const ProjectionFactoryError& e) {
      // Remembered so that the error thrown after the last try names the latest refusal.
      lastCode = e.Code();
      if (lastCode == ProjectionFactoryError::eDatumNotAllowed) {
        const std::shared_ptr<const Datum> accepted = aspect->Does(*datum);
        ErrorMessages::Warnings::Post(Formatting::Substitute(
            UTF8String("The saved datum ^2 is not allowed for the projection ^1; ^3 was taken."), name,
            Ellipsoid(*datum).Name(), Ellipsoid(*accepted).Name()));
        // The aspect's own choice replaces the datum for the caller too, so Setup goes on with the
        // accepted one.
        datum = accepted;
      } else if (lastCode >= ProjectionFactoryError::eInvariantCount &&
                 lastCode <= ProjectionFactoryError::eParameterValue) {
        // The result is not needed here: if the defaults were in use already, the remaining tries
        // end in the throw below the loop.
        DefaultsTaken(*factory, name, parameters);
      } else {
        // Neither a new datum nor default parameters would cure other codes, so they end the tries
        // at once.
        throw ProjectionFactoryError(lastCode);
      }
    }
  }
  throw ProjectionFactoryError(lastCode);
}

void ProjectionComponents::Setup(ProjectionRegistry& registry) {
  // Dropped first, so that a failed lookup leaves no maps belonging to earlier settings.
  baseFullProjection.reset();
  mapFullProjection.reset();
  ProjectionCenter aspectCenter;
  bool sphereModel = false;
  std::shared_ptr<IProjection> projection = GetBaseProjection(name, center, datum, parameters, auxiliaryLatitude,
                                                              version, aspectCenter, sphereModel, registry);
  Setup(std::move(projection), sphereModel, aspectCenter);
}

// Builds both maps around a projection that already exists, from the inside out. It can be called
// directly, and so checks the datum and the projection itself.
void ProjectionComponents::Setup(std::shared_ptr<IProjection> projection, bool sphereModel,
                                 const ProjectionCenter& aspectCenter) {
  baseFullProjection.reset();
  mapFullProjection.reset();
  if (!datum || !projection) throw ProjectionFactoryError(ProjectionFactoryError::eNoBaseProjection);
  const bool ellipsoidal = datum->IsEllipsoidal();
  const Rect2 crop = cropping ? cropping->crop : Rect2();
  GraphicsMatrix m(matrix, Vector2(0, 0));
  rotation.reset();
  inverseRotation.reset();

  std::shared_ptr<IFullProjection> b = NewFullProjection(projection, datum);
  // The interceptor goes in before the boundary is computed, as the boundary is taken from the map
  // that carries it. The second wrapper then receives the crop rectangle and matrix, leaving the
  // interrupted map inside untouched.
  if (interruption && !interruption->empty()) {
    b->SetForwardComputation(interruption->GetForwardInterceptor(*projection));
    b->SetBounds(interruption->Boundary(*b));
    b = NewFullProjection(b, datum);
  }
  // A corner coordinate that is NaN means no limit was given, and then no rectangle is set at all.
  if (!std::isnan(crop.x0) && !std::isnan(crop.y0) && !std::isnan(crop.x1) && !std::isnan(crop.y1))
    b->SetCropRect(crop);

  SphericalTransformPtr forwardLatitude, inverseLatitude;
  // The projection was built for a sphere while the datum is an ellipsoid, so geodetic latitudes
  // must be converted on the way in and back on the way out.
  if (ellipsoidal && sphereModel) {
    AuxiliaryLatitudes choice = auxiliaryLatitude;
    if (choice == AuxiliaryLatitudes::Unspecified)
      choice = b->IsConformal()  ? AuxiliaryLatitudes::Conformal
               : b->IsAuthalic() ? AuxiliaryLatitudes::Authalic
                                 : AuxiliaryLatitudes::Rectifying;
    const Moduli e = datum->Eccentricity();
    switch (choice) {
      case AuxiliaryLatitudes::Conformal:
        forwardLatitude = std::make_shared<ConformalLatitudeTransform>(e);
        inverseLatitude = std::make_shared<InverseConformalLatitudeTransform>(e);
        break;
      case AuxiliaryLatitudes::Authalic: {
        forwardLatitude = std::make_shared<AuthalicLatitudeTransform>(e);
        inverseLatitude = std::make_shared<InverseAuthalicLatitudeTransform>(e);
        // Rq is the radius of the sphere of equal area in semimajor axes. Scaling both directions
        // by it carries the size of that sphere into the plane.
        const double rq = AuthalicLatitude(e).Rq();
        m.SetScaleX(m.GetScaleX() * rq);
        m.SetScaleY(m.GetScaleY() * rq);
        break;
      }
      case AuxiliaryLatitudes::Rectifying:
        forwardLatitude = std::make_shared<RectifyingLatitudeTransform>(e);
        inverseLatitude = std::make_shared<InverseRectifyingLatitudeTransform>(e);
        // Only y is scaled, because this latitude preserves distances along the meridian. With no
        // eccentricity Mp is pi / 2 and the factor becomes 1.
        m.SetScaleY(m.GetScaleY() * 2 * RectifyingLatitude(e).Mp() / vrm::pi);
        break;
      case AuxiliaryLatitudes::Parametric:
        forwardLatitude = std::make_shared<ParametricLatitudeTransform>(e);
        inverseLatitude = std::make_shared<InverseParametricLatitudeTransform>(e);
        break;
      case AuxiliaryLatitudes::Geocentric:
        forwardLatitude = std::make_shared<GeocentricLatitudeTransform>(e);
        inverseLatitude = std::make_shared<InverseGeocentricLatitudeTransform>(e);
        break;
      default:
        break;
    }
  }

  std::shared_ptr<IFullProjection> p;
  // The correction has to be measured on a finished map, so the first pass builds one with the
  // plain matrix. The second pass runs only for an undistorted location and rebuilds it with the
  // corrected matrix.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      if (!IsIdentity(m)) SetMatrixTransforms(*b, m);
    } else {
      if (!undistortedLocationSet) break;
      // The correction follows m because the partials of p already include m. It throws before b
      // is changed, which keeps the maps of the first pass consistent.
      m = m * UndistortedCorrection(*p, *b->GetDatum(), undistortedLatitude, undistortedLongitude);
      SetMatrixTransforms(*b, m);
    }
    // Rotation and latitude conversion go onto a clone, so the base map keeps the matrix, crop and
    // interruption but stays unrotated.
    p = std::dynamic_pointer_cast<IFullProjection>(b->Clone());
    auto r = std::make_shared<CoordinateRotation>(aspectCenter, projection->GetCenterSetting());
    auto ri = std::make_shared<InverseCoordinateRotation>(aspectCenter, projection->GetCenterSetting());
    rotation = r;
    inverseRotation = ri;
    // The inverse takes the opposite steps in the opposite order. The rotation is part of the
    // chain here even when it is null.
    if (forwardLatitude) {
      p = NewFullProjection(p, datum);
      p->SetForwardFrontTransform(NewComposedSphericalTransform(r, forwardLatitude));
      p->SetInverseBackTransform(NewComposedSphericalTransform(inverseLatitude, ri));
    } else if (!r->IsNull()) {
      p = NewFullProjection(p, datum);
      p->SetForwardFrontTransform(r);
      p->SetInverseBackTransform(ri);
    }
    // The pass-0 state is what a failed correction leaves.
    baseFullProjection = b;
    mapFullProjection = p;
  }
  // Takes over what the finished map reports, so a record written afterwards holds the center and
  // version in effect.
  center = p->GetCenterSetting();
  version = p->GetVersion();
}

// A projection that already has a nonspherical datum needs no conversion. One without a datum is
// treated like a spherical one.
AuxiliaryLatitudes RecommendAuxiliaryLatitude(const IProjection& projection) {
  if (projection.GetDatum() && !projection.GetDatum()->IsSpherical()) return AuxiliaryLatitudes::None;
  return projection.IsAuthalic()    ? AuxiliaryLatitudes::Authalic
         : projection.IsConformal() ? AuxiliaryLatitudes::Conformal
                                    : AuxiliaryLatitudes::Rectifying;
}

AuxiliaryLatitudes RecommendAuxiliaryLatitude(const IProjectionDescriptor& descriptor, const ProjectionCenter& center,
                                              const Datum& datum) {
  // An ellipsoid is needed for the question to mean anything, so a sphere is exchanged for the
  // default one. Only the factory is asked, and no projection is built.
  const Datum used = datum.IsSpherical() ? DefaultEllipsoidalDatum() : Datum(datum);
  const ProjectionFactoryPtr factory =
      descriptor.Aspects()->MatchAspect(center, used, AuxiliaryLatitudes::Unspecified, IProjection::Version(0));
  if (factory->GetAspect()->GetAspectDatum()->Kind() != DatumModels::Spherical) return AuxiliaryLatitudes::None;
  return factory->IsAuthalic()    ? AuxiliaryLatitudes::Authalic
         : factory->IsConformal() ? AuxiliaryLatitudes::Conformal
                                  : AuxiliaryLatitudes::Rectifying;
}
