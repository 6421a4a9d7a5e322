// What differs between two maps, and which differences forbid blending them.
#include <cmath>
#include <string>
#include <tuple>

#include "BlendedProjection.h"
#include "Datum.h"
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
// The type comes last and variadic so that one containing commas, such as the tuple of four
// doubles, passes through the macro whole. ValueOf has no general definition, so using a key
// without an entry here does not compile.
#define VARMOLT_DIFFERENCE_TYPE(key, ...) \
  template <>                             \
  struct ValueOf<key> {                   \
    typedef __VA_ARGS__ type;             \
  };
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

// Writes the key into both maps together, which is what lets Pair treat a key found only in the
// first as an internal error. K has to be named at the call, and the arguments convert to Value<K>
// before they are stored, so the type held is the one DifferenceValue asks for.
template <Key K>
void Store(DifferenceMap& diffsA, DifferenceMap& diffsB, const Value<K>& a, const Value<K>& b) {
  diffsA[K] = a;
  diffsB[K] = b;
}

// Two objects held by pointer: both absent, or both present and equal by eq.
template <class P, class Eq>
bool SameObjects(const P& a, const P& b, Eq eq) {
  // When either is absent the result is true only if both are, and eq is never called with a
  // missing object.
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}

bool SameCropping(const std::shared_ptr<const PostProjectionCropping>& a,
                  const std::shared_ptr<const PostProjectionCropping>& b) {
  return SameObjects(a, b, [](const PostProjectionCropping& x, const PostProjectionCropping& y) { return !(x != y); });
}

// The value under key K of a difference map; absent is null. A value of another type is
// an internal error naming the key.
template <Key K>
const Value<K>* DifferenceValue(const DifferenceMap& diffs) {
  const auto it = diffs.find(K);
  if (it == diffs.end()) return nullptr;
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, and it demands
  // the exact type. The pointer returned leads into the map and lasts only as long as that entry.
  const Value<K>* v = boost::any_cast<Value<K>>(&it->second);
  if (!v)
    throw Formatting::Exception("Blended projection: internal error: the difference under key " +
                                std::to_string(static_cast<unsigned>(K)) + " has the wrong type.");
  return v;
}

}  // namespace

// Compares the descriptors field by field and stores both values of whatever differs, after
// emptying the two maps. Equal fields leave no key, so a key's presence is itself the sign of a
// difference. Nothing is judged here; DifferenceErrors decides which differences matter.
void Differences(const Descriptor& a, const Descriptor& b, DifferenceMap& diffsA, DifferenceMap& diffsB) {
  diffsA.clear();
  diffsB.clear();
  auto& A = diffsA;
  auto& B = diffsB;
  if (a.name.Units() != b.name.Units() || a.name.Tag() != b.name.Tag()) Store<MS::Projection>(A, B, a.name, b.name);
  if (!SameObjects(a.parameters, b.parameters,
                   [](const ProjectionParameterArray& x, const ProjectionParameterArray& y) { return x == y; }))
    Store<MS::ProjectionParameters>(A, B, a.parameters, b.parameters);
  if (!SameObjects(a.datum, b.datum, [](const ::Datum& x, const ::Datum& y) { return !(x != y); }))
    Store<MS::Datum>(A, B, a.datum, b.datum);
  // An unspecified auxiliary latitude on either side agrees with whatever the other map has, so
  // only two specified and unequal choices are stored.
  if (a.auxiliaryLatitude != AuxiliaryLatitudes::Unspecified &&
      b.auxiliaryLatitude != AuxiliaryLatitudes::Unspecified && a.auxiliaryLatitude != b.auxiliaryLatitude)
    Store<MS::AuxiliaryLatitude>(A, B, a.auxiliaryLatitude, b.auxiliaryLatitude);
  if (!(a.center == b.center)) Store<MS::ProjectionCenter>(A, B, a.center, b.center);
  const Value<MS::AffineTransformation> ma(a.matrix.a, a.matrix.b, a.matrix.c, a.matrix.d),
      mb(b.matrix.a, b.matrix.b, b.matrix.c, b.matrix.d);
  // Compared entry by entry with ==, so a NaN entry counts as a difference even when both maps
  // have it.
  if (!(std::get<0>(ma) == std::get<0>(mb) && std::get<1>(ma) == std::get<1>(mb) &&
        std::get<2>(ma) == std::get<2>(mb) && std::get<3>(ma) == std::get<3>(mb)))
    Store<MS::AffineTransformation>(A, B, ma, mb);
  if (a.version.Value() != b.version.Value()) Store<MS::ProjectionVersion>(A, B, a.version, b.version);
  if (!SameObjects(a.interruption, b.interruption,
                   [](const IInterruption::Base& x, const IInterruption::Base& y) { return x.equal(y); }))
    Store<MS::Interruptions>(A, B, a.interruption, b.interruption);
  if (!SameCropping(a.cropping, b.cropping)) Store<MS::Cropping>(A, B, a.cropping, b.cropping);
  // The test is on pixelsPerDegree, but the values stored are those of GetScale().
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
  // The sizes are compared first because this form of std::equal reads as many elements of the
  // second list as the first one has. The order counts: the same two unequal databases listed the
  // other way round are a difference.
  if (a.databases.size() != b.databases.size() ||
      !std::equal(a.databases.begin(), a.databases.end(), b.databases.begin()))
    Store<MS::Databases>(A, B, a.databases, b.databases);
  if (!SameObjects(a.lineStyles, b.lineStyles, [](const ::LineStyles& x, const ::LineStyles& y) { return x == y; }))
    Store<MS::LineStyles>(A, B, a.lineStyles, b.lineStyles);
  // The specifications are compared only when the first map is a distortion map; for another kind
  // an inequality between them is not stored.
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
  // Callers test only the first pointer: null there means the maps agree on K, and otherwise both
  // pointers are set.
  const Value<K>* a = DifferenceValue<K>(diffsA);
  if (!a) return {nullptr, nullptr};
  const Value<K>* b = DifferenceValue<K>(diffsB);
  if (!b)
    throw Formatting::Exception("Blended projection: internal error: the difference under key " +
                                std::to_string(static_cast<unsigned>(K)) + " is missing for the second map.");
  return {a, b};
}

}  // namespace

// Goes through the stored differences and calls back once for each that forbids the blend, with
// the entry in diffsA and an error code. sameProjection is read and may be turned from true to
// false here, when the projection parameters cannot be mixed. Differences under keys such as Datum
// or NominalScale are not examined.
void DifferenceErrors(const DifferenceMap& diffsA, const DifferenceMap& diffsB, UnitInterval fraction,
                      DifferenceCallback& callback, bool& sameProjection) {
  // The weights of the second and the first map: a fraction of 0.25 gives t = 0.25 and u = 0.75.
  const double t = fraction.Value(), u = 1 - t;
  // Used only for keys that Pair has already found in diffsA, so the iterator passed on is never
  // end().
  auto report = [&](Key key, uint32_t code) { callback(diffsA.find(key), code); };
  // The trial blend's own error is reported for the key.
  auto tryBlend = [&](Key key, auto blend) {
    // The blended result is thrown away; only whether blending raises an Error matters. Exceptions
    // of other types go on to the caller.
    try {
      blend();
    } catch (const Error& e) {
      report(key, e.Code());
    }
  };

  // For these five keys no mixture is attempted: the difference alone is the error.
  if (Pair<MS::DescriptorKind>(diffsA, diffsB).first) report(MS::DescriptorKind, Error::eRasterVersusDistortion);
  if (Pair<MS::Databases>(diffsA, diffsB).first) report(MS::Databases, Error::eDatabases);
  if (Pair<MS::RenderQuality>(diffsA, diffsB).first) report(MS::RenderQuality, Error::eRenderQuality);
  if (Pair<MS::TissotIndicatrices>(diffsA, diffsB).first) report(MS::TissotIndicatrices, Error::eTissot);
  if (Pair<MS::LineStyles>(diffsA, diffsB).first) report(MS::LineStyles, Error::eLineStyles);
  // Two graticules are blended on trial. As the key is stored only for unequal values, the else
  // branch means that exactly one map has a graticule.
  if (const auto g = Pair<MS::Graticule>(diffsA, diffsB); g.first) {
    if (*g.first && *g.second) tryBlend(MS::Graticule, [&] { BlendGraticules(**g.first, u, **g.second, t); });
    else report(MS::Graticule, Error::eGraticules);
  }
  // Negating each pointer turns it into a truth value, so this reports only a cropping that one
  // map has and the other lacks. Two different croppings pass without a report.
  if (const auto c = Pair<MS::Cropping>(diffsA, diffsB); c.first && (!*c.first != !*c.second))
    report(MS::Cropping, Error::eCropping);

  // Fetched before the block below because it is needed after it, when sameProjection may have
  // changed.
  const auto distortion = Pair<MS::DistortionSpec>(diffsA, diffsB);
  // These settings are compared only while both maps count as having the same projection.
  if (sameProjection) {
    try {
      if (Pair<MS::BoundaryPolicy>(diffsA, diffsB).first)
        report(MS::BoundaryPolicy, Error::eIncompatibleBoundaries);
      if (Pair<MS::AuxiliaryLatitude>(diffsA, diffsB).first) report(MS::AuxiliaryLatitude, Error::eAuxiliaryLatitudes);
      if (Pair<MS::Interruptions>(diffsA, diffsB).first) report(MS::Interruptions, Error::eInterruptions);
      if (const auto p = Pair<MS::ProjectionParameters>(diffsA, diffsB); p.first) {
        try {
          // An array missing on one side raises the same error as arrays that cannot be mixed, so
          // both cases take the path in the handler below.
          if (!*p.first || !*p.second) throw Error(Error::eIncompatibleParameters);
          BlendParameters(**p.first, u, **p.second, t);
        } catch (const Error& e) {
          // These two codes are not reported. They mean that the maps must be treated as different
          // projections, so the flag is cleared and the throw leaves the outer block, skipping the
          // boundary check. Reports made before this point stand. Other codes are reported and the
          // checks go on.
          if (e.Code() == Error::eIncompatibleParameters || e.Code() == Error::eNonIntegerParameters) {
            sameProjection = false;
            throw DifferentProjections();
          }
          report(MS::ProjectionParameters, e.Code());
        }
      }
      if (const auto s = Pair<MS::BoundarySpec>(diffsA, diffsB); s.first) {
        if (*s.first && *s.second)
          tryBlend(MS::BoundarySpec, [&] { BlendUserBoundarySpec(**s.first, u, **s.second, t); });
        else report(MS::BoundarySpec, Error::eIncompatibleBoundaries);
      }
      // Two distortion specifications always mix; the check has nothing to report.
    } catch (const DifferentProjections&) {
    }
  }
  // Reached both when the caller passed false and when the parameters cleared the flag above, so
  // it has to stay after that block.
  if (!sameProjection && distortion.first) report(MS::DistortionSpec, Error::eDistortion);
}

// The limit applies to the squared distance: 1e-14 means closer than 1e-7.
bool Close(const Vector2& p, const Vector2& q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy < 1e-14;
}

// Squared again, so the distance must be under about 1.22: points one unit apart along an axis
// pass, while an offset of (1, 1) gives 2 and fails.
bool FairlyClose(const Vector2& p, const Vector2& q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy < 1.5;
}

}  // namespace BlendedProjection
