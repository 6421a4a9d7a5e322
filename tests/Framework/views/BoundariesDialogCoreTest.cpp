/*
 * Checks the logic behind the boundary and projection centre dialogs without any window. Texts,
 * mode changes and mouse points go into a helper, and the tests read back the boundary
 * specification, the region built from it, the rewritten texts, the refusal message and the count
 * of changes. Edited texts take effect only when the matching change call is made, so the tests
 * set the fields first and call afterwards. Under policy 0 the texts are plain globe coordinates;
 * under policy 1 the region is carried along by a transform, and mouse points have to be turned
 * back before they become texts.
 */
#include "BoundariesDialogCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "SphericalTransform.h"
#include "UserPath.h"
#include "UserPathSpec.h"

using Helper = CoreBoundariesDialogHelper;

namespace {

constexpr double kDeg = vrm::toRadians;

Spherical Deg(double latitude, double longitude) { return Spherical(latitude * kDeg, longitude * kDeg); }

// Adds a quarter turn of longitude (or takes it away), wrapped into [-180°, 180°].
class TurnEast : public SphericalTransform {
 public:
  explicit TurnEast(double turn) : fTurn(turn) {}
  SphericalCycle operator()(const SphericalCycle& p) const override {
    SphericalCycle r(p);
    // std::remainder takes the nearest multiple of a full turn away, so 170° + 90° = 260° becomes
    // -100°.
    r.lambda = std::remainder(p.lambda + fTurn, vrm::twoPi);
    return r;
  }

 private:
  double fTurn;
};

// Passes a quarter turn and its inverse. They have to undo each other, because under policy 1 one
// carries the region onto the globe and the other brings a globe point back to the texts.
Helper Make(std::shared_ptr<const UserPathSpec> initial, BoundaryPolicy policy = 0) {
  return Helper(nullptr, std::move(initial), std::make_shared<TurnEast>(vrm::piHalf),
                std::make_shared<TurnEast>(-vrm::piHalf), policy);
}

// Starts from a valid circle so that the helper is in circle mode, then replaces the three texts
// together. They are judged only at CircleChange, so no mixture of old and new texts is evaluated.
Helper Circle(const char* latitude, const char* longitude, const char* radius) {
  Helper h = Make(std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), 1));
  h.smallCircleLatitudeText = UTF8String(latitude);
  h.smallCircleLongitudeText = UTF8String(longitude);
  h.smallCircleRadiusText = UTF8String(radius);
  h.CircleChange();
  return h;
}

// Gives null both for a missing specification and for one of another kind, so a single check
// covers both. The pointer belongs to the helper and should be fetched again after a change.
const SmallCircleUserPathSpec* AsCircle(const Helper& h) {
  return dynamic_cast<const SmallCircleUserPathSpec*>(h.userPathSpec.get());
}

const CornersUserPathSpec* AsCorners(const Helper& h) {
  return dynamic_cast<const CornersUserPathSpec*>(h.userPathSpec.get());
}

// The helper holds no boundary: no specification and a region of nothing.
void ExpectRefused(const Helper& h, const std::string& why, const std::string& what) {
  EXPECT_EQ(h.userPathSpec, nullptr) << what;
  ASSERT_NE(h.userRegion, nullptr) << what;
  EXPECT_FALSE(h.userRegion->Contains(Deg(0, 0))) << what;
  EXPECT_FALSE(h.userRegion->Contains(Deg(89, 10))) << what;
  EXPECT_EQ(h.refusal.Units(), why) << what;
}

}  // namespace

TEST(BoundariesDialogCore, InitialSpecificationsFillTheirTexts) {
  // The arguments are north, south, west and east. West 170 and east -170 make a box 20° wide
  // across the 180° meridian, which is why longitude 180 is inside and 0 is not.
  const Helper corners = Make(std::make_shared<CornersUserPathSpec>(40, -20.5, 170, -170));
  EXPECT_EQ(corners.mode, Helper::kCorners);
  EXPECT_EQ(corners.northCornerText.Units(), "40°N");
  EXPECT_EQ(corners.southCornerText.Units(), "20°30'S");
  EXPECT_EQ(corners.westCornerText.Units(), "170°E");
  EXPECT_EQ(corners.eastCornerText.Units(), "170°W");
  ASSERT_NE(AsCorners(corners), nullptr);
  EXPECT_TRUE(corners.userRegion->Contains(Deg(0, 180)));
  EXPECT_FALSE(corners.userRegion->Contains(Deg(0, 0)));
  // Construction already counts as one change, so tests that count later changes set this to 0
  // first.
  EXPECT_EQ(corners.changed, 1);

  const Helper circle = Make(std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(-10, 20), 30));
  EXPECT_EQ(circle.mode, Helper::kCircle);
  EXPECT_EQ(circle.smallCircleLatitudeText.Units(), "10°S");
  EXPECT_EQ(circle.smallCircleLongitudeText.Units(), "20°E");
  EXPECT_EQ(circle.smallCircleRadiusText.Units(), "30°");

  // The first segment runs from 20°N through 20°E to 20°S and the second returns through 20°W.
  // Together they enclose the origin, and the point at 40°E lies outside.
  const std::string xml = "<boundary inside='0,0'><path><segment start='20,0' middle='0,20' end='-20,0' />"
                          "<segment start='-20,0' middle='0,-20' end='20,0' /></path></boundary>";
  const Helper custom = Make(std::make_shared<XMLUserPathSpec>(UTF8String(xml)));
  EXPECT_EQ(custom.mode, Helper::kCustom);
  EXPECT_EQ(custom.customBoundaryText.Units(), xml);
  EXPECT_TRUE(custom.userRegion->Contains(Deg(0, 0)));
  EXPECT_FALSE(custom.userRegion->Contains(Deg(0, 40)));

  // A null pointer and a null specification are treated alike: the helper replaces either with a
  // global boundary instead of keeping it.
  for (auto initial : {std::shared_ptr<const UserPathSpec>(), std::shared_ptr<const UserPathSpec>(
                                                                  std::make_shared<NullUserPathSpec>())}) {
    const Helper none = Make(initial);
    EXPECT_EQ(none.mode, Helper::kUnconstrained);
    EXPECT_NE(dynamic_cast<const GlobalUserPathSpec*>(none.userPathSpec.get()), nullptr);
    EXPECT_TRUE(none.userRegion->Contains(Deg(-80, 100)));
    EXPECT_EQ(none.customBoundaryText.Units(), Helper::DefaultCustomBoundary());
    // NaN marks that no drag has begun; 0, 0 would be a real point on the globe.
    EXPECT_TRUE(std::isnan(none.anchor.phi) && std::isnan(none.lastPoint.lambda));
  }
}

TEST(BoundariesDialogCore, TheDefaultCustomTextIsABoundaryHoldingItsInsidePoint) {
  const std::string text = Helper::DefaultCustomBoundary();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The text does not end in a newline, so 22 lines are separated by 21 newlines.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(lines[0], "<!-- Custom boundaries are defined by XML that specifies an inside point -->");
  EXPECT_EQ(lines[4], "<!-- The interior is all points from which a path to the specified inside  -->");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "<boundary inside='90,0'>");
  EXPECT_EQ(lines[17], "    <segment start='20N,90/30/0E' middle='0,90/30' end='30S,90.5E' />");
  EXPECT_EQ(lines[21], "</boundary>");

  Helper h = Make(nullptr);
  // Changing the mode is enough to build the specification from the text already in the field; no
  // separate change call is needed.
  h.SetMode(Helper::kCustom);
  const auto* xml = dynamic_cast<const XMLUserPathSpec*>(h.userPathSpec.get());
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->XML().Units(), text);
  const auto path = xml->GetUserPath();
  EXPECT_TRUE(path->Inside(Deg(90, 0)));
  EXPECT_TRUE(h.userRegion->Contains(Deg(90, 0)));
  EXPECT_TRUE(h.userRegion->Contains(Deg(70, -150)));   // north of the 50th parallel
  EXPECT_FALSE(h.userRegion->Contains(Deg(40, -150)));  // between it and the quadrilateral
}

TEST(BoundariesDialogCore, CircleTextsAreCheckedBeforeTheyAreStored) {
  // Each refused row has one bad text, so the expected message shows which check caught it. The
  // "nan" rows matter because ordered comparisons with NaN are false: a test for radius <= 0 or
  // radius >= 180 would let it through.
  const struct {
    const char *latitude, *longitude, *radius;
    bool accepted;
    const char* why;
  } rows[] = {
      {"10N", "20E", "179.9", true, ""},
      {"10N", "20E", "0", false, "The radius must be more than 0° and less than 180°."},
      {"10N", "20E", "180", false, "The radius must be more than 0° and less than 180°."},
      {"10N", "20E", "200", false, "The radius must be more than 0° and less than 180°."},
      {"10N", "20E", "-5", false, "The radius must be more than 0° and less than 180°."},
      {"10N", "20E", "nan", false, "The radius must be more than 0° and less than 180°."},
      {"95", "20E", "30", false, "The latitude of the centre must lie between 90°S and 90°N."},
      {"nan", "20E", "30", false, "The latitude of the centre must lie between 90°S and 90°N."},
      {"10N", "20N", "30", false, "The longitude of the centre must lie between 180°W and 360°E."},
      {"10N", "-190", "30", false, "The longitude of the centre must lie between 180°W and 360°E."},
  };
  for (const auto& r : rows) {
    const std::string what = std::string(r.latitude) + " " + r.longitude + " " + r.radius;
    const Helper h = Circle(r.latitude, r.longitude, r.radius);
    if (r.accepted) {
      ASSERT_NE(AsCircle(h), nullptr) << what;
      // The only accepted row has this radius, just below the excluded limit of 180.
      EXPECT_EQ(AsCircle(h)->Radius(), 179.9);
      EXPECT_TRUE(h.refusal.Units().empty());
    } else {
      ExpectRefused(h, r.why, what);
    }
  }
}

TEST(BoundariesDialogCore, CornerTexts) {
  Helper h = Make(std::make_shared<CornersUserPathSpec>(40, -20, 0, 30));
  h.changed = 0;
  // Equal latitudes describe no box.
  h.southCornerText = h.northCornerText;
  h.CornersChange();
  ExpectRefused(h, "The north and south latitudes must differ.", "equal");
  // A refusal counts as a change too, because the boundary held before has been dropped.
  EXPECT_EQ(h.changed, 1);
  h.northCornerText = UTF8String("91");
  h.CornersChange();
  ExpectRefused(h, "The north latitude must lie between 90°S and 90°N.", "beyond the pole");
  h.northCornerText = UTF8String("nan");
  h.CornersChange();
  EXPECT_EQ(h.refusal.Units(), "The north latitude must lie between 90°S and 90°N.");

  // A north text below the south one gives, under policy 0, the band of the two swapped.
  h.northCornerText = UTF8String("20S");
  h.southCornerText = UTF8String("40N");
  h.CornersChange();
  ASSERT_NE(AsCorners(h), nullptr);
  EXPECT_EQ(h.changed, 1);
  // The edges at 20°S and 40°N belong to the band, while one degree beyond either does not.
  for (double latitude : {-20.0, 0.0, 40.0}) EXPECT_TRUE(h.userRegion->Contains(Deg(latitude, 10)));
  for (double latitude : {-21.0, 41.0}) EXPECT_FALSE(h.userRegion->Contains(Deg(latitude, 10)));
  EXPECT_FALSE(h.userRegion->Contains(Deg(0, 40)));

  // Only the current mode's texts count.
  h.SetMode(Helper::kUnconstrained);
  h.northCornerText = UTF8String("bad");
  h.CornersChange();
  EXPECT_NE(dynamic_cast<const GlobalUserPathSpec*>(h.userPathSpec.get()), nullptr);
}

// The same circle is described from the opposite centre: latitude changes sign, longitude moves
// half a turn and the radius becomes 180° minus itself. From 10°N 20°E with 30° comes 10°S 160°W
// with 150°; a longitude of 170 gives 350, written as 10°W. The interior becomes the other side of
// the circle.
TEST(BoundariesDialogCore, AntipodalCircles) {
  const struct {
    const char* longitude;
    const char *latitudeText, *longitudeText, *radiusText;
    double centreLongitude;
  } rows[] = {
      {"20E", "10°S", "160°W", "150°", -160},
      {"170", "10°S", "10°W", "150°", -10},
  };
  for (const auto& r : rows) {
    Helper h = Circle("10N", r.longitude, "30");
    h.changed = 0;
    h.Antipodal();
    EXPECT_EQ(h.smallCircleLatitudeText.Units(), r.latitudeText);
    EXPECT_EQ(h.smallCircleLongitudeText.Units(), r.longitudeText);
    EXPECT_EQ(h.smallCircleRadiusText.Units(), r.radiusText);
    ASSERT_NE(AsCircle(h), nullptr);
    EXPECT_EQ(AsCircle(h)->Center().latitude, -10);
    EXPECT_EQ(AsCircle(h)->Center().longitude, r.centreLongitude);
    EXPECT_EQ(AsCircle(h)->Radius(), 150);
    EXPECT_EQ(h.changed, 1);
  }
  // Invalid texts are left as they are.
  Helper bad = Circle("10N", "20E", "180");
  bad.Antipodal();
  EXPECT_EQ(bad.smallCircleLatitudeText.Units(), "10N");
  EXPECT_EQ(bad.smallCircleRadiusText.Units(), "180");
}

TEST(BoundariesDialogCore, CornersDrag) {
  Helper h = Make(std::make_shared<CornersUserPathSpec>(40, -20, 0, 30));
  // Pressing the button writes the anchor into the north and west texts and empties the south one.
  // There is no box until the mouse moves.
  h.InitialMouseDown(Deg(10, 10));
  EXPECT_EQ(h.northCornerText.Units(), "10°N");
  EXPECT_EQ(h.westCornerText.Units(), "10°E");
  EXPECT_TRUE(h.southCornerText.Units().empty());
  EXPECT_EQ(h.userPathSpec, nullptr);

  // The latitudes are put in order, so the anchor's 10 becomes the south edge. The longitudes are
  // not: the anchor stays west even when the mouse is to its left.
  h.MouseMove(Deg(20, 0));
  const auto* box = AsCorners(h);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->North(), 20);
  EXPECT_EQ(box->South(), 10);
  EXPECT_EQ(box->West(), 10);
  EXPECT_EQ(box->East(), 0);
  // The box runs east from the anchor: 350° of longitude.
  EXPECT_TRUE(h.userRegion->Contains(Deg(15, 180)));
  EXPECT_TRUE(h.userRegion->Contains(Deg(15, -5)));
  // Longitude 5 lies in the 10° gap between the east edge at 0 and the west edge at 10.
  EXPECT_FALSE(h.userRegion->Contains(Deg(15, 5)));
}

TEST(BoundariesDialogCore, CircleDrag) {
  Helper h = Circle("0", "0", "10");
  // The pressed point becomes the centre with a radius of 0, which is not a valid circle, so
  // nothing is held yet, not even the centre itself.
  h.InitialMouseDown(Deg(0, 100));
  EXPECT_EQ(h.smallCircleLatitudeText.Units(), "0°N");
  EXPECT_EQ(h.smallCircleLongitudeText.Units(), "100°E");
  EXPECT_EQ(h.smallCircleRadiusText.Units(), "0°");
  EXPECT_EQ(h.userPathSpec, nullptr);
  EXPECT_FALSE(h.userRegion->Contains(Deg(0, 100)));

  // A move to the same point changes nothing.
  h.changed = 0;
  h.MouseMove(Deg(0, 100));
  EXPECT_EQ(h.changed, 0);
  EXPECT_EQ(h.smallCircleRadiusText.Units(), "0°");

  // The radius is in whole degrees, truncated.
  h.MouseMove(Deg(12.9, 100));
  EXPECT_EQ(h.smallCircleRadiusText.Units(), "12°");
  ASSERT_NE(AsCircle(h), nullptr);
  EXPECT_EQ(h.changed, 1);
  // 11° from the centre is inside the 12° circle and 13° is outside.
  EXPECT_TRUE(h.userRegion->Contains(Deg(0, 111)));
  EXPECT_FALSE(h.userRegion->Contains(Deg(0, 113)));
  // The last point keeps the exact position although the text was truncated.
  EXPECT_EQ(h.lastPoint.phi, 12.9 * kDeg);
  EXPECT_EQ(h.anchor.lambda, 100 * kDeg);
}

TEST(BoundariesDialogCore, PolicyOneWritesGlobePointsInTheTextFrame) {
  Helper h = Circle("0", "0", "10");
  h.changed = 0;
  // Switching the policy rebuilds the region from the unchanged texts and counts as one change.
  h.SetUserPathInterpretation(1);
  EXPECT_EQ(h.changed, 1);
  // Rerun under the new policy: the circle is carried a quarter turn east.
  EXPECT_FALSE(h.userRegion->Contains(Deg(0, 0)));
  EXPECT_TRUE(h.userRegion->Contains(Deg(0, 90)));

  // The globe shows the carried region, so a point on it is turned back first.
  h.InitialMouseDown(Deg(5, 90));
  EXPECT_EQ(h.smallCircleLatitudeText.Units(), "5°N");
  EXPECT_EQ(h.smallCircleLongitudeText.Units(), "0°E");
  // The moved point is turned back as well, to 10°W. It lies about 9.96° from the centre, so the
  // radius is 9° and only the radius text follows the mouse.
  h.MouseMove(Deg(5, 80));
  EXPECT_EQ(h.smallCircleLongitudeText.Units(), "0°E");
  ASSERT_NE(AsCircle(h), nullptr);
  EXPECT_EQ(AsCircle(h)->Center().longitude, 0);
  // On the globe the circle sits around 5°N 90°E, so a point 2° of longitude away is inside.
  EXPECT_TRUE(h.userRegion->Contains(Deg(5, 88)));
}

TEST(ProjectionCenterDialogBoundaries, RegionFollowsTheCentreOnlyUnderPolicyOne) {
  const auto circle = std::make_shared<SmallCircleUserPathSpec>(SphericalDegrees(0, 0), 10);
  const ProjectionCenter origin(vrm::DegreesLatitude(0), vrm::DegreesLongitude(0), vrm::Degrees(0));
  const ProjectionCenter east(vrm::DegreesLatitude(0), vrm::DegreesLongitude(90), vrm::Degrees(0));

  CoreProjectionCenterDialogBoundariesHelper fixed(circle, origin, 0);
  EXPECT_EQ(fixed.changed, 1);
  EXPECT_TRUE(fixed.userRegion->Contains(Deg(0, 0)));
  fixed.changed = 0;
  // The pointers are compared, not the contents: under policy 0 a new centre must not even rebuild
  // the region.
  const auto before = fixed.userRegion;
  fixed.SetProjectionCenter(east);
  // The centre is stored although it has no effect yet, so the later switch to policy 1 already
  // works with it.
  EXPECT_TRUE(fixed.center == east);
  EXPECT_EQ(fixed.changed, 0);
  EXPECT_EQ(fixed.userRegion, before);

  // Now the stored centre at 90°E counts, and the circle leaves the origin.
  fixed.SetUserPathInterpretation(1);
  EXPECT_EQ(fixed.changed, 1);
  EXPECT_NE(fixed.userRegion, before);
  const bool movedAway = !fixed.userRegion->Contains(Deg(0, 0));
  EXPECT_TRUE(movedAway);
  fixed.changed = 0;
  // Under policy 1 a new centre rebuilds the region at once, and the centre at 0, 0 brings the
  // circle back to where its texts say.
  fixed.SetProjectionCenter(origin);
  EXPECT_EQ(fixed.changed, 1);
  EXPECT_TRUE(fixed.userRegion->Contains(Deg(0, 0)));
}
