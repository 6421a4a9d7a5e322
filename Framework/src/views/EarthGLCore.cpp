/*
 * Rotates geographic points into a frame that faces the viewer and back, and tints a world image
 * by two regions. Renderer3D keeps three angles, and Setup rebuilds first the rotation and then
 * the graticule vertices from them, so the two agree. InvCoordinateRotation holds a forward
 * rotation and applies its transpose. SelectPixels works apart from the camera: it turns the tints
 * of a Style into integer blends and picks one for each pixel.
 */
#include "EarthGLCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Transcendental.h"

namespace EarthGLCore {

// The matrix is orthonormal, which lets InvCoordinateRotation undo it by transposing. The point
// brought to (0, 0, 1) is longitude lambda0 at latitude -phi0: with phi0 = -30° it is 30° north.
CoordinateRotation::CoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians sigma) {
  double sl, cl, sp, cp, ss, cs;
  vrm::SinCos(lambda0, &sl, &cl);
  vrm::SinCos(phi0, &sp, &cp);
  vrm::SinCos(sigma, &ss, &cs);
  m[0] = cl * cs - sl * ss * sp;
  m[1] = sl * cs + cl * ss * sp;
  m[2] = -ss * cp;
  m[3] = -sl * cp;
  m[4] = cl * cp;
  m[5] = sp;
  m[6] = cl * ss + sl * cs * sp;
  m[7] = sl * ss - cl * cs * sp;
  m[8] = cs * cp;
}

Vector3 CoordinateRotation::operator()(const Spherical& p) const {
  double sl, cl, sp, cp;
  vrm::SinCos(vrm::Radians(p.lambda), &sl, &cl);
  vrm::SinCos(vrm::Radians(p.phi), &sp, &cp);
  // The y axis points away from longitude 0, so the middle matrix row gives minus the depth; the
  // result negates it to make z positive on the facing side.
  const double vx = sl * cp, vy = -cl * cp, vz = sp;
  return Vector3(m[0] * vx + m[1] * vy + m[2] * vz, m[6] * vx + m[7] * vy + m[8] * vz,
                 -(m[3] * vx + m[4] * vy + m[5] * vz));
}

InvCoordinateRotation::InvCoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians sigma)
    : fForward(lambda0, phi0, sigma) {}

// Multiplies by the transpose, z entering negated to match the forward call. v must have length 1
// for the latitude; the longitude depends on its direction only.
Spherical InvCoordinateRotation::operator()(const Vector3& v) const {
  const double* m = fForward.m;
  // Rounding can carry the sum just past 1 near a pole, where the arcsine has no value.
  const double sinPhi = std::clamp(m[2] * v.x + m[8] * v.y - m[5] * v.z, -1.0, 1.0);
  const double phi = vrm::Asin(sinPhi).Value();
  const double lambda = vrm::Atan2(m[0] * v.x + m[6] * v.y - m[3] * v.z, -(m[1] * v.x + m[7] * v.y - m[4] * v.z)).Value();
  return Spherical(phi, lambda, 0);
}

// Setup at zero angles gives Rotation() an object to return from the start.
Renderer3D::Renderer3D() { Setup(); }

void Renderer3D::SetPosition(double latitudinal, double longitudinal, double transversal) {
  fLatitudinal = latitudinal;
  fLongitudinal = longitudinal;
  fTransversal = transversal;
  Setup();
}

void Renderer3D::Setup() {
  // The latitude is negated because the rotation centres on minus its phi0; the view then faces
  // latitude fLatitudinal.
  fRotation = std::make_unique<CoordinateRotation>(vrm::Longitude(fLongitudinal), vrm::Latitude(-fLatitudinal),
                                                   vrm::Radians(fTransversal));
  for (int i = 0; i < kParallels; ++i)
    for (int j = 0; j < kMeridians; ++j) {
      // j = 0 and j = 36 are the same meridian, so each parallel closes; i = 9 with j = 18 is (0,
      // 0).
      const Vector3 v = (*fRotation)(Spherical((90.0 - 10.0 * i) * vrm::toRadians, (-180.0 + 10.0 * j) * vrm::toRadians));
      fX[j][i] = v.x;
      fY[j][i] = v.y;
      fZ[j][i] = v.z;
    }
}

// Some boxes overlap, so the order of the tests decides: (27, 20) lies in the boxes of 1 and 5 and
// answers 1.
int Renderer3D::SixArrowsHitTest(int x, int y) {
  if (x >= 26 && x <= 41) {
    if (y >= 12 && y <= 30) return 1;
    if (y >= 43 && y <= 61) return 2;
  }
  if (y >= 29 && y <= 43) {
    if (x >= 8 && x <= 29) return 3;
    if (x >= 39 && x <= 58) return 4;
    return 0;
  }
  if (y >= 6 && y <= 24) {
    if (x >= 6 && x <= 27) return 5;
    if (x >= 39 && x <= 61) return 6;
    return 0;
  }
  return 0;
}

Texture::Texture(unsigned width, unsigned height, unsigned samplesPerPixel, unsigned bytesPerRow, const void* pixels)
    : fWidth(width), fHeight(height), fTexels(std::size_t(width) * height * 4) {
  // The division drops row padding smaller than the width: 304 bytes for 100 pixels give a step of
  // 3.
  const std::size_t step = width ? bytesPerRow / width : 0;
  const auto* in = static_cast<const uint8_t*>(pixels);
  for (unsigned r = 0; r < height; ++r)
    for (unsigned c = 0; c < width; ++c) {
      const uint8_t* p = in + std::size_t(r) * bytesPerRow + c * step;
      uint8_t* t = &fTexels[(std::size_t(r) * width + c) * 4];
      t[0] = p[0];
      t[1] = p[1];
      t[2] = p[2];
      t[3] = samplesPerPixel < 4 ? 255 : p[3];
    }
}

std::shared_ptr<Style> MakeStyle(int style, int displayMode) {
  auto s = std::make_shared<Style>();
  const bool political = style == 1;
  s->background = political ? Tint{0.7f, 0.7f, 0.7f, 1} : Tint{0, 0, 0, 1};
  s->graticule = political ? Tint{0.45f, 0.45f, 0.45f, 1} : Tint{0.46f, 0.69f, 0.84f, 1};
  s->axis = {0, 0.69f, 0, 1};
  s->cross = displayMode == 1 || displayMode == 2 ? Tint{0, 0, 0, 0} : Tint{0, 0, 0, 1};
  s->selectedInside = {0, 0, 0, 0};
  s->selectedOutsideNatural = {0, 0, 0, political ? 0.5f : 0.45f};
  s->unselected = {0, 0, 0, 0.7f};
  return s;
}

namespace {

// A tint as integers: each channel times alpha, and the source's weight.
struct Blend {
  int32_t weighted[3];
  int32_t keep;
};

int32_t Scaled(float value, double scale) {
  // Clamping lets NaN through, and converting NaN to an integer is undefined.
  const double v = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
  return static_cast<int32_t>(std::nearbyint(v * scale));  // ties to even
}

// Alpha 0.7 becomes 179 and keep 77, so black over a channel of 200 gives 200 * 77 >> 8 = 60.
// Alpha 0 keeps 256 parts and leaves the pixel as it was.
Blend MakeBlend(const Tint& tint) {
  const int32_t alpha = Scaled(tint.alpha, 256);
  return Blend{{Scaled(tint.red, 255) * alpha, Scaled(tint.green, 255) * alpha, Scaled(tint.blue, 255) * alpha},
               256 - alpha};
}

}  // namespace

void SelectPixels(void* destination, const void* source, unsigned width, unsigned height, unsigned /*samplesPerPixel*/,
                  unsigned bytesPerRow, std::shared_ptr<Style> style, std::shared_ptr<IInRegion> user,
                  std::shared_ptr<IInRegion> natural) {
  if (width == 0 || height == 0) return;
  const Blend inside = MakeBlend(style->selectedInside);
  const Blend outsideNatural = MakeBlend(style->selectedOutsideNatural);
  const Blend outside = MakeBlend(style->unselected);
  const std::size_t step = bytesPerRow / width;
  const double rowStep = vrm::pi / height, columnStep = vrm::twoPi / width;
  auto* out = static_cast<uint8_t*>(destination);
  const auto* in = static_cast<const uint8_t*>(source);
  for (unsigned r = 0; r < height; ++r) {
    // Rows are sampled at their centres: with a height of 180, row 0 is at 89.5°.
    const double phi = vrm::piHalf - rowStep / 2 - r * rowStep;
    const std::size_t rowStart = static_cast<std::size_t>(r) * bytesPerRow;
    for (unsigned c = 0; c < width; ++c) {
      const Spherical p(phi, -vrm::pi + columnStep / 2 + c * columnStep, 0);
      const Blend& b = !user->Contains(p) ? outside : natural->Contains(p) ? inside : outsideNatural;
      const std::size_t at = rowStart + c * step;
      // The sum is at most 255 * 256, so the shifted result fits a byte. Each byte depends only on
      // its own source byte, so both pointers may name the same buffer.
      for (int k = 0; k < 3; ++k) out[at + k] = static_cast<uint8_t>((in[at + k] * b.keep + b.weighted[k]) >> 8);
    }
  }
}

}  // namespace EarthGLCore
