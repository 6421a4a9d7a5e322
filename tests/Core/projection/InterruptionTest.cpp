// Interruptions: model, records, presets, outlines and interceptors.
#include "Interruption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FullProjection.h"
#include "IPlanePath.h"
#include "PersistIOStream.h"
#include "ProjectionClass.h"
#include "SinusoidalMollweide.h"
#include "TestProjections.h"

using namespace IInterruption;

namespace {

// Degrees times this factor give radians. Expected values in the tests use the same single
// multiplication as Deg(), which lets several of them compare doubles exactly.
constexpr double kDeg = vrm::toRadians;

struct PlateCarree : ForwardTransformation {
  Vector2 operator()(const SphericalCycle& p) const override { return Vector2(p.lambda, p.phi); }
};
// Parallels shrink with cos(phi), so the poles collapse to points where meridians meet, and an
// outline needs no pole line there. At 60 degrees of latitude a longitude difference is drawn at
// half its equatorial length.
struct Sinusoidal : ForwardTransformation {
  Vector2 operator()(const SphericalCycle& p) const override { return Vector2(p.lambda * std::cos(p.phi), p.phi); }
};

// Takes degrees with latitude first, so Deg(30, 100) is 30N 100E. Swapping the arguments still
// compiles.
SphericalCycle Deg(double phi, double lambda) { return SphericalCycle(phi * kDeg, lambda * kDeg, 0, 0); }

// Captures the object's own fields through PersistToImpl(), without the class identifier that
// InitializeFrom() needs, so these bytes start with the version tag. The inner block ends the
// stream's life before the buffer is copied out.
std::vector<char> Record(const IPersistable& object) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    object.PersistToImpl(os);
  }
  return buffer.fBuffer;
}

// Sends an object through PersistTo() and InitializeFrom(), so the class identifier in the stream
// chooses the reader. The result is null when the rebuilt object is not a T, hence callers assert
// on it before using it.
template <class T>
std::shared_ptr<T> RoundTrip(const IPersistable& object) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    object.PersistTo(os);
  }
  PersistMemIStream is(buffer);
  std::shared_ptr<IPersistable> read(IPersistable::InitializeFrom(is));
  return std::dynamic_pointer_cast<T>(read);
}

// The expected bytes of a typed record.
struct Bytes {
  std::vector<char> b;
  // Appends the value's bytes in the host's order, so T must be trivially copyable. The type sets
  // the length: raw<uint16_t>(6) adds two bytes, where a plain raw(6) would add a whole int. That
  // is why callers spell T out.
  template <class T>
  Bytes& raw(T v) {
    const char* p = reinterpret_cast<const char*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
    return *this;
  }
  Bytes& tag(uint16_t t) { return raw<uint16_t>(t); }
  // Takes six bytes, a two-byte tag and a four-byte number. Whatever follows a leading version
  // therefore starts at offset 6, and the version's low byte sits at offset 2; later tests index
  // records by these offsets.
  Bytes& version(uint32_t v) { return tag(PersistTypes::kPersistObjectVersion).raw<uint32_t>(v); }
  Bytes& longitude(double d) { return tag(PersistTypes::kDegreesLongitude).raw<double>(d); }
  Bytes& boolean(bool v) { return tag(PersistTypes::kBool).raw<uint8_t>(v); }
  // A list is a header followed by its lobes, and the tag and version are repeated for each lobe.
  // The header takes 2 + 6 + 2 + 8 + 1 = 19 bytes and a lobe 2 + 6 + 10 + 10 = 28, so two lobes
  // make 75 bytes.
  Bytes& lobes(const LobeList& list) {
    tag(1).version(0x03000000).tag(0).raw<uint64_t>(list.size()).raw<uint8_t>(1);
    for (const Lobe& l : list) tag(5).version(0x03000000).longitude(l.first).longitude(l.second);
    return *this;
  }
};

// Checks the code as well as the text, because different codes can share one text, as 3 and 99 do.
// An exception of another type is not caught here and fails the test through the framework.
template <class F>
void ExpectError(F&& f, unsigned code, const char* text) {
  try {
    f();
    ADD_FAILURE() << "no exception for code " << code;
  } catch (const IInterruption::Error& e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_STREQ(e.what(), text);
  }
}

// Collects one point per curve, at parameter 0 and in path order. The result's size is thus the
// number of curves, and its indices tell which curve of the tracing is meant.
std::vector<Vector2> Starts(const IPlanePath::IReadable& path) {
  std::vector<Vector2> v;
  for (auto it = path.begin(); it != path.end(); ++it) v.push_back((*it)->F(0));
  return v;
}
std::size_t CurveCount(const IPlanePath::IReadable& path) { return Starts(path).size(); }
// Evaluates the final curve at parameter 1, to be compared with the first start when a path should
// close. An empty path gives a default Vector2.
Vector2 LastPoint(const IPlanePath::IReadable& path) {
  Vector2 last;
  for (auto it = path.begin(); it != path.end(); ++it) last = (*it)->F(1);
  return last;
}

// A pair holds a lobe's west edge and its central meridian, in degrees; the lobe runs to the next
// pair's west edge, or to 180 for the last. Here the lobes are -180 to 0 about -90, and 0 to 180
// about 90.
const LobeList kHemispheres = {{-180, -90}, {0, 90}};

}  // namespace

// ---------------------------------------------------------------------------
// Model

TEST(InterruptionModel, EqualityFollowsTheCentreFlag) {
  // The central longitude takes part in the comparison when the flag is set, and is ignored when
  // it is clear: 10 and -40 are then equal. The flag itself has to match even if the longitudes
  // agree.
  EXPECT_TRUE(NewEquatorial(kHemispheres, kHemispheres, false, 10)->equal(*NewEquatorial(kHemispheres, kHemispheres, false, -40)));
  EXPECT_FALSE(NewEquatorial(kHemispheres, kHemispheres, true, 10)->equal(*NewEquatorial(kHemispheres, kHemispheres, true, -40)));
  EXPECT_FALSE(NewEquatorial(kHemispheres, kHemispheres, true, 0)->equal(*NewEquatorial(kHemispheres, kHemispheres, false, 0)));
  EXPECT_FALSE(NewEquatorial(kHemispheres, {}, false, 0)->equal(*NewEquatorial(kHemispheres, kHemispheres, false, 0)));
  EXPECT_FALSE(NewRosette(4, true)->equal(*NewRosette(4, false)));
  EXPECT_FALSE(NewRosette(4, true)->equal(*NewRosette(5, true)));
  EXPECT_TRUE(NewNil()->equal(Nil()));
  EXPECT_FALSE(NewNil()->equal(*NewPhilbrick()));
  // Clones must compare equal to their source, and empty() has to agree with equality to Nil, so a
  // new kind that draws something must not report itself empty.
  for (const auto& i : {NewNil(), NewBoggs(), NewRosette(7, false), NewPhilbrick()}) {
    EXPECT_TRUE(i->Clone()->equal(*i));
    EXPECT_EQ(i->CycleCount(), 1u);
    EXPECT_EQ(i->empty(), i->equal(Nil()));
  }
}

// Center() does two separate things: it fills in the centre and returns whether a map should take
// it over. The hemispheres write 0, 0 and still return false, so the return value does not tell
// whether the argument was changed.
TEST(InterruptionModel, CentresTheMapsAdopt) {
  struct Row {
    std::shared_ptr<Base> interruption;
    double phi, lambda;
    bool adopt;
  } rows[] = {{NewMcBryde(), 0, -180, true},
              {NewEastWestHemispheres(), 0, 0, false},
              {NewRosette(3, true), 0, 0, true},
              {NewPhilbrick(), 55, 20, true}};
  for (const Row& r : rows) {
    ProjectionCenter c;
    EXPECT_EQ(r.interruption->Center(c), r.adopt);
    EXPECT_DOUBLE_EQ(c.Phi(), r.phi * kDeg);
    EXPECT_DOUBLE_EQ(c.Lambda(), r.lambda * kDeg);
    EXPECT_EQ(c.Spin(), 0);
  }
  // A default centre holds NaN, so finding NaN afterwards shows that Nil wrote nothing.
  ProjectionCenter untouched;
  EXPECT_FALSE(NewNil()->Center(untouched));
  EXPECT_TRUE(std::isnan(untouched.Phi()));
}

// Pins the stored layout, so a change in field order, width or version number shows up here even
// if writer and reader still agree with each other. Expected bytes are built by hand and not by
// the writer under test.
TEST(InterruptionModel, RecordsByteForByte) {
  const LobeList north = {{-180, -100}, {-40, 30}}, south = {{-180, 0}};
  EXPECT_EQ(Record(Nil()), Bytes().version(0x03000000).b);
  EXPECT_EQ(Record(Philbrick()), Bytes().version(0x03000000).b);
  EXPECT_EQ(Record(Rosette(6, false)), Bytes().version(0x03000002).tag(PersistTypes::kUInt16).raw<uint16_t>(6).boolean(false).b);
  EXPECT_EQ(Record(Equatorial(north, south, true, -160)),
            Bytes().version(0x03000001).lobes(north).lobes(south).longitude(-160).boolean(true).b);
  // The fields shared with Equatorial come first in the same order, and the band latitude is
  // appended last, in degrees and with its sign.
  EXPECT_EQ(Record(PartialEquatorial(north, south, false, 20, vrm::DegreesLatitude(-30))),
            Bytes().version(0x03000001).lobes(north).lobes(south).longitude(20).boolean(false)
                .tag(PersistTypes::kDegreesLatitude).raw<double>(-30).b);
}

TEST(InterruptionModel, RecordsReadBack) {
  const auto boggs = std::static_pointer_cast<Equatorial>(NewBoggs());
  const auto read = RoundTrip<Equatorial>(*boggs);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->equal(*boggs));
  // equal() skips the central longitude when the centre flag is clear, so the value is checked on
  // its own.
  EXPECT_EQ(read->CentralLongitude().Value(), 0);
  EXPECT_TRUE(RoundTrip<Nil>(Nil()));
  // Untyped streams carry no tags; a wrong container tag is a type mismatch.
  for (bool typed : {false, true}) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      // Writer and reader must be set alike: the stream itself does not say whether tags are
      // present.
      os.SetTyped(typed);
      boggs->PersistToImpl(os);
    }
    PersistMemIStream is(buffer);
    is.SetTyped(typed);
    EXPECT_TRUE(Equatorial(is).equal(*boggs));
    // Reaching the end shows that the reader consumed exactly what was written, which equality
    // alone would not reveal.
    EXPECT_TRUE(is.AtEnd());
  }
  std::vector<char> wrongTag = Record(*boggs);
  // Bytes 0 to 5 are the version's tag and number, so offset 6 is the low byte of the tag that
  // should be 1. Changing it leaves the record's length and the rest of its contents intact.
  wrongTag[6] = 2;  // the first list's container tag
  PersistMemIOBuffer buffer;
  buffer.fBuffer = wrongTag;
  // fBuffer was replaced from outside, so the buffer's own bookkeeping is brought up to date
  // before a stream reads from it.
  buffer.UpdateBufferVariables();
  PersistMemIStream is(buffer);
  try {
    Equatorial read(is);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Found type"), std::string::npos) << e.what();
  }
  const auto rosette = RoundTrip<Rosette>(Rosette(9, false));
  ASSERT_TRUE(rosette);
  EXPECT_EQ(rosette->GoreCount(), 9u);
  EXPECT_FALSE(rosette->GetSymmetry());

  // A Philbrick interruption comes back with working rotations.
  const auto philbrick = RoundTrip<Philbrick>(Philbrick());
  ASSERT_TRUE(philbrick);
  EXPECT_TRUE(philbrick->equal(*NewPhilbrick()));
  // The record holds nothing but a version, so the rotations cannot come from the stream. They
  // have to be set up when the object is built for reading, or these pointers would be null.
  ASSERT_TRUE(philbrick->ForwardRotation() && philbrick->ReverseRotation());
  const SphericalCycle p = Deg(-40, 20);
  const SphericalCycle back = (*philbrick->ReverseRotation())((*philbrick->ForwardRotation())(p));
  EXPECT_NEAR(back.phi, p.phi, 1e-14);
  EXPECT_NEAR(back.lambda, p.lambda, 1e-14);
}

TEST(InterruptionModel, OldRosettesReadSymmetricAndCountsAreChecked) {
  auto read = [](uint32_t version, uint16_t count) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      os << ClassID("IInterruption::Rosette") << PersistObjectVersion(version) << count;
      if (version == 0x03000002) os << false;
    }
    PersistMemIStream is(buffer);
    return std::shared_ptr<IPersistable>(IPersistable::InitializeFrom(is));
  };
  const auto old = std::dynamic_pointer_cast<Rosette>(read(0x03000001, 5));
  ASSERT_TRUE(old);
  EXPECT_TRUE(old->GetSymmetry());
  EXPECT_EQ(old->GoreCount(), 5u);
  EXPECT_EQ(Record(*old)[2], 0x02);  // rewritten as 3.0.0.2 (little-endian low byte)
  // Covers both sides of the range from 2 to 45, including zero and the largest 16-bit count. The
  // check has to happen while reading, because a stream does not pass through NewRosette().
  for (uint16_t count : {0, 1, 46, 65535})
    ExpectError([&] { read(0x03000002, count); }, 2, "IInterruption: Gore count must be between 2 and 45");
  // A version newer than the writer's has to be refused rather than read as the nearest known one.
  EXPECT_ANY_THROW(read(0x03000003, 5));
}

// Three objects share one stream so that a reader taking too few or too many bytes upsets the next
// one. If the partial record went to the plain Equatorial reader, its band latitude would be left
// over and taken for the start of the rosette.
TEST(InterruptionModel, PartialEquatorialHasItsOwnIdentifierAndReader) {
  const PartialEquatorial partial({{-180, -100}, {-40, 30}}, {{-180, 0}}, true, 20, vrm::DegreesLatitude(25));
  EXPECT_EQ(partial.GetClassID(), ClassID("IInterruption::PartialEquatorial"));
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    NewGoodeContinental()->PersistTo(os);
    partial.PersistTo(os);
    NewRosette(4, false)->PersistTo(os);
  }
  PersistMemIStream is(buffer);
  std::shared_ptr<IPersistable> a(IPersistable::InitializeFrom(is)), b(IPersistable::InitializeFrom(is)),
      c(IPersistable::InitializeFrom(is));
  ASSERT_TRUE(std::dynamic_pointer_cast<Equatorial>(a));
  EXPECT_TRUE(std::dynamic_pointer_cast<Equatorial>(a)->equal(*NewGoodeContinental()));
  ASSERT_TRUE(std::dynamic_pointer_cast<PartialEquatorial>(b));
  EXPECT_TRUE(std::dynamic_pointer_cast<PartialEquatorial>(b)->equal(partial));
  ASSERT_TRUE(std::dynamic_pointer_cast<Rosette>(c));
  EXPECT_TRUE(std::dynamic_pointer_cast<Rosette>(c)->equal(*NewRosette(4, false)));
  EXPECT_TRUE(is.AtEnd());
}

TEST(InterruptionModel, LobeListsAreChecked) {
  const double nan = vrm::Nan, inf = HUGE_VAL;
  // In order: a list not starting at -180, two lobes with the same start, starts that go down from
  // 20 to 10, a NaN centre, an infinite start and a NaN start. NaN needs its own care, as ordinary
  // comparisons with it are false.
  const LobeList bad[] = {{{-170, 0}}, {{-180, 0}, {-180, 10}}, {{-180, 0}, {20, 30}, {10, 40}},
                          {{-180, nan}}, {{-180, 0}, {inf, 0}}, {{nan, 0}}};
  for (const LobeList& list : bad) {
    const char* text = "IInterruption: Longitude pairs are unordered";
    ExpectError([&] { NewEquatorial(list, kHemispheres, false, 0); }, 0, text);
    ExpectError([&] { NewEquatorial(kHemispheres, list, false, 0); }, 0, text);
    ExpectError([&] { PartialEquatorial(list, kHemispheres, false, 0, vrm::DegreesLatitude(10)); }, 0, text);
    // The readers refuse the same lists when they come from a stream.
    for (bool partial : {false, true}) {
      PersistMemIOBuffer buffer;
      {
        PersistMemOStream os(buffer);
        // The record is put together field by field because an object with such a list cannot be
        // constructed in the first place.
        os << ClassID(partial ? "IInterruption::PartialEquatorial" : "IInterruption::Equatorial")
           << PersistObjectVersion(0x03000001);
        SaveLobes(os, kHemispheres);
        SaveLobes(os, list);
        os << vrm::DegreesLongitude(0) << false;
        if (partial) os << vrm::DegreesLatitude(10);
      }
      PersistMemIStream is(buffer);
      // InitializeFrom() hands over ownership, so the result is deleted in case the read wrongly
      // succeeds.
      ExpectError([&] { delete IPersistable::InitializeFrom(is); }, 0, text);
    }
  }
  // An empty list is valid and means that the hemisphere has no lobes; the rule about starting at
  // -180 applies to lists with at least one lobe.
  EXPECT_NO_THROW(NewEquatorial({}, {}, false, 0));
}

TEST(InterruptionModel, ErrorTexts) {
  const std::pair<unsigned, const char*> rows[] = {{0, "IInterruption: Longitude pairs are unordered"},
                                                   {1, "IInterruption: Gore count must be between 3 and 45"},
                                                   {2, "IInterruption: Gore count must be between 2 and 45"},
                                                   {3, "IInterruption::Error: unknown error"},
                                                   {99, "IInterruption::Error: unknown error"}};
  for (const auto& [code, text] : rows) EXPECT_STREQ(IInterruption::Error(code).what(), text);
  ExpectError([] { NewRosette(1, true); }, 2, "IInterruption: Gore count must be between 2 and 45");
  ExpectError([] { NewRosette(46, true); }, 2, "IInterruption: Gore count must be between 2 and 45");
}

// ---------------------------------------------------------------------------
// Presets and styles

TEST(InterruptionPresets, GoresByRepeatedAddition) {
  // A gore is 360 / n degrees wide with its centre half a width in. For 12 the width is 30 and the
  // half width 15, so the first pair is -180, -165 and the next is -150, -135.
  const auto twelve = std::static_pointer_cast<Equatorial>(NewGore(12));
  ASSERT_EQ(twelve->NorthLobes().size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(twelve->NorthLobes()[i].first.Value(), -180 + 30 * i);
    EXPECT_EQ(twelve->NorthLobes()[i].second.Value(), -165 + 30 * i);
  }
  // Swapping the hemispheres and still getting an equal object shows that north and south hold the
  // same lobes.
  EXPECT_TRUE(twelve->equal(Equatorial(twelve->SouthLobes(), twelve->NorthLobes(), false, 0)));
  const auto seven = std::static_pointer_cast<Equatorial>(NewGore(7));
  EXPECT_EQ(seven->NorthLobes()[0].first.Value(), -180);
  // The width 360 / 7 is not exact in binary. The bounds are compared without tolerance, so
  // building them another way, such as multiplying the width by the index, could change the last
  // digit and break this.
  EXPECT_EQ(seven->NorthLobes()[1].first.Value(), -128.57142857142856);
  EXPECT_EQ(seven->NorthLobes()[2].first.Value(), -77.14285714285712);
  EXPECT_NO_THROW(NewGore(3));
  EXPECT_NO_THROW(NewGore(45));
  for (unsigned n : {0u, 2u, 46u})
    ExpectError([&] { NewGore(n); }, 1, "IInterruption: Gore count must be between 3 and 45");
}

// Checks the two directions together: Analyze() finds the style, and Construct() with that style
// gives back an equal interruption. Boggs2 is not matched to a style, and a null pointer is
// accepted and treated as none.
TEST(InterruptionPresets, EveryPresetAnalysesToItsStyle) {
  const std::pair<std::shared_ptr<Base>, Styles> rows[] = {
      {NewBoggs(), Styles::Boggs},         {NewGoodeContinental(), Styles::GoodeContinental},
      {NewGoodeOceanic(), Styles::GoodeOceanic}, {NewMcBryde(), Styles::McBryde},
      {NewEastWestHemispheres(), Styles::Hemispheres}, {NewSegmented(), Styles::Segmented},
      {NewSinoidal(), Styles::Sinoidal},   {NewPhilbrick(), Styles::Philbrick},
      {NewBoggs2(), Styles::None},         {NewNil(), Styles::None},
      {nullptr, Styles::None}};
  for (const auto& [interruption, style] : rows) {
    // Both outputs start with values that must not survive: Analyze() sets them to 1 and false for
    // the styles without a count.
    unsigned count = 99;
    bool symmetric = true;
    EXPECT_EQ(Analyze(interruption, count, symmetric), style) << unsigned(style);
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(symmetric);
    if (style != Styles::None) {
      const auto built = Construct(style, 0, false);
      EXPECT_TRUE(built->equal(*interruption));
    }
  }
  EXPECT_TRUE(Construct(Styles::None, 0, false)->empty());
}

TEST(InterruptionPresets, ConstructAndAnalyzeRoundTrip) {
  unsigned count = 0;
  bool symmetric = true;
  // The symmetry flag matters to rosettes alone. Passing true for gores is accepted, and the
  // analysis still reports false.
  EXPECT_EQ(Analyze(Construct(Styles::Gores, 12, true), count, symmetric), Styles::Gores);
  EXPECT_EQ(count, 12u);
  EXPECT_FALSE(symmetric);
  EXPECT_EQ(Analyze(NewGore(7), count, symmetric), Styles::Gores);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(Analyze(Construct(Styles::Rosette, 6, false), count, symmetric), Styles::Rosette);
  EXPECT_EQ(count, 6u);
  EXPECT_FALSE(symmetric);
  EXPECT_EQ(Analyze(Construct(Styles::Rosette, 2, true), count, symmetric), Styles::Rosette);
  EXPECT_TRUE(symmetric);
  // The two counted styles have different lower limits and codes: gores need at least 3 and report
  // code 1, while rosettes accept 2, as above, and report code 2.
  ExpectError([] { Construct(Styles::Gores, 2, false); }, 1, "IInterruption: Gore count must be between 3 and 45");
  for (unsigned n : {1u, 46u})
    ExpectError([&] { Construct(Styles::Rosette, n, false); }, 2, "IInterruption: Gore count must be between 2 and 45");
  // The value 11 is outside the known styles, so Construct() has to report it instead of falling
  // back to an empty interruption.
  ExpectError([] { Construct(static_cast<Styles>(11), 0, false); }, 3, "IInterruption::Error: unknown error");
  // A rosette built past the checks is refused when analysed.
  ExpectError([&] { Analyze(std::make_shared<Rosette>(50, true), count, symmetric); }, 2,
              "IInterruption: Gore count must be between 2 and 45");
}

TEST(InterruptionPresets, NearMissesAnalyseAsNone) {
  const auto mcBryde = std::static_pointer_cast<Equatorial>(NewMcBryde());
  const auto hemispheres = std::static_pointer_cast<Equatorial>(NewEastWestHemispheres());
  // These rows come close to a preset but differ in one respect, such as McBryde's lobes with the
  // centre at 0 instead of -180, or unequal lobe counts north and south. A partial band excludes a
  // match whatever its lobes are.
  const std::shared_ptr<Base> rows[] = {
      NewEquatorial(mcBryde->NorthLobes(), mcBryde->SouthLobes(), true, 0),
      // Two lobes per hemisphere, centre set: no gore count fits.
      NewEquatorial(hemispheres->NorthLobes(), hemispheres->SouthLobes(), true, 0),
      NewEquatorial({{-180, 0}}, {{-180, 0}}, false, 0),
      NewEquatorial(kHemispheres, {{-180, -120}, {-60, 0}, {60, 120}}, false, 0),
      std::make_shared<PartialEquatorial>(kHemispheres, kHemispheres, false, 0, vrm::DegreesLatitude(10))};
  for (const auto& interruption : rows) {
    // The outputs are reset on a failed match too, so the 0 set here has to become 1.
    unsigned count = 0;
    bool symmetric = true;
    EXPECT_EQ(Analyze(interruption, count, symmetric), Styles::None);
    EXPECT_EQ(count, 1u);
  }
}

// ---------------------------------------------------------------------------
// Outlines

TEST(InterruptionOutlines, EquatorialLobes) {
  const Sinusoidal sinusoidal;
  const PlateCarree plate;
  const auto pointed = NewEastWestHemispheres()->Boundary(sinusoidal);
  ASSERT_EQ(pointed->size(), 1u);
  // Two hemispheres with two lobes, each lobe giving a west and an east edge: 2 * 2 * 2 = 8.
  EXPECT_EQ(CurveCount(*pointed->front()), 8u);
  EXPECT_TRUE(pointed->front()->IsClosed());
  const auto flat = NewEastWestHemispheres()->Boundary(plate);
  ASSERT_EQ(flat->size(), 1u);
  // With flat poles a lobe also needs the line along the pole between its edges, so 2 * 2 * 3 =
  // 12.
  EXPECT_EQ(CurveCount(*flat->front()), 12u);
  EXPECT_TRUE(flat->front()->IsClosed());
  // The first lobe starts eps inside -pi on the equator; the last northern lobe
  // ends eps inside pi, where the southern tracing starts.
  const double eps = 16 * vrm::granularity;
  // A flat lobe takes three curves: up one edge, along the pole, down the other. Index 2 is thus
  // the first lobe's east edge, 3 the second lobe's west edge, and 6 the first southern curve,
  // which begins in the east because the south is traced back westwards.
  const std::vector<Vector2> starts = Starts(*flat->front());
  EXPECT_EQ(starts[0].x, -vrm::pi + eps);
  EXPECT_EQ(starts[0].y, 0);
  EXPECT_EQ(starts[6].x, vrm::pi - eps);
  EXPECT_EQ(starts[6].y, 0);
  EXPECT_EQ(starts[2].x, -eps);  // the east edge of the first lobe, before 0
  EXPECT_EQ(starts[3].x, eps);

  const auto empty = NewEquatorial({}, {}, false, 0)->Boundary(plate);
  // Empty lists still yield an outline holding one path without curves, whereas Nil returns no
  // outline at all. Callers have to handle both.
  ASSERT_EQ(empty->size(), 1u);
  EXPECT_EQ(CurveCount(*empty->front()), 0u);
  EXPECT_FALSE(NewNil()->Boundary(plate));
  for (const auto& preset : {NewBoggs(), NewGoodeOceanic(), NewMcBryde(), NewGore(12), NewSinoidal()}) {
    const auto outline = preset->Boundary(sinusoidal);
    ASSERT_EQ(outline->size(), 1u);
    EXPECT_TRUE(outline->front()->IsClosed());
  }
}

TEST(InterruptionOutlines, RosettePetals) {
  // Petals meet at the pole: a projection that draws it as a point.
  const Sinusoidal sinusoidal;
  for (unsigned n : {2u, 5u}) {
    const auto outline = Rosette(n, true).Boundary(sinusoidal);
    ASSERT_EQ(outline->size(), 2u);
    for (const auto& path : *outline) {
      // A petal is three curves: from the pole down one edge, along the equator, and back up the
      // other edge. North and south get separate paths, unlike the single path of the lobed
      // styles.
      EXPECT_EQ(CurveCount(*path), 3 * n);
      EXPECT_TRUE(path->IsClosed());
    }
  }
  // Two lobes: the first northern lobe is centred on 0, the second wraps through 180.
  const double eps = 64 * vrm::granularity;
  const auto outline = Rosette(2, false).Boundary(sinusoidal);
  const std::vector<Vector2> north = Starts(*outline->front());
  ASSERT_EQ(north.size(), 6u);
  // With two petals the first spans -90 to 90. Its second curve starts at the east edge and its
  // third at the west edge, both eps inside, and so close to the equator that x is simply the
  // longitude.
  EXPECT_EQ(north[1].x, vrm::piHalf - eps);
  EXPECT_EQ(north[2].x, -vrm::piHalf + eps);
  EXPECT_EQ(north[4].x, -vrm::piHalf - eps);  // 270 - eps, wrapped
  EXPECT_EQ(north[5].x, vrm::piHalf + eps);
  EXPECT_EQ(north[0].y, vrm::piHalf);
  EXPECT_EQ(north[1].y, eps);
  EXPECT_EQ(Starts(*outline->back())[1].y, -eps);
  // Flat poles leave the petals apart.
  const PlateCarree plate;
  EXPECT_THROW(Rosette(3, true).Boundary(plate), IPlanePath::Error);
}

TEST(InterruptionOutlines, PhilbrickTraces56CurvesFromP3BackToP3) {
  const Sinusoidal sinusoidal;
  const Philbrick philbrick;
  const auto outline = philbrick.Boundary(sinusoidal);
  ASSERT_EQ(outline->size(), 1u);
  const auto& path = *outline->front();
  EXPECT_EQ(CurveCount(path), 56u);
  EXPECT_TRUE(path.IsClosed());
  // The corner lies a hair outside 40S 20E, and it is turned by the forward rotation before it is
  // projected, as the outline is traced in rotated coordinates.
  const Vector2 p3 = sinusoidal((*philbrick.ForwardRotation())(Deg(-40.00000001, 19.99999999)));
  const Vector2 first = Starts(path)[0], last = LastPoint(path);
  EXPECT_NEAR(first.x, p3.x, 1e-15);
  EXPECT_NEAR(first.y, p3.y, 1e-15);
  // The last curve may miss the corner by up to 1e-7 while the path still has to count as closed;
  // the start is held to 1e-15.
  EXPECT_NEAR(last.x, p3.x, 1e-7);
  EXPECT_NEAR(last.y, p3.y, 1e-7);
}

TEST(InterruptionOutlines, SinusoidalMollweideJointWhereParallelsAgree) {
  // Mollweide parallel length k cos(theta) with 2 theta + sin 2 theta = pi sin phi.
  auto theta = [](double phi) {
    // The left side grows steadily from 0 to pi as theta goes from 0 to pi / 2, so there is one
    // root to close in on. Two hundred halvings go well past the precision of a double, and the
    // result no longer depends on their number.
    double lo = 0, hi = vrm::piHalf;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (2 * mid + std::sin(2 * mid) < vrm::pi * std::sin(phi) ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  };
  const double k = 2 * std::sqrt(2.0) / vrm::pi;
  // The sinusoidal parallel is the longer one at 0.5 and the shorter one at 0.9, so the crossing
  // is bracketed. A positive difference moves the lower end up, leading to about 0.711, or 40.7
  // degrees.
  double lo = 0.5, hi = 0.9;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (std::cos(mid) - k * std::cos(theta(mid)) > 0 ? lo : hi) = mid;
  }
  const auto [phi, y] = SinusoidalMollweideJoint();
  EXPECT_NEAR(phi, 0.5 * (lo + hi), 1e-12);
  EXPECT_NEAR(phi, 0.7109888814838, 1e-12);
  EXPECT_NEAR(y, std::sqrt(2.0) * std::sin(theta(phi)), 1e-12);
}

// ---------------------------------------------------------------------------
// Interceptors

TEST(InterruptionInterceptors, LobeSearch) {
  const LobeList lobes = {{-180, -100}, {-40, 30}};
  // A west edge belongs to the lobe it opens: -40 is in lobe 1 and -40.0001 still in lobe 0. The
  // longitude 180 falls in the last lobe, not back in the first.
  const std::pair<double, int> rows[] = {{-40, 1}, {-40.0001, 0}, {180, 1}, {-180, 0}, {0, 1}};
  for (const auto& [lambda, lobe] : rows) EXPECT_EQ(FindLobe(lobes, lambda * kDeg), lobe) << lambda;
  // The index -1 means no lobe and must not be used to look one up; the interceptor answers such
  // points with NaN.
  EXPECT_EQ(FindLobe({}, 0), -1);
  // An empty list projects nothing.
  const Sinusoidal sinusoidal;
  const auto empty = NewEquatorial({}, {}, false, 0)->GetForwardInterceptor(sinusoidal);
  const Vector2 v = (*empty)(Deg(10, 10), sinusoidal);
  EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y));
}

TEST(InterruptionInterceptors, OneLobeReproducesTheMap) {
  const Sinusoidal sinusoidal;
  // One lobe covering the full circle about 0 leaves nothing to shift, so the results have to
  // match the plain projection exactly, without a rounding difference.
  const auto f = NewEquatorial({{-180, 0}}, {{-180, 0}}, false, 0)->GetForwardInterceptor(sinusoidal);
  for (double phi : {-90.0, -45.0, 0.0, 30.0, 90.0})
    for (double lambda : {-180.0, -90.0, 0.0, 45.0, 180.0}) {
      const Vector2 a = (*f)(Deg(phi, lambda), sinusoidal), b = sinusoidal(Deg(phi, lambda));
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
    }
  const Vector2 bad = (*f)(Deg(91, 0), sinusoidal);
  EXPECT_TRUE(std::isnan(bad.x) && std::isnan(bad.y));
}

TEST(InterruptionInterceptors, LobesMeetOnTheEquator) {
  const Sinusoidal sinusoidal;
  for (const auto& preset : {NewGoodeContinental(), NewGoodeOceanic(), NewGore(7)}) {
    const auto& e = static_cast<const Equatorial&>(*preset);
    const auto f = preset->GetForwardInterceptor(sinusoidal);
    // Counting starts at 1 because the first lobe's west edge is the edge of the map and has no
    // neighbour to the west.
    for (const LobeList* list : {&e.NorthLobes(), &e.SouthLobes()})
      for (std::size_t k = 1; k < list->size(); ++k) {
        const double w = (*list)[k].first;
        // Such a tiny negative latitude selects the southern list, yet its cosine is exactly 1, so
        // the point is still drawn as if on the equator.
        const double sign = list == &e.NorthLobes() ? 0.0 : -1e-300;  // the southern lobes below the equator
        const Vector2 east = (*f)(SphericalCycle(sign, w * kDeg, 0, 0), sinusoidal);
        const Vector2 west = (*f)(SphericalCycle(sign, w * kDeg - 1e-12, 0, 0), sinusoidal);
        EXPECT_NEAR(east.x, west.x, 1e-11) << w;
      }
    // The lobe holding longitude 0 stays in place.
    const Vector2 origin = (*f)(Deg(0, 0), sinusoidal);
    EXPECT_NEAR(origin.x, 0, 1e-15);
  }
}

TEST(InterruptionInterceptors, RosetteTurnsPetals) {
  const PlateCarree plate;
  const RosetteFunc f(plate, 4, false);
  double rotation;
  bool south;
  // Four petals are 90 degrees wide, so 100 falls in the one centred on 90. Adjust() returns the
  // turn of 90 degrees separately and leaves the remaining 10 as the longitude.
  const SphericalCycle q = f.Adjust(Deg(30, 100), rotation, south);
  EXPECT_NEAR(rotation, vrm::piHalf, 1e-15);
  EXPECT_NEAR(q.lambda, 10 * kDeg, 1e-15);
  EXPECT_FALSE(south);
  // The edge at 45 belongs to the petal on its east, so the remainder is 45 - 90 = -45.
  EXPECT_NEAR(f(Deg(30, 45)).lambda, -45 * kDeg, 1e-15);
  // Turned by a quarter about the projected pole (0, pi/2).
  const Vector2 p = f(Deg(30, 100), plate), d(10 * kDeg, -60 * kDeg);
  // Relative to the pole the point lies at (10, 30 - 90 = -60) degrees. A quarter turn maps (x, y)
  // to (-y, x), giving (60, 10), and adding the pole back gives (60, 100).
  EXPECT_NEAR(p.x, -d.y, 1e-14);
  EXPECT_NEAR(p.y, vrm::piHalf + d.x, 1e-14);
  // Its own southern rosette turns the other way about the south pole.
  const Vector2 s = f(Deg(-30, 100), plate), ds(10 * kDeg, 60 * kDeg);
  // Here the offset from the south pole is (10, -30 + 90 = 60). The opposite turn maps (x, y) to
  // (y, -x), giving (60, -10), so the point lands at (60, -100).
  EXPECT_NEAR(s.x, ds.y, 1e-14);
  EXPECT_NEAR(s.y, -vrm::piHalf - ds.x, 1e-14);

  // The mirrored rosette reflects the northern one in the line through the centre.
  const RosetteFunc mirrored(plate, 5, true);
  for (double lambda : {-170.0, -20.0, 0.0, 80.0, 179.0}) {
    const Vector2 n = mirrored(Deg(25, lambda), plate), m = mirrored(Deg(-25, lambda), plate);
    EXPECT_NEAR(m.x, n.x, 1e-14);
    EXPECT_NEAR(m.y, -n.y, 1e-14);
  }
}

TEST(InterruptionInterceptors, PhilbrickLobes) {
  const Sinusoidal sinusoidal;
  const PhilbrickInterceptor f(sinusoidal);
  double offset;
  const SphericalCycle q = f.Calc(Deg(40, -10), offset);
  // The lobe's central meridian is 20W, so the longitude becomes -10 + 20 = 10. The lobe's place
  // on the map comes back separately as an x offset, to be added after projection.
  EXPECT_NEAR(q.lambda, 10 * kDeg, 1e-15);
  EXPECT_EQ(offset, f.OffsetNW());
  // The offset is where 20W itself falls at 35N. For the sinusoidal this gives (lambda + 20) cos
  // 35 - 20 cos 35 = lambda cos 35 along that parallel, so lobe and uncut map agree there.
  EXPECT_EQ(f.OffsetNW(), sinusoidal(Deg(35, -20)).x);
  const Vector2 p = f(Deg(40, -10), sinusoidal);
  EXPECT_NEAR(p.x, sinusoidal(Deg(40, 10)).x + f.OffsetNW(), 1e-15);
  // The band between the caps is drawn as it is.
  EXPECT_EQ(f(Deg(20, 30), sinusoidal).x, sinusoidal(Deg(20, 30)).x);
  // Far south-west and south-east points move to their lobes' central meridians.
  EXPECT_NEAR(f(Deg(-70, -100)).lambda, -10 * kDeg, 1e-14);
  // The southern lobes used here are centred on 90W and 90E: -100 + 90 = -10 and 100 - 90 = 10.
  EXPECT_NEAR(f(Deg(-70, 100)).lambda, 10 * kDeg, 1e-14);
}

TEST(InterruptionInterceptors, InterceptorsOutliveTheirInterruption) {
  const Sinusoidal sinusoidal;
  std::shared_ptr<const ForwardInterceptor> f;
  {
    // The interruption dies at the end of this block while its interceptor lives on, so the
    // interceptor and its clone must not refer back to lobes stored in the interruption.
    const auto goode = NewGoodeContinental();
    f = goode->GetForwardInterceptor(sinusoidal);
  }
  const auto clone = f->Clone();
  const Vector2 a = (*f)(Deg(30, 100), sinusoidal), b = (*clone)(Deg(30, 100), sinusoidal);
  EXPECT_EQ(a.x, b.x);
  // The point belongs to the lobe centred on 30E. The 70 degrees from that centre shrink with cos
  // 30, while the centre keeps its place from the equator: 1.0580 + 0.5236 = 1.5816.
  EXPECT_NEAR(a.x, (100 - 30) * kDeg * std::cos(30 * kDeg) + 30 * kDeg * std::cos(0.0), 1e-14);
}

// The sinusoidal's own inverse, NaN beyond its outline.
struct SinusoidalInverse : InverseTransformation {
  SphericalCycle operator()(const Vector2& v) const override {
    const double lambda = v.x / std::cos(v.y);
    // Written as a negated test so that a NaN in x or y also ends up here, since comparisons with
    // NaN are false. The default SphericalCycle is the NaN result that Undone() relies on to
    // reject a lobe.
    if (!(std::fabs(v.y) <= vrm::piHalf && std::fabs(lambda) <= vrm::pi)) return SphericalCycle();
    return SphericalCycle(v.y, lambda, 0, 0);
  }
};

TEST(InterruptionInterceptors, UndoneFindsTheLobesPointAndNoneInTheGaps) {
  const Sinusoidal sinusoidal;
  const SinusoidalInverse inverse;
  const auto goode = NewGoodeContinental(), oceanic = NewGoodeOceanic(), gores = NewGore(7), philbrick = NewPhilbrick();
  const PartialEquatorial partial({{-180, -100}, {-40, 30}}, {{-180, -160}, {-100, -60}, {-20, 20}, {80, 140}}, false,
                                  0, vrm::DegreesLatitude(30));
  for (const IInterruption::Base* interruption : std::initializer_list<const IInterruption::Base*>{
           goode.get(), oceanic.get(), gores.get(), &partial, philbrick.get()}) {
    const auto f = interruption->GetForwardInterceptor(sinusoidal);
    // The grid stops short of the poles, where longitudes coincide in one point, and of 180, which
    // shares its meridian with -180.
    for (double phi = -85; phi <= 85; phi += 5)
      for (double lambda = -175; lambda <= 175; lambda += 5) {
        // On the edge between Philbrick's northern lobes the inverse's rounding may put the point
        // across it, where neither lobe takes it back.
        if (interruption == philbrick.get() && lambda == 0 && phi > 35) continue;
        const SphericalCycle p = Deg(phi, lambda), q = f->Undone((*f)(p, sinusoidal), inverse);
        EXPECT_NEAR(q.phi, p.phi, 1e-13) << phi << " " << lambda;
        EXPECT_NEAR(q.lambda, p.lambda, 1e-13) << phi << " " << lambda;
      }
  }
  // Between the northern lobes' edges at 40W, 60N, and beyond the map.
  const auto f = goode->GetForwardInterceptor(sinusoidal);
  const Vector2 west = (*f)(Deg(60, -40.000001), sinusoidal), east = (*f)(Deg(60, -40), sinusoidal);
  // Makes sure that the midpoint really lies in a gap. At 60N the lobes have shrunk to half width
  // about their own centres, so edges that touch on the equator have moved apart.
  ASSERT_GT(east.x - west.x, 0.5);
  EXPECT_TRUE(f->Undone((west + east) / 2, inverse).IsNan());
  // The ordinate 2 exceeds pi / 2, so no latitude can match, with or without lobes.
  EXPECT_TRUE(f->Undone(Vector2(0, 2), inverse).IsNan());
  EXPECT_TRUE(NullForwardInterceptor().Undone(Vector2(0, 2), inverse).IsNan());
}

// The sinusoid's widest row within reach of the ordinate y, as the rows' bound gives it.
double SinusoidWidest(double y, double reach) {
  // The -1 stands for no row in reach. For y = 1.6 and a reach of 1e-8 this applies, as pi / 2 is
  // about 1.5708.
  if (std::fabs(y) > vrm::piHalf + reach) return -1;
  // Rows get wider towards the equator, so the widest one is found at |y| - reach, held at 0 so as
  // not to cross the equator.
  return vrm::pi * std::cos(std::max(0.0, std::fabs(y) - reach));
}

TEST(InterruptionInterceptors, BeyondTellsTheGapsAndNeverTheLobes) {
  const Sinusoidal sinusoidal;
  const auto goode = NewGoodeContinental(), oceanic = NewGoodeOceanic(), gores = NewGore(7);
  constexpr double reach = 1e-8;
  for (const IInterruption::Base* interruption :
       std::initializer_list<const IInterruption::Base*>{goode.get(), oceanic.get(), gores.get()}) {
    const auto f = interruption->GetForwardInterceptor(sinusoidal);
    for (double phi = -90; phi <= 90; phi += 2.5)
      for (double lambda = -180; lambda <= 180; lambda += 2.5) {
        const Vector2 v = (*f)(Deg(phi, lambda), sinusoidal);
        // The grid includes poles and cuts on purpose: a point that was projected must not be
        // reported as beyond, even on a lobe's very edge.
        EXPECT_FALSE(f->Beyond(v, reach, SinusoidWidest(v.y, reach))) << phi << " " << lambda;
      }
    // Beyond the poles and the outer edges.
    EXPECT_TRUE(f->Beyond(Vector2(0, 1.6), reach, SinusoidWidest(1.6, reach)));
    const Vector2 east = (*f)(Deg(10, 180), sinusoidal);
    // A step of 1e-6 is a hundred times the reach and has to be reported, while half the reach on
    // the next line must be tolerated.
    EXPECT_TRUE(f->Beyond(Vector2(east.x + 1e-6, east.y), reach, SinusoidWidest(east.y, reach)));
    EXPECT_FALSE(f->Beyond(Vector2(east.x + reach / 2, east.y), reach, SinusoidWidest(east.y, reach)));
    // A NaN width means that the row's extent is unknown, and the answer must then be false.
    EXPECT_FALSE(f->Beyond(Vector2(0, 0), reach, vrm::Nan));
  }
  // Between the northern lobes' edges at 40W, 60N.
  const auto f = goode->GetForwardInterceptor(sinusoidal);
  const Vector2 west = (*f)(Deg(60, -40.000001), sinusoidal), east = (*f)(Deg(60, -40), sinusoidal);
  const Vector2 gap = (west + east) / 2;
  EXPECT_TRUE(f->Beyond(gap, reach, SinusoidWidest(gap.y, reach)));
  // A partial band and the lobes of other styles are not told.
  const PartialEquatorial partial({{-180, -100}, {-40, 30}}, {{-180, -160}, {-100, -60}, {-20, 20}, {80, 140}}, false,
                                  0, vrm::DegreesLatitude(30));
  // The point lies above the pole and the width says that no row is near, and still the answer is
  // false. So false from Beyond() means not ruled out, and does not prove that the point is on the
  // map.
  EXPECT_FALSE(partial.GetForwardInterceptor(sinusoidal)->Beyond(Vector2(0, 1.6), reach, -1));
  EXPECT_FALSE(NewPhilbrick()->GetForwardInterceptor(sinusoidal)->Beyond(Vector2(0, 1.6), reach, -1));
  EXPECT_TRUE(NullForwardInterceptor().Beyond(Vector2(4, 0), reach, vrm::pi));
  EXPECT_FALSE(NullForwardInterceptor().Beyond(Vector2(3, 0), reach, vrm::pi));
}

TEST(InterruptionInterceptors, FullProjectionInvertsAwayFromTheCuts) {
  const auto base = std::make_shared<TestSinusoidal>();
  const auto full = NewFullProjection(base, nullptr);
  const auto goode = NewGoodeContinental();
  // The interceptor goes in before the bounds, because Boundary(*full) traces the outline through
  // this same projection. In the other order the outline would be drawn without the lobes' shifts.
  full->SetForwardComputation(goode->GetForwardInterceptor(*base));
  full->SetBounds(goode->Boundary(*full));
  for (const SphericalCycle& p : {Deg(30, 10), Deg(-50, -100), Deg(20, 100), Deg(-10, 150), Deg(60, -120)}) {
    const SphericalCycle q = (*full)((*full)(p));
    EXPECT_NEAR(q.phi, p.phi, 1e-9);
    EXPECT_NEAR(q.lambda, p.lambda, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// Partial equatorial

TEST(PartialEquatorialInterruption, TheBandStaysWholeAndLobesMeetAlongIt) {
  const Sinusoidal sinusoidal;
  const LobeList north = {{-180, -100}, {-40, 30}}, south = {{-180, -160}, {-100, -60}, {-20, 20}, {80, 140}};
  // The band latitude is given as -30 but works by its size: both 30N and 30S below are its edges.
  const PartialEquatorial partial(north, south, false, 0, vrm::DegreesLatitude(-30));
  const auto f = partial.GetForwardInterceptor(sinusoidal);
  for (double lambda : {-179.0, -100.0, -40.0, 0.0, 50.0, 120.0, 179.0})
    for (double phi : {-30.0, 30.0}) {
      const Vector2 inside = (*f)(Deg(phi, lambda), sinusoidal), plain = sinusoidal(Deg(phi, lambda));
      // The band's edge belongs to the band and is compared exactly, so points there must bypass
      // the lobe arithmetic. Just 1e-12 beyond it the lobe takes over and has to continue at
      // nearly the same x.
      EXPECT_EQ(inside.x, plain.x);
      EXPECT_EQ(inside.y, plain.y);
      const double beyond = phi * kDeg + (phi > 0 ? 1e-12 : -1e-12);
      const Vector2 lobe = (*f)(SphericalCycle(beyond, lambda * kDeg, 0, 0), sinusoidal);
      EXPECT_NEAR(lobe.x, plain.x, 1e-10) << phi << " " << lambda;
    }
  // Beyond the band points are shifted into their lobes.
  const SphericalCycle moved = (*f)(Deg(50, 0));
  // The lobe starting at 40W is centred on 30E, so longitude 0 becomes -30 within it.
  EXPECT_NEAR(moved.lambda, -30 * kDeg, 1e-15);
  EXPECT_EQ((*f)(Deg(20, 0)).lambda, 0);
  const auto outline = partial.Boundary(sinusoidal);
  ASSERT_EQ(outline->size(), 1u);
  EXPECT_TRUE(outline->front()->IsClosed());
  // Side meridians of the band and two edges per lobe; flat poles add a pole line each.
  EXPECT_EQ(CurveCount(*outline->front()), 2u + 2 * 2 + 2u + 2 * 4);
  const PlateCarree plate;
  const auto flat = partial.Boundary(plate);
  // The pole line makes a third curve for each of the six lobes, raising the count from 16 to 22.
  EXPECT_EQ(CurveCount(*flat->front()), 2u + 3 * 2 + 2u + 3 * 4);
  EXPECT_TRUE(flat->front()->IsClosed());
}

TEST(PartialEquatorialInterruption, ZeroBandIsTheEquatorialInterceptorOffTheEquator) {
  const Sinusoidal sinusoidal;
  const auto goode = std::static_pointer_cast<Equatorial>(NewGoodeContinental());
  const auto partial = PartialEquatorial(goode->NorthLobes(), goode->SouthLobes(), true, 0, vrm::DegreesLatitude(0))
                           .GetForwardInterceptor(sinusoidal);
  const auto equatorial = goode->GetForwardInterceptor(sinusoidal);
  for (double phi : {-80.0, -20.0, 0.0, 10.0, 70.0})
    for (double lambda : {-150.0, -60.0, 0.0, 100.0}) {
      const Vector2 a = (*partial)(Deg(phi, lambda), sinusoidal);
      // The equator lies inside even a band of zero width and is drawn by the plain projection.
      // Off the equator both interceptors have to give identical doubles.
      const Vector2 b = phi == 0 ? sinusoidal(Deg(phi, lambda)) : (*equatorial)(Deg(phi, lambda), sinusoidal);
      EXPECT_EQ(a.x, b.x) << phi << " " << lambda;
      EXPECT_EQ(a.y, b.y);
    }
}

TEST(PartialEquatorialInterruption, EqualityCentreAndRecord) {
  auto make = [](bool sets, double centre, double band = 20) {
    return PartialEquatorial(kHemispheres, kHemispheres, sets, centre, vrm::DegreesLatitude(band));
  };
  EXPECT_TRUE(make(false, 10).equal(make(false, -50)));
  EXPECT_FALSE(make(true, 10).equal(make(true, -50)));
  EXPECT_TRUE(make(true, 10).equal(make(true, 10)));
  EXPECT_FALSE(make(false, 0).equal(make(false, 0, 21)));
  EXPECT_FALSE(make(false, 0).equal(*NewEastWestHemispheres()));
  // Equality is checked from both sides. The plain object has to notice that the other one is
  // partial, or comparing just the shared fields would make the answer depend on which object is
  // asked.
  EXPECT_FALSE(NewEastWestHemispheres()->equal(make(false, 0)));
  ProjectionCenter c;
  EXPECT_TRUE(make(true, -30).Center(c));
  EXPECT_DOUBLE_EQ(c.Lambda(), -30 * kDeg);
  const auto read = RoundTrip<PartialEquatorial>(make(true, -30, -15));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->equal(make(true, -30, -15)));
  // The sign of the band latitude survives the record, although the band extends equally to both
  // sides of the equator.
  EXPECT_EQ(read->BandLatitude().Value(), -15);
  EXPECT_TRUE(read->Clone()->equal(*read));
}
