// What differs between two maps, and which differences forbid blending them.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <tuple>

#include "BlendedProjection.h"
#include "Datum.h"
#include "Ellipsoid.h"
#include "Formatting.h"
#include "Graticule.h"
#include "Interruption.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapSettings.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

namespace BlendedProjection {

namespace {

typedef MapPageItemChurnDescriptor::Class Descriptor;
namespace MS = MapSettings;
using MS::Key;

// The value type held under each compared key.
template <Key K>
struct ValueOf;
// The macro is variadic so that a type containing commas, such as std::tuple<double, double,
// double, double>, arrives whole through __VA_ARGS__ instead of being split into several
// arguments.
#define VARMOLT_DIFFERENCE_TYPE(key, ...) \
  template <>                             \
  struct ValueOf<key> {                   \
    typedef __VA_ARGS__ type;             \
  };
// This table ties a key to the exact type stored in the difference maps. Reading goes through
// boost::any_cast, which matches only the identical type, so changing an entry changes both what
// Store writes and what DifferenceValue accepts. A key without an entry here fails to compile when
// used with Store, DifferenceValue or Pair.
VARMOLT_DIFFERENCE_TYPE(MS::NominalScale, double)
VARMOLT_DIFFERENCE_TYPE(MS::PixelsPerPoint, double)
VARMOLT_DIFFERENCE_TYPE(MS::Projection, UTF8String)
VARMOLT_DIFFERENCE_TYPE(MS::ProjectionParameters, std::shared_ptr<const ProjectionParameterArray>)
VARMOLT_DIFFERENCE_TYPE(MS::Graticule, std::shared_ptr<const Graticule::Class>)
VARMOLT_DIFFERENCE_TYPE(MS::ProjectionCenter, ::ProjectionCenter)
VARMOLT_DIFFERENCE_TYPE(MS::Datum, std::shared_ptr<const ::Datum>)
VARMOLT_DIFFERENCE_TYPE(MS::Databases, std::vector<DatabaseAttr::Class>)
VARMOLT_DIFFERENCE_TYPE(MS::BoundarySpec, std::shared_ptr<const UserPathSpec>)
VARMOLT_DIFFERENCE_TYPE(MS::LineStyles, std::shared_ptr<const ::LineStyles>)
VARMOLT_DIFFERENCE_TYPE(MS::RenderQuality, unsigned short)
VARMOLT_DIFFERENCE_TYPE(MS::AffineTransformation, std::tuple<double, double, double, double>)
VARMOLT_DIFFERENCE_TYPE(MS::BoundaryPolicy, ::BoundaryPolicy)
VARMOLT_DIFFERENCE_TYPE(MS::Interruptions, std::shared_ptr<const IInterruption::Base>)
VARMOLT_DIFFERENCE_TYPE(MS::AuxiliaryLatitude, AuxiliaryLatitudes)
VARMOLT_DIFFERENCE_TYPE(MS::DistortionSpec, std::shared_ptr<const ::DistortionSpec>)
VARMOLT_DIFFERENCE_TYPE(MS::Cropping, std::shared_ptr<const PostProjectionCropping>)
VARMOLT_DIFFERENCE_TYPE(MS::DescriptorKind, MapPageItemChurnDescriptor::DescriptorKind)
VARMOLT_DIFFERENCE_TYPE(MS::GeneralizationKind, Generalization::Kinds)
VARMOLT_DIFFERENCE_TYPE(MS::TissotIndicatrices, unsigned short)
VARMOLT_DIFFERENCE_TYPE(MS::ProjectionVersion, IProjection::Version)
VARMOLT_DIFFERENCE_TYPE(MS::GeneralizationLevel, double)
VARMOLT_DIFFERENCE_TYPE(MS::GeneralizeVectors, bool)
#undef VARMOLT_DIFFERENCE_TYPE

template <Key K>
using Value = typename ValueOf<K>::type;

// Writes the key into both maps together, so the two maps hold the same set of keys; Pair and
// Sentence depend on that. The parameters are spelled as Value<K>, which cannot be deduced, so K
// must be given explicitly and the arguments are converted to the registered type before they are
// stored.
template <Key K>
void Store(DifferenceMap& diffsA, DifferenceMap& diffsB, const Value<K>& a, const Value<K>& b) {
  diffsA[K] = a;
  diffsB[K] = b;
}

// Two objects held by pointer: both absent, or both present and equal by eq.
template <class P, class Eq>
bool SameObjects(const P& a, const P& b, Eq eq) {
  // If either pointer is null, the result is true only when both are. Past this line both are
  // non-null, so eq may dereference them freely.
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}

// Expressed through operator != of the cropping type. Two null pointers count as the same
// cropping, and null against a real cropping counts as different.
bool SameCropping(const std::shared_ptr<const PostProjectionCropping>& a,
                  const std::shared_ptr<const PostProjectionCropping>& b) {
  return SameObjects(a, b, [](const PostProjectionCropping& x, const PostProjectionCropping& y) { return !(x != y); });
}

// The value under key K of a difference map; absent is null. A value of another type is
// an internal error naming the key.
template <Key K>
const Value<K>* DifferenceValue(const DifferenceMap& diffs) {
  // Uses find rather than operator[], which would insert an empty value and make the key look like
  // a difference.
  const auto it = diffs.find(K);
  if (it == diffs.end()) return nullptr;
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so the error
  // below can name the key. The returned pointer refers into the map's own entry and is valid only
  // while that entry exists unchanged.
  const Value<K>* v = boost::any_cast<Value<K>>(&it->second);
  if (!v)
    throw Formatting::Exception("Blended projection: internal error: the difference under key " +
                                std::to_string(static_cast<unsigned>(K)) + " has the wrong type.");
  return v;
}

}  // namespace

// Fills the two maps with the values of those attributes on which a and b disagree: a's value in
// diffsA, b's in diffsB, under the same key. An absent key means no difference was recorded. It
// makes no judgement about whether a difference matters; DifferenceErrors does that from the maps
// alone.
void Differences(const Descriptor& a, const Descriptor& b, DifferenceMap& diffsA, DifferenceMap& diffsB) {
  // Both maps are emptied first, since a key left over from an earlier comparison would read as a
  // difference between these two maps.
  diffsA.clear();
  diffsB.clear();
  auto& A = diffsA;
  auto& B = diffsB;
  // The name differs if either its text or its tag differs. This entry only feeds the report:
  // DifferenceErrors never looks at it and relies on its sameProjection argument instead.
  if (a.name.Units() != b.name.Units() || a.name.Tag() != b.name.Tag()) Store<MS::Projection>(A, B, a.name, b.name);
  // Pointed-to contents are compared, not addresses, so two separate arrays with equal parameters
  // are no difference. When only one map has parameters, the stored pair contains a null pointer.
  if (!SameObjects(a.parameters, b.parameters,
                   [](const ProjectionParameterArray& x, const ProjectionParameterArray& y) { return x == y; }))
    Store<MS::ProjectionParameters>(A, B, a.parameters, b.parameters);
  if (!SameObjects(a.datum, b.datum, [](const ::Datum& x, const ::Datum& y) { return !(x != y); }))
    Store<MS::Datum>(A, B, a.datum, b.datum);
  // Unspecified is compatible with whatever the other map uses. Unspecified against conformal
  // records nothing, while conformal against authalic records a difference.
  if (a.auxiliaryLatitude != AuxiliaryLatitudes::Unspecified &&
      b.auxiliaryLatitude != AuxiliaryLatitudes::Unspecified && a.auxiliaryLatitude != b.auxiliaryLatitude)
    Store<MS::AuxiliaryLatitude>(A, B, a.auxiliaryLatitude, b.auxiliaryLatitude);
  if (!(a.center == b.center)) Store<MS::ProjectionCenter>(A, B, a.center, b.center);
  // The four matrix entries are copied into tuples because the tuple is the type registered for
  // this key, and FormatTransformation later reads them back in the order a, b, c, d.
  const Value<MS::AffineTransformation> ma(a.matrix.a, a.matrix.b, a.matrix.c, a.matrix.d),
      mb(b.matrix.a, b.matrix.b, b.matrix.c, b.matrix.d);
  // Written as the negation of equality, so a NaN in any entry makes the matrices differ even when
  // both maps hold a NaN there.
  if (!(std::get<0>(ma) == std::get<0>(mb) && std::get<1>(ma) == std::get<1>(mb) &&
        std::get<2>(ma) == std::get<2>(mb) && std::get<3>(ma) == std::get<3>(mb)))
    Store<MS::AffineTransformation>(A, B, ma, mb);
  if (a.version.Value() != b.version.Value()) Store<MS::ProjectionVersion>(A, B, a.version, b.version);
  if (!SameObjects(a.interruption, b.interruption,
                   [](const IInterruption::Base& x, const IInterruption::Base& y) { return x.equal(y); }))
    Store<MS::Interruptions>(A, B, a.interruption, b.interruption);
  if (!SameCropping(a.cropping, b.cropping)) Store<MS::Cropping>(A, B, a.cropping, b.cropping);
  // The test is made on pixels per degree, but the value stored is the result of GetScale(), which
  // ScaleSentence later inverts to print as "1: n".
  if (!(a.pixelsPerDegree == b.pixelsPerDegree)) Store<MS::NominalScale>(A, B, a.GetScale(), b.GetScale());
  if (!SameObjects(a.boundarySpec, b.boundarySpec, [](const UserPathSpec& x, const UserPathSpec& y) { return x == y; }))
    Store<MS::BoundarySpec>(A, B, a.boundarySpec, b.boundarySpec);
  if (a.boundaryPolicy != b.boundaryPolicy)
    Store<MS::BoundaryPolicy>(A, B, a.boundaryPolicy, b.boundaryPolicy);
  if (a.kind != b.kind) Store<MS::DescriptorKind>(A, B, a.kind, b.kind);
  if (!(a.pixelsPerPoint == b.pixelsPerPoint)) Store<MS::PixelsPerPoint>(A, B, a.pixelsPerPoint, b.pixelsPerPoint);
  if (!SameObjects(a.graticule, b.graticule,
                   [](const Graticule::Class& x, const Graticule::Class& y) { return x == y; }))
    Store<MS::Graticule>(A, B, a.graticule, b.graticule);
  // The sizes are compared first because this form of std::equal reads as many elements from b as
  // a has, and would run past the end of a shorter list. Order counts: the same databases listed
  // in another order are a difference.
  if (a.databases.size() != b.databases.size() ||
      !std::equal(a.databases.begin(), a.databases.end(), b.databases.begin()))
    Store<MS::Databases>(A, B, a.databases, b.databases);
  if (!SameObjects(a.lineStyles, b.lineStyles, [](const ::LineStyles& x, const ::LineStyles& y) { return x == y; }))
    Store<MS::LineStyles>(A, B, a.lineStyles, b.lineStyles);
  // The specification is compared only when a is a distortion map. If b carries no specification,
  // a null pointer is stored for it, which is why Sentence tests both pointers before formatting
  // this key.
  if (a.kind == MapPageItemChurnDescriptor::kDistortionMap &&
      !SameObjects(a.distortionSpec, b.distortionSpec,
                   [](const ::DistortionSpec& x, const ::DistortionSpec& y) { return x.equal(y); }))
    Store<MS::DistortionSpec>(A, B, a.distortionSpec, b.distortionSpec);
  if (a.quality != b.quality) Store<MS::RenderQuality>(A, B, a.quality, b.quality);
  if (!(a.generalizationLevel == b.generalizationLevel))
    Store<MS::GeneralizationLevel>(A, B, a.generalizationLevel, b.generalizationLevel);
  if (a.generalizationKind != b.generalizationKind)
    Store<MS::GeneralizationKind>(A, B, a.generalizationKind, b.generalizationKind);
  if (a.generalizeVectors != b.generalizeVectors)
    Store<MS::GeneralizeVectors>(A, B, a.generalizeVectors, b.generalizeVectors);
  if (a.tissotIndicatrices != b.tissotIndicatrices)
    Store<MS::TissotIndicatrices>(A, B, a.tissotIndicatrices, b.tissotIndicatrices);
}

namespace {

// Both maps' values under K, both checked for their type; null when K does not differ.
template <Key K>
std::pair<const Value<K>*, const Value<K>*> Pair(const DifferenceMap& diffsA, const DifferenceMap& diffsB) {
  const Value<K>* a = DifferenceValue<K>(diffsA);
  if (!a) return {nullptr, nullptr};
  const Value<K>* b = DifferenceValue<K>(diffsB);
  if (!b)
    throw Formatting::Exception("Blended projection: internal error: the difference under key " +
                                std::to_string(static_cast<unsigned>(K)) + " is missing for the second map.");
  return {a, b};
}

}  // namespace

// Decides which recorded differences stop the two maps from being blended at the given fraction,
// and passes the callback an iterator into diffsA with an error code for each. On entry
// sameProjection says whether the projections match by the caller's test; it may be lowered to
// false here when the parameters cannot be mixed, but is never raised to true.
void DifferenceErrors(const DifferenceMap& diffsA, const DifferenceMap& diffsB, UnitInterval fraction,
                      DifferenceCallback& callback, bool& sameProjection) {
  // The first map is weighted by u and the second by t. A fraction of 0.25 gives u = 0.75 for the
  // first map and t = 0.25 for the second.
  const double t = fraction.Value(), u = 1 - t;
  // The callback gets a position in diffsA, not a key. Reports are made only after Pair has found
  // the key there, so the iterator is never end().
  auto report = [&](Key key, uint32_t code) { callback(diffsA.find(key), code); };
  // The trial blend's own error is reported for the key.
  auto tryBlend = [&](Key key, auto blend) {
    // The blend is run only to see whether it throws; its result is dropped. Exceptions that are
    // not of type Error pass through to the caller.
    try {
      blend();
    } catch (const Error& e) {
      report(key, e.Code());
    }
  };

  // From here to the cropping test, the checks apply whether or not the projections are the same.
  // For the first five keys any difference at all is an error, because no attempt is made to mix
  // the values.
  if (Pair<MS::DescriptorKind>(diffsA, diffsB).first) report(MS::DescriptorKind, Error::eRasterVersusDistortion);
  if (Pair<MS::Databases>(diffsA, diffsB).first) report(MS::Databases, Error::eDatabases);
  if (Pair<MS::RenderQuality>(diffsA, diffsB).first) report(MS::RenderQuality, Error::eRenderQuality);
  if (Pair<MS::TissotIndicatrices>(diffsA, diffsB).first) report(MS::TissotIndicatrices, Error::eTissot);
  if (Pair<MS::LineStyles>(diffsA, diffsB).first) report(MS::LineStyles, Error::eLineStyles);
  // Two graticules may differ and still blend, so a trial decides. When only one map has a
  // graticule there is nothing to try, and the difference itself is the error.
  if (const auto g = Pair<MS::Graticule>(diffsA, diffsB); g.first) {
    if (*g.first && *g.second) tryBlend(MS::Graticule, [&] { BlendGraticules(**g.first, u, **g.second, t); });
    else report(MS::Graticule, Error::eGraticules);
  }
  // Only presence matters here. The negations turn the pointers into booleans, so cropped against
  // uncropped is an error, while two different croppings are not reported.
  if (const auto c = Pair<MS::Cropping>(diffsA, diffsB); c.first && (!*c.first != !*c.second))
    report(MS::Cropping, Error::eCropping);

  // Fetched before the projection checks although it is used only after them, so a wrongly typed
  // entry throws in either case.
  const auto distortion = Pair<MS::DistortionSpec>(diffsA, diffsB);
  // These checks apply only while both maps use one projection with parameters that can be mixed.
  // The try block exists so that the parameter check can leave the whole group at once by throwing
  // DifferentProjections.
  if (sameProjection) {
    try {
      if (Pair<MS::BoundaryPolicy>(diffsA, diffsB).first)
        report(MS::BoundaryPolicy, Error::eIncompatibleBoundaries);
      if (Pair<MS::AuxiliaryLatitude>(diffsA, diffsB).first) report(MS::AuxiliaryLatitude, Error::eAuxiliaryLatitudes);
      if (Pair<MS::Interruptions>(diffsA, diffsB).first) report(MS::Interruptions, Error::eInterruptions);
      // Parameters are tried after the policy, latitude and interruption checks, so reports
      // already made by those remain even if this step then finds that the projections must be
      // treated as different.
      if (const auto p = Pair<MS::ProjectionParameters>(diffsA, diffsB); p.first) {
        try {
          // A parameter array on one side only is turned into the same error as a failed blend, so
          // that the handler below treats both cases alike.
          if (!*p.first || !*p.second) throw Error(Error::eIncompatibleParameters);
          BlendParameters(**p.first, u, **p.second, t);
        } catch (const Error& e) {
          // These two codes are not reported as errors. They mean the maps have to be handled as
          // two different projections, so the flag is lowered for the caller and the rest of the
          // group, the boundary check, is skipped. The throw leaves from inside a handler, so it
          // reaches the outer catch. Other codes are reported against the parameters and checking
          // goes on.
          if (e.Code() == Error::eIncompatibleParameters || e.Code() == Error::eNonIntegerParameters) {
            sameProjection = false;
            throw DifferentProjections();
          }
          report(MS::ProjectionParameters, e.Code());
        }
      }
      // As with graticules, two present boundaries get a trial blend, and a boundary on one side
      // only is an error without a trial.
      if (const auto s = Pair<MS::BoundarySpec>(diffsA, diffsB); s.first) {
        if (*s.first && *s.second)
          tryBlend(MS::BoundarySpec, [&] { BlendUserBoundarySpec(**s.first, u, **s.second, t); });
        else report(MS::BoundarySpec, Error::eIncompatibleBoundaries);
      }
      // Two distortion specifications always mix; the check has nothing to report.
    } catch (const DifferentProjections&) {
    }
  }
  // This must follow the block above, because the parameter trial may just have lowered
  // sameProjection. Differing distortion specifications are an error only when the projections
  // are, or have turned out to be, different.
  if (!sameProjection && distortion.first) report(MS::DistortionSpec, Error::eDistortion);
}

// Compares the squared distance, which avoids a square root: 1e-14 squared units means the points
// lie less than 1e-7 apart. A NaN coordinate makes the comparison false.
bool Close(const Vector2& p, const Vector2& q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy < 1e-14;
}

// The limit is again on the squared distance, so points must be less than about 1.22 units apart.
// Points one unit apart on one axis pass (1 < 1.5); points one unit apart on both axes do not (2 >
// 1.5).
bool FairlyClose(const Vector2& p, const Vector2& q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy < 1.5;
}


// ---------------------------------------------------------------------------
// The report

namespace {

// Degrees per radian, 180/π. The projection center, datum rotations, prime meridian and angular
// distortion limits are multiplied by this before formatting, whereas graticule and boundary
// values are passed on as they are.
constexpr double kDegrees = 57.29577951308232;

std::string Text(const UTF8String& s) { return s.Units(); }
std::string Dbl(double v, unsigned n) { return Text(Formatting::Double(v, n)); }
// Lat and Lon must keep the plain signature std::string(double), because FormatGraticule passes
// them as function pointers to format its exclusion lists.
std::string Lat(double v) { return Text(Formatting::DMSLatitude(v)); }
std::string Lon(double v) { return Text(Formatting::DMSLongitude(v)); }
std::string Dms(double v) { return Text(Formatting::DMS(v)); }

// Exactly equal; a NaN differs.
bool Same(double a, double b) { return a == b; }

// Items joined by "; ".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
  return out;
}

// A parameter's value text, empty for types without one.
std::string ParameterText(const ProjectionParameterValue& v) {
  typedef ProjectionParameterTypes T;
  // The type tag selects the cast. The casts are to references, so a value whose class does not
  // match its tag raises std::bad_cast instead of printing something wrong.
  switch (v.GetType()) {
    case T::Boolean: return Text(Formatting::Bool(dynamic_cast<const BooleanParameterValue&>(v).Get()));
    case T::ArcDistance: return Dms(dynamic_cast<const ArcDistanceParameterValue&>(v).Get().Value());
    case T::Degrees: return Dms(dynamic_cast<const DegreesParameterValue&>(v).Get().Value());
    case T::SphericalPoint: {
      const SphericalDegrees p = dynamic_cast<const SphericalPointParameterValue&>(v).Get();
      return "(" + Lat(p.latitude) + ", " + Lon(p.longitude) + ")";
    }
    case T::Character: return std::string(1, static_cast<char>(dynamic_cast<const CharacterParameterValue&>(v).Get()));
    case T::Whole: return Text(Formatting::Unsigned(dynamic_cast<const WholeParameterValue&>(v).Get()));
    case T::Integer: return Text(Formatting::Int(dynamic_cast<const IntegerParameterValue&>(v).Get()));
    case T::Real: return Dbl(dynamic_cast<const RealParameterValue&>(v).Get(), 4);
    case T::Radians: return Dbl(dynamic_cast<const RadiansParameterValue&>(v).Get().Value(), 4);
    case T::Latitude: return Lat(dynamic_cast<const LatitudeParameterValue&>(v).Get().Value());
    case T::Longitude: return Lon(dynamic_cast<const LongitudeParameterValue&>(v).Get().Value());
    case T::Cartesian: {
      const Vector2 p = dynamic_cast<const CartesianParameterValue&>(v).Get();
      return "[" + Dbl(p.x, 8) + ", " + Dbl(p.y, 8) + "]";
    }
    case T::Enumeration: {
      const auto& e = dynamic_cast<const EnumerationParameterValue&>(v);
      return Text(e.GetChoiceName(e.Get()));
    }
    default: return std::string();
  }
}

// Two parameters of one type show no value when equal.
bool SameParameter(const ProjectionParameterValue& a, const ProjectionParameterValue& b) {
  typedef ProjectionParameterTypes T;
  switch (a.GetType()) {
    case T::SphericalPoint: {
      const SphericalDegrees p = dynamic_cast<const SphericalPointParameterValue&>(a).Get();
      const SphericalDegrees q = dynamic_cast<const SphericalPointParameterValue&>(b).Get();
      if (!Same(p.height, q.height) || !Same(p.latitude, q.latitude)) return false;
      const double x = WrapLongitudeDegrees(p.longitude), y = WrapLongitudeDegrees(q.longitude);
      // Height and latitude are already known to be equal here. Longitudes of 180 and -180 are the
      // same meridian, and at a pole longitude has no meaning, so (90, 10) and (90, 50) count as
      // equal.
      return x == y || (std::fabs(x) == 180 && std::fabs(y) == 180) || std::fabs(p.latitude) == 90;
    }
    // ParameterText has no text for these types, so reporting them as different adds nothing to
    // the output beyond the title.
    case T::Nil:
    case T::String:
    case T::Union:
    case T::StaticText: return false;
    default: return a == b;
  }
}

}  // namespace

// Lists the title of each of self's parameters, but fills in a value only where it differs from
// the other map's. If the two arrays are not comparable, all of self's values are shown. An empty
// array produces an empty string, without the heading.
void FormatParameters(const ProjectionParameterArray& self, const ProjectionParameterArray& other, UTF8String& out) {
  std::string s = self.size() ? "Parameters:\n" : "";
  const bool comparable = CheckParametersAndTypes(self, other);
  for (unsigned long i = 0; i < self.size(); ++i) {
    s += "\t" + Text(self[i]->GetTitle()) + ": ";
    // The order of the test matters: other[i] is read only when comparable is true, since
    // otherwise the other array might have no element i.
    if (!(comparable && SameParameter(*self[i], *other[i]))) s += ParameterText(*self[i]);
    s += "\n";
  }
  out = UTF8String(s);
}

// Writes the heading and then only the settings on which g differs from o, giving g's values.
// Details of parallels or meridians are gated by g's own switches, so the text for one map can
// have lines that the text for the other lacks.
void FormatGraticule(const Graticule::Class& g, const Graticule::Class& o, UTF8String& out) {
  using Formatting::OnOff;
  using Formatting::YesNo;
  std::string s = "Graticule:\n";
  auto line = [&](const char* label, const std::string& value) { s += std::string("\t") + label + value + "\n"; };
  if (g.ParallelsEnabled() != o.ParallelsEnabled()) line("Draw parallels: ", Text(YesNo(g.ParallelsEnabled())));
  if (g.MeridiansEnabled() != o.MeridiansEnabled()) line("Draw meridians: ", Text(YesNo(g.MeridiansEnabled())));
  if (g.ParallelsEnabled()) {
    if (g.DrawTropics() != o.DrawTropics()) line("Draw tropics: ", Text(YesNo(g.DrawTropics())));
    if (g.DrawPolarCircles() != o.DrawPolarCircles()) line("Draw polar circles: ", Text(YesNo(g.DrawPolarCircles())));
    if (!Same(g.ParallelSpacing().Value(), o.ParallelSpacing().Value()))
      line("Parallel spacing: ", Lat(g.ParallelSpacing().Value()));
  }
  if (g.MeridiansEnabled()) {
    if (!Same(g.MeridianSpacing().Value(), o.MeridianSpacing().Value()))
      line("Meridian spacing: ", Lon(g.MeridianSpacing().Value()));
    // The four pruning getters share one signature: they return whether pruning is on and give the
    // count and latitude through references. Holding them as member pointers lets one loop serve
    // all four.
    typedef bool (Graticule::Class::*Getter)(unsigned&, vrm::DegreesLatitude&) const;
    const std::pair<const char*, Getter> prunings[] = {
        {"North primary pruning: ", &Graticule::Class::PrimaryPruningNorth},
        {"North secondary pruning: ", &Graticule::Class::SecondaryPruningNorth},
        {"South primary pruning: ", &Graticule::Class::PrimaryPruningSouth},
        {"South secondary pruning: ", &Graticule::Class::SecondaryPruningSouth}};
    for (const auto& [label, get] : prunings) {
      unsigned count = 0, otherCount = 0;
      vrm::DegreesLatitude latitude(0), otherLatitude(0);
      const bool on = (g.*get)(count, latitude), otherOn = (o.*get)(otherCount, otherLatitude);
      if (on == otherOn) continue;
      std::string value = Text(OnOff(on));
      if (on)
        value += "; retain every " + Text(Formatting::Unsigned(count)) + " meridians, pruning to " +
                 Lat(latitude.Value()) + " from pole";
      line(label, value);
    }
  }
  // The two origins are compared regardless of whether the lines are enabled, unlike the spacings
  // above.
  if (!Same(g.ParallelOrigin().Value(), o.ParallelOrigin().Value()))
    line("Parallel origin: ", Lat(g.ParallelOrigin().Value()));
  if (!Same(g.MeridianOrigin().Value(), o.MeridianOrigin().Value()))
    line("Meridian origin: ", Lon(g.MeridianOrigin().Value()));
  // Compares position by position with exact equality, so the same exclusions in another order
  // differ. The size test comes first so that y[i] never runs past the end.
  auto listsDiffer = [](const auto& x, const auto& y) {
    if (x.size() != y.size()) return true;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!Same(x[i].Value(), y[i].Value())) return true;
    return false;
  };
  // Each value is followed by "; ", including the last. An empty list prints "none", which happens
  // when only the other map has exclusions.
  auto exclusions = [&](const char* label, const auto& list, std::string (*format)(double)) {
    std::string value;
    for (const auto& v : list) value += format(v.Value()) + "; ";
    line(label, list.empty() ? "none" : value);
  };
  if (g.ParallelsEnabled() && listsDiffer(g.ParallelExclusions(), o.ParallelExclusions()))
    exclusions("Parallel exclusions: ", g.ParallelExclusions(), Lat);
  if (g.MeridiansEnabled() && listsDiffer(g.MeridianExclusions(), o.MeridianExclusions()))
    exclusions("Meridian exclusions: ", g.MeridianExclusions(), Lon);
  out = UTF8String(s);
}

// Lists only the angles that differ. They are compared as stored, in radians, and converted to
// degrees just for the text.
void FormatProjectionCenter(const ProjectionCenter& c, const ProjectionCenter& o, UTF8String& out) {
  std::vector<std::string> items;
  if (!Same(c.Phi().Value(), o.Phi().Value())) items.push_back("latitude = " + Lat(c.Phi().Value() * kDegrees));
  if (!Same(c.Lambda().Value(), o.Lambda().Value()))
    items.push_back("longitude = " + Lon(c.Lambda().Value() * kDegrees));
  if (!Same(c.Spin().Value(), o.Spin().Value())) items.push_back("transversal = " + Dms(c.Spin().Value() * kDegrees));
  out = UTF8String("Projection center: " + Joined(items) + "\n");
}

// Describes d by what sets it apart from o. A spherical datum is described by its semiminor axis
// and an ellipsoidal one by its flattening, so when one is spherical and the other ellipsoidal,
// each text shows its own kind of figure.
void FormatDatum(const Datum& d, const Datum& o, UTF8String& out) {
  std::vector<std::string> items;
  if (d.SemimajorAxis() != o.SemimajorAxis()) items.push_back("semimajor axis = " + Dbl(d.SemimajorAxis(), 4));
  if (d.IsSpherical() && (o.IsEllipsoidal() || d.SemiminorAxis() != o.SemiminorAxis()))
    items.push_back("semiminor axis = " + Dbl(d.SemiminorAxis(), 4));
  if (d.IsEllipsoidal() && (o.IsSpherical() || !Same(d.Flattening(), o.Flattening())))
    items.push_back("flattening = " + Dbl(d.Flattening(), 4));
  const GeodeticTransform &t = d.Get(), &u = o.Get();
  if (!Same(t.PrimeMeridian().Value(), u.PrimeMeridian().Value()))
    items.push_back("prime meridian = " + Lon(t.PrimeMeridian().Value() * kDegrees));
  std::string s = "Projection datum: " + Joined(items) + "\n";
  // A line of three numbers when this map's are not all zero and differ from the other's.
  auto triple = [&](const char* names[3], double x, double y, double z, double ox, double oy, double oz) {
    if (x == 0 && y == 0 && z == 0) return;
    if (Same(x, ox) && Same(y, oy) && Same(z, oz)) return;
    s += std::string("\t") + names[0] + Dbl(x, 4) + "; " + names[1] + Dbl(y, 4) + "; " + names[2] + Dbl(z, 4) + "\n";
  };
  const char* deltas[3] = {"Delta X = ", "Delta Y = ", "Delta Z = "};
  const char* rotations[3] = {"Rotate X = ", "Rotate Y = ", "Rotate Z = "};
  triple(deltas, t.DX(), t.DY(), t.DZ(), u.DX(), u.DY(), u.DZ());
  triple(rotations, t.RX().Value() * kDegrees, t.RY().Value() * kDegrees, t.RZ().Value() * kDegrees,
         u.RX().Value() * kDegrees, u.RY().Value() * kDegrees, u.RZ().Value() * kDegrees);
  // A scale factor of zero is left out in the same way as an all-zero triple, so the line can
  // appear for just one of the two maps.
  if (t.ScaleFactor() != 0 && !Same(t.ScaleFactor(), u.ScaleFactor()))
    s += "\tScale = " + Dbl(t.ScaleFactor(), 4) + "\n";
  out = UTF8String(s);
}

// Describes the whole boundary instead of the differences, since the two maps may hold
// specifications of different classes with nothing to compare field by field. The class is found
// by trying the casts in turn, and a class not listed leaves just the label.
void FormatUserBoundary(const UserPathSpec& spec, UTF8String& out) {
  std::string s = "User boundary: ";
  if (dynamic_cast<const GlobalUserPathSpec*>(&spec)) {
    s += "global extent\n";
  } else if (dynamic_cast<const NullUserPathSpec*>(&spec)) {
    s += "empty\n";
  } else if (const auto* c = dynamic_cast<const CornersUserPathSpec*>(&spec)) {
    s += "north = " + Lat(c->North().Value()) + "; east = " + Lon(c->East().Value()) +
         "; south = " + Lat(c->South().Value()) + "; west = " + Lon(c->West().Value()) + "\n";
  } else if (const auto* k = dynamic_cast<const SmallCircleUserPathSpec*>(&spec)) {
    s += "center = (" + Lat(k->Center().latitude) + ", " + Lon(k->Center().longitude) +
         "); radius = " + Dms(k->Radius().Value()) + "\n";
  } else if (const auto* x = dynamic_cast<const XMLUserPathSpec*>(&spec)) {
    s += Text(x->XML());
  }
  out = UTF8String(s);
}

void FormatTransformation(const std::tuple<double, double, double, double>& m,
                          const std::tuple<double, double, double, double>& o, UTF8String& out) {
  const double self[4] = {std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m)};
  const double other[4] = {std::get<0>(o), std::get<1>(o), std::get<2>(o), std::get<3>(o)};
  std::vector<std::string> items;
  // The index gives the letter: 0 is a and 3 is d. If only the second entries differ, the text has
  // the single item "transformation matrix b = ..." with this map's number.
  for (int i = 0; i < 4; ++i)
    if (!Same(self[i], other[i]))
      items.push_back(std::string("transformation matrix ") + char('a' + i) + " = " + Dbl(self[i], 4));
  out = UTF8String("Scale and rotation: " + Joined(items) + "\n");
}

void FormatInterruption(const std::shared_ptr<const IInterruption::Base>& interruption, UTF8String& out) {
  unsigned count = 0;
  bool symmetric = false;
  const unsigned style = static_cast<unsigned>(IInterruption::Analyze(interruption, count, symmetric));
  const std::string lobes = Text(Formatting::Unsigned(count));
  // Indexed by the numeric style, so the order must match the enumeration returned by
  // IInterruption::Analyze. Slots 4 and 8 are blank placeholders: those styles need the lobe count
  // and are handled before the table is consulted. A style beyond the table leaves only the label.
  static const char* const kNames[] = {"none\n",         "Boggs\n",   "Goode continental\n", "Goode oceanic\n", "",
                                       "hemispheric\n",  "McBryde\n", "Philbrick\n",         "",                "segmented\n",
                                       "sinoidal\n"};
  std::string s = "Interruption: ";
  if (style == 4)
    s += "globe gores with " + lobes + " lobes\n";
  else if (style == 8)
    s += "rosette with " + lobes + " lobes " +
         (symmetric ? "symmetric about the equator\n" : "possibly asymmetric about the equator\n");
  else if (style < std::size(kNames))
    s += kNames[style];
  out = UTF8String(s);
}

void FormatAuxiliaryLatitude(AuxiliaryLatitudes a, UTF8String& out) {
  // The names are in the order of the enumeration's numeric values, and inserting an enumerator
  // without a matching entry would shift the later names. A code past the end prints the label
  // alone.
  static const char* const kNames[] = {"disabled\n",  "unspecified\n", "none\n",       "conformal\n",
                                       "authalic\n",  "rectifying\n",  "parametric\n", "geocentric\n"};
  const unsigned code = static_cast<unsigned>(a);
  out = UTF8String(std::string("Auxiliary latitude: ") + (code < std::size(kNames) ? kNames[code] : ""));
}

// Builds a headline from the choices that differ, then a tabbed group of the limits that differ.
// The flags any and limits record whether each part wrote something, so that a newline is added
// only after a part with content.
void FormatDistortionSpec(const DistortionSpec& d, const DistortionSpec& o, UTF8String& out) {
  static const char* const kTransforms[] = {"linear mapping ", "logarithmic mapping ", "infinite mapping "};
  static const char* const kTypes[] = {"angular ", "areal ", "mixed ", "scalar "};
  std::string s = "Distortion specification: ";
  bool any = false;
  // The comma makes both assignments one statement under the if, so any is set only when text was
  // added. A value outside the table is skipped instead of indexing past its end.
  if (d.GetTransform() != o.GetTransform() && d.GetTransform() < std::size(kTransforms))
    s += kTransforms[d.GetTransform()], any = true;
  if (d.GetType() != o.GetType() && d.GetType() < std::size(kTypes)) s += kTypes[d.GetType()], any = true;
  // The comma binds more loosely than the conditional operator, so any becomes true for either
  // colour scheme, not just for the second branch.
  if (d.GetColorScheme() != o.GetColorScheme())
    s += d.GetColorScheme() == 0 ? "using green/magenta " : "using blue/ochre ", any = true;
  if (d.GetGradations() != o.GetGradations())
    s += "with " + Text(Formatting::Unsigned(d.GetGradations())) + " gradations", any = true;
  if (any) s += "\n";
  bool limits = false;
  auto limit = [&](const char* label, double self, double other, const std::string& text) {
    if (Same(self, other)) return;
    s += std::string("\t") + label + text + "; ";
    limits = true;
  };
  const double minA = d.GetMinimumAngular().Value(), maxA = d.GetMaximumAngular().Value();
  limit("Minimum angular = ", minA, o.GetMinimumAngular().Value(), Dms(minA * kDegrees));
  limit("Maximum angular = ", maxA, o.GetMaximumAngular().Value(), Dms(maxA * kDegrees));
  limit("Minimum area = ", d.GetMinimumArea(), o.GetMinimumArea(), Dbl(d.GetMinimumArea(), 4));
  limit("Maximum area = ", d.GetMaximumArea(), o.GetMaximumArea(), Dbl(d.GetMaximumArea(), 4));
  if (limits) s += "\n";
  out = UTF8String(s);
}

namespace {

// The same fixed text is given to both maps, because the contents of the database lists are not
// formatted.
const char* const kDatabasesSentence =
    "Databases: Due to the complexity of database descriptions, they are not shown here. Use Copy Attributesfrom "
    "the Map menu to copy the databases from one map, then Paste Attributes to copy them into theother map so that "
    "the two maps have the same databases.\n";
const char* const kLineStylesSentence =
    "Line styles: Due to the complexity of line style descriptions, they are not shown here. Use Copy "
    "Attributesfrom the Map menu to copy the line styles from one map, then Paste Attributes to copy them into "
    "theother map so that the two maps have the same line styles.\n";

std::string ScaleSentence(double scale) {
  const double n = 1 / scale;
  // Larger denominators get fewer decimals. A scale of 0.0005 gives n = 2000 and two decimals;
  // 0.00002 gives about 50000 and one decimal. Below 1000 there are three decimals, and from 100
  // down four.
  const unsigned decimals = n >= 100000 ? 0 : n >= 10000 ? 1 : n >= 1000 ? 2 : n > 100 ? 3 : 4;
  return "Nominal scale = 1: " + Text(vrm::UnparseScalar(n, decimals, true));
}

// The sentence of one map's value under key, the other map's value beside it; empty for
// keys without one.
std::string Sentence(MS::Key key, const DifferenceMap& self, const DifferenceMap& other) {
  // The key travels as the type of an std::integral_constant, because a lambda's ordinary argument
  // cannot serve as a template argument. The value is returned as a copy, so for pointer keys the
  // caller holds its own shared reference.
  auto v = [&](auto k) { return *DifferenceValue<decltype(k)::value>(self); };
  auto w = [&](auto k) { return *DifferenceValue<decltype(k)::value>(other); };
  // Adapts the Format functions, which write to an output parameter, to the returned string used
  // here.
  auto built = [](auto format) {
    UTF8String s;
    format(s);
    return Text(s);
  };
  using K = MS::Key;
  switch (key) {
    case K::NominalScale: return ScaleSentence(v(std::integral_constant<K, K::NominalScale>()));
    case K::PixelsPerPoint:
      return "Map resolution in pixels per point: " + Dbl(v(std::integral_constant<K, K::PixelsPerPoint>()), 4);
    case K::Projection: return "Map projection: " + Text(v(std::integral_constant<K, K::Projection>()));
    case K::ProjectionParameters: {
      const std::integral_constant<K, K::ProjectionParameters> k;
      return built([&](UTF8String& s) { FormatParameters(*v(k), *w(k), s); });
    }
    case K::Graticule: {
      const std::integral_constant<K, K::Graticule> k;
      return built([&](UTF8String& s) { FormatGraticule(*v(k), *w(k), s); });
    }
    case K::ProjectionCenter: {
      const std::integral_constant<K, K::ProjectionCenter> k;
      return built([&](UTF8String& s) { FormatProjectionCenter(v(k), w(k), s); });
    }
    case K::Datum: {
      const std::integral_constant<K, K::Datum> k;
      return built([&](UTF8String& s) { FormatDatum(*v(k), *w(k), s); });
    }
    // The looked-up value is discarded; the call is kept for its type check, which throws if the
    // entry holds the wrong type. Line styles are treated the same way below.
    case K::Databases: v(std::integral_constant<K, K::Databases>()); return kDatabasesSentence;
    case K::BoundarySpec: {
      const std::integral_constant<K, K::BoundarySpec> k;
      return built([&](UTF8String& s) { FormatUserBoundary(*v(k), s); });
    }
    case K::LineStyles: v(std::integral_constant<K, K::LineStyles>()); return kLineStylesSentence;
    case K::RenderQuality: {
      static const char* const kQualities[] = {"draft\n", "proof\n", "final\n"};
      const unsigned q = v(std::integral_constant<K, K::RenderQuality>());
      return std::string("Render quality: ") + (q < 3 ? kQualities[q] : "");
    }
    case K::AffineTransformation: {
      const std::integral_constant<K, K::AffineTransformation> k;
      return built([&](UTF8String& s) { FormatTransformation(v(k), w(k), s); });
    }
    case K::BoundaryPolicy:
      return v(std::integral_constant<K, K::BoundaryPolicy>()) == 0
                 ? "Boundary policy: relative to graticule\n"
                 : "Boundary policy: relative to projection center\n";
    case K::Interruptions: {
      const std::integral_constant<K, K::Interruptions> k;
      return built([&](UTF8String& s) { FormatInterruption(v(k), s); });
    }
    case K::AuxiliaryLatitude: {
      const std::integral_constant<K, K::AuxiliaryLatitude> k;
      return built([&](UTF8String& s) { FormatAuxiliaryLatitude(v(k), s); });
    }
    case K::DistortionSpec: {
      const std::integral_constant<K, K::DistortionSpec> k;
      // One pointer can be null when only one map has a specification. Both are tested, because
      // the formatter needs the two objects to compare them, and either map then gets just the
      // label.
      if (!v(k) || !w(k)) return "Distortion specification: \n";
      return built([&](UTF8String& s) { FormatDistortionSpec(*v(k), *w(k), s); });
    }
    // States only whether a cropping is present, which is also the only aspect of cropping that
    // DifferenceErrors judges.
    case K::Cropping:
      return "Post-projection cropping: " +
             Text(Formatting::YesNo(v(std::integral_constant<K, K::Cropping>()) != nullptr));
    case K::DescriptorKind:
      return std::string("Raster versus distortion map: ") +
             (v(std::integral_constant<K, K::DescriptorKind>()) == MapPageItemChurnDescriptor::kRasterReprojection
                  ? "raster\n"
                  : "distortion map\n");
    case K::GeneralizationKind:
      return "Generalization type: " +
             Text(Formatting::GeneralizationKinds(v(std::integral_constant<K, K::GeneralizationKind>())));
    case K::TissotIndicatrices:
      return std::string("Display Tissot indicatrix network: ") +
             (v(std::integral_constant<K, K::TissotIndicatrices>()) == 0 ? "no" : "yes");
    case K::ProjectionVersion:
      return "Projection version: " +
             Text(Formatting::Unsigned(v(std::integral_constant<K, K::ProjectionVersion>()).Value()));
    case K::GeneralizationLevel:
      return "Generalization level: " + Dbl(v(std::integral_constant<K, K::GeneralizationLevel>()), 4);
    case K::GeneralizeVectors:
      return "Convert to Bézier curves: " +
             Text(Formatting::YesNo(v(std::integral_constant<K, K::GeneralizeVectors>())));
    default: return std::string();
  }
}

}  // namespace

// Produces the readable comparison of two maps: Differences collects, DifferenceErrors picks out
// what forbids blending at t, and Sentence words each entry for both maps. The sentences are
// appended to the four lists, which are not cleared here, so a caller reusing them keeps the
// earlier content.
void Difference(const Descriptor& a, const Descriptor& b, std::vector<UTF8String>& errorsA,
                std::vector<UTF8String>& othersA, std::vector<UTF8String>& errorsB, std::vector<UTF8String>& othersB,
                UnitInterval t) {
  // Kept in a variable because DifferenceErrors takes it by reference and may lower it. The
  // changed value is not used afterwards.
  bool sameProjection = SameProjection(a.name, b.name);
  DifferenceMap diffsA, diffsB;
  Differences(a, b, diffsA, diffsB);
  // Holds iterators into diffsA, so that map must not be modified between DifferenceErrors and the
  // end of the loop.
  std::vector<DifferenceMap::const_iterator> errors;
  AccumulateDifferences accumulator(&errors);
  DifferenceErrors(diffsA, diffsB, t, accumulator, sameProjection);
  for (auto it = diffsA.begin(); it != diffsA.end(); ++it) {
    const std::string sa = Sentence(it->first, diffsA, diffsB);
    // Keys without a sentence are left out of the report altogether. The test is made on the first
    // map's text and skips the key for both maps.
    if (sa.empty()) continue;
    // The maps are exchanged, so the second map becomes the one described and the first the one it
    // is compared with.
    const std::string sb = Sentence(it->first, diffsB, diffsA);
    // Iterators can be compared because both come from diffsA. The outcome applies to the key, so
    // a and b's sentences go to matching lists and stay in step: errorsA and errorsB gain one
    // entry each, or othersA and othersB do.
    const bool error = std::find(errors.begin(), errors.end(), it) != errors.end();
    (error ? errorsA : othersA).push_back(UTF8String(sa));
    (error ? errorsB : othersB).push_back(UTF8String(sb));
  }
}

}  // namespace BlendedProjection

namespace Formatting {

UTF8String Bool(bool value) { return UTF8String(value ? "true" : "false"); }
UTF8String YesNo(bool value) { return UTF8String(value ? "yes" : "no"); }
UTF8String OnOff(bool value) { return UTF8String(value ? "on" : "off"); }

// Takes the plain number, so a value outside the known kinds can arrive here and is reported as
// "Unknown".
UTF8String GeneralizationKinds(uint32_t kind) {
  switch (kind) {
    case Generalization::kNone: return UTF8String("none");
    case Generalization::kDouglasPeucker: return UTF8String("Douglas-Peucker");
    case Generalization::kVisvalingamWhyatt: return UTF8String("Visvalingam-Whyatt");
    default: return UTF8String("Unknown");
  }
}

}  // namespace Formatting
