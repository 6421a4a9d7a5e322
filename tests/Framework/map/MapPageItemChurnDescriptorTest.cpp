/*
 * Pins down the map descriptor: its stored record, the operations that change it, what a refresh
 * computes from it, and which drawn layers survive a change. Tests mostly set fields on a
 * sinusoidal world record and compare the outcome by Differs, by exact pixel geometry, or byte for
 * byte with a record laid out by hand. Setting a field directly leaves derived values such as
 * projections, range map and pixel sizes as they were; Refresh, or reading a record, brings them
 * up to date. A read that fails must leave its target unchanged, so targets start out different
 * from the record being read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "BlendedProjection.h"
#include "Graticule.h"
#include "HexBytes.h"
#include "IRangeMap.h"
#include "IntRange.h"
#include "MapPageItemChurnDescriptor.h"
#include "MapRenderingFixtures.h"
#include "MessageOf.h"
#include "PersistBuffers.h"
#include "ProjectionParameters.h"
#include "UserPathSpec.h"

namespace {

using MapPageItemChurnDescriptor::Class;
using MapPageItemChurnDescriptor::Differs;

ProjectionFactoryPtr Factory(const char* name) { return GetProjectionByName(UTF8String(name))->DefaultAspect(); }

// A sinusoidal map of the whole sphere at the given scale, not refreshed.
Class World(double pixelsPerDegree = 1) { return WorldMapRecord(pixelsPerDegree); }

// Takes a copy, so the argument keeps its old derived values. The fitting test relies on this: it
// measures a map's new width while the map itself still holds the stale one.
Class Refreshed(Class d) {
  d.Refresh();
  return d;
}

PersistMemIOBuffer Stored(const Class& d) {
  return Written([&](PersistOStream& os) { d.PersistTo(os); });
}

Class Read(const PersistMemIOBuffer& buffer) {
  Class d;
  PersistMemIStream is(buffer);
  d.InitializeFrom(is);
  // Bytes left over mean that reader and writer disagree about the layout, even where the fields
  // read so far look right.
  EXPECT_TRUE(is.AtEnd());
  return d;
}

// The target comes by reference so that the caller can check afterwards what the failed read left
// in it.
std::string ReadError(const PersistMemIOBuffer& buffer, Class& d) {
  PersistMemIStream is(buffer);
  return MessageOf([&] { d.InitializeFrom(is); });
}

void ExpectSameGeometry(const Class& a, const Class& b) {
  // Compared without tolerance: the same record must give the same geometry to the last bit, or a
  // reloaded map could shift by a pixel.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a.pageMatrix.GetLinear()[i], b.pageMatrix.GetLinear()[i]) << i;
  EXPECT_EQ(a.pageMatrix.tx, b.pageMatrix.tx);
  EXPECT_EQ(a.pageMatrix.ty, b.pageMatrix.ty);
  EXPECT_EQ(a.rangeWidth, b.rangeWidth);
  EXPECT_EQ(a.rangeHeight, b.rangeHeight);
  EXPECT_EQ(a.innerWidth, b.innerWidth);
  EXPECT_EQ(a.innerHeight, b.innerHeight);
  EXPECT_EQ(a.effectivePixelsPerDegree, b.effectivePixelsPerDegree);
}

// The projection choice's record up to its blend flag (and a blend's fraction), as its
// reader takes it.
void WriteProjectionChoice(PersistOStream& os, const ProjectionComponents& c, std::optional<double> blend) {
  // Written by hand rather than through the descriptor's own writer, so that a change of the
  // format shows up as a difference in bytes. The casts to unsigned short pick the two-byte form.
  os << PersistObjectVersion(0x03000001) << c.name;
  c.parameters->PersistTo(os);
  c.datum->PersistTo(os);
  os << static_cast<unsigned short>(c.auxiliaryLatitude);
  c.center.PersistTo(os);
  // The flags and 0x0300 are constants, not taken from the components, so the bytes equal a real
  // record only for maps that hold these values, as the plain world maps here do.
  os << c.matrix.a << c.matrix.b << c.matrix.c << c.matrix.d << false << static_cast<unsigned short>(0x0300);
  c.interruption->PersistTo(os);
  os << false << blend.has_value();
  // In a full record the two blended maps would follow the fraction. They are left to the caller,
  // which lets the nesting test put another blend in their place.
  if (blend) os << *blend;
}

// A descriptor record laid out field by field; each hook may write a member in place
// of the descriptor's own.
struct Substitutes {
  std::function<void(PersistOStream&)> boundary, graticule, lineStyles;
  // With a fraction set, the record goes on without the two blended maps, so it serves only for
  // fractions that the reader must refuse as soon as it has read them.
  std::optional<double> blendFraction = std::nullopt;
};

PersistMemIOBuffer LaidOut(const Class& d, const Substitutes& s = {}) {
  // An empty hook converts to false and the descriptor's own member is written. A set hook
  // replaces that member entirely and must write a complete object of its own.
  auto object = [](PersistOStream& os, const std::function<void(PersistOStream&)>& hook, const IPersistable& own) {
    if (hook)
      hook(os);
    else
      own.PersistTo(os);
  };
  return Written([&](PersistOStream& os) {
    // The record and the parts nested at its start each open with a version word, so three come in
    // a row, followed by the one that the projection choice writes itself. WithVersion replaces
    // the first of them.
    os << PersistObjectVersion(0x03000017) << PersistObjectVersion(0x03000000) << PersistObjectVersion(0x03000000);
    WriteProjectionChoice(os, d, s.blendFraction);
    os << d.pixelsPerDegree;
    object(os, s.boundary, *d.boundarySpec);
    os << d.requestedSize << d.fitToRequestedSize << static_cast<unsigned short>(d.boundaryPolicy) << d.extentOrigin
       << d.extentCorner1 << d.extentCorner2;
    os << static_cast<unsigned short>(d.kind) << d.testMapVariant << d.pixelsPerPoint;
    object(os, s.graticule, *d.graticule);
    d.distortionSpec->PersistTo(os);
    os << d.quality << d.generalizationLevel << static_cast<unsigned short>(d.generalizationKind)
       << d.generalizeVectors;
    PersistIOHelpers::SaveStandardContainer(os, d.databases, PersistTypeID(PersistTypes::kVector));
    object(os, s.lineStyles, *d.lineStyles);
    os << d.tissotIndicatrices;
  });
}

// The version word at the start of a record replaced.
PersistMemIOBuffer WithVersion(PersistMemIOBuffer buffer, uint32_t version) {
  PersistMemIOBuffer head = Written([&](PersistOStream& os) { os << PersistObjectVersion(version); });
  // Version words have the same length whatever their value, so the new one fits exactly over the
  // old one and the rest of the record keeps its place. The buffer's own bookkeeping is brought up
  // to date after the direct write.
  std::copy(head.fBuffer.begin(), head.fBuffer.end(), buffer.fBuffer.begin());
  buffer.UpdateBufferVariables();
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

TEST(MapDescriptorRecord, WrittenAndReadBack) {
  Class d = World(1.5);
  // Distinct values in neighbouring fields let a dropped or swapped one show up in the comparison
  // after reading.
  d.tissotIndicatrices = 2;
  d.generalizationKind = Generalization::kVisvalingamWhyatt;
  d.generalizeVectors = true;
  d.testMapVariant = 3;
  DatabaseAttr::Class database;
  database.databaseType = DatabaseAttr::kVectorDatabase;
  database.active = true;
  d.databases = {database, DatabaseAttr::Class()};
  d.Refresh();
  const PersistMemIOBuffer stored = Stored(d);
  // The version 0x03000017 is stored low byte first, 17 00 00 03, behind a prefix of two bytes.
  EXPECT_EQ(std::vector<uint8_t>(stored.fBuffer.begin(), stored.fBuffer.begin() + 6), Hex("11 00 17 00 00 03"));
  // The layout, field by field.
  EXPECT_EQ(BytesOf(stored), BytesOf(LaidOut(d)));

  const Class back = Read(stored);
  EXPECT_FALSE(Differs(back, d));
  EXPECT_EQ(back.extentCorner1.x, d.extentCorner1.x);
  EXPECT_EQ(back.extentCorner2.y, d.extentCorner2.y);
  EXPECT_EQ(back.extentOrigin.x, d.extentOrigin.x);
  // The reloaded map keeps its pixel geometry.
  ExpectSameGeometry(back, d);
  // Keeps the geometry comparison from passing on two empty maps: 360 degrees at 1.5 pixels each
  // are 540 pixels.
  EXPECT_GT(back.innerWidth, 500u);

  // 0x03000018 has the same layout.
  EXPECT_FALSE(Differs(Read(WithVersion(stored, 0x03000018)), d));
  for (uint32_t version : {0x03000011u, 0x03000019u}) {
    Class target = World(3);
    const std::string expected = version == 0x03000011u ? "3.0.0.17" : "3.0.0.25";
    EXPECT_EQ(ReadError(WithVersion(stored, version), target),
              "Found unexpected object version " + expected +
                  ".  You may need a newer version of Varmolt to read this data.");
    EXPECT_FALSE(Differs(target, World(3)));
  }
}

TEST(MapDescriptorRecord, StoredExtentIsTrustedOnlyWhenKnown) {
  const Class d = Refreshed(World(1));
  // A wider stored extent makes a wider map than the computation would.
  Class wider = d;
  // The extent is measured in pixels of this map, so moving one corner by 40 must widen the range
  // by 40, give or take one. A reader that computed the extent anew would lose the difference.
  wider.extentCorner2.x += 40;
  const Class back = Read(Stored(wider));
  EXPECT_EQ(back.extentCorner2.x, wider.extentCorner2.x);
  EXPECT_NEAR(double(back.rangeWidth), double(d.rangeWidth) + 40, 1);
  // Refreshed after a change, the extent is computed anew.
  Class changed = back;
  changed.Refresh();
  EXPECT_EQ(changed.extentCorner2.x, d.extentCorner2.x);
  ExpectSameGeometry(changed, d);

  // A record of unknown extent (here: never refreshed) computes it.
  const Class unknown = Read(Stored(World(1)));
  EXPECT_EQ(unknown.extentCorner1.x, d.extentCorner1.x);
  EXPECT_EQ(unknown.extentOrigin.y, d.extentOrigin.y);
  ExpectSameGeometry(unknown, d);
  // Known corners with an unknown origin would place the map nowhere: computed too.
  Class noOrigin = d;
  // A default Vector2 stands for an unknown point. The corners stay known here, so a check of the
  // corners alone would miss this case.
  noOrigin.extentOrigin = Vector2();
  ExpectSameGeometry(Read(Stored(noOrigin)), d);
}

TEST(MapDescriptorRecord, OlderLayouts) {
  const ProjectionFactoryPtr f = Factory("sinusoidal");
  struct Row {
    uint32_t version;
    // The generalization word changed its meaning. In 0x15 the top bit is the vector flag, so
    // 0x8002 reads as kind 2 with vectors generalized; in 0x14 the whole word is the kind and the
    // flag is off. In 0x16 the flag is a field of its own after the word.
    unsigned short word;
    // The older layouts store two stretches and a rotation, which become one matrix on reading: a
    // horizontal stretch of 2 gives (2, 0, 0, 1), a rotation by 90 degrees gives (0, 1, -1, 0).
    double vertical, horizontal, degrees;
    bool cropped;
    uint32_t kind;
    bool generalizeVectors;
    // Stored from 0x15 on; older records read as level 1.
    double level;
    // Stored from 0x13 on; a 0x12 record reads as 0.
    unsigned short tissot;
    Matrix22 matrix;
  } rows[] = {
      {0x03000015, 0x8002, 1, 1, 0, false, 2, true, 2.5, 4, Matrix22()},
      {0x03000014, 0x8002, 1, 1, 0, false, 0x8002, false, 1.0, 4, Matrix22()},
      {0x03000016, 0x0001, 1, 2, 0, true, 1, true, 2.5, 4, Matrix22(2, 0, 0, 1)},
      {0x03000013, 0x0001, 1, 1, 90, false, 1, false, 1.0, 4, Matrix22(0, 1, -1, 0)},
      {0x03000012, 0x0000, 1, 1, 0, false, 0, false, 1.0, 0, Matrix22()},
  };
  for (const Row& row : rows) {
    const std::string what = "version " + std::to_string(row.version & 0xFF);
    const PersistMemIOBuffer record = Written([&](PersistOStream& os) {
      // These layouts are flat, with the projection's members scattered among the map's own, so
      // they share nothing with LaidOut. The leading 2 comes back as kDistortionMap, the 5 as the
      // test map variant and the 2.0 as the pixels per point.
      os << PersistObjectVersion(row.version) << static_cast<unsigned short>(2) << UTF8String("sinusoidal")
         << static_cast<unsigned short>(5) << 0.5 << 2.0;
      f->GetDefaultParameters()->PersistTo(os);
      DefaultSphericalDatum().PersistTo(os);
      f->DefaultCenter().PersistTo(os);
      GlobalUserPathSpec().PersistTo(os);
      Graticule::New(10, 10)->PersistTo(os);
      f->DefaultInterruption()->PersistTo(os);
      os << row.vertical << row.horizontal << row.degrees;
      DistortionSpec().PersistTo(os);
      os << static_cast<unsigned short>(2);
      if (row.version >= 0x03000015) os << 2.5;
      os << row.word;
      if (row.version == 0x03000016) os << true;
      // Three default vectors make the extent unknown, so the reader has to compute it, which the
      // last check in the loop confirms. The fourth vector is the requested size.
      os << Vector2() << Vector2() << Vector2() << Vector2(700, 350) << false << static_cast<unsigned short>(0)
         << static_cast<unsigned short>(AuxiliaryLatitudes::Unspecified);
      PersistIOHelpers::SaveStandardContainer(os, std::vector<DatabaseAttr::Class>(1),
                                              PersistTypeID(PersistTypes::kVector));
      LineStyles().PersistTo(os);
      os << row.cropped;
      if (row.cropped) os << PostProjectionCropping{Rect2(-3, 1.5, 3, -1.5), true, 2};
      if (row.version >= 0x03000013) os << static_cast<unsigned short>(4);
      // Records before 0x14 carry no projection version and read as 0x0300. Later ones store that
      // same value here, so one expectation serves all rows.
      if (row.version >= 0x03000014) os << IProjection::Version(0x0300);
    });
    const Class d = Read(record);
    EXPECT_EQ(uint32_t(d.generalizationKind), row.kind) << what;
    EXPECT_EQ(d.generalizeVectors, row.generalizeVectors) << what;
    EXPECT_EQ(d.generalizationLevel, row.level) << what;
    EXPECT_EQ(d.tissotIndicatrices, row.tissot) << what;
    EXPECT_EQ(d.version.Value(), 0x0300) << what;
    // The sine and cosine of 90 degrees in floating point leave about 6e-17 where a 0 belongs, so
    // these entries cannot be compared exactly.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(d.matrix[i], row.matrix[i], 1e-15) << what << " " << i;
    EXPECT_FALSE(d.undistortedLocationSet) << what;
    EXPECT_EQ(bool(d.cropping), row.cropped) << what;
    EXPECT_FALSE(d.blendedProjection) << what;
    EXPECT_EQ(d.kind, MapPageItemChurnDescriptor::kDistortionMap) << what;
    EXPECT_EQ(d.testMapVariant, 5) << what;
    EXPECT_EQ(d.pixelsPerPoint, 2.0) << what;
    EXPECT_EQ(d.quality, 2) << what;
    EXPECT_EQ(d.requestedSize.x, 700) << what;
    EXPECT_EQ(d.databases.size(), 1u) << what;
    EXPECT_EQ(d.graticule->ParallelSpacing().Value(), 10) << what;
    EXPECT_FALSE(std::isnan(d.extentCorner1.x)) << what;  // computed on reading
  }
}

TEST(MapDescriptorRecord, UnusableMembersAreRefused) {
  const Class d = World(1);
  // Writing: a missing member is an error, and nothing is written.
  const struct {
    std::function<void(Class&)> remove;
    const char* message;
  } missing[] = {
      {[](Class& c) { c.boundarySpec.reset(); }, "The map record has no boundary."},
      {[](Class& c) { c.graticule.reset(); }, "The map record has no graticule."},
      {[](Class& c) { c.lineStyles.reset(); }, "The map record has no line styles."},
      {[](Class& c) { c.distortionSpec.reset(); }, "The map record has no distortion specification."},
      {[](Class& c) { c.parameters.reset(); }, "The map record has no parameters."},
      {[](Class& c) { c.interruption.reset(); }, "The map record has no interruption."},
  };
  for (const auto& row : missing) {
    Class broken = d;
    row.remove(broken);
    PersistMemIOBuffer buffer;
    {
      // The inner scope ends the stream before the bytes are counted, so whatever it might still
      // hand over at its end is counted too. An empty buffer means that all members are checked
      // before the first byte goes out.
      PersistMemOStream os(buffer);
      EXPECT_EQ(MessageOf([&] { broken.PersistTo(os); }), row.message);
    }
    EXPECT_EQ(buffer.GetByteCount(), 0u) << row.message;
  }

  // Reading: a member of another class, or a blend fraction that is no fraction, is
  // refused and the descriptor keeps what it had.
  auto datum = [](PersistOStream& os) { DefaultSphericalDatum().PersistTo(os); };
  // The datum put in place of a member is itself a complete, readable object, so it is the class
  // check that refuses it and not a broken stream. NaN has its own message because it compares
  // neither above 1 nor below 0, and a range check built on those two comparisons would let it
  // through.
  const struct {
    Substitutes substitutes;
    const char* message;
  } refused[] = {
      {{datum, nullptr, nullptr}, "Error reading object stream.  The map record holds a boundary of another class."},
      {{nullptr, datum, nullptr}, "Error reading object stream.  The map record holds a graticule of another class."},
      {{nullptr, nullptr, datum}, "Error reading object stream.  The map record holds line styles of another class."},
      {{nullptr, nullptr, nullptr, 1.5}, "RangeError: rangeOverflow"},
      {{nullptr, nullptr, nullptr, -0.25}, "RangeError: rangeUnderflow"},
      {{nullptr, nullptr, nullptr, vrm::Nan},
       "Error reading object stream.  The projection record holds a blend fraction that is not a number."},
  };
  // The target's scale of 2 differs from the record's 1, so even a partly assigned descriptor
  // would show. Line styles come near the end of the record, so most of it has been read by the
  // time they are refused, and still nothing may have been assigned.
  const Class before = Refreshed(World(2));
  for (const auto& row : refused) {
    Class target = before;
    EXPECT_EQ(ReadError(LaidOut(d, row.substitutes), target), row.message);
    EXPECT_FALSE(Differs(target, before)) << row.message;
    ExpectSameGeometry(target, before);
  }
}

// A blended map stores its fraction and the two maps it blends, and is rebuilt from them.
TEST(MapDescriptorRecord, BlendedMapReadsBackEqual) {
  const auto frame = BlendedProjection::Make(Refreshed(World(1)), Refreshed(WorldMapRecordOf("cylindric equal-area")),
                                             UnitInterval(0.25));
  ASSERT_TRUE(frame->blendedProjection);

  const PersistMemIOBuffer stored = Stored(*frame);
  const Class back = Read(stored);
  EXPECT_FALSE(Differs(back, *frame));
  // Writing the reloaded map again must give the same bytes, which also covers stored values that
  // Differs might not look at.
  EXPECT_EQ(BytesOf(Stored(back)), BytesOf(stored));
  EXPECT_EQ(back.blendFraction, 0.25);
  ASSERT_TRUE(back.blendedProjection);
  ScaledProjectionComponents first, second;
  // The cast to a reference throws when the rebuilt projection is of another class, so it doubles
  // as a check that a real blend came back.
  dynamic_cast<const BlendedProjection::Class&>(*back.blendedProjection).GetComponents(first, second);
  EXPECT_EQ(first.name, UTF8String("sinusoidal"));
  EXPECT_EQ(second.name, UTF8String("cylindric equal-area"));
  ExpectSameGeometry(back, *frame);
  for (const Spherical& p : {Spherical(0.3, -1.2), Spherical(-0.9, 2.5)}) {
    const Vector2 x = (*frame->mapFullProjection)(SphericalCycle(p, 0));
    const Vector2 y = (*back.mapFullProjection)(SphericalCycle(p, 0));
    EXPECT_EQ(x.x, y.x);
    EXPECT_EQ(x.y, y.y);
  }

  // Blends nested without end are refused before they exhaust the stack.
  const PersistMemIOBuffer nested = Written([&](PersistOStream& os) {
    os << PersistObjectVersion(0x03000017) << PersistObjectVersion(0x03000000);
    // Each turn writes a blend whose first component is the next turn's blend, and the record
    // simply stops after 1000 levels. The reader therefore has to refuse by counting depth, before
    // it reaches the end of the stream.
    for (int i = 0; i < 1000; ++i) {
      os << PersistObjectVersion(0x03000000);
      WriteProjectionChoice(os, *frame, 0.5);
    }
  });
  Class target = *frame;
  EXPECT_EQ(ReadError(nested, target),
            "Error reading object stream.  The projection record holds blended projections nested too deep.");
  EXPECT_FALSE(Differs(target, *frame));

  // A record whose blend is no blended projection cannot be written.
  Class plain = *frame;
  plain.blendedProjection = plain.mapFullProjection;
  PersistMemIOBuffer buffer;
  PersistMemOStream os(buffer);
  EXPECT_THROW(plain.PersistTo(os), std::bad_cast);
}

// Without the blending code's hooks a stored blend is refused and nothing is assigned.
TEST(MapDescriptorRecord, BlendedMapWithoutHooksIsRefused) {
  const auto frame = BlendedProjection::Make(Refreshed(World(1)), Refreshed(WorldMapRecordOf("cylindric equal-area")),
                                             UnitInterval(0.25));
  ASSERT_TRUE(frame->blendedProjection);
  const PersistMemIOBuffer stored = Stored(*frame);
  Class target = World(1);
  // Installing hooks hands back the previous ones. They are put back before any expectation is
  // checked, as later reads of blends depend on them; the last line reads the same bytes again to
  // show that they work.
  BlendedRecordHooks installed = SetBlendedRecordHooks({});
  const std::string error = ReadError(stored, target);
  SetBlendedRecordHooks(std::move(installed));
  EXPECT_EQ(error,
            "Error reading object stream.  The projection record holds a blended projection, which cannot be read "
            "here.");
  EXPECT_FALSE(Differs(target, World(1)));
  EXPECT_FALSE(Differs(Read(stored), *frame));
}

TEST(MapDescriptorRecord, CroppingsCompareExactly) {
  const PostProjectionCropping a{Rect2(-1, 1, 1, -1), false, 1};
  PostProjectionCropping nan = a;
  // NaN differs from itself, so a cropping holding one is unequal even to its own copy. This holds
  // for a plain comparison field by field, but not for one of raw bytes.
  nan.crop.y1 = vrm::Nan;
  EXPECT_FALSE(a != a);
  EXPECT_TRUE(nan != nan);
  const std::function<void(PostProjectionCropping&)> changes[] = {
      [](PostProjectionCropping& c) { c.crop.x0 = -2; }, [](PostProjectionCropping& c) { c.crop.y0 = 2; },
      [](PostProjectionCropping& c) { c.crop.x1 = 2; },  [](PostProjectionCropping& c) { c.crop.y1 = -2; },
      [](PostProjectionCropping& c) { c.constrained = true; },
      [](PostProjectionCropping& c) { c.constrainedScale = 2; }};
  // Each change touches one member, so a member left out of the comparison fails its own row.
  for (const auto& change : changes) {
    PostProjectionCropping b = a;
    change(b);
    EXPECT_TRUE(a != b);
  }
}

// ---------------------------------------------------------------------------
// Operations

TEST(MapDescriptorOperations, Scale) {
  Class d = World();
  d.datum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
  d.pixelsPerPoint = 1;
  EXPECT_DOUBLE_EQ(d.GetScaleToRadius(), 6378137);
  d.SetScale(1 / 50e6);
  // At 1:50 million the radius shrinks to 0.127563 m and one degree to 0.00222639 m. At 72 points
  // per 0.0254 m and one pixel a point that makes 6.311 pixels.
  EXPECT_NEAR(d.pixelsPerDegree, 6.3110262497, 6.3110262497 * 1e-9);
  EXPECT_NEAR(d.GetScale(), 1 / 50e6, 1e-22);
  const double ppd = d.pixelsPerDegree, scale = d.GetScale();
  d.SetPixelsPerPoint(2);
  EXPECT_EQ(d.pixelsPerPoint, 2);
  // The scale stays fixed while the resolution changes, so the pixels per degree must follow:
  // twice the pixels per point turns 6.311 into 12.622.
  EXPECT_DOUBLE_EQ(d.pixelsPerDegree, 2 * ppd);
  EXPECT_DOUBLE_EQ(d.GetScale(), scale);
}

TEST(MapDescriptorOperations, SetProjection) {
  const Class world = World();
  // The same name changes nothing, whatever the flags.
  Class same = world;
  // A boundary of its own makes the check meaningful: a switch that fell back to the projection's
  // defaults would lose it.
  same.boundarySpec = std::make_shared<CornersUserPathSpec>(60, -60, -90, 90);
  const Class sameBefore = same;
  same.SetProjection(UTF8String("sinusoidal"), false, false, false, false, false);
  EXPECT_FALSE(Differs(same, sameBefore));

  // An ellipsoidal-only projection without the datum: GRS 1980.
  Class utm = world;
  // The world map's sphere does not serve this projection, so the datum is replaced, and auxiliary
  // latitude and parameters take the new projection's values. The Refresh below shows that they
  // work together as a map.
  utm.SetProjection(UTF8String("UTM"), true, false, false, false, false);
  EXPECT_TRUE(*utm.datum == Datum(UTF8String("GRS 1980")));
  EXPECT_EQ(utm.auxiliaryLatitude, AuxiliaryLatitudes::Unspecified);
  EXPECT_TRUE(*utm.parameters == *Factory("UTM")->GetDefaultParameters());
  utm.Refresh();
  EXPECT_GT(utm.innerWidth, 0u);
  // Back to a spherical one: the default sphere.
  utm.SetProjection(UTF8String("sinusoidal"), true, false, false, false, false);
  EXPECT_TRUE(*utm.datum == DefaultSphericalDatum());

  // Retaining the boundary of a global map onto a projection with an outline of its own
  // takes that outline, its policy and the default centre.
  Class mercator = world;
  mercator.center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(40), vrm::Degrees(0));
  mercator.SetProjection(UTF8String("Mercator"), true, true, true, true, true);
  const ProjectionFactoryPtr m = Factory("Mercator");
  EXPECT_TRUE(*mercator.boundarySpec == *m->DefaultBoundary());
  EXPECT_TRUE(mercator.center == m->DefaultCenter());
  // A specific boundary stays, and so does the centre on a spherical projection.
  Class kept = world;
  kept.boundarySpec = std::make_shared<CornersUserPathSpec>(60, -60, -90, 90);
  // The chained assignment also sets mercator's centre back to longitude 40, which the switch
  // above had replaced, so that it can serve as the expected value below.
  kept.center = mercator.center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(40),
                                                   vrm::Degrees(0));
  kept.SetProjection(UTF8String("Mercator"), true, true, true, true, true);
  EXPECT_TRUE(*kept.boundarySpec == CornersUserPathSpec(60, -60, -90, 90));
  EXPECT_TRUE(kept.center == mercator.center);

  // Onto an ellipsoidal projection the centre stays only with the default's latitude and
  // spin; the longitude may differ.
  for (double latitude : {0.0, 10.0}) {
    Class d = world;
    d.boundarySpec = std::make_shared<CornersUserPathSpec>(60, -60, -90, 90);
    d.center = ProjectionCenter(vrm::DegreesLatitude(latitude), vrm::DegreesLongitude(40), vrm::Degrees(0));
    const ProjectionCenter before = d.center;
    d.SetProjection(UTF8String("ellipsoidal Mercator"), true, false, true, true, true);
    // Both sides are truth values: with latitude 0 the centre must survive, longitude 40 included,
    // and with latitude 10 it must not.
    EXPECT_EQ(d.center == before, latitude == 0) << latitude;
    EXPECT_TRUE(*d.datum == Datum(UTF8String("GRS 1980")));
  }

  Class unknown = world;
  EXPECT_EQ(MessageOf([&] { unknown.SetProjection(UTF8String("no such map"), true, true, true, true, true); }),
            "ProjectionManagerError: No projection by that name (no such map).");
}

TEST(MapDescriptorOperations, ResetProjection) {
  Class d = World();
  // Centre, boundary, matrix, cropping and version are first moved off their defaults, since a
  // reset that skipped one of them would otherwise go unnoticed.
  d.center = ProjectionCenter(vrm::DegreesLatitude(20), vrm::DegreesLongitude(40), vrm::Degrees(5));
  d.boundarySpec = std::make_shared<CornersUserPathSpec>(60, -60, -90, 90);
  d.boundaryPolicy = 1;
  d.matrix = Matrix22(2, 0, 0, 1);
  d.undistortedLocationSet = true;
  d.cropping = std::make_shared<PostProjectionCropping>();
  d.version = IProjection::Version(0x0301);
  const Graticule::Ptr graticule = Graticule::New(15, 15);
  graticule->SetPrimeMeridian(10);
  d.graticule = graticule;
  d.ResetProjection();
  const ProjectionFactoryPtr f = Factory("sinusoidal");
  EXPECT_TRUE(d.center == f->DefaultCenter());
  EXPECT_TRUE(*d.boundarySpec == GlobalUserPathSpec());
  EXPECT_EQ(d.boundaryPolicy, f->DefaultPolicy());
  EXPECT_EQ(d.matrix, Matrix22());
  EXPECT_FALSE(d.undistortedLocationSet);
  EXPECT_FALSE(d.cropping);
  EXPECT_EQ(d.version.Value(), 0);
  EXPECT_EQ(d.graticule->PrimeMeridian().Value(), 0);
  EXPECT_EQ(graticule->PrimeMeridian().Value(), 10);  // a replaced copy; the shared one stays
}

TEST(MapDescriptorOperations, AccessorsLayersAndDatabases) {
  Class d = World();
  d.auxiliaryLatitude = AuxiliaryLatitudes::Conformal;
  d.SetAuxiliaryLatitude(AuxiliaryLatitudes::Unspecified);  // nothing built yet: ignored
  EXPECT_EQ(d.auxiliaryLatitude, AuxiliaryLatitudes::Conformal);
  d.SetAuxiliaryLatitude(AuxiliaryLatitudes::Geocentric);
  EXPECT_EQ(d.auxiliaryLatitude, AuxiliaryLatitudes::Geocentric);
  d.Refresh();
  // Once the projection is built the descriptor can ask it, and the stored value is the latitude
  // the projection settles on, not the one passed in.
  d.SetAuxiliaryLatitude(AuxiliaryLatitudes::Disabled);
  EXPECT_EQ(d.auxiliaryLatitude, AuxiliaryLatitudes::Authalic);  // the sinusoidal is equal-area

  const Graticule::Ptr graticule = Graticule::New(20, 30);
  d.SetGraticule(*graticule);
  // The descriptor keeps a copy, so later changes to the caller's graticule do not reach it.
  EXPECT_NE(d.GetGraticule().get(), graticule.get());
  EXPECT_TRUE(*d.GetGraticule() == *graticule);

  EXPECT_EQ(d.GetLayers(), (std::vector<UTF8String>{UTF8String("computed"), UTF8String("vector"),
                                                    UTF8String("raster")}));
  std::vector<DatabaseAttr::Class> all;
  // The types are mixed, and 1 appears twice, to show that the extractors keep the order of the
  // list and do not drop repeats.
  for (int32_t type : {4, 0, 1, 3, 2, 1}) {
    all.emplace_back();
    all.back().databaseType = type;
  }
  const struct {
    void (*extract)(const std::vector<DatabaseAttr::Class>&, std::vector<DatabaseAttr::Class>&);
    std::vector<int32_t> types;
  } roles[] = {{MapPageItemChurnDescriptor::ExtractVectorDatabases, {1, 1}},
               {MapPageItemChurnDescriptor::ExtractRasterDatabases, {0, 3}},
               {MapPageItemChurnDescriptor::ExtractTypesetDatabases, {2}},
               {MapPageItemChurnDescriptor::ExtractMetricLineDatabases, {4}}};
  for (const auto& role : roles) {
    // One entry is already there: the extractors append and must not clear the list, so the types
    // are collected from index 1 on.
    std::vector<DatabaseAttr::Class> out(1);
    role.extract(all, out);
    std::vector<int32_t> types;
    for (std::size_t i = 1; i < out.size(); ++i) types.push_back(out[i].databaseType);
    EXPECT_EQ(types, role.types);
  }
  // Marker values show that a call returning false leaves both outputs alone.
  VrmRasterFormat::ColorSpace space = VrmRasterFormat::kCMYKSpace;
  unsigned bits = 99;
  d.databases = all;  // inactive, and linked to nothing
  EXPECT_FALSE(d.GetCommonRasterDatabasesFormat(space, bits));
  EXPECT_EQ(space, VrmRasterFormat::kCMYKSpace);
  EXPECT_EQ(bits, 99u);
}

namespace {

std::shared_ptr<const ProjectionParameterArray> Fraction(double t) {
  auto p = std::make_shared<ProjectionParameterArray>();
  p->push_back(std::make_shared<RealParameterValue>(UTF8String("Blend"), t), true, true);
  return p;
}

}  // namespace

TEST(MapDescriptorOperations, BlendParameters) {
  // A fraction outside [0, 1] is the range error, and only the parameters have changed.
  const std::shared_ptr<IProjection> plain =
      GetNamedProjectionPtr(UTF8String("sinusoidal"), std::make_shared<Datum>(DefaultSphericalDatum()), 0, nullptr);
  for (double t : {1.5, -0.25}) {
    Class d = World();
    // A plain projection is held on purpose. With a fraction in range it leads to the bad-cast
    // error at the end of this test, so getting the range error here proves that the fraction is
    // checked first.
    d.blendedProjection = plain;
    d.blendFraction = 0.25;
    const auto p = Fraction(t);
    try {
      d.SetParameters(p);
      ADD_FAILURE() << t;
    } catch (const RangeError& e) {
      EXPECT_EQ(e.GetCode(), t > 1 ? RangeError::rangeOverflow : RangeError::rangeUnderflow);
    }
    EXPECT_EQ(d.parameters, p);
    EXPECT_EQ(d.blendFraction, 0.25);
    EXPECT_EQ(d.blendedProjection, plain);
  }
  // A blend whose outline cannot be traced at the new fraction stays as it was: two maps
  // whose boundary cuts the outline open.
  {
    const auto cut = std::make_shared<CornersUserPathSpec>(vrm::DegreesLatitude(60), vrm::DegreesLatitude(-90),
                                                           vrm::DegreesLongitude(-180), vrm::DegreesLongitude(180));
    const Class map = WorldMap(1, cut);
    const Class other = Refreshed(WorldMapRecordOf("plate carrée", 1, cut));
    const auto full = [](const Class& c) {
      // The blend gets clones, so it shares no projection object with the two maps it is made
      // from.
      return std::dynamic_pointer_cast<IFullProjection>(c.mapFullProjection->Clone());
    };
    const std::shared_ptr<IProjection> blend =
        BlendedProjection::NewBlend(UnitInterval(0.25), 1, false, map.center, map, other, full(map), full(other));
    Class d = map;
    d.blendedProjection = blend;
    d.blendFraction = 0.25;
    // Fraction and projection change together or not at all: a fraction of 0.5 next to a blend
    // made for 0.25 would describe two different maps.
    EXPECT_EQ(CodeOf<BlendedProjection::Error>([&] { d.SetParameters(Fraction(0.5)); }), 2);
    EXPECT_EQ(d.blendFraction, 0.25);
    EXPECT_EQ(d.blendedProjection, blend);
  }
  // A held projection that is no blend is the bad-cast error, for new parameters as
  // for a refresh.
  Class d = World();
  d.blendedProjection = plain;
  EXPECT_THROW(d.SetParameters(Fraction(0.5)), std::bad_cast);
  EXPECT_THROW(d.Refresh(), std::bad_cast);
}

// ---------------------------------------------------------------------------
// Refresh

// 500 pixels wide inside its margins.
constexpr double kFiveHundred = 1.3833;

TEST(MapDescriptorRefresh, FitToRequestedWidth) {
  Class d = Refreshed(World(kFiveHundred));
  // 360 degrees at 1.3833 are 497.99 pixels, and the outline's two more make 500.
  ASSERT_EQ(d.innerWidth, 500u);
  // Twice the width in one pass: a second pass would have rescaled again. (The map's
  // outline adds two pixels to every width, so this one measured 500 at a scale of its
  // own.)
  Class twice = Refreshed(World(1.385));
  // The fit divides the requested width by the width on record, so writing 500 here fixes the
  // first factor at 1000 / 500 = 2. At 2.77 pixels per degree the map measures about 999, within
  // two pixels of the request, and fitting stops there.
  twice.innerWidth = 500;
  twice.requestedSize = Vector2(1000, 500);
  twice.fitToRequestedSize = true;
  twice.Refresh();
  EXPECT_EQ(twice.pixelsPerDegree, 2 * 1.385);
  EXPECT_LT(std::fabs(double(twice.innerWidth) - 1000), 2);
  EXPECT_FALSE(twice.fitToRequestedSize);

  // Fitted from the width of the previous refresh, the first pass of this narrower map
  // lands 3 pixels off: exactly one more pass follows.
  Class narrower = d;
  narrower.boundarySpec = std::make_shared<CornersUserPathSpec>(90, -90, -180, 177.5);
  // 357.5 degrees at 1.3833 are 494.5 pixels, and with the outline 497. The refreshed map is a
  // copy; the narrower one still records a width of 500.
  ASSERT_EQ(Refreshed(narrower).innerWidth, 497u);
  narrower.requestedSize = Vector2(500, 250);
  narrower.fitToRequestedSize = true;
  narrower.Refresh();
  // Multiplied in the same steps as the passes, so that rounding agrees and the scale can be
  // compared exactly. The first factor is 1 because of the stale width, the second corrects the
  // 497 pixels found.
  double expected = kFiveHundred;
  expected *= 500.0 / 500;
  expected *= 500.0 / 497;
  EXPECT_EQ(narrower.pixelsPerDegree, expected);
  EXPECT_LT(std::fabs(double(narrower.innerWidth) - 500), 2);
  EXPECT_FALSE(narrower.fitToRequestedSize);

  // Without a request one pass, whatever the requested width says.
  Class unrequested = d;
  unrequested.requestedSize = Vector2(1000, 500);
  unrequested.Refresh();
  EXPECT_EQ(unrequested.pixelsPerDegree, kFiveHundred);
}

TEST(MapDescriptorRefresh, UnusableFitRequestsKeepTheScale) {
  const Class refreshed = Refreshed(World(kFiveHundred));
  const struct {
    const char* what;
    // A record that was never refreshed has no measured width to set against the requested one, so
    // no factor can be formed however sensible the request is.
    bool fresh;
    double width;
  } rows[] = {{"never refreshed", true, 1000},     {"zero request", false, 0},
              {"negative request", false, -1000}, {"NaN request", false, vrm::Nan},
              {"infinite request", false, vrm::Infinity}};
  for (const auto& row : rows) {
    Class d = row.fresh ? World(kFiveHundred) : refreshed;
    d.requestedSize = Vector2(row.width, 100);
    d.fitToRequestedSize = true;
    d.Refresh();
    EXPECT_EQ(d.pixelsPerDegree, kFiveHundred) << row.what;
    EXPECT_EQ(d.innerWidth, 500u) << row.what;
    // The request is dropped even when it could not be met, so it cannot rescale the map in a
    // later refresh.
    EXPECT_FALSE(d.fitToRequestedSize) << row.what;
  }
}

// The range map crops with the boundary projection, which holds the crop rectangle
// also when the map's own projection is a rotating wrapper without it.
TEST(MapDescriptorRefresh, CroppedMapsCropTheirRangeMap) {
  const Class whole = Refreshed(World(1));
  auto cropping = std::make_shared<PostProjectionCropping>();
  // The sinusoidal plane spans -pi to pi in x and -pi/2 to pi/2 in y. The rectangle therefore
  // halves the width and keeps the full height, with the larger y given first.
  cropping->crop = Rect2(-vrm::pi / 2, vrm::pi / 2, vrm::pi / 2, -vrm::pi / 2);
  for (double longitude : {0.0, 30.0}) {
    Class d = World(1);
    d.cropping = cropping;
    d.center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(longitude), vrm::Degrees(0));
    d.Refresh();
    EXPECT_EQ(d.baseFullProjection->CropRect(), cropping->crop);
    EXPECT_NEAR(double(d.innerWidth), whole.innerWidth / 2.0, 2) << longitude;
    EXPECT_EQ(d.innerHeight, whole.innerHeight) << longitude;
  }
}

TEST(MapDescriptorRefresh, CopiesForAnotherThreadOwnTheirProjections) {
  const Class d = Refreshed(World(1));
  const std::shared_ptr<Class> copy = d.CopyForAnotherThread();
  // Projections carry state that changes in use, such as the domain restriction, so two threads
  // must not work on the same object.
  EXPECT_NE(copy->mapFullProjection, d.mapFullProjection);
  EXPECT_NE(copy->baseFullProjection, d.baseFullProjection);
  EXPECT_EQ(copy->rangeMap, d.rangeMap);  // immutable, shared
  EXPECT_FALSE(Differs(*copy, d));
  const SphericalCycle p(0.5, 1, 0, 0);
  const Vector2 a = (*d.mapFullProjection)(p), b = (*copy->mapFullProjection)(p);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
}

// ---------------------------------------------------------------------------
// Layer reuse

namespace {

// Two equal descriptors with a known extent; reuse needs no range map.
Class Placed() {
  // At a scale of 1000 a relative tolerance differs clearly from an absolute one: 1000.00005 is
  // 5e-5 away, but only 5e-8 of the scale.
  Class d = World(1000);
  // Any known numbers will do, as long as both descriptors hold the same ones. With an unknown
  // origin no layer is shared at all, which has a row of its own below.
  d.extentOrigin = Vector2(-1, 2);
  d.extentCorner1 = Vector2(-3, 4);
  d.extentCorner2 = Vector2(5, -6);
  return d;
}

DatabaseAttr::Class OfType(int32_t type) {
  DatabaseAttr::Class database;
  database.databaseType = type;
  database.active = true;
  return database;
}

std::shared_ptr<const LineStyles> With(const Class& d, const StyleHierarchy::Path& path, const LineStyle& style) {
  // Works on a clone, so the styles the descriptor holds stay as they are until the caller assigns
  // the result.
  auto styles = d.lineStyles->Clone();
  styles->AddDefinition(path, style);
  return styles;
}

}  // namespace

TEST(MapLayerReuse, WhatEachChangeRedraws) {
  using namespace StockStylePath;
  const struct Row {
    const char* what;
    std::function<void(Class& previous, Class& next)> change;
    // True means that the layer of the previous map can be kept for the next one, false that it is
    // drawn again.
    bool raster, vector, computed;
  } rows[] = {
      {"nothing", [](Class&, Class&) {}, true, true, true},
      {"river style", [](Class&, Class& n) { n.lineStyles = With(n, kCoverageDrainageRiver, LineStyle().SetWidth(3)); },
       true, false, true},
      {"river style with metric lines",
       [](Class& p, Class& n) {
         p.databases = n.databases = {OfType(DatabaseAttr::kMetricLineDatabase)};
         // With metric line databases on both sides a coverage style also costs the computed
         // layer, which the row before, without them, keeps.
         n.lineStyles = With(n, kCoverageDrainageRiver, LineStyle().SetWidth(3));
       },
       true, false, false},
      {"boundary style", [](Class&, Class& n) { n.lineStyles = With(n, kMapBoundary, LineStyle().SetWidth(3)); }, true,
       true, false},
      {"graticule", [](Class&, Class& n) { n.graticule = Graticule::New(10, 10); }, true, true, false},
      {"scale within 1e-7", [](Class&, Class& n) { n.pixelsPerDegree = 1000.00005; }, true, true, true},
      {"scale beyond 1e-7", [](Class&, Class& n) { n.pixelsPerDegree = 1000.001; }, false, false, false},
      {"small scales within 1e-7",
       [](Class& p, Class& n) {
         p.pixelsPerDegree = 0.5;
         // The difference of 9e-8 is 1.8e-7 of 0.5, too much for a purely relative tolerance, yet
         // the layers are kept. So for scales below 1 the plain difference is what counts.
         n.pixelsPerDegree = 0.50000009;
       },
       true, true, true},
      {"resolution", [](Class&, Class& n) { n.pixelsPerPoint = 2; }, true, false, false},
      {"centre",
       [](Class&, Class& n) { n.center = ProjectionCenter(vrm::DegreesLatitude(0), vrm::DegreesLongitude(1), vrm::Degrees(0)); },
       false, false, false},
      {"auxiliary latitude on the sphere", [](Class&, Class& n) { n.auxiliaryLatitude = AuxiliaryLatitudes::Conformal; },
       true, true, true},
      {"auxiliary latitude on an ellipsoid",
       [](Class& p, Class& n) {
         // The ellipsoid goes to both sides, leaving the auxiliary latitude as the sole
         // difference; on the sphere, in the row before, the same change costs nothing.
         p.datum = n.datum = std::make_shared<Datum>(DefaultEllipsoidalDatum());
         n.auxiliaryLatitude = AuxiliaryLatitudes::Conformal;
       },
       false, false, false},
      {"unknown extent", [](Class& p, Class& n) { p.extentOrigin = n.extentOrigin = Vector2(); }, false, false, false},
      {"distortion specification",
       [](Class& p, Class& n) {
         // Both maps are made distortion maps, so the new specification is the one change that can
         // cost the raster layer.
         p.kind = n.kind = MapPageItemChurnDescriptor::kDistortionMap;
         n.distortionSpec = std::make_shared<DistortionSpec>(DistortionSpec::areal, DistortionSpec::linear, 9, 1,
                                                             vrm::Radians(0), vrm::Radians(1), 0.5, 2);
       },
       false, true, true},
      {"generalization level without kinds",
       [](Class&, Class& n) { n.generalizationLevel = 2; }, true, true, true},
      {"generalization level of one kind",
       [](Class& p, Class& n) {
         // Both maps get the same kind, so what counts is the level. Without a kind, as in the row
         // before, the level has no effect.
         p.generalizationKind = n.generalizationKind = Generalization::kDouglasPeucker;
         n.generalizationLevel = 2;
       },
       true, false, true},
      {"vector database", [](Class&, Class& n) { n.databases = {OfType(DatabaseAttr::kVectorDatabase)}; }, true,
       false, true},
      {"raster database", [](Class&, Class& n) { n.databases = {OfType(DatabaseAttr::kRasterDatabase)}; }, false,
       true, true},
      {"path case only",
       [](Class& p, Class& n) {
         // The two paths differ in capitals alone and must count as the same style.
         p.lineStyles = With(p, StyleHierarchy::Path("coverage/ocean/coast"), LineStyle().SetWidth(3));
         n.lineStyles = With(n, StyleHierarchy::Path("Coverage/Ocean/Coast"), LineStyle().SetWidth(3));
       },
       true, true, true},
  };
  for (const Row& row : rows) {
    Class previous = Placed(), next = Placed();
    row.change(previous, next);
    // The outputs start as the opposite of what is expected, so one that the call never sets fails
    // its check.
    bool raster = !row.raster, vector = !row.vector, computed = !row.computed;
    next.AnalyzeShared(previous, raster, vector, computed);
    EXPECT_EQ(raster, row.raster) << row.what;
    EXPECT_EQ(vector, row.vector) << row.what;
    EXPECT_EQ(computed, row.computed) << row.what;
  }
}

TEST(MapLayerReuse, LineStylesComparedUnderAPredicate) {
  using namespace MapPageItemChurnDescriptor;
  using namespace StockStylePath;
  const LineStyle width = LineStyle().SetWidth(3);
  const struct {
    const StyleHierarchy::Path* path;
    // A river style matters to the vector layer alone, but its parent, the whole coverage, matters
    // to both layers, as city styles do.
    bool vector, computed;  // ignored by the layer
  } rows[] = {{&kCoverageDrainageRiver, false, true}, {&kCoverage, false, false}, {&kCoverageCity, false, false},
              {&kMapBoundary, true, false},           {&kGraticule, true, false}, {&kMetricLineRhumb, true, false},
              {&kMetricLine, true, false}};
  for (const auto& row : rows) {
    const LineStyleEntry entry(*row.path, width);
    EXPECT_EQ(SameOnVectorLayer()(entry), row.vector) << row.path->GetString().Units();
    EXPECT_EQ(SameOnComputedLinesLayer()(entry), row.computed) << row.path->GetString().Units();
  }
  LineStyles a, b;
  // The meridian path is not in the table above; it falls under the rule for its parent, the
  // graticule.
  b.AddDefinition(kGraticuleMeridian, width);
  EXPECT_TRUE(LineStylesSame(a, b, SameOnVectorLayer()));
  EXPECT_FALSE(LineStylesSame(a, b, SameOnComputedLinesLayer()));
  b.SetRoot(LineStyle().SetWidth(1));
  EXPECT_FALSE(LineStylesSame(a, b, SameOnVectorLayer()));  // roots always count
}
