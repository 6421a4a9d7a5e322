// The descriptor of a map: its record and older layouts, its operations, the refresh
// of what drawing needs, and the analysis of shared layers.
#include "MapPageItemChurnDescriptor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <typeinfo>

#include "AspectList.h"
#include "BlendedProjection.h"
#include "Formatting.h"
#include "Graticule.h"
#include "RangeMaps.h"
#include "RasterDatabaseReader.h"
#include "UserPathSpec.h"

namespace {

constexpr uint32_t kScaledVersion = 0x03000000;
constexpr uint32_t kMapVersion = 0x03000000;
// The descriptor record: written as 0x03000017; 0x03000018 has the same layout, and
// 0x03000012 to 0x03000016 the older field-by-field one.
constexpr uint32_t kDescriptorVersion = 0x03000017;
constexpr uint32_t kOldestVersion = 0x03000012;
constexpr uint32_t kNewestVersion = 0x03000018;
constexpr uint32_t kTissotVersion = 0x03000013;
constexpr uint32_t kProjectionVersionVersion = 0x03000014;
constexpr uint32_t kGeneralizationLevelVersion = 0x03000015;
// In this one version the vector flag shares a word with the generalization kind;
// kGeneralizeVectorsVersion gives it a field of its own.
constexpr uint32_t kPackedGeneralizationVersion = 0x03000015;
constexpr uint32_t kGeneralizeVectorsVersion = 0x03000016;
// Maps of records before the projection version was stored.
constexpr unsigned short kOldProjectionVersion = 0x0300;
constexpr uint16_t kGeneralizeVectorsBit = 0x8000;

[[noreturn]] void Refuse(const char* what) {
  throw IPersistable::Error(UTF8String("Error reading object stream.  The map record holds ") + UTF8String(what) +
                            UTF8String("."));
}

// A persisted object of class T, or the reader's error for any other class.
template <class T>
std::shared_ptr<const T> ReadMember(PersistIStream& is, const char* what) {
  std::shared_ptr<const T> typed = IPersistable::InitializeAs<T>(is);
  if (!typed) Refuse(what);
  return typed;
}

// The writers call this before the first byte goes out, so an incomplete map raises an error
// instead of leaving half a record in the stream.
void Require(const void* member, const char* what) {
  if (!member) throw IPersistable::Error(UTF8String("The map record has no ") + UTF8String(what) + UTF8String("."));
}

// Every member the writers dereference, before anything is written.
void CheckStorable(const ScaledProjectionComponents& s) {
  Require(s.parameters.get(), "parameters");
  Require(s.datum.get(), "datum");
  Require(s.interruption.get(), "interruption");
  Require(s.boundarySpec.get(), "boundary");
}

void CheckStorable(const MapPageItemChurnDescriptor::Map& m) {
  CheckStorable(static_cast<const ScaledProjectionComponents&>(m));
  Require(m.graticule.get(), "graticule");
  Require(m.distortionSpec.get(), "distortion specification");
  Require(m.lineStyles.get(), "line styles");
}

AuxiliaryLatitudes ReadAuxiliaryLatitude(PersistIStream& is) {
  unsigned short value = 0;
  is >> value;
  // The check comes before the cast, so no value beyond the last enumerator gets into the record.
  if (value > static_cast<unsigned short>(AuxiliaryLatitudes::Geocentric)) Refuse("an unknown auxiliary latitude");
  return static_cast<AuxiliaryLatitudes>(value);
}

// The derived members as a freshly constructed record has them.
void ClearDerived(ScaledProjectionComponents& s) {
  // Zeroing innerWidth matters to Refresh, which divides the requested width by it. At zero,
  // Refresh keeps the stored scale instead of scaling from a width that belonged to other
  // contents.
  const ScaledProjectionComponents fresh;
  s.boundary = fresh.boundary;
  s.rangeMap = fresh.rangeMap;
  s.pageMatrix = fresh.pageMatrix;
  s.effectivePixelsPerDegree = fresh.effectivePixelsPerDegree;
  s.rangeWidth = s.rangeHeight = s.innerWidth = s.innerHeight = 0;
}

// NaN in either coordinate marks a point as unknown.
bool Known(const Vector2& v) { return !std::isnan(v.x) && !std::isnan(v.y); }

// A null spec gives false, since dynamic_cast of a null pointer yields null.
bool IsGlobalOrNull(const UserPathSpec* spec) {
  return dynamic_cast<const GlobalUserPathSpec*>(spec) || dynamic_cast<const NullUserPathSpec*>(spec);
}

// The factory of the named projection's first aspect.
ProjectionFactoryPtr FirstFactory(const NamedProjectionPtr& named) {
  if (named->aspects.empty()) throw std::range_error("cannot retrieve beyond last element of aspect list");
  return named->descriptor->Aspects()->Nth(named->aspects.front());
}

// The record's graticule is const and may be shared with other copies of the record, so the
// meridian is changed on a clone.
std::shared_ptr<const Graticule::Class> WithPrimeMeridian(const Graticule::Class& graticule, vrm::Longitude meridian) {
  const Graticule::Ptr copy = graticule.Clone();
  copy->SetPrimeMeridian(vrm::DegreesLongitude(meridian));
  return copy;
}

template <class T>
bool SameObject(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b, bool (*equal)(const T&, const T&)) {
  // Two missing objects are the same; a missing and a present one are not. The comparison function
  // therefore never sees null.
  if (!a || !b) return !a && !b;
  return equal(*a, *b);
}

// The tolerance is relative, one part in ten million of the larger magnitude, but never below
// 1e-7. At 200 it is 0.00002, so 200 and 200.00001 are equal while 200 and 200.00003 are not. A
// NaN on either side makes the result false.
bool EqualPixelsPerDegree(double a, double b) {
  double m = std::fabs(a);
  if (std::isnan(m) || std::fabs(b) > m) m = std::fabs(b);
  const double tolerance = (std::isnan(m) || m < 1) ? 1e-7 : 1e-7 * m;
  return std::fabs(a - b) < tolerance;
}

typedef void (*Extractor)(const std::vector<DatabaseAttr::Class>&, std::vector<DatabaseAttr::Class>&);

bool SameDatabases(const MapPageItemChurnDescriptor::Map& a, const MapPageItemChurnDescriptor::Map& b,
                   Extractor extract) {
  std::vector<DatabaseAttr::Class> x, y;
  extract(a.databases, x);
  extract(b.databases, y);
  // The order of the databases counts: the same databases listed in another order compare as
  // different.
  return x == y;
}

// Matches are appended in the order of in, and out is not cleared first, so callers pass an empty
// vector if they want only these.
void ExtractTypes(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out,
                  std::initializer_list<int32_t> types) {
  for (const DatabaseAttr::Class& database : in)
    for (int32_t type : types)
      if (database.databaseType == type) out.push_back(database);
}

}  // namespace

bool operator!=(const PostProjectionCropping& a, const PostProjectionCropping& b) {
  return !(a.crop.x0 == b.crop.x0 && a.crop.y0 == b.crop.y0 && a.crop.x1 == b.crop.x1 && a.crop.y1 == b.crop.y1 &&
           a.constrained == b.constrained && a.constrainedScale == b.constrainedScale);
}

// ---------------------------------------------------------------------------
// The scaled components

void ScaledProjectionComponents::operator<<(PersistOStream& os) const {
  CheckStorable(*this);
  os << PersistObjectVersion(kScaledVersion);
  ProjectionComponents::operator<<(os);
  os << pixelsPerDegree;
  boundarySpec->PersistTo(os);
  os << requestedSize << fitToRequestedSize << static_cast<unsigned short>(boundaryPolicy) << extentOrigin
     << extentCorner1 << extentCorner2;
}

void ScaledProjectionComponents::operator>>(PersistIStream& is) {
  ReadAndCheckVersion(is, kScaledVersion);
  // Reading goes into a copy that replaces this record at the end, so an error halfway through the
  // stream leaves the record as it was. Members that the stream does not hold keep their present
  // values, apart from the derived ones cleared below.
  ScaledProjectionComponents r(*this);
  r.ProjectionComponents::operator>>(is);
  is >> r.pixelsPerDegree;
  r.boundarySpec = ReadMember<UserPathSpec>(is, "a boundary of another class");
  unsigned short policy = 0;
  is >> r.requestedSize >> r.fitToRequestedSize >> policy >> r.extentOrigin >> r.extentCorner1 >> r.extentCorner2;
  r.boundaryPolicy = policy;
  ClearDerived(r);
  *this = r;
}

void ScaledProjectionComponents::RefreshFromPersist() {
  // While the flag is set, Refresh may place the map by the stored extent instead of measuring it.
  // It is cleared on the error path too; otherwise a later plain Refresh would keep using an
  // extent that no longer fits the changed map.
  refreshingFromPersist = true;
  try {
    Refresh();
  } catch (...) {
    refreshingFromPersist = false;
    throw;
  }
  refreshingFromPersist = false;
}

void ScaledProjectionComponents::Refresh() {
  // The projections. A blend is cloned before its centre is set: copies of this
  // record share the one they hold.
  if (blendedProjection) {
    const std::shared_ptr<IProjection> blend = blendedProjection->Clone();
    // The cast to a reference throws std::bad_cast if the blend is of another class, so nothing
    // below runs with a wrong type.
    BlendedProjection::Class& blended = dynamic_cast<BlendedProjection::Class&>(*blend);
    blended.SetCenter(center);
    blendedProjection = blend;
    Setup(blend, blended.ImplementsSphericalDatum(), blended.ImplementsCenter());
  } else {
    Setup();
  }

  if (!boundarySpec) throw Formatting::Exception("The map has no boundary.");
  std::shared_ptr<const UserPath> path = boundarySpec->GetUserPath();
  // Under policy 1 the path is turned by a rotation built from the map's centre and the point at
  // latitude 0, longitude 0, so it depends on the centre. Under other policies it is used as it
  // stands.
  if (boundaryPolicy == 1)
    path = TransformBoundary(*path, CoordinateRotation(center, ProjectionCenter(vrm::Latitude(0), vrm::Longitude(0),
                                                                                vrm::Radians(0))));
  boundary = path;

  // The stored extent is trusted only when all of it is known: a placement without its
  // origin would put the map nowhere.
  const bool storedExtent =
      refreshingFromPersist && Known(extentOrigin) && Known(extentCorner1) && Known(extentCorner2);
  // Only the width of the request takes part. Fitting needs up to two passes, because the inner
  // width does not grow exactly with the scale. With 10 pixels per degree, an inner width of 400
  // and a request of 600, the first pass sets 15. If the new inner width then measures 597, it is
  // 3 off, and the second pass sets 15 * 600 / 597, about 15.08. The result of the second pass
  // stands, whatever it measures.
  const double requested = requestedSize.x;
  bool fit = fitToRequestedSize;
  for (int pass = 0; pass < 2; ++pass) {
    if (fit) {
      // Without a width to scale from, or a usable request, the scale stays.
      if (innerWidth == 0 || !(requested > 0) || !std::isfinite(requested)) {
        fit = false;
        // On the second pass the map is already laid out at this scale, so there is nothing to
        // repeat.
        if (pass > 0) break;
      } else {
        // On the first pass innerWidth is what the last Refresh measured. If something else has
        // changed since, the factor is only an estimate, which the second pass corrects.
        pixelsPerDegree *= requested / double(innerWidth);
      }
    }
    // Degrees become radians here: 10 pixels per degree is about 573 pixels per radian.
    pageMatrix.SetScale(pixelsPerDegree * 180 / vrm::pi);
    mapFullProjection->SetDomainRestrictionPath(boundary);
    if (storedExtent) {
      // The page matrix has no translation of its own; the extent's origin places the map.
      const Matrix22 linear = pageMatrix.GetLinear();
      const GraphicsMatrix M(linear, extentOrigin * linear);
      rangeMap = IRangeMap::New(baseFullProjection, mapFullProjection, boundary, M, extentCorner1, extentCorner2);
      rangeWidth = rangeMap->Width();
      rangeHeight = rangeMap->Height();
      // This undoes the conversion above. With unequal scales the geometric mean is taken: 400 and
      // 900 give 600 per radian, about 10.47 pixels per degree. Equal scales skip the root and its
      // rounding.
      const double sx = std::fabs(M.GetScaleX()), sy = std::fabs(M.GetScaleY());
      effectivePixelsPerDegree = (sx == sy ? sx : std::sqrt(sx * sy)) * vrm::pi / 180;
    } else {
      unsigned width = 0, height = 0;
      // Without a usable stored extent the map is measured afresh. The size, the effective scale
      // and extentOrigin come back through the pointers, so a stored origin is overwritten.
      rangeMap = MapDimensionsAndRangeMap(baseFullProjection, mapFullProjection, boundary, pageMatrix.GetLinear(),
                                          &effectivePixelsPerDegree, extentCorner1, extentCorner2, &width, &height,
                                          &extentOrigin);
      rangeWidth = width;
      rangeHeight = height;
    }
    // From here on pageMatrix is the one the range map settled on. A second pass sets its scale
    // again before using it.
    pageMatrix = rangeMap->GetMatrix(IRangeMap::MatrixKind::User, false);
    unsigned top = 0, left = 0, bottom = 0, right = 0;
    rangeMap->Margins(top, left, bottom, right);
    // The sizes are unsigned, so margins wider than the range must be caught: a range of 100 with
    // margins of 60 and 60 gives 0, not a huge wrapped number.
    innerWidth = rangeWidth > left + right ? rangeWidth - (left + right) : 0;
    innerHeight = rangeHeight > top + bottom ? rangeHeight - (top + bottom) : 0;
    // An inner width less than 2 pixels from the request is close enough. Without a fit in
    // progress one pass is enough in any case.
    if (std::fabs(requested - double(innerWidth)) < 2) break;
    if (pass > 0 || !fit) break;
  }
  // A fit is a single request. Its effect now lives in pixelsPerDegree, and leaving the flag set
  // would make each later Refresh rescale the map.
  fitToRequestedSize = false;
}

namespace MapPageItemChurnDescriptor {

// ---------------------------------------------------------------------------
// The map record

void Map::operator<<(PersistOStream& os) const {
  // The whole record, including the scaled components, is checked before the version is written.
  // The order of the fields below must match operator>> exactly, because the stream carries no
  // field names.
  CheckStorable(*this);
  os << PersistObjectVersion(kMapVersion);
  ScaledProjectionComponents::operator<<(os);
  os << static_cast<unsigned short>(kind) << testMapVariant << pixelsPerPoint;
  graticule->PersistTo(os);
  distortionSpec->PersistTo(os);
  os << quality << generalizationLevel << static_cast<unsigned short>(generalizationKind) << generalizeVectors;
  PersistIOHelpers::SaveStandardContainer(os, databases, PersistTypeID(PersistTypes::kVector));
  lineStyles->PersistTo(os);
  os << tissotIndicatrices;
}

void Map::operator>>(PersistIStream& is) {
  ReadAndCheckVersion(is, kMapVersion);
  // The base part, the graticule and the rest all go into the copy, so a member of the wrong class
  // late in the record does not leave a half-read map behind.
  Map r(*this);
  r.ScaledProjectionComponents::operator>>(is);
  unsigned short kindWord = 0, generalizationWord = 0;
  is >> kindWord >> r.testMapVariant >> r.pixelsPerPoint;
  r.kind = static_cast<DescriptorKind>(kindWord);
  r.graticule = ReadMember<Graticule::Class>(is, "a graticule of another class");
  r.distortionSpec = ReadMember<DistortionSpec>(is, "a distortion specification of another class");
  is >> r.quality >> r.generalizationLevel >> generalizationWord >> r.generalizeVectors;
  r.generalizationKind = static_cast<Generalization::Kinds>(generalizationWord);
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, r.databases, PersistTypeID(PersistTypes::kVector));
  r.lineStyles = ReadMember<LineStyles>(is, "line styles of another class");
  is >> r.tissotIndicatrices;
  *this = r;
}

// ---------------------------------------------------------------------------
// The descriptor record

namespace {

// The field-by-field layout of 0x03000012 to 0x03000016, into a fresh record.
void ReadOlderLayout(PersistIStream& is, uint32_t version, Class& r) {
  unsigned short kindWord = 0;
  is >> kindWord >> r.name;
  r.kind = static_cast<DescriptorKind>(kindWord);
  CorrectProjectionName(r.name);
  is >> r.testMapVariant >> r.pixelsPerDegree >> r.pixelsPerPoint;
  r.parameters = ReadMember<ProjectionParameterArray>(is, "parameters of another class");
  r.datum = ReadMember<Datum>(is, "a datum of another class");
  r.center = ProjectionCenter(is);
  r.boundarySpec = ReadMember<UserPathSpec>(is, "a boundary of another class");
  r.graticule = ReadMember<Graticule::Class>(is, "a graticule of another class");
  r.interruption = ReadMember<IInterruption::Base>(is, "an interruption of another class");
  // These layouts hold two stretches and an angle instead of a matrix. StretchMatrix combines
  // them, and the four resulting elements are checked because a NaN or infinity in the stream
  // would otherwise pass into the geometry.
  double verticalStretch = 1, horizontalStretch = 1, degrees = 0;
  is >> verticalStretch >> horizontalStretch >> degrees;
  r.matrix = StretchMatrix(verticalStretch, horizontalStretch, degrees);
  for (std::size_t i = 0; i < 4; ++i)
    if (!std::isfinite(r.matrix[i])) Refuse("a transformation that is not finite");
  // This layout has no undistorted location, so the record is left without one.
  r.undistortedLocationSet = false;
  r.distortionSpec = ReadMember<DistortionSpec>(is, "a distortion specification of another class");
  is >> r.quality;
  // Records before 0x03000015 hold no level and get 1.0.
  r.generalizationLevel = 1.0;
  if (version >= kGeneralizationLevelVersion) is >> r.generalizationLevel;
  unsigned short word = 0;
  is >> word;
  r.generalizeVectors = false;
  // The top bit of the word is the flag and the other bits are the kind: 0x8002 means kind 2 with
  // generalized vectors, 0x0002 the same kind without. Masking with the bit's complement keeps the
  // flag out of the kind.
  if (version == kPackedGeneralizationVersion) {
    r.generalizationKind = static_cast<Generalization::Kinds>(word & ~kGeneralizeVectorsBit);
    r.generalizeVectors = (word & kGeneralizeVectorsBit) != 0;
  } else {
    r.generalizationKind = static_cast<Generalization::Kinds>(word);
  }
  // Versions 0x03000012 to 0x03000014 have neither the bit nor this field, and their flag stays
  // false.
  if (version == kGeneralizeVectorsVersion) is >> r.generalizeVectors;
  unsigned short policy = 0;
  is >> r.extentOrigin >> r.extentCorner1 >> r.extentCorner2 >> r.requestedSize >> r.fitToRequestedSize >> policy;
  r.boundaryPolicy = policy;
  r.auxiliaryLatitude = ReadAuxiliaryLatitude(is);
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, r.databases, PersistTypeID(PersistTypes::kVector));
  r.lineStyles = ReadMember<LineStyles>(is, "line styles of another class");
  bool cropped = false;
  is >> cropped;
  // The cropping follows only if the preceding flag is true. Otherwise the pointer stays null,
  // which means no cropping.
  if (cropped) {
    auto cropping = std::make_shared<PostProjectionCropping>();
    is >> *cropping;
    r.cropping = cropping;
  }
  // The last two fields came one version apart. A 0x03000013 record reads its tissotIndicatrices
  // but takes the old projection version, while a 0x03000012 record takes both defaults.
  r.tissotIndicatrices = 0;
  if (version >= kTissotVersion) is >> r.tissotIndicatrices;
  r.version = IProjection::Version(kOldProjectionVersion);
  if (version >= kProjectionVersionVersion) is >> r.version;
}

}  // namespace

// RefreshFromPersist is used instead of Refresh so that a map whose extent is fully known keeps
// its placement instead of being measured again.
Class::Class(const Map& map) : Map(map) { RefreshFromPersist(); }

void Class::PersistTo(PersistOStream& os) const {
  CheckStorable(*this);
  os << PersistObjectVersion(kDescriptorVersion);
  Map::operator<<(os);
}

void Class::InitializeFrom(PersistIStream& is) {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() < kOldestVersion || version.Value() > kNewestVersion) version.ThrowUnexpected();
  // Reading into a fresh object means that nothing of the former contents survives and that a
  // failed read changes nothing.
  Class read;
  // 0x03000017 and 0x03000018 both take the first branch.
  if (version.Value() >= kDescriptorVersion)
    read.Map::operator>>(is);
  else
    ReadOlderLayout(is, version.Value(), read);
  *this = read;
  // This runs after the assignment and works on the members just read. An exception from it leaves
  // those new values in the descriptor.
  RefreshFromPersist();
}

// The copy constructor shares everything held by pointer. The projections are the exception and
// are cloned, because Refresh sets a domain restriction path on mapFullProjection, and another
// thread drawing with the same object would see it change. The boundary, range map, graticule and
// styles stay shared.
std::shared_ptr<Class> Class::CopyForAnotherThread() const {
  auto copy = std::make_shared<Class>(*this);
  auto cloned = [](const std::shared_ptr<IFullProjection>& p) {
    // A missing projection stays missing in the copy.
    return p ? std::dynamic_pointer_cast<IFullProjection>(p->Clone()) : nullptr;
  };
  copy->baseFullProjection = cloned(baseFullProjection);
  copy->mapFullProjection = cloned(mapFullProjection);
  if (blendedProjection) copy->blendedProjection = blendedProjection->Clone();
  return copy;
}

// ---------------------------------------------------------------------------
// Accessors and scale

void Class::SetGraticule(const Graticule::Class& g) { graticule = g.Clone(); }

// A value outside None to Geocentric asks for the recommendation for the current projection.
// Without a projection to ask about, the old setting stays.
void Class::SetAuxiliaryLatitude(AuxiliaryLatitudes a) {
  if (a >= AuxiliaryLatitudes::None && a <= AuxiliaryLatitudes::Geocentric)
    auxiliaryLatitude = a;
  else if (mapFullProjection)
    auxiliaryLatitude = RecommendAuxiliaryLatitude(*mapFullProjection);
}

void Class::SetTransformation(const std::tuple<double, double, double, double>& m) {
  matrix = Matrix22(std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m));
}

void Class::SetUndistortedLocation(const std::tuple<bool, vrm::DegreesLatitude, vrm::DegreesLongitude>& location) {
  undistortedLocationSet = std::get<0>(location);
  undistortedLatitude = std::get<1>(location).Value();
  undistortedLongitude = std::get<2>(location).Value();
}

void Class::SetInterruptions(const std::shared_ptr<const IInterruption::Base>& i) {
  interruption = i;
  ProjectionCenter own;
  // An interruption that has a centre of its own imposes it on the map. A null interruption, or
  // one without a centre, leaves the map's centre alone.
  if (i && i->Center(own)) center = own;
}

// The map keeps its size in points: going from 1 to 2 pixels per point turns 10 pixels per degree
// into 20. The ratio needs the old pixelsPerPoint, so that member is assigned last, and it must
// not be zero beforehand.
void Class::SetPixelsPerPoint(double p) {
  pixelsPerDegree *= p / pixelsPerPoint;
  pixelsPerPoint = p;
}

double Class::GetScaleToRadius() const { return datum->SemimajorAxis().Canonize(); }

// Only pixelsPerDegree changes here; the range map and the sizes derived from it follow with the
// next Refresh. A datum must be present, since its semimajor axis is the radius used.
void Class::SetScale(double scale) {
  pixelsPerDegree = ComputePixelsPerDegree(scale, GetScaleToRadius(), pixelsPerPoint);
}

double Class::GetScale() const { return ComputeNominalScale(pixelsPerDegree, GetScaleToRadius(), pixelsPerPoint); }

// ---------------------------------------------------------------------------
// Projection changes

void Class::ResetProjection() {
  const NamedProjectionPtr named = GetNamedProjection(name);
  const ProjectionFactoryPtr factory = FirstFactory(named);
  // The datum is not replaced by a default but passed through the aspect's model, which yields the
  // datum to use from the present one.
  datum = factory->GetAspect()->GetAspectDatum()->Does(*datum);
  center = factory->DefaultCenter();
  interruption = factory->DefaultInterruption();
  boundarySpec = factory->DefaultBoundary();
  boundaryPolicy = factory->DefaultPolicy();
  matrix = Matrix22();
  undistortedLocationSet = false;
  cropping.reset();
  // The projection is looked up in two steps. The first aspect's factory supplies the default
  // centre and datum model, and only then can MatchAspect choose the factory for that centre and
  // datum, whose parameters apply. auxiliaryLatitude is not reset and takes part in the choice.
  const ProjectionFactoryPtr matched =
      named->descriptor->Aspects()->MatchAspect(center, *datum, auxiliaryLatitude, IProjection::Version(0));
  parameters = matched->GetDefaultParameters();
  version = IProjection::Version(0);
  if (graticule) graticule = WithPrimeMeridian(*graticule, matched->DefaultPrimeMeridian());
}

// Each retain flag is a wish that the new projection may overrule. The order matters: datum and
// centre must be settled before MatchAspect chooses a factory, and the parameters depend on that
// factory. Nothing is recomputed here; the range map and sizes wait for the next Refresh.
void Class::SetProjection(const UTF8String& newName, bool retainBoundaries, bool retainDatum,
                          bool retainInterruptions, bool retainProjectionCenter, bool retainParameters) {
  // With an unchanged name the retain flags have no effect, so this cannot be used to restore
  // defaults; ResetProjection does that.
  if (newName == name) return;
  name = newName;
  const NamedProjectionPtr named = GetNamedProjection(name);
  const ProjectionFactoryPtr factory = FirstFactory(named);
  ProjectionInvariants invariants = factory->GetInvariants();
  const std::shared_ptr<const AspectDatum> model = factory->GetAspect()->GetAspectDatum();
  const DatumModels kind = model->Kind();
  const ProjectionCenter defaultCenter = factory->DefaultCenter();

  // A retained datum is still passed through the model. Otherwise the model's kind decides: a
  // custom model brings its own datum, an ellipsoidal one gets GRS 1980, and the remaining kinds
  // get the default sphere.
  if (retainDatum)
    datum = model->Does(*datum);
  else if (kind == DatumModels::Custom)
    datum = dynamic_cast<const CustomAspectDatum&>(*model).GetDatum();
  else if (kind == DatumModels::Ellipsoidal)
    datum = std::make_shared<Datum>(UTF8String("GRS 1980"));
  else
    datum = std::make_shared<Datum>(DefaultSphericalDatum());

  if (!retainInterruptions) interruption = factory->DefaultInterruption();

  // A centre survives only if the projection permits a change of aspect. Unless the model is
  // spherical, it must also share the default's latitude and spin, so that only the longitude may
  // differ. With a default of latitude 0 and spin 0 on an ellipsoidal model, a centre at latitude
  // 0, longitude 30 is kept, and one at latitude 45 is replaced.
  const bool keepCenter = retainProjectionCenter && !invariants.ProhibitsAspectChange() &&
                          (kind == DatumModels::Spherical ||
                           (defaultCenter.Phi().Value() == center.Phi().Value() &&
                            defaultCenter.Spin().Value() == center.Spin().Value()));
  if (!keepCenter) center = defaultCenter;

  // A global or null boundary is not carried over to a projection whose own default is a limited
  // one. A boundary of any other kind is kept when asked for.
  const bool keepBoundary = retainBoundaries && boundarySpec &&
                            (!IsGlobalOrNull(boundarySpec.get()) || IsGlobalOrNull(factory->DefaultBoundary().get()));
  if (!keepBoundary) {
    // Dropping the boundary also drops the centre, even one that passed the test above, so that
    // the default boundary comes with the centre it belongs to.
    center = defaultCenter;
    boundarySpec = factory->DefaultBoundary();
    boundaryPolicy = factory->DefaultPolicy();
  }

  // The old setting belonged to the former projection, so the match below runs without one.
  auxiliaryLatitude = AuxiliaryLatitudes::Unspecified;
  const ProjectionFactoryPtr matched =
      named->descriptor->Aspects()->MatchAspect(center, *datum, auxiliaryLatitude, IProjection::Version(0));
  // The invariants read earlier were those of the first aspect. Parameters must be matched against
  // the factory actually chosen, which may be another.
  invariants = matched->GetInvariants();
  if (retainParameters && parameters)
    parameters = std::make_shared<ProjectionParameterArray>(
        MatchParameters(invariants, *matched->GetDefaultParameters(), *parameters));
  else
    parameters = matched->GetDefaultParameters();
  // A prime meridian of 0 is left alone; only a graticule that already uses another meridian gets
  // the new projection's default.
  if (graticule && graticule->PrimeMeridian().Value() != 0)
    graticule = WithPrimeMeridian(*graticule, matched->DefaultPrimeMeridian());
}

void Class::SetParameters(std::shared_ptr<const ProjectionParameterArray> p) {
  // Equal values return early, which also spares a blend from being rebuilt.
  if (parameters && p && *parameters == *p) return;
  parameters = p;
  // For a plain projection only a parametric aspect has more to do, because there the parameters
  // determine the centre. In all other cases storing them is enough.
  if (!blendedProjection) {
    const NamedProjectionPtr named = GetNamedProjection(name);
    const ProjectionFactoryPtr factory = FirstFactory(named);
    if (factory->GetAspect()->GetProjectionAspect() != Aspect::ProjectionAspects::Parametric || !p) return;
    const std::shared_ptr<const AspectDatum> model = factory->GetAspect()->GetAspectDatum();
    const ProjectionCenter defaultCenter = factory->DefaultCenter();
    // The centre is tried out in a local copy under the same rules as in SetProjection, so that
    // the match gets a centre the projection accepts. The datum passed to the match is likewise
    // not stored.
    ProjectionCenter c = center;
    if (factory->GetInvariants().ProhibitsAspectChange() ||
        (model->Kind() != DatumModels::Spherical && (defaultCenter.Phi().Value() != c.Phi().Value() ||
                                                     defaultCenter.Spin().Value() != c.Spin().Value())))
      c = defaultCenter;
    if (IsGlobalOrNull(boundarySpec.get()) && !IsGlobalOrNull(factory->DefaultBoundary().get())) c = defaultCenter;
    const ProjectionFactoryPtr matched = named->descriptor->Aspects()->MatchAspect(
        c, *model->Does(*datum), AuxiliaryLatitudes::Unspecified, IProjection::Version(0));
    // The centre stored in the end is computed from the new parameters, not the one used to find
    // the factory.
    center = matched->ParametricCenter(*p);
    return;
  }
  // A blend is steered by exactly one real parameter, its fraction. Any other list is stored but
  // does not touch the blend.
  if (!p || p->size() != 1 || (*p)[0]->GetType() != ProjectionParameterTypes::Real) return;
  const auto& real = dynamic_cast<const RealParameterValue&>(*(*p)[0]);
  const UnitInterval t(real.Get());
  const auto& blend = dynamic_cast<const BlendedProjection::Class&>(*blendedProjection);
  // The two blended maps are recovered from the present blend and combined again at the new
  // fraction, around the current centre.
  ScaledProjectionComponents first, second;
  blend.GetComponents(first, second);
  std::shared_ptr<IProjection> rebuilt = BlendedProjection::Make(first, second, center, t);
  // An outline that cannot be traced at this fraction keeps the blend as it was.
  if (!rebuilt) throw BlendedProjection::Error(BlendedProjection::Error::eIncompatibleProjections);
  // The fraction and the blend change together, and only once the new blend exists, because
  // AnalyzeShared takes blendFraction as the description of blendedProjection.
  blendFraction = t;
  blendedProjection = std::move(rebuilt);
}

// ---------------------------------------------------------------------------
// Layers and databases

std::vector<UTF8String> Class::GetLayers() const {
  // An edition creates its layers in this order and numbers them by it: computed is 0, vector 1
  // and raster 2, so a finished raster layer sets bit 4 in the edition's completion mask.
  return {UTF8String(kComputedLayer), UTF8String(kVectorLayer), UTF8String(kRasterLayer)};
}

// Finds one format wide enough for every active raster that can be read. A grayscale database of
// 16 bits together with a four-sample one of 8 bits gives RGB with 16 bits. If none can be read,
// the result is false and both output arguments keep their values.
bool Class::GetCommonRasterDatabasesFormat(VrmRasterFormat::ColorSpace& space, unsigned& bitsPerSample) const {
  bool found = false, color = false;
  unsigned bits = 0;
  for (const DatabaseAttr::Class& database : databases) {
    if (!database.active || (database.databaseType != DatabaseAttr::kRasterDatabase &&
                             database.databaseType != DatabaseAttr::kPlateCarreeImage))
      continue;
    UTF8String path;
    // A link that does not resolve is passed over like an unreadable file, so a missing database
    // does not stop the others from being counted.
    if (!database.fileLink.Resolve(&path)) continue;
    try {
      const RasterDatabaseReader reader(path);
      if (!reader.IsReadable()) continue;
      // Four samples per pixel are what counts as colour; one such database makes the common
      // format RGB.
      color = color || reader.GetSamplesPerPixel() == 4;
      bits = std::max(bits, reader.GetBitsPerSample());
      found = true;
    } catch (const std::exception&) {
      // A database that cannot be opened takes no part.
    }
  }
  if (!found) return false;
  space = color ? VrmRasterFormat::kRGBSpace : VrmRasterFormat::kGrayscaleSpace;
  bitsPerSample = bits;
  return true;
}

void ExtractVectorDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out) {
  ExtractTypes(in, out, {DatabaseAttr::kVectorDatabase});
}

void ExtractRasterDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out) {
  // Plate Carrée images count as raster databases, so changing one affects the raster layer in
  // AnalyzeShared.
  ExtractTypes(in, out, {DatabaseAttr::kRasterDatabase, DatabaseAttr::kPlateCarreeImage});
}

void ExtractTypesetDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out) {
  ExtractTypes(in, out, {DatabaseAttr::kLabelDatabase});
}

void ExtractMetricLineDatabases(const std::vector<DatabaseAttr::Class>& in, std::vector<DatabaseAttr::Class>& out) {
  ExtractTypes(in, out, {DatabaseAttr::kMetricLineDatabase});
}

// ---------------------------------------------------------------------------
// Comparisons and the reuse analysis

namespace {

// The bytes that each writes are not the same.
template <class T>
bool WritesDiffer(const T& a, const T& b) {
  // Two objects are equal if they persist to the same bytes. Members that PersistTo does not
  // write, such as a map's derived sizes, play no part.
  PersistMemIOBuffer x, y;
  {
    // The inner scopes end each stream before the buffers are compared.
    PersistMemOStream os(x);
    a.PersistTo(os);
  }
  {
    PersistMemOStream os(y);
    b.PersistTo(os);
  }
  return x != y;
}

}  // namespace

bool Differs(const IPersistable& a, const IPersistable& b) { return WritesDiffer(a, b); }

// Class::PersistTo refuses a map that lacks a required member, so comparing such a map throws
// instead of giving an answer.
bool Differs(const Class& a, const Class& b) { return WritesDiffer(a, b); }

// False for any path that begins with kCoverage, however deep, and true for the rest, so coverage
// styles are the ones singled out for the vector layer.
bool SameOnVectorLayer::operator()(const LineStyleEntry& entry) const {
  return !entry.first.StartsWith(StockStylePath::kCoverage);
}

bool SameOnComputedLinesLayer::operator()(const LineStyleEntry& entry) const {
  const StyleHierarchy::Path& path = entry.first;
  // kCoverage and kCoverageCity are compared as whole paths, the other three as prefixes. A deeper
  // coverage path can therefore give true here and false in SameOnVectorLayer.
  return !(path.StartsWith(StockStylePath::kMap) || path.StartsWith(StockStylePath::kGraticule) ||
           path.StartsWith(StockStylePath::kMetricLine) || path == StockStylePath::kCoverage ||
           path == StockStylePath::kCoverageCity);
}

// Both maps must have been refreshed, because the extent and range sizes are compared as well. All
// flags start false, and each early return leaves the undecided ones false, so doubt means drawing
// again.
void Class::AnalyzeShared(const Class& previous, bool& rasterSame, bool& vectorSame, bool& computedSame) const {
  rasterSame = vectorSame = computedSame = false;
  const Class& p = previous;
  // Geometry is common to all three layers. Values without influence are left out: the undistorted
  // location counts only when it is set, and the auxiliary latitude only on an ellipsoidal datum.
  // The scale has a tolerance, as fitting multiplies it by computed ratios. The extent is compared
  // exactly, so an unknown (NaN) coordinate never matches and nothing is reused.
  const bool sameGeometry =
      name == p.name && matrix == p.matrix && undistortedLocationSet == p.undistortedLocationSet &&
      (!undistortedLocationSet ||
       (undistortedLatitude == p.undistortedLatitude && undistortedLongitude == p.undistortedLongitude)) &&
      testMapVariant == p.testMapVariant && EqualPixelsPerDegree(pixelsPerDegree, p.pixelsPerDegree) &&
      SameObject<ProjectionParameterArray>(
          parameters, p.parameters,
          [](const ProjectionParameterArray& x, const ProjectionParameterArray& y) { return !Differs(x, y); }) &&
      SameObject<UserPathSpec>(boundarySpec, p.boundarySpec,
                               [](const UserPathSpec& x, const UserPathSpec& y) { return x == y; }) &&
      SameObject<Datum>(datum, p.datum, [](const Datum& x, const Datum& y) { return !(x != y); }) &&
      center == p.center &&
      SameObject<PostProjectionCropping>(
          cropping, p.cropping,
          [](const PostProjectionCropping& x, const PostProjectionCropping& y) { return !(x != y); }) &&
      extentOrigin.x == p.extentOrigin.x && extentOrigin.y == p.extentOrigin.y &&
      extentCorner1.x == p.extentCorner1.x && extentCorner1.y == p.extentCorner1.y &&
      extentCorner2.x == p.extentCorner2.x && extentCorner2.y == p.extentCorner2.y &&
      boundaryPolicy == p.boundaryPolicy && !blendedProjection == !p.blendedProjection &&
      (!blendedProjection || blendFraction == p.blendFraction) &&
      (auxiliaryLatitude == p.auxiliaryLatitude || !datum || !datum->IsEllipsoidal()) &&
      SameObject<IInterruption::Base>(interruption, p.interruption,
                                      [](const IInterruption::Base& x, const IInterruption::Base& y) {
                                        return x.equal(y);
                                      });
  if (!sameGeometry) return;

  // Only raster reprojections and distortion maps can reuse the raster layer; any other kind draws
  // it again. The distortion specification matters to distortion maps alone, so changing it on a
  // reprojection costs nothing.
  rasterSame = kind == p.kind && SameDatabases(*this, p, ExtractRasterDatabases) && quality == p.quality &&
               (kind == kRasterReprojection ||
                (kind == kDistortionMap && SameObject<DistortionSpec>(distortionSpec, p.distortionSpec,
                                                                      [](const DistortionSpec& x,
                                                                         const DistortionSpec& y) {
                                                                        return x.equal(y);
                                                                      })));
  // The raster flag is already decided and survives this return. The pixel size of the range and
  // the pixels per point bear only on the vector and computed layers.
  if (rangeHeight != p.rangeHeight || rangeWidth != p.rangeWidth || pixelsPerPoint != p.pixelsPerPoint) return;

  // If either map lacks line styles, neither the vector nor the computed layer is reused.
  const bool stylesPresent = lineStyles && p.lineStyles;
  const bool vectorStyles = stylesPresent && LineStylesSame(*lineStyles, *p.lineStyles, SameOnVectorLayer());
  // At equal levels the kinds must agree. At different levels the layer is the same only if the
  // level has no effect: going from 1.0 to 2.0 with kind kNone on both sides and generalizeVectors
  // off changes nothing, while with any other kind it means drawing again. The test below makes
  // sure that the flag was off before as well.
  const bool generalization = generalizationLevel == p.generalizationLevel
                                  ? generalizationKind == p.generalizationKind
                                  : (generalizationKind == Generalization::kNone &&
                                     p.generalizationKind == Generalization::kNone && !generalizeVectors);
  vectorSame = SameDatabases(*this, p, ExtractVectorDatabases) && generalization &&
               generalizeVectors == p.generalizeVectors && vectorStyles;

  // Metric lines tie the computed layer to the styles of the vector layer: if the map has any,
  // vectorStyles must hold too. Looking at this map's list is enough, because the previous map's
  // metric lines must be equal for the layer to be reused.
  std::vector<DatabaseAttr::Class> metricLines;
  ExtractMetricLineDatabases(databases, metricLines);
  computedSame = SameObject<Graticule::Class>(graticule, p.graticule,
                                              [](const Graticule::Class& x, const Graticule::Class& y) {
                                                return x == y;
                                              }) &&
                 SameDatabases(*this, p, ExtractTypesetDatabases) &&
                 SameDatabases(*this, p, ExtractMetricLineDatabases) &&
                 tissotIndicatrices == p.tissotIndicatrices && stylesPresent &&
                 LineStylesSame(*lineStyles, *p.lineStyles, SameOnComputedLinesLayer()) &&
                 (metricLines.empty() || vectorStyles);
}

}  // namespace MapPageItemChurnDescriptor
