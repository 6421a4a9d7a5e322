/*
 * Checks the globe's geometry, its arrow hit test and the tinting of map pixels. The rotation
 * tests set a position on a Renderer3D and compare where its matrix sends known points, with x to
 * the right, y up and z towards the viewer, then undo the turn with InvCoordinateRotation. The
 * tinting test hands SelectPixels two regions and reads from West which points were asked about.
 */
#include "EarthGLCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace EarthGLCore;

namespace {

constexpr double kDeg = vrm::toRadians;

// The tolerance is absolute, a few rounding steps of a double near 1, which suits the unit vectors
// compared here.
void ExpectVector(const Vector3& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-15) << what;
  EXPECT_NEAR(v.y, y, 1e-15) << what;
  EXPECT_NEAR(v.z, z, 1e-15) << what;
}

// Remembers the points it is asked about; inside west of longitude 0.
class West : public IInRegion {
 public:
  bool Contains(const Spherical& p) override {
    asked.push_back(p);
    // The comparison is strict, so longitude 0 itself counts as outside.
    return p.lambda < 0;
  }
  std::vector<Spherical> asked;
};

}  // namespace

TEST(GlobeView, PositionZeroIsTheIdentity) {
  Renderer3D globe;
  globe.SetPosition(0, 0, 0);
  // Entries 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(globe.Rotation()[i], i % 4 == 0 ? 1 : 0) << i;
  ExpectVector(globe.Rotation()(Spherical(0, 0)), 0, 0, 1, "(0, 0)");
  ExpectVector(globe.Rotation()(Spherical(vrm::piHalf, 0)), 0, 1, 0, "north pole");
  ExpectVector(globe.Rotation()(Spherical(0, vrm::piHalf)), 1, 0, 0, "(0, 90)");
  // Meridian 18 is longitude 0, parallel 9 the equator, parallel 0 the pole.
  ExpectVector(globe.GraticuleVertex(18, 9), 0, 0, 1, "vertex (18, 9)");
  // Meridians are 10 degrees apart: nine steps on from meridian 18 is 90 degrees east, the +x
  // axis.
  ExpectVector(globe.GraticuleVertex(27, 9), 1, 0, 0, "vertex (27, 9)");
  // All meridians meet at the pole, so the 3 is arbitrary.
  ExpectVector(globe.GraticuleVertex(3, 0), 0, 1, 0, "vertex (3, 0)");
}

TEST(GlobeView, RotationsTurnTheCentreToTheFrontAndBack) {
  const struct {
    double latitudinal, longitudinal, transversal;
  } positions[] = {{30, 40, 0}, {-60, 170, 25}, {89, -120, -90}, {0, 180, 180}};
  for (const auto& pos : positions) {
    Renderer3D globe;
    globe.SetPosition(pos.latitudinal * kDeg, pos.longitudinal * kDeg, pos.transversal * kDeg);
    const CoordinateRotation& r = globe.Rotation();
    // An orthonormal matrix.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        // Dot product of two triples of the matrix: 1 for a triple with itself, 0 for two
        // different ones.
        const double dot = r[3 * a] * r[3 * b] + r[3 * a + 1] * r[3 * b + 1] + r[3 * a + 2] * r[3 * b + 2];
        EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-15);
      }
    // The position faces the viewer.
    ExpectVector(r(Spherical(pos.latitudinal * kDeg, pos.longitudinal * kDeg)), 0, 0, 1, "centre");
    // The inverse is built from the same three angles, but with the latitude negated.
    const InvCoordinateRotation inverse(vrm::Longitude(pos.longitudinal * kDeg), vrm::Latitude(-pos.latitudinal * kDeg),
                                        vrm::Radians(pos.transversal * kDeg));
    // The grid stops at 85 and 175 degrees. At a pole the longitude is undefined, and 180 could
    // come back as -180, so neither can be compared after a round trip.
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -175; lon <= 180; lon += 35) {
        const Spherical back = inverse(r(Spherical(lat * kDeg, lon * kDeg)));
        EXPECT_NEAR(back.phi, lat * kDeg, 1e-13);
        EXPECT_NEAR(back.lambda, lon * kDeg, 1e-13);
        EXPECT_EQ(back.height, 0);
      }
  }
}

TEST(GlobeView, SixArrows) {
  const struct {
    int x, y, arrow;
  } cases[] = {{30, 30, 1}, {8, 29, 3},  {0, 0, 0},   {26, 12, 1}, {41, 61, 2}, {29, 43, 2}, {25, 43, 3},
               {39, 35, 4}, {58, 29, 4}, {35, 35, 0}, {6, 6, 5},   {61, 24, 6}, {30, 10, 0}, {70, 70, 0}};
  // Arrow 0 means that no arrow was hit, as at (0, 0) and (70, 70).
  for (const auto& c : cases) EXPECT_EQ(Renderer3D::SixArrowsHitTest(c.x, c.y), c.arrow) << c.x << ", " << c.y;
}

TEST(GlobeView, SelectPixelsTintsByRegion) {
  auto style = std::make_shared<Style>();
  style->selectedInside = {1, 0, 0, 0.5f};
  style->selectedOutsideNatural = {0, 0, 1, 1};
  style->unselected = {0.5f, 0.5f, 0.5f, 0};
  // Two rows of four pixels, six bytes apart.
  const unsigned width = 4, height = 2, bytesPerRow = 24;
  std::vector<uint8_t> source(bytesPerRow * height), destination(bytesPerRow * height, 0xEE);
  // Values wrap at 256, so the last byte, 47 x 7 = 329, is stored as 73. Neighbouring bytes
  // differ, which exposes swapped channels.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);

  auto user = std::make_shared<West>();
  auto natural = std::make_shared<West>();
  SelectPixels(destination.data(), source.data(), width, height, 4, bytesPerRow, style, std::make_shared<InEverything>(),
               natural);
  ASSERT_EQ(natural->asked.size(), 8u);
  // Two rows put the centres at latitudes 45 and -45; four columns put them at longitudes -135,
  // -45, 45 and 135. The two left columns therefore lie in West.
  EXPECT_DOUBLE_EQ(natural->asked[0].phi, vrm::piHalf / 2);  // the centres of an equirectangular grid
  EXPECT_DOUBLE_EQ(natural->asked[0].lambda, -vrm::pi * 3 / 4);
  EXPECT_DOUBLE_EQ(natural->asked[7].phi, -vrm::piHalf / 2);
  EXPECT_DOUBLE_EQ(natural->asked[7].lambda, vrm::pi * 3 / 4);
  for (unsigned r = 0; r < height; ++r)
    for (unsigned c = 0; c < width; ++c) {
      const std::size_t at = r * bytesPerRow + c * 6;
      const uint8_t* s = &source[at];
      const uint8_t* d = &destination[at];
      if (c < 2) {  // inside both: red at alpha 128
        // Alpha 0.5 becomes 128 of 256. The first source byte is 0, so its red becomes (255 * 128)
        // >> 8 = 127.
        EXPECT_EQ(d[0], (s[0] * 128 + 255 * 128) >> 8);
        EXPECT_EQ(d[1], (s[1] * 128) >> 8);
        EXPECT_EQ(d[2], (s[2] * 128) >> 8);
      } else {  // outside the natural region: blue replaces the source
        EXPECT_EQ(d[0], 0);
        EXPECT_EQ(d[1], 0);
        EXPECT_EQ(d[2], 255);
      }
      EXPECT_EQ(d[3], 0xEE);  // never written
    }

  // Outside the user's region alpha 0 leaves the source, whatever the natural region says.
  SelectPixels(destination.data(), source.data(), width, height, 4, bytesPerRow, style, std::make_shared<InNothing>(),
               std::make_shared<InEverything>());
  // The destination still holds the tints of the first call, so equality shows that the source is
  // copied in, not that the pixels were skipped.
  for (unsigned r = 0; r < height; ++r)
    for (unsigned c = 0; c < width; ++c)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(destination[r * bytesPerRow + c * 6 + k], source[r * bytesPerRow + c * 6 + k]);

  // Nothing is drawn for an empty image.
  std::vector<uint8_t> untouched(destination);
  SelectPixels(destination.data(), source.data(), 0, height, 4, bytesPerRow, style, user, natural);
  SelectPixels(destination.data(), source.data(), width, 0, 4, bytesPerRow, style, user, natural);
  EXPECT_EQ(destination, untouched);
  // With a zero width or height the user's region is not consulted at all.
  EXPECT_TRUE(user->asked.empty());
}
