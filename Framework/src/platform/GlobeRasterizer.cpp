/*
 * Draws textured triangle strips and coloured lines on the CPU into an RGBA byte buffer paired
 * with a float depth buffer. The drawing calls transform vertices to pixel coordinates, walk the
 * covered pixels and ask DepthPasses, which tests and records the depth in one go, before a colour
 * is written. Triangles overwrite the pixel with the sampled texel while lines mix over what is
 * there, so translucent lines need the surfaces behind them drawn first. Clear resets both buffers
 * for a new picture, and NewSurface copies the colours out.
 */
#include "GlobeRasterizer.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Clamping before the conversion keeps an out-of-range colour from wrapping around: 1.2 gives 255,
// and 0.5 gives lround(127.5) = 128.
unsigned char Byte(float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// Linear sampling with repeat at texture coordinates (u, v), as a GPU sampler does.
void Sample(const EarthGLCore::Texture& t, double u, double v, unsigned char* out) {
  const int w = int(t.Width()), h = int(t.Height());
  // Texel centres lie at half steps, hence the 0.5: with w = 4, u = 0.125 gives s = 0, exactly
  // texel 0, and u = 0 gives s = -0.5, an even mix of texels 3 and 0.
  const double s = u * w - 0.5, r = v * h - 0.5;
  const double fs = std::floor(s), fr = std::floor(r);
  const double a = s - fs, b = r - fr;
  // The remainder of a negative number is negative in C++, so n is added before the second %: -1
  // with n = 4 gives -1, then 3.
  auto wrap = [](long i, int n) { return int(((i % n) + n) % n); };
  const int x0 = wrap(long(fs), w), x1 = wrap(long(fs) + 1, w);
  const int y0 = wrap(long(fr), h), y1 = wrap(long(fr) + 1, h);
  const unsigned char* p = t.Texels();
  const unsigned char* q00 = p + (std::size_t(y0) * w + x0) * 4;
  const unsigned char* q10 = p + (std::size_t(y0) * w + x1) * 4;
  const unsigned char* q01 = p + (std::size_t(y1) * w + x0) * 4;
  const unsigned char* q11 = p + (std::size_t(y1) * w + x1) * 4;
  for (int k = 0; k < 4; ++k) {
    const double top = q00[k] + a * (q10[k] - q00[k]), bottom = q01[k] + a * (q11[k] - q01[k]);
    // a and b lie in 0 ... 1, so the result stays between the four texels and fits a byte without
    // clamping.
    out[k] = (unsigned char)std::lround(top + b * (bottom - top));
  }
}

}  // namespace

Matrix4 Matrix4::Diagonal(float x, float y, float z, float tx) {
  Matrix4 r{};
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  r.m[15] = 1;
  r.m[12] = tx;
  return r;
}

// A size below one becomes one, so neither buffer is ever empty. Depth starts at the far end, 1.
GlobeRasterizer::GlobeRasterizer(int width, int height)
    : fWidth(std::max(width, 1)), fHeight(std::max(height, 1)),
      fColour(std::size_t(fWidth) * fHeight * 4, 0), fDepth(std::size_t(fWidth) * fHeight, 1.0f) {}

void GlobeRasterizer::Clear(const EarthGLCore::Tint& c, float clearDepth) {
  const unsigned char v[4] = {Byte(c.red), Byte(c.green), Byte(c.blue), Byte(c.alpha)};
  for (std::size_t i = 0; i < fColour.size(); i += 4) std::copy(v, v + 4, &fColour[i]);
  std::fill(fDepth.begin(), fDepth.end(), clearDepth);
}

// There is no division by a fourth coordinate, so m must be affine: elements 3, 7, 11 and 15 are
// not read. With a width of 200, x = -1, 0 and 1 land on 0, 100 and 200; y is flipped because row
// 0 is at the top.
GlobeRasterizer::Point GlobeRasterizer::Transform(float x, float y, float z, const Matrix4& m) const {
  const double tx = double(m.m[0]) * x + double(m.m[4]) * y + double(m.m[8]) * z + m.m[12];
  const double ty = double(m.m[1]) * x + double(m.m[5]) * y + double(m.m[9]) * z + m.m[13];
  const double tz = double(m.m[2]) * x + double(m.m[6]) * y + double(m.m[10]) * z + m.m[14];
  return {(tx + 1) * 0.5 * fWidth, (1 - ty) * 0.5 * fHeight, (tz + 1) * 0.5};
}

bool GlobeRasterizer::DepthPasses(int x, int y, double depth) {
  // Written as a negated range so that a NaN depth is refused too.
  if (!(depth >= 0 && depth <= 1)) return false;  // clipped
  float& d = fDepth[std::size_t(y) * fWidth + x];
  // Compared as float, the precision stored, so that an equal depth cannot pass through rounding
  // alone. Equal depths fail, and what was drawn first stays.
  if (!(float(depth) < d)) return false;
  d = float(depth);
  return true;
}

// Source over with colours not premultiplied: red 1 at alpha 0.5 over black gives 128. The pixel
// must lie inside the picture, which Segment checks first.
void GlobeRasterizer::Blend(int x, int y, float r, float g, float b, float a) {
  unsigned char* p = &fColour[(std::size_t(y) * fWidth + x) * 4];
  const float src[3] = {r, g, b};
  for (int k = 0; k < 3; ++k) p[k] = Byte(src[k] * a + p[k] / 255.0f * (1 - a));
  p[3] = Byte(a + p[3] / 255.0f * (1 - a));
}

void GlobeRasterizer::Triangle(const Point* p, const TexturedVertex* const* v, const EarthGLCore::Texture& texture) {
  // Twice the signed area. Its sign follows the winding, which alternates along a strip; dividing
  // by it below makes the weights of inside points positive either way, so no triangle is dropped
  // for facing away.
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  // A flat triangle would divide by zero below, and NaN or infinite corners must not reach the
  // conversions to int.
  if (area == 0 || !std::isfinite(area)) return;
  const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int x1 = std::min(fWidth - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int y1 = std::min(fHeight - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      double w[3];
      for (int k = 0; k < 3; ++k) {
        const Point& a = p[(k + 1) % 3];
        const Point& b = p[(k + 2) % 3];
        // The weight of corner k comes from the edge opposite it: 1 at the corner, 0 on that edge.
        // The three add up to 1.
        w[k] = ((b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y)) / area;
      }
      // A weight of zero counts as inside, so a pixel centre on a shared edge is tried by both
      // triangles and leaves no gap.
      if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
      const double depth = w[0] * p[0].depth + w[1] * p[1].depth + w[2] * p[2].depth;
      if (!DepthPasses(x, y, depth)) continue;
      const double u = w[0] * v[0]->u + w[1] * v[1]->u + w[2] * v[2]->u;
      const double t = w[0] * v[0]->v + w[1] * v[1]->v + w[2] * v[2]->v;
      // Writes all four bytes, alpha included, straight over the old pixel.
      Sample(texture, u, t, &fColour[(std::size_t(y) * fWidth + x) * 4]);
    }
}

void GlobeRasterizer::TriangleStrip(const TexturedVertex* vertices, std::size_t count, const Matrix4& m,
                                    const EarthGLCore::Texture& texture) {
  // A zero size would make the wrap in Sample take a remainder by zero.
  if (texture.Width() == 0 || texture.Height() == 0) return;
  // Adding to i rather than subtracting from the unsigned count keeps counts below 3 from
  // wrapping; 5 vertices give 3 triangles.
  for (std::size_t i = 0; i + 2 < count; ++i) {
    const TexturedVertex* v[3] = {&vertices[i], &vertices[i + 1], &vertices[i + 2]};
    Point p[3];
    for (int k = 0; k < 3; ++k) p[k] = Transform(v[k]->x, v[k]->y, v[k]->z, m);
    Triangle(p, v, texture);
  }
}

// Steps one pixel at a time along the longer axis; the end pixel belongs to the next
// segment unless this is the last one.
void GlobeRasterizer::Segment(const Point& a, const Point& b, const ColoredVertex& ca, const ColoredVertex& cb,
                              bool last) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // At least one step, so a segment of no length does not divide by zero. dx = 3.2 with dy = 1
  // takes 4 steps.
  const int steps = std::max(1, int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
  const int end = last ? steps : steps - 1;
  for (int s = 0; s <= end; ++s) {
    const double t = double(s) / steps;
    const int x = int(std::floor(a.x + t * dx)), y = int(std::floor(a.y + t * dy));
    // Pixels outside are skipped singly; the segment itself is not shortened to the picture.
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) continue;
    if (!DepthPasses(x, y, a.depth + t * (b.depth - a.depth))) continue;
    const float f = float(t);
    Blend(x, y, ca.r + f * (cb.r - ca.r), ca.g + f * (cb.g - ca.g), ca.b + f * (cb.b - ca.b),
          ca.a + f * (cb.a - ca.a));
  }
}

void GlobeRasterizer::LineStrip(const ColoredVertex* vertices, std::size_t count, const Matrix4& m) {
  for (std::size_t i = 0; i + 1 < count; ++i)
    Segment(Transform(vertices[i].x, vertices[i].y, vertices[i].z, m),
            Transform(vertices[i + 1].x, vertices[i + 1].y, vertices[i + 1].z, m), vertices[i], vertices[i + 1],
            i + 2 == count);
}

void GlobeRasterizer::Lines(const ColoredVertex* vertices, std::size_t count, const Matrix4& m) {
  // An odd vertex at the end has no partner and is ignored.
  for (std::size_t i = 0; i + 1 < count; i += 2)
    Segment(Transform(vertices[i].x, vertices[i].y, vertices[i].z, m),
            Transform(vertices[i + 1].x, vertices[i + 1].y, vertices[i + 1].z, m), vertices[i], vertices[i + 1], true);
}

cairo_surface_t* GlobeRasterizer::NewSurface() const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fWidth, fHeight);
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // The stride is in bytes and may exceed fWidth * 4, so rows are found through it.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < fHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < fWidth; ++x) {
      const unsigned char* p = Pixel(x, y);
      const unsigned a = p[3];
      // ARGB32 holds colours premultiplied by alpha in one native-endian word. Adding 127 rounds:
      // 200 at alpha 128 gives 25727 / 255 = 100, and 255 gives alpha itself.
      auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
      row[x] = (uint32_t(a) << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace Platform
