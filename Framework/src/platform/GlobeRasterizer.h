#pragma once
// A small CPU stand-in for the globe view's render pipelines: triangle strips with
// linear texture sampling (repeat in both directions) and no blending, and coloured
// lines blended source over, all depth-tested (Less, writes on) on the transformed z.
// Device coordinates x and y run from -1 to 1 (y up); depth is (z + 1) / 2 and what
// falls outside 0 ... 1 is clipped. Pixels are sampled at their centres.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "EarthGLCore.h"

namespace Platform {

// The records the view hands its pipelines (packed 32-bit floats).
struct TexturedVertex {
  float x, y, z, u, v;
};
struct ColoredVertex {
  float x, y, z, r, g, b, a;
};
// Column order: elements 12, 13 and 14 are the translation.
struct Matrix4 {
  float m[16];
  static Matrix4 Diagonal(float x, float y, float z, float tx = 0);
};

class GlobeRasterizer {
 public:
  GlobeRasterizer(int width, int height);
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }

  // Fills the colour buffer and sets every depth to clearDepth.
  void Clear(const EarthGLCore::Tint& colour, float clearDepth = 1);
  void TriangleStrip(const TexturedVertex* vertices, std::size_t count, const Matrix4& m,
                     const EarthGLCore::Texture& texture);
  void LineStrip(const ColoredVertex* vertices, std::size_t count, const Matrix4& m);
  // Separate lines, two vertices each.
  void Lines(const ColoredVertex* vertices, std::size_t count, const Matrix4& m);

  // RGBA of pixel (x, y), row 0 at the top.
  const unsigned char* Pixel(int x, int y) const { return &fColour[(std::size_t(y) * fWidth + x) * 4]; }
  // A new cairo ARGB32 image surface holding the picture; the caller destroys it.
  cairo_surface_t* NewSurface() const;

 private:
  struct Point {
    double x, y, depth;
  };
  Point Transform(float x, float y, float z, const Matrix4& m) const;
  void Triangle(const Point* p, const TexturedVertex* const* v, const EarthGLCore::Texture& texture);
  void Segment(const Point& a, const Point& b, const ColoredVertex& ca, const ColoredVertex& cb, bool last);
  bool DepthPasses(int x, int y, double depth);
  void Blend(int x, int y, float r, float g, float b, float a);

  int fWidth, fHeight;
  std::vector<unsigned char> fColour;
  std::vector<float> fDepth;
};

}  // namespace Platform
