/*
 * Turns coastline and border polylines from the map databases into an RGB world picture and keeps
 * it as a PNG. Coast pieces are read in radians, joined into rings by matching end keys, projected
 * to pixels with longitudes unwrapped, then filled and stroked with cairo and copied to a packed
 * bitmap. Borders skip the joining because they are stroked and not filled. A usable cached
 * picture ends the work early, and drawing happens only without one.
 */
#include "PoliticalTexture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "AppStartup.h"
#include "CairoGraphicsPort.h"
#include "File.h"
#include "PostedFailures.h"
#include "SpecialFolders.h"
#include "VectorDatabaseReader.h"

namespace Platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

typedef std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Surface;

struct Colour {
  double r, g, b;
};
constexpr Colour kOcean = {0.66, 0.79, 0.90}, kLand = {0.95, 0.91, 0.76}, kCoast = {0.25, 0.38, 0.55},
                 kBorder = {0.70, 0.16, 0.16};

// A database polyline: its vertices (longitude, latitude in radians) and the keys of its
// two ends, by which pieces of one coastline are found and joined.
struct Piece {
  std::vector<std::pair<double, double>> points;
  // Equal keys mean that the piece is closed; joining changes them together with the points.
  uint64_t first = 0, last = 0;
};

// A vertex to 1e-8 radians, the date line's two sides as one.
uint64_t EndKey(double lambda, double phi) {
  // Longitude +pi is folded onto -pi, so a piece that stops at the eastern edge and one that
  // starts at the western edge get the same key.
  if (lambda >= kPi - 1e-9) lambda -= 2 * kPi;
  // Latitude fills the upper 32 bits and longitude the lower. Both are shifted to start at 0, and
  // a full turn is about 6.28e8, which fits 32 bits, so the halves don't mix. Latitude 0,
  // longitude 0 gives 157079633 and 314159265.
  return uint64_t(std::llround((phi + kPi / 2) * 1e8)) << 32 | uint64_t(std::llround((lambda + kPi) * 1e8));
}

std::vector<Piece> ReadPieces(const UTF8String& path, const char* coverage) {
  std::vector<Piece> pieces;
  if (!File::Exist(path)) return pieces;
  VectorDatabaseReader reader(path);
  NextSegment* segments = reader.Segment(UTF8String(coverage));
  if (!segments) return pieces;
  std::vector<DBSegment> segment;
  StyleHierarchy::Path found;
  unsigned n = 0;
  while (segments->Next(segment, &n, found) != NextSegment::kStatusNoMore) {
    Piece piece;
    for (const DBSegment& vertex : segment) {
      const Spherical s = vertex.point;
      // A vertex that is not finite is left out, and its neighbours become adjacent.
      if (!std::isfinite(s.phi) || !std::isfinite(s.lambda)) continue;
      piece.points.emplace_back(s.lambda, s.phi);
    }
    // front() and back() below are undefined on an empty vector.
    if (piece.points.empty()) continue;
    piece.first = EndKey(piece.points.front().first, piece.points.front().second);
    piece.last = EndKey(piece.points.back().first, piece.points.back().second);
    // A single point makes no line. The later steps rely on at least two vertices, as they index
    // the first and last coordinates unchecked.
    if (piece.points.size() >= 2) pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Joins pieces end to start (or end to end, one reversed) until each is closed or no
// piece continues it.
std::vector<Piece> JoinPieces(std::vector<Piece> pieces) {
  // Only open pieces are indexed. A closed one can't be spliced into another ring, yet the main
  // loop still passes it on.
  std::multimap<uint64_t, size_t> byFirst, byLast;
  for (size_t k = 0; k < pieces.size(); ++k)
    if (pieces[k].first != pieces[k].last) {
      byFirst.emplace(pieces[k].first, k);
      byLast.emplace(pieces[k].last, k);
    }
  std::vector<bool> used(pieces.size(), false);
  // Gives an unused piece filed under the key, or -1. Used pieces stay in the index and are
  // skipped here, so nothing has to be erased.
  auto take = [&](std::multimap<uint64_t, size_t>& index, uint64_t word) -> long {
    for (auto [at, end] = index.equal_range(word); at != end; ++at)
      if (!used[at->second]) return long(at->second);
    return -1;
  };
  std::vector<Piece> joined;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (used[k]) continue;
    // Marked before the search, because the piece is itself filed in byLast under the very key
    // that is looked up and would otherwise be joined to itself.
    used[k] = true;
    Piece ring = std::move(pieces[k]);
    // The ring grows at its end only. Each pass uses up one piece or breaks, so the loop ends.
    while (ring.first != ring.last) {
      long next = take(byFirst, ring.last);
      bool reversed = false;
      if (next < 0) {
        next = take(byLast, ring.last);
        reversed = true;
      }
      if (next < 0) break;
      used[size_t(next)] = true;
      Piece& p = pieces[size_t(next)];
      if (reversed) {
        std::reverse(p.points.begin(), p.points.end());
        // The keys turn round with the points. A ring from A to B that meets a piece from C to B
        // takes it as B to C, and C becomes the new open end.
        std::swap(p.first, p.last);
      }
      // The first point is skipped because it is the joint, which the ring already has.
      ring.points.insert(ring.points.end(), p.points.begin() + 1, p.points.end());
      ring.last = p.last;
    }
    joined.push_back(std::move(ring));
  }
  return joined;
}

// A piece in picture pixels, its longitudes unwrapped so that it never jumps across
// the date line; such a line is drawn again one picture width to each side.
std::vector<std::vector<double>> InPixels(const std::vector<Piece>& pieces) {
  const double w = kPoliticalTextureWidth, h = kPoliticalTextureHeight;
  std::vector<std::vector<double>> lines;
  for (const Piece& piece : pieces) {
    std::vector<double> xy;
    double previous = 0;
    for (auto [lambda, phi] : piece.points) {
      // Moves the longitude by whole turns to lie within pi of the previous one. From 3.1 to -3.1
      // the difference -6.2 becomes about 0.083, so the vertex lands at 3.183, some 14 pixels past
      // the right edge, instead of across the map.
      if (!xy.empty()) lambda = previous + std::remainder(lambda - previous, 2 * kPi);
      previous = lambda;
      // Longitude -pi is the left edge and latitude pi/2 the top, so y grows southwards.
      xy.push_back((lambda + kPi) / (2 * kPi) * w);
      xy.push_back((kPi / 2 - phi) / kPi * h);
    }
    lines.push_back(std::move(xy));
  }
  return lines;
}

// The shifts by which a line in unwrapped pixels shows on the picture: 0, and a picture
// width to the side where it runs past an edge.
std::vector<double> Shifts(const std::vector<double>& xy) {
  double low = xy[0], high = xy[0];
  for (size_t k = 0; k < xy.size(); k += 2) {
    low = std::min(low, xy[k]);
    high = std::max(high, xy[k]);
  }
  const double w = kPoliticalTextureWidth;
  std::vector<double> shifts;
  // The two pixels of slack keep a line whose centre is just outside but whose stroke still
  // reaches in. A line from x 2000 to 2100 gets the shifts -2048 and 0, and its part past the
  // right edge appears on the left.
  for (double dx : {-w, 0.0, w})
    if (high + dx >= -2 && low + dx <= w + 2) shifts.push_back(dx);
  return shifts;
}

void AddLine(cairo_t* cr, const std::vector<double>& xy, double dx) {
  cairo_move_to(cr, xy[0] + dx, xy[1]);
  for (size_t k = 2; k + 1 < xy.size(); k += 2) cairo_line_to(cr, xy[k] + dx, xy[k + 1]);
}

// A closed coastline as a ring; one that goes round a pole closes along that pole's edge.
void AddRing(cairo_t* cr, const std::vector<double>& xy, double dx) {
  const double w = kPoliticalTextureWidth;
  const double firstX = xy[0], lastX = xy[xy.size() - 2];
  // Whole turns round the globe between the first and last vertex: 0 for an ordinary ring, 1 or -1
  // for one round a pole.
  const double turns = std::round((lastX - firstX) / w);
  // The ends must meet within a pixel once whole turns are taken off. An open coast adds nothing
  // to the land fill but is still stroked.
  if (std::fabs(lastX - firstX - turns * w) > 1 || std::fabs(xy[1] - xy.back()) > 1) return;  // not closed
  AddLine(cr, xy, dx);
  if (turns != 0) {
    double mean = 0;
    for (size_t k = 1; k < xy.size(); k += 2) mean += xy[k];
    // The mean height of the vertices picks the pole: below the middle row, 512, it is the bottom
    // edge, otherwise the top.
    const double pole = mean / double(xy.size() / 2) > kPoliticalTextureHeight / 2 ? kPoliticalTextureHeight : 0;
    // Goes to the edge at the last x and along it to the first x; closing the path then returns to
    // the start, so the land between coast and pole is enclosed.
    cairo_line_to(cr, lastX + dx, pole);
    cairo_line_to(cr, firstX + dx, pole);
  }
  cairo_close_path(cr);
}

void Stroke(cairo_t* cr, const std::vector<std::vector<double>>& lines, const Colour& c, double width) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& line : lines)
    for (double dx : Shifts(line)) {
      AddLine(cr, line, dx);
      cairo_stroke(cr);
    }
}

GlobeBitmap FromSurface(cairo_surface_t* surface) {
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface);
  GlobeBitmap b;
  b.width = unsigned(cairo_image_surface_get_width(surface));
  b.height = unsigned(cairo_image_surface_get_height(surface));
  b.samplesPerPixel = 3;
  b.bytesPerRow = b.width * 3;
  b.bytes.resize(size_t(b.bytesPerRow) * b.height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (unsigned y = 0; y < b.height; ++y)
    for (unsigned x = 0; x < b.width; ++x) {
      uint32_t p;
      // Each pixel is a 32-bit word in native byte order, so the shifts find red, green and blue
      // on either endianness. The row step is cairo's stride, which may exceed the width times 4.
      std::memcpy(&p, data + size_t(y) * stride + x * 4, 4);
      unsigned char* q = &b.bytes[size_t(y) * b.bytesPerRow + x * 3];
      q[0] = (p >> 16) & 255;
      q[1] = (p >> 8) & 255;
      q[2] = p & 255;
    }
  return b;
}

Surface NewSurface(const GlobeBitmap& b) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(b.width), int(b.height)), cairo_surface_destroy);
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (unsigned y = 0; y < b.height; ++y)
    for (unsigned x = 0; x < b.width; ++x) {
      const unsigned char* q = &b.bytes[size_t(y) * b.bytesPerRow + x * 3];
      const uint32_t p = 0xFF000000u | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
      std::memcpy(data + size_t(y) * stride + x * 4, &p, 4);
    }
  // Tells cairo that the pixels were changed behind its back, as anything it holds for the surface
  // may be out of date.
  cairo_surface_mark_dirty(s.get());
  return s;
}

// The cache file's picture; empty when it is missing, unreadable or of another size.
GlobeBitmap ReadCache(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return GlobeBitmap();
  Surface s(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  // Cairo returns an error surface, not null, when the PNG can't be read, so the status decides.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_width(s.get()) != int(kPoliticalTextureWidth) ||
      cairo_image_surface_get_height(s.get()) != int(kPoliticalTextureHeight))
    return GlobeBitmap();
  const cairo_format_t format = cairo_image_surface_get_format(s.get());
  // FromSurface reads four bytes a pixel, which holds for these two formats.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return GlobeBitmap();
  return FromSurface(s.get());
}

}  // namespace

std::string PoliticalTextureCachePath() {
  return (std::filesystem::path(ApplicationCacheFolder()) / "EarthGLPoliticalTexture.png").string();
}

GlobeBitmap DrawPoliticalTexture(const UTF8String& databasesFolder) {
  const UTF8String folder = File::Concat(databasesFolder, UTF8String("Default"));
  const auto coasts =
      InPixels(JoinPieces(ReadPieces(File::Concat(folder, UTF8String("Coastlines.smsb")), "Coverage/Ocean/Coast")));
  // Without coasts there is no picture, while missing borders merely leave it without border
  // lines.
  if (coasts.empty()) return GlobeBitmap();
  const auto borders = InPixels(ReadPieces(File::Concat(folder, UTF8String("National borders.smsb")),
                                           "Coverage/Political boundary/International de facto"));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPoliticalTextureWidth, kPoliticalTextureHeight),
                  cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> context(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = context.get();
  cairo_set_source_rgb(cr, kOcean.r, kOcean.g, kOcean.b);
  cairo_paint(cr);
  // The rings of all coasts gather in one path, which is filled once below.
  for (const auto& ring : coasts)
    for (double dx : Shifts(ring)) AddRing(cr, ring, dx);
  cairo_set_source_rgb(cr, kLand.r, kLand.g, kLand.b);
  // Under the winding rule, overlapping rings that run the same way stay land; even-odd would turn
  // the overlap back into ocean.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  // Borders go first so that the coastlines cover them where they meet.
  Stroke(cr, borders, kBorder, 1.5);
  Stroke(cr, coasts, kCoast, 1.2);
  context.reset();
  return FromSurface(surface.get());
}

GlobeBitmap PoliticalTexture(bool* drawn) {
  if (drawn) *drawn = false;
  const std::string path = PoliticalTextureCachePath();
  GlobeBitmap b = ReadCache(path);
  if (!b.Empty()) return b;
  b = DrawPoliticalTexture(File::GetSpecialFolder(File::kSystemDatabasesFolder));
  if (b.Empty()) return b;
  // Set before storing, so it is true even when the cache file can't be written.
  if (drawn) *drawn = true;
  ErrorMessages::Pending::PostFailuresOf([&] {
    // The PNG can't be written into a folder that doesn't exist; an existing folder is no error
    // here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WritePNGFile(NewSurface(b).get(), UTF8String(path));
  });
  return b;
}

}  // namespace Platform
