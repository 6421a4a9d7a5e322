/*
 * Checks how an aspect turns a requested centre and datum into the ones to use, and how an aspect
 * list picks a projection factory for a request. The first tests cover aspects alone: centres,
 * datums, equality and cloning. The list tests then move from the classification of a centre and
 * the matching of a datum to the choice that combines both, followed by versions and the cursor.
 * FakeFactory stands in for real factories; it hands out a fixed aspect and counts how often it is
 * asked, which shows where a search stops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "AspectList.h"
#include "Datum.h"
#include "MessageOf.h"
#include "ProjectionParameters.h"

namespace {

constexpr double kDeg = vrm::toRadians;
using Kind = Aspect::ProjectionAspects;

// The arguments are latitude, longitude and spin in degrees, whereas the centre gives them back in
// radians, as ExpectCentre relies on.
ProjectionCenter Degrees(double phi, double lambda, double spin) {
  return ProjectionCenter(vrm::DegreesLatitude(phi), vrm::DegreesLongitude(lambda), vrm::Degrees(spin));
}

void ExpectCentre(const ProjectionCenter& c, double phi, double lambda, double spin, const char* what) {
  EXPECT_NEAR(c.Phi(), phi * kDeg, 1e-15) << what;
  EXPECT_NEAR(c.Lambda(), lambda * kDeg, 1e-15) << what;
  EXPECT_NEAR(c.Spin(), spin * kDeg, 1e-15) << what;
}

// Makes an array with a single real value, the form that FirstParameterLatitude reads at index 0.
std::shared_ptr<ProjectionParameterArray> Parameters(double latitude) {
  auto parameters = std::make_shared<ProjectionParameterArray>();
  parameters->push_back(std::make_shared<RealParameterValue>(UTF8String("Latitude"), latitude), true, true);
  return parameters;
}

// The centre at the latitude given by the first parameter (degrees).
class FirstParameterLatitude : public ParametricCenter {
 public:
  explicit FirstParameterLatitude(double longitude) : fLongitude(longitude) {}
  ProjectionCenter operator()(const ProjectionParameterArray& parameters) const override {
    // The first parameter must be a RealParameterValue: for another type the cast gives null, and
    // the next line dereferences it.
    const auto* real = dynamic_cast<const RealParameterValue*>(parameters[0].get());
    return Degrees(real->Get(), fLongitude, 0);
  }

 private:
  double fLongitude;
};

// Answers only the questions that the list tests ask. New and Clone return null, so this factory
// cannot be used where a projection is really built.
class FakeFactory : public IProjectionFactory {
 public:
  explicit FakeFactory(std::shared_ptr<const Aspect> aspect, IProjection::Version version = 0)
      : fAspect(std::move(aspect)), fVersion(version), fParameters(Parameters(0)) {}
  std::shared_ptr<const Aspect> GetAspect() const override {
    ++fAspectQueries;
    return fAspect;
  }
  std::shared_ptr<const ProjectionParameterArray> GetDefaultParameters() const override { return fParameters; }
  IProjection::Version GetVersion() const override { return fVersion; }
  std::shared_ptr<IProjection> New(std::shared_ptr<const Datum>, const ProjectionCenter&, const ProjectionCenter&,
                                   ParametersPtr) const override {
    return nullptr;
  }
  std::shared_ptr<IProjectionFactory> Clone() const override { return nullptr; }

  // Mutable because GetAspect is const. Tests set it back to 0 before a search and read it
  // afterwards.
  mutable std::atomic<int> fAspectQueries{0};

 private:
  std::shared_ptr<const Aspect> fAspect;
  IProjection::Version fVersion;
  std::shared_ptr<const ProjectionParameterArray> fParameters;
};

std::shared_ptr<FakeFactory> Factory(Kind kind, DatumModels model) {
  return std::make_shared<FakeFactory>(std::make_shared<Aspect>(kind, AspectDatum(model)));
}

TEST(Aspect, CentreByKind) {
  const ProjectionParameterArray none;
  // The three values differ and none is zero, so the results show which parts of a request
  // survive: none for polar, equatorial and transverse, latitude and longitude for oblique, and
  // all three for oblique with spin.
  const ProjectionCenter request = Degrees(40, 10, 30);
  const AspectDatum sphere(DatumModels::Spherical);
  ExpectCentre(Aspect(Kind::Polar, sphere).Does(request, none), 90, 0, 0, "polar");
  ExpectCentre(Aspect(Kind::Equatorial, sphere).Does(request, none), 0, 0, 0, "equatorial");
  ExpectCentre(Aspect(Kind::Transverse, sphere).Does(request, none), 0, 0, 90, "transverse");
  ExpectCentre(Aspect(Kind::Oblique, sphere).Does(request, none), 40, 10, 0, "oblique");
  ExpectCentre(Aspect(Kind::ObliqueWithSpin, sphere).Does(request, none), 40, 10, 30, "oblique with spin");
  // The plain class has no centre of its own for the Custom kind, so all parts come back as NaN;
  // CustomAspect below supplies one.
  const ProjectionCenter plainCustom = Aspect(Kind::Custom, sphere).Does(request, none);
  EXPECT_TRUE(std::isnan(plainCustom.Phi()) && std::isnan(plainCustom.Lambda()) && std::isnan(plainCustom.Spin()));

  const CustomAspect custom(Degrees(30, 45, 10), sphere);
  ExpectCentre(custom.Does(request, none), 30, 45, 10, "custom");
  const ParametricAspect parametric(std::make_shared<FirstParameterLatitude>(5), Parameters(20), sphere);
  // The latitude comes from the array passed in the call, -35, and not from the 20 given at
  // construction.
  ExpectCentre(parametric.Does(request, *Parameters(-35)), -35, 5, 0, "parametric");
}

TEST(Aspect, DatumByModel) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  const Datum sphere = DefaultSphericalDatum();
  const Datum wgs84ByName{GeodeticDatum(UTF8String("WGS 84"))};
  const Datum ed50(GeodeticTransform(UTF8String("European Datum 1950"), UTF8String("Mean Molodensky")));

  const AspectDatum spherical(DatumModels::Spherical), ellipsoidal(DatumModels::Ellipsoidal);
  // The spherical model hands back any of these datums unchanged, even an ellipsoidal one. The
  // ellipsoidal model keeps ed50 but replaces a sphere with WGS 84.
  EXPECT_TRUE(*spherical.Does(ed50) == ed50);
  EXPECT_TRUE(*spherical.Does(sphere) == sphere);
  EXPECT_TRUE(*ellipsoidal.Does(ed50) == ed50);
  EXPECT_TRUE(*ellipsoidal.Does(sphere) == wgs84ByName);
  // Models is a stricter question than Does: it tells whether the datum is already of the aspect's
  // kind, so the spherical model refuses an ellipsoid here that Does would pass through.
  EXPECT_TRUE(spherical.Models(sphere));
  EXPECT_FALSE(spherical.Models(wgs84));
  EXPECT_TRUE(ellipsoidal.Models(wgs84));
  EXPECT_FALSE(ellipsoidal.Models(sphere));

  const AspectDatum plainCustom(DatumModels::Custom);
  // Does needs the derived class for the Custom kind and throws when it is given the base class,
  // while Models simply answers false.
  EXPECT_THROW(plainCustom.Does(wgs84), std::bad_cast);
  EXPECT_FALSE(plainCustom.Models(wgs84));

  const auto own = std::make_shared<const Datum>(ed50);
  const CustomAspectDatum custom(own);
  // The argument is ignored in favour of the aspect's own datum. The result is equal to it but is
  // a different object, so callers cannot rely on pointer identity.
  const std::shared_ptr<const Datum> used = custom.Does(sphere);
  EXPECT_TRUE(*used == ed50);
  EXPECT_NE(used, own);
  EXPECT_TRUE(custom.Models(ed50));
  EXPECT_FALSE(custom.Models(wgs84));

  // Cloning a custom aspect datum shares its datum.
  const std::unique_ptr<AspectDatum> clone = custom.Clone();
  EXPECT_EQ(dynamic_cast<const CustomAspectDatum&>(*clone).GetDatum(), own);
  EXPECT_TRUE(*clone == custom);
  // The datums are compared by value, and a custom aspect datum never equals the plain one here,
  // although both have the Custom model.
  EXPECT_FALSE(custom == CustomAspectDatum(std::make_shared<const Datum>(wgs84)));
  EXPECT_FALSE(custom == plainCustom);
  EXPECT_TRUE(spherical == AspectDatum(DatumModels::Spherical));
  EXPECT_TRUE(spherical != ellipsoidal);
}

TEST(Aspect, EqualityAndClones) {
  const AspectDatum sphere(DatumModels::Spherical), ellipsoid(DatumModels::Ellipsoidal);
  const Aspect a(Kind::Equatorial, sphere);
  // Separately built aspects compare by value.
  EXPECT_TRUE(a == Aspect(Kind::Equatorial, sphere));
  EXPECT_FALSE(a == Aspect(Kind::Equatorial, ellipsoid));
  EXPECT_FALSE(a == Aspect(Kind::Polar, sphere));
  EXPECT_TRUE(a != Aspect(Kind::Polar, sphere));

  const std::shared_ptr<Aspect> clone = a.Clone();
  // A clone gets its own aspect datum, equal in value but at another address; the copy constructor
  // two lines down does the same.
  EXPECT_NE(clone->GetAspectDatum(), a.GetAspectDatum());
  EXPECT_TRUE(*clone == a);
  EXPECT_NE(Aspect(a).GetAspectDatum(), a.GetAspectDatum());

  // Longitudes 180 and -180 name the same meridian, so these centres are equal; the comparison is
  // made both ways round to show that it is symmetric.
  const CustomAspect east(Degrees(30, 180, 0), sphere), west(Degrees(30, -180, 0), sphere);
  EXPECT_TRUE(east == west);
  EXPECT_TRUE(west == east);
  EXPECT_FALSE(east == CustomAspect(Degrees(30, 170, 0), sphere));
  EXPECT_FALSE(east == CustomAspect(Degrees(30, 180, 0), ellipsoid));
  // The kind and the datum agree, but the right side is not a CustomAspect and has no centre to
  // compare.
  EXPECT_FALSE(east == Aspect(Kind::Custom, sphere));
  const std::shared_ptr<Aspect> customClone = east.Clone();
  EXPECT_TRUE(dynamic_cast<const CustomAspect*>(customClone.get()));
  EXPECT_TRUE(*customClone == east);
  EXPECT_NE(customClone->GetAspectDatum(), east.GetAspectDatum());

  const ParametricAspect p1(std::make_shared<FirstParameterLatitude>(0), Parameters(20), sphere);
  // The centre function and the datum both differ from p1, yet the two are equal: the comparison
  // of parametric aspects goes by parameter values, as 21 instead of 20 makes them unequal.
  const ParametricAspect p2(std::make_shared<FirstParameterLatitude>(90), Parameters(20), ellipsoid);
  EXPECT_TRUE(p1 == p2);
  EXPECT_FALSE(p1 == ParametricAspect(std::make_shared<FirstParameterLatitude>(0), Parameters(21), sphere));
  EXPECT_FALSE(p1 == Aspect(Kind::Parametric, sphere));
  EXPECT_TRUE(*p1.Clone() == p1);
}

TEST(AspectList, RequestedKind) {
  // A pole wins over spin, so (90, 0, 30) is still Polar. At latitude 0 a spin of 90 or -90 gives
  // Transverse, and another non-zero spin gives ObliqueWithSpin. Without spin, latitude 0 gives
  // Equatorial whatever the longitude. A NaN spin equals neither 0 nor 90, so it ends up as
  // ObliqueWithSpin.
  const struct {
    ProjectionCenter centre;
    Kind kind;
  } cases[] = {
      {Degrees(0, 10, 0), Kind::Equatorial},
      {Degrees(-90, 0, 0), Kind::Polar},
      {Degrees(90, 0, 30), Kind::Polar},
      {Degrees(0, 0, -90), Kind::Transverse},
      {Degrees(0, 0, 90), Kind::Transverse},
      {Degrees(0, 0, 45), Kind::ObliqueWithSpin},
      {Degrees(10, 0, 45), Kind::ObliqueWithSpin},
      {Degrees(10, 0, 0), Kind::Oblique},
      {ProjectionCenter(vrm::Latitude(0.0), vrm::Longitude(0.0), vrm::Radians(vrm::Nan)), Kind::ObliqueWithSpin},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RequestedAspectKind(c.centre), c.kind) << c.centre.Phi() << " " << c.centre.Spin();
}

TEST(AspectList, DatumMatch) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  const Datum sphere = DefaultSphericalDatum();
  const Datum ed50(GeodeticTransform(UTF8String("European Datum 1950"), UTF8String("Mean Molodensky")));
  const AspectDatum spherical(DatumModels::Spherical), ellipsoidal(DatumModels::Ellipsoidal);
  const CustomAspectDatum customEd50(std::make_shared<const Datum>(ed50));
  const CustomAspectDatum customSphere(std::make_shared<const Datum>(sphere));
  // The rows hold references, so the datums and aspect datums above must outlive the table. The
  // relation is not symmetric: a sphere is accepted for an ellipsoidal aspect as an approximation,
  // but an ellipsoid is refused for a spherical one. The custom sphere row shows that even an
  // aspect's own datum is refused when it is a sphere.
  const struct {
    const char* name;
    const Datum& datum;
    const AspectDatum& aspectDatum;
    bool match, approximate;
  } cases[] = {
      {"sphere, spherical", sphere, spherical, true, false},
      {"sphere, ellipsoidal", sphere, ellipsoidal, true, true},
      {"ellipsoid, ellipsoidal", wgs84, ellipsoidal, true, false},
      {"ellipsoid, spherical", wgs84, spherical, false, false},
      {"own ellipsoid, custom", ed50, customEd50, true, false},
      {"other ellipsoid, custom", wgs84, customEd50, false, false},
      {"own sphere, custom", sphere, customSphere, false, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the check below fails if the function
    // leaves the flag unwritten, including when there is no match.
    bool approximate = !c.approximate;
    EXPECT_EQ(DatumMatch(c.datum, c.aspectDatum, approximate), c.match) << c.name;
    EXPECT_EQ(approximate, c.approximate) << c.name;
  }
  bool approximate;
  EXPECT_THROW(DatumMatch(wgs84, AspectDatum(DatumModels::Custom), approximate), std::bad_cast);
}

TEST(AspectList, MatchAspectChoosesTheBestEntry) {
  const Datum wgs84 = DefaultEllipsoidalDatum();
  const Datum sphere = DefaultSphericalDatum();

  // Spherical equatorial, ellipsoidal equatorial, spherical polar, spherical oblique.
  std::vector<std::shared_ptr<FakeFactory>> four = {
      Factory(Kind::Equatorial, DatumModels::Spherical), Factory(Kind::Equatorial, DatumModels::Ellipsoidal),
      Factory(Kind::Polar, DatumModels::Spherical), Factory(Kind::Oblique, DatumModels::Spherical)};
  // Ellipsoidal equatorial, spherical equatorial.
  std::vector<std::shared_ptr<FakeFactory>> two = {Factory(Kind::Equatorial, DatumModels::Ellipsoidal),
                                                   Factory(Kind::Equatorial, DatumModels::Spherical)};
  // Spherical equatorial, then one fixed centre at 30 N.
  std::vector<std::shared_ptr<FakeFactory>> custom = {
      Factory(Kind::Equatorial, DatumModels::Spherical),
      std::make_shared<FakeFactory>(
          std::make_shared<CustomAspect>(Degrees(30, 0, 0), AspectDatum(DatumModels::Spherical)))};

  // An exact match ends the search, so lastExamined equals the chosen index there. For the polar
  // request only the kind fits: entry 2 is remembered, the search goes on to entry 3, and then
  // falls back to 2. With conformal latitudes a spherical entry serves the ellipsoid at once, so
  // entry 0 wins. In the fixed centre row the longitudes differ, 20 against 0, and the custom
  // entry is still chosen over the equatorial one.
  const struct {
    const char* name;
    const std::vector<std::shared_ptr<FakeFactory>>& entries;
    ProjectionCenter centre;
    const Datum& datum;
    AuxiliaryLatitudes auxiliary;
    size_t expected;
    int lastExamined;  // entries after it are never asked for their aspect
  } cases[] = {
      {"equatorial, ellipsoid, none", four, Degrees(0, 0, 0), wgs84, AuxiliaryLatitudes::None, 1, 1},
      {"equatorial, ellipsoid, conformal", four, Degrees(0, 0, 0), wgs84, AuxiliaryLatitudes::Conformal, 0, 0},
      {"polar, ellipsoid, none", four, Degrees(90, 0, 0), wgs84, AuxiliaryLatitudes::None, 2, 3},
      {"oblique, ellipsoid", four, Degrees(40, 10, 0), wgs84, AuxiliaryLatitudes::Unspecified, 3, 3},
      {"oblique, sphere", four, Degrees(40, 10, 0), sphere, AuxiliaryLatitudes::None, 3, 3},
      {"approximate loses", two, Degrees(0, 0, 0), sphere, AuxiliaryLatitudes::None, 1, 1},
      {"fixed centre", custom, Degrees(30, 20, 0), sphere, AuxiliaryLatitudes::None, 1, 1},
  };
  for (const auto& c : cases) {
    AspectList list;
    for (const auto& f : c.entries) {
      list.Add(f);
      // The factories are shared between rows, and Add may ask for the aspect too; the reset
      // leaves only the queries made by MatchAspect.
      f->fAspectQueries = 0;
    }
    EXPECT_EQ(list.MatchAspect(c.centre, c.datum, c.auxiliary, 0), c.entries[c.expected]) << c.name;
    // Checks both directions: entries up to lastExamined must have been asked, and later ones must
    // not. The index is cast because lastExamined is signed.
    for (size_t i = 0; i < c.entries.size(); ++i)
      EXPECT_EQ(c.entries[i]->fAspectQueries > 0, int(i) <= c.lastExamined) << c.name << " entry " << i;
  }

  // One entry is the choice whatever is asked; the requested version still applies.
  AspectList one;
  // Neither the Polar kind nor the plain Custom model fits the request, and matching that model
  // against a datum would throw std::bad_cast. That a result comes back at all shows that a single
  // entry is returned without being compared.
  const auto only = Factory(Kind::Polar, DatumModels::Custom);
  const auto old = Factory(Kind::Polar, DatumModels::Custom);
  one.Add(only);
  one.AddVersioned(0, 700, old);
  EXPECT_EQ(one.MatchAspect(Degrees(10, 0, 0), wgs84, AuxiliaryLatitudes::None, 0), only);
  EXPECT_EQ(one.MatchAspect(Degrees(10, 0, 0), wgs84, AuxiliaryLatitudes::None, 700), old);
  // Version 800 was never registered and yields the current factory, while 512 was not registered
  // either and throws.
  EXPECT_EQ(one.MatchAspect(Degrees(10, 0, 0), wgs84, AuxiliaryLatitudes::None, 800), only);
  EXPECT_THROW(one.MatchAspect(Degrees(10, 0, 0), wgs84, AuxiliaryLatitudes::None, 512), std::invalid_argument);
  // An empty list is reported with the same text as an index beyond the end.
  EXPECT_EQ(MessageOf([] { AspectList().MatchAspect(Degrees(0, 0, 0), DefaultSphericalDatum(),
                                                    AuxiliaryLatitudes::None, 0); }),
            "cannot retrieve beyond last element of aspect list");
}

TEST(AspectList, VersionsAndPositions) {
  const auto current = Factory(Kind::Equatorial, DatumModels::Spherical);
  const auto v700 = Factory(Kind::Equatorial, DatumModels::Spherical);
  const auto v700again = Factory(Kind::Equatorial, DatumModels::Spherical);
  const auto second = Factory(Kind::Polar, DatumModels::Spherical);
  AspectList list;
  EXPECT_EQ(list.Add(current), 0u);
  EXPECT_EQ(list.Add(second), 1u);
  list.AddVersioned(0, 700, v700);
  // A second factory under the same version replaces the first: the lookup of 700 below gives
  // v700again, and NthVersions lists 700 once.
  list.AddVersioned(0, 700, v700again);
  // The valid parents are 0 and 1, so an index equal to the count is already too large.
  EXPECT_EQ(MessageOf([&] { list.AddVersioned(2, 700, v700); }), "parent index is too large");

  const struct {
    uint16_t version;
    std::shared_ptr<FakeFactory> expected;  // empty: throws
  } cases[] = {{0, current}, {800, current}, {768, current}, {700, v700again}, {512, nullptr}};
  for (const auto& c : cases) {
    if (c.expected) {
      EXPECT_EQ(list.NthVersioned(0, c.version), c.expected) << c.version;
    } else {
      EXPECT_EQ(MessageOf([&] { list.NthVersioned(0, c.version); }), "unrecognized version for projection");
    }
  }
  // The size has to be asserted before element 0 is read.
  ASSERT_EQ(list.NthVersions(0).size(), 1u);
  EXPECT_EQ(list.NthVersions(0)[0], 700);
  EXPECT_TRUE(list.NthVersions(1).empty());
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Nth(1), second);
  // The plus sign turns each lambda into a plain function pointer. Without it the three would have
  // different types, and the braced list could not be deduced.
  for (auto lookup : {+[](const AspectList& l) { l.Nth(2); }, +[](const AspectList& l) { l.NthVersioned(2, 0); },
                      +[](const AspectList& l) { l.NthVersions(2); }})
    EXPECT_EQ(MessageOf([&] { lookup(list); }), "cannot retrieve beyond last element of aspect list");
}

TEST(AspectList, Cursor) {
  AspectList empty;
  EXPECT_EQ(MessageOf([&] { empty.First(); }), "aspect list is empty; cannot retrieve first element");
  EXPECT_EQ(MessageOf([&] { empty.Last(); }), "aspect list is empty; cannot retrieve last element");
  // Previous reports the start of the list even when it is empty, unlike First and Last, which
  // have messages of their own for that.
  EXPECT_EQ(MessageOf([&] { empty.Previous(); }), "cannot retrieve element before first element of aspect list");
  EXPECT_FALSE(empty.HasNext());

  const auto a = Factory(Kind::Equatorial, DatumModels::Spherical);
  const auto b = Factory(Kind::Polar, DatumModels::Spherical);
  const auto c = Factory(Kind::Oblique, DatumModels::Spherical);
  AspectList list;
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // Adding does not move the cursor: after three calls of Add it still stands before a.
  EXPECT_EQ(MessageOf([&] { list.Previous(); }), "cannot retrieve element before first element of aspect list");
  // The cursor stands between elements, at positions 0 to 3 here. First returns a and leaves it at
  // 1, so Previous gives a again and goes back to 0, the next Previous throws, and Next returns a
  // once more. The failed call does not move the cursor.
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(list.Previous(), a);
  EXPECT_EQ(MessageOf([&] { list.Previous(); }), "cannot retrieve element before first element of aspect list");
  EXPECT_EQ(list.Next(), a);

  // Lookups leave the cursor where it is.
  list.MatchAspect(Degrees(40, 10, 0), DefaultSphericalDatum(), AuxiliaryLatitudes::None, 0);
  list.Nth(2);
  EXPECT_EQ(list.Next(), b);
  EXPECT_TRUE(list.HasNext());
  EXPECT_EQ(list.Next(), c);
  EXPECT_FALSE(list.HasNext());
  EXPECT_EQ(MessageOf([&] { list.Next(); }), "cannot retrieve beyond last element of aspect list");
  // Last returns c and puts the cursor behind it, so the first Previous repeats c and the second
  // gives b.
  EXPECT_EQ(list.Last(), c);
  EXPECT_EQ(list.Previous(), c);
  EXPECT_EQ(list.Previous(), b);
}

}  // namespace
