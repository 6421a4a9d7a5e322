#pragma once
// The portable part of the globe view: the rotation that turns geographic points into
// the view's frame and back, the camera with its graticule vertices and the hit test
// of the six arrow buttons, and the tinting of a world image by two regions. Main
// thread only.
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "EarthGLRegions.h"
#include "VrmBase.h"

namespace EarthGLCore {

// Built from a centre longitude λ0, latitude φ0 and spin σ.
class CoordinateRotation {
 public:
  CoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians sigma);
  // (φ, λ) to the view's frame; (0, 0) is (0, 0, 1) and the north pole (0, 1, 0) when
  // all three angles are 0.
  Vector3 operator()(const Spherical& p) const;
  double operator[](int i) const { return m[i]; }

 private:
  friend class InvCoordinateRotation;
  double m[9];  // row-major
};

// Undoes the CoordinateRotation of the same three angles.
class InvCoordinateRotation {
 public:
  InvCoordinateRotation(vrm::Longitude lambda0, vrm::Latitude phi0, vrm::Radians sigma);
  // Longitude in (−π, π], height 0.
  Spherical operator()(const Vector3& v) const;

 private:
  CoordinateRotation fForward;
};

class Renderer3D {
 public:
  static constexpr int kMeridians = 37;  // every 10° from −180°
  static constexpr int kParallels = 19;  // every 10° from 90° down

  Renderer3D();
  // Radians; rebuilds the rotation and the graticule.
  void SetPosition(double latitudinal, double longitudinal, double transversal);
  void Setup();
  // 1 to 6 for the arrow under the pixel, 0 for none.
  static int SixArrowsHitTest(int x, int y);

  const CoordinateRotation& Rotation() const { return *fRotation; }
  // The graticule vertex of meridian j and parallel i in the view's frame.
  Vector3 GraticuleVertex(int j, int i) const { return Vector3(fX[j][i], fY[j][i], fZ[j][i]); }

 private:
  double fLatitudinal = 0, fLongitudinal = 0, fTransversal = 0;
  std::unique_ptr<CoordinateRotation> fRotation;
  double fX[kMeridians][kParallels], fY[kMeridians][kParallels], fZ[kMeridians][kParallels];
};

// Red, green, blue and alpha in 0 ... 1.
struct Tint {
  float red = 0, green = 0, blue = 0, alpha = 0;
};

// A world or arrow picture as tightly packed RGBA, 4 x width bytes a row, top row first.
// With fewer than 4 samples a pixel each texel is the pixel's first three bytes and
// 255; with 4 or more, its first four bytes.
class Texture {
 public:
  Texture(unsigned width, unsigned height, unsigned samplesPerPixel, unsigned bytesPerRow, const void* pixels);
  unsigned Width() const { return fWidth; }
  unsigned Height() const { return fHeight; }
  const unsigned char* Texels() const { return fTexels.data(); }

 private:
  unsigned fWidth, fHeight;
  std::vector<unsigned char> fTexels;
};

// The globe's colours; the selection tints are for points inside the user's region
// and the natural one, inside the user's but outside the natural one, and outside the
// user's.
struct Style {
  Tint background;
  Tint graticule;
  Tint axis;
  Tint cross;
  Tint selectedInside;
  Tint selectedOutsideNatural;
  Tint unselected;
  std::weak_ptr<Texture> globeTexture;
};

// The colours of style 0 (physiographic) or 1 (political); in display modes 1 and 2
// the cross is transparent.
std::shared_ptr<Style> MakeStyle(int style, int displayMode);

// Blends each pixel of an equirectangular world image (row 0 the northernmost; at
// least three bytes per pixel, bytesPerRow / width apart) with the tint of its
// centre's regions into the destination; the fourth byte is not written.
// samplesPerPixel is not used.
void SelectPixels(void* destination, const void* source, unsigned width, unsigned height, unsigned samplesPerPixel,
                  unsigned bytesPerRow, std::shared_ptr<Style> style, std::shared_ptr<IInRegion> user,
                  std::shared_ptr<IInRegion> natural);

}  // namespace EarthGLCore
