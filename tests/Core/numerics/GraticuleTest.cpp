/*
 * Checks which lines a graticule produces, how its settings interact and how it is persisted.
 * PackageUp turns the current settings into lists of parallels and meridians, and the tests rely
 * on the order of those lists. Persistence is tested both by a round trip and against Record, a
 * hand-written copy of the stream layout, so that a matching mistake in writer and reader would
 * still show. Refusals are compared by error code through ErrorCode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graticule.h"
#include "IPersistable.h"
#include "PersistIOStream.h"

namespace {

std::vector<double> Longitudes(const Graticule::Package& p) {
  std::vector<double> out;
  for (const auto& m : *p.meridians) out.push_back(m.longitude);
  return out;
}

Graticule::Ptr RoundTrip(const Graticule::Class& g) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    g.PersistTo(os);
  }
  PersistMemIStream is(buffer);
  // An object of another class makes the cast give null, which is why callers assert the pointer
  // before using it.
  return Graticule::Ptr(dynamic_cast<Graticule::Class*>(IPersistable::InitializeFrom(is)));
}

// The record of the persisted form, written field by field in its documented order.
struct Record {
  // One byte for each part of the version: this is 3.0.0.1.
  uint32_t version = 0x03000001;
  std::vector<std::vector<double>> lists = {{}, {}, {}, {}};  // parallel/meridian exclusions, additions
  double spacings[2] = {30, 30}, origins[3] = {0, 0, 0};
  // The secondary latitudes go south before north, but the counts below go north before south.
  // Swapping either pair breaks the layout.
  double pruning[4] = {30, 30, 15, 15};  // primary north, primary south, secondary south, secondary north
  uint16_t counts[4] = {3, 3, 1, 1};     // primary north, primary south, secondary north, secondary south
  uint8_t flags[8] = {0, 0, 1, 1, 0, 0, 0, 0};
  void WriteTo(PersistMemIOBuffer& buffer) const {
    PersistMemOStream os(buffer);
    os << ClassID("Graticule::Impl") << PersistObjectVersion(version);
    for (const auto& list : lists) {
      // A 32-bit length precedes the values, so an empty list still takes up four bytes.
      os << static_cast<uint32_t>(list.size());
      for (double v : list) os << v;
    }
    for (double v : spacings) os << v;
    for (double v : origins) os << v;
    for (double v : pruning) os << v;
    // The loop variables keep the exact field types, since the width written depends on them: 16
    // bits for a count, 8 for a flag.
    for (uint16_t v : counts) os << v;
    for (uint8_t v : flags) os << v;
  }
};

Graticule::Ptr Read(const Record& r) {
  PersistMemIOBuffer buffer;
  r.WriteTo(buffer);
  PersistMemIStream is(buffer);
  return Graticule::Ptr(dynamic_cast<Graticule::Class*>(IPersistable::InitializeFrom(is)));
}

// The first character of the message is the numeric code itself, not a digit. Code 0 ends the
// string at once, so an empty message means 0; 'n' means that nothing was thrown. Other exception
// types pass through and fail the test.
char ErrorCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const IPersistable::Error& e) {
    return std::string(e.what()).empty() ? 0 : e.what()[0];
  }
  return 'n';
}

}  // namespace

TEST(Graticule, ThirtyByThirtyPackage) {
  const auto g = Graticule::New(30, 30);
  const Graticule::Package p = g->PackageUp();
  std::vector<double> lats;
  for (const auto& par : *p.parallels) {
    lats.push_back(par.latitude);
    EXPECT_EQ(par.type, Graticule::kNormal);
    EXPECT_EQ(par.style, par.latitude == 0 ? 1 : 0);
  }
  // Steps run outward from the origin, the positive side first. The poles are not produced as
  // parallels, and the meridian opposite the origin appears once, as -180.
  EXPECT_EQ(lats, (std::vector<double>{0, 30, 60, -30, -60}));
  EXPECT_EQ(Longitudes(p), (std::vector<double>{0, 30, 60, 90, 120, 150, -30, -60, -90, -120, -150, -180}));
  for (const auto& m : *p.meridians) {
    EXPECT_EQ(m.south, -90);
    EXPECT_EQ(m.north, 90);
    EXPECT_EQ(m.style, m.longitude == 0 ? 1 : 0);
  }
}

TEST(Graticule, PrimaryNorthPruning) {
  const auto g = Graticule::New(30, 30);
  g->SetPrimaryPruningNorth(true, 3, 30);
  const auto pruned = g->PackageUp();
  for (const auto& m : *pruned.meridians) {
    // The count 3 is applied to the step index: at 30 degrees, indices 0, 3 and 6 reach the pole,
    // and the others stop at 90 - 30 = 60.
    const bool toPole = m.longitude == 0 || m.longitude == 90 || m.longitude == -90 || m.longitude == -180;
    EXPECT_EQ(m.north, toPole ? 90 : 60) << m.longitude;
    EXPECT_EQ(m.south, -90);
  }
  // Secondary pruning thins the meridians that escaped the primary one.
  g->SetSecondaryPruningNorth(true, 2, 10);
  std::vector<double> ends;
  const auto thinned = g->PackageUp();
  for (const auto& m : *thinned.meridians)
    if (m.north != 60) ends.push_back(m.north);
  // Indices 0 and 6 (0 and -180) keep the pole, index 3 (90 and -90) stops at 80.
  EXPECT_EQ(ends, (std::vector<double>{90, 80, 80, 90}));
}

TEST(Graticule, AdditionsExclusionsSpecialLinesAndPrimeMeridian) {
  const auto g = Graticule::New(30, 30);
  g->AddMeridian(45);
  g->AddMeridian(30);   // on the spacing: not produced twice
  g->AddMeridian(190);  // beyond the last step: not produced
  g->ExcludeMeridian(60);
  g->ExcludeMeridian(61);  // off the grid: removes nothing
  g->SetPolarCircles(true);
  g->SetTropics(true);
  const auto p = g->PackageUp();
  // The added 45 is sorted in among the spaced lines, and 60 is gone.
  EXPECT_EQ(Longitudes(p), (std::vector<double>{0, 30, 45, 90, 120, 150, -30, -60, -90, -120, -150, -180}));
  EXPECT_EQ((*p.meridians)[2].type, Graticule::kAdditional);
  const auto& pars = *p.parallels;
  // Five spaced parallels, then two polar circles and two tropics, with the northern line of each
  // pair first.
  ASSERT_EQ(pars.size(), 9u);
  EXPECT_EQ(pars[5].latitude, 66.56083);
  EXPECT_EQ(pars[6].latitude, -66.56083);
  EXPECT_EQ(pars[5].style, 2);
  EXPECT_EQ(pars[7].latitude, 23.439167);
  EXPECT_EQ(pars[8].style, 3);
  EXPECT_EQ(pars[8].type, Graticule::kSpecial);
  // Adding an excluded value moves it between the lists.
  g->AddMeridian(60);
  // The exclusion of 61 stays in the list although no line matches it.
  EXPECT_TRUE(g->MeridianExclusions().size() == 1 && g->MeridianExclusions()[0].Value() == 61);

  const auto h = Graticule::New(30, 30);
  h->SetPrimeMeridian(40);
  const auto lons = Longitudes(h->PackageUp());
  // 150 + 40 = 190 is wrapped to -170.
  EXPECT_EQ(lons[5], -170);  // graticule longitude 150
  h->SetPrimeMeridian(30);
  EXPECT_EQ(Longitudes(h->PackageUp())[5], 180);  // exactly 180 stays
  // Special lines need parallels.
  g->SetGraticuleEnable(false, true);
  // The polar circles and tropics are still switched on here, yet no parallel is left.
  EXPECT_TRUE(g->PackageUp().parallels->empty());
}

TEST(Graticule, ResetCloneAndEquality) {
  const auto g = Graticule::New(10, 20);
  g->AddParallel(5);
  g->SetTropics(true);
  const auto c = g->Clone();
  EXPECT_TRUE(*c == *g);
  g->Reset();
  // Reset restores spacings and drawing switches but leaves the added lines; RevertToBasicSet
  // below does the opposite, dropping the additions and keeping the tropics.
  EXPECT_EQ(g->ParallelSpacing().Value(), 30);
  EXPECT_FALSE(g->DrawTropics());
  EXPECT_EQ(g->ParallelAdditions().size(), 1u);
  EXPECT_TRUE(*c != *g);
  c->RevertToBasicSet();
  EXPECT_TRUE(c->ParallelAdditions().empty());
  EXPECT_TRUE(c->DrawTropics());
  c->SetParallelOrigin(vrm::Nan);
  // NaN is unequal to itself, so even an exact copy compares as different.
  EXPECT_FALSE(*c == *c->Clone());
}

TEST(Graticule, PersistedFormRoundTrips) {
  const auto g = Graticule::New(15, 20);
  g->AddParallel(7.5);
  g->ExcludeMeridian(40);
  g->SetPrimaryPruningNorth(true, 4, 25);
  g->SetSecondaryPruningSouth(true, 2, 12);
  g->SetPolarCircles(true);
  g->SetPrimeMeridian(-17);
  const auto back = RoundTrip(*g);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == *g);
  EXPECT_EQ(back->GetClassID().Units(), "Graticule::Impl");
}

TEST(Graticule, PersistedRecordLayout) {
  // Every field in its place: the written bytes equal the record written by hand.
  const auto g = Graticule::New(15, 20);
  g->ExcludeParallel(45);
  g->ExcludeParallel(-15);
  g->ExcludeMeridian(40);
  g->AddParallel(7.5);
  g->AddMeridian(5);
  g->AddMeridian(-5);
  g->SetParallelOrigin(1);
  g->SetMeridianOrigin(2);
  g->SetPrimeMeridian(-17);
  g->SetPrimaryPruningNorth(true, 4, 25);
  // A pruning that is switched off still stores its count and latitude.
  g->SetPrimaryPruningSouth(false, 5, 26);
  g->SetSecondaryPruningSouth(true, 6, 12);
  g->SetSecondaryPruningNorth(false, 7, 13);
  g->SetPolarCircles(true);
  Record r;
  // The lists are persisted in ascending order, not in the order of the calls above.
  r.lists = {{-15, 45}, {40}, {7.5}, {-5, 5}};
  r.spacings[0] = 15, r.spacings[1] = 20;
  r.origins[0] = 1, r.origins[1] = 2, r.origins[2] = -17;
  r.pruning[0] = 25, r.pruning[1] = 26, r.pruning[2] = 12, r.pruning[3] = 13;
  r.counts[0] = 4, r.counts[1] = 5, r.counts[2] = 7, r.counts[3] = 6;
  const uint8_t flags[8] = {1, 0, 1, 1, 1, 0, 0, 1};  // ..., primary north, secondary north, primary south, secondary south
  std::copy(flags, flags + 8, r.flags);
  PersistMemIOBuffer expected, written;
  r.WriteTo(expected);
  {
    PersistMemOStream os(written);
    g->PersistTo(os);
  }
  EXPECT_TRUE(written == expected);
  // Reading the hand-written bytes tests the reader without depending on the writer.
  const auto back = Read(r);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == *g);

  // Flag bytes other than 0 read as true; an unknown version is refused by its message.
  Record odd;
  odd.flags[0] = 7;
  EXPECT_TRUE(Read(odd)->DrawPolarCircles());
  odd.version = 0x03000002;
  try {
    Read(odd);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("unexpected object version 3.0.0.2"), std::string::npos) << e.what();
  }
}

TEST(Graticule, NewRefusesWhatTheReaderRefusesAndEveryOtherReopens) {
  const struct {
    double parallel, meridian;
    bool accepted;
  } cases[] = {{30, 30, true},          {0.001, 0.001, true},      {360, 1e6, true},         {0.0, 30, false},
               {30, 0.0, false},        {0.000999, 30, false},     {30, -15, false},         {vrm::Nan, 30, false},
               {30, vrm::Infinity, false}, {-vrm::Infinity, 30, false}, {1e-9, 1e-9, false}};
  for (const auto& c : cases) {
    if (!c.accepted) {
      EXPECT_EQ(ErrorCode([&] { Graticule::New(c.parallel, c.meridian); }), 0) << c.parallel << " " << c.meridian;
      continue;
    }
    const auto g = Graticule::New(c.parallel, c.meridian);
    Graticule::Ptr back;
    // Whatever New accepts must also be accepted on reading; otherwise a saved graticule could not
    // be opened again. The smallest accepted spacing tried is 0.001, and 0.000999 is refused.
    EXPECT_EQ(ErrorCode([&] { back = RoundTrip(*g); }), 'n') << c.parallel << " " << c.meridian;
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *g) << c.parallel << " " << c.meridian;
  }
}

TEST(Graticule, BadValuesAreRefused) {
  const auto g = Graticule::New(30, 30);
  for (double s : {0.0, -5.0, vrm::Nan, vrm::Infinity, 1e-9})
    EXPECT_EQ(ErrorCode([&] { g->SetParallelSpacing(s); }), 0) << s;
  EXPECT_EQ(ErrorCode([&] { g->SetMeridianSpacing(0); }), 0);
  // A refused value leaves the old spacing in place.
  EXPECT_EQ(g->ParallelSpacing().Value(), 30);
  for (double l : {-1.0, 180.0, vrm::Nan}) EXPECT_EQ(ErrorCode([&] { g->SetPrimaryPruningNorth(true, 3, l); }), 1);
  // Counts are persisted in 16 bits: 70000 does not fit, while 65535 below is the largest that
  // does.
  EXPECT_EQ(ErrorCode([&] { g->SetPrimaryPruningSouth(true, 70000, 30); }), 2);
  EXPECT_EQ(ErrorCode([&] { g->SetPrimaryPruningSouth(true, 0, 0); }), 2);
  EXPECT_EQ(ErrorCode([&] { g->SetSecondaryPruningNorth(true, 65535, 10); }), 'n');
  // An origin at infinity ends.
  const auto far = Graticule::New(30, 30);
  far->SetMeridianOrigin(-vrm::Infinity);
  far->SetParallelOrigin(-1e300);
  const auto p = far->PackageUp();
  // The bound follows from the finest spacing over a full turn on either side, so the stepping
  // must end even from an infinite origin.
  EXPECT_LE(p.meridians->size(), 2 * 360 / Graticule::kMinimumSpacing + 2);

  // The reader refuses spacings that are not finite or too fine, and a zero primary count at latitude 0.
  for (double s : {vrm::Nan, vrm::Infinity, -30.0, 1e-9}) {
    Record r;
    r.spacings[1] = s;
    EXPECT_EQ(ErrorCode([&] { Read(r); }), 0) << s;
  }
  for (int pole = 0; pole < 2; ++pole) {
    Record r;
    // Index 0 is primary north and 1 primary south, in both the counts and the latitudes.
    r.counts[pole] = 0;
    r.pruning[pole] = 0;
    EXPECT_EQ(ErrorCode([&] { Read(r); }), 2) << pole;
    r.pruning[pole] = 10;  // a zero count alone prunes every meridian: accepted
    EXPECT_EQ(ErrorCode([&] { Read(r); }), 'n') << pole;
  }
}
