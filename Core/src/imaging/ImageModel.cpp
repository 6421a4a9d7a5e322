/*
 * Builds raster images over a pixel map and gives access to their pixels. A request enters through
 * NewImageModelRaster, where ChooseImageModelLayout settles the storage width and NewOfWidth turns
 * that width and the alpha flag into template arguments. Point reads go through Sample, which
 * takes a model point to a pixel with the device matrix, while raw writes skip that step, convert
 * the colour with ColorToPixel and store it in the map. Writes also record which tiles changed,
 * either at once or through a PendingMark that the caller has to flush at the end. Shape calls
 * build geometry that ends in Path or Polygon and leave the pixels alone.
 */
#include "ImageModel.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>

#include "CurveSampling.h"
#include "ImageTiling.h"
#include "NormalCurve.h"
#include "PixelFormatTransform.h"
#include "Transcendental.h"

const char* IImageModel::ImageModelError::what() const noexcept {
  switch (fCode) {
    case illegalBitCount:
      return "ImageModelError: illegalBitCount";
    case incoherentColorModel:
      return "ImageModelError: incoherentColorModel";
    default:
      return "ImageModelError: unknown error";
  }
}

// Computes the width from the channel count, then asks PixelLayoutOf whether that width can hold
// the colour kind. It throws before a pixel map is allocated, so a refused request costs nothing.
ImageModelLayout ChooseImageModelLayout(const IColorSpace& space, unsigned bitsPerChannel, bool alpha) {
  const ColorSpaces kind = space.GetColorSpace();
  const unsigned n = space.GetChannelCount() + (alpha ? 1 : 0);
  // Without channels the division by n below would be by zero.
  if (n == 0) throw IImageModel::ImageModelError(IImageModel::ImageModelError::illegalBitCount);
  const unsigned requested = bitsPerChannel < 9 ? 8 : bitsPerChannel > 16 ? 16 : bitsPerChannel;
  // Rounds up to whole bytes: three channels of 10 bits need 30 bits, so (30 + 7) / 8 * 8 gives
  // 32, and the reported channel width stays min(10, 32 / 3) = 10.
  unsigned bits = (requested * n + 7) / 8 * 8;
  // Five channels of 16 bits ask for 80 bits and are held to 64, which lowers the channel width to
  // min(16, 64 / 5) = 12. The layout test below still decides whether such a pixel is accepted.
  if (bits > 64) bits = 64;
  const unsigned channelBits = std::min(requested, bits / n);
  // No 56-bit raster is instantiated, so the pixel is widened before the layout is looked up and
  // the test applies to the width really stored.
  if (bits == 56) bits = 64;
  // Only layouts that keep the colour and, with alpha, its transparency.
  const PixelLayout layout = PixelLayoutOf(bits, kind, alpha);
  if (!layout.carried || kind == ColorSpaces::Spot || (alpha && !layout.hasTransparency))
    throw IImageModel::ImageModelError(IImageModel::ImageModelError::illegalBitCount);
  return {bits, channelBits};
}

namespace {

// Premultiplied source over destination on pixels of colorUnits samples and the
// transparency after them, as (colour, alpha) pairs.
template <class ST>
uint64_t CompositeUnits(uint64_t destination, uint64_t source, unsigned colorUnits) {
  // Unit 0 sits in the lowest bits and the transparency directly above the last colour unit. With
  // three 8-bit colours these are bits 0 to 23, and the transparency is bits 24 to 31.
  constexpr unsigned unitBits = 8 * sizeof(ST);
  constexpr uint64_t mask = (uint64_t(1) << unitBits) - 1;
  auto unit = [](uint64_t pixel, unsigned i) { return ST((pixel >> (unitBits * i)) & mask); };
  // A pixel with transparency alone still needs one pair, so its missing colour is filled with 0.
  // The arrays hold four pairs, which limits colorUnits to 4.
  const unsigned pairs = colorUnits ? colorUnits : 1;
  ST dst[8], src[8];
  for (unsigned i = 0; i < pairs; ++i) {
    dst[2 * i] = colorUnits ? unit(destination, i) : ST(0);
    src[2 * i] = colorUnits ? unit(source, i) : ST(0);
    // Each colour gets its own copy of the pixel's transparency, so one two-channel routine serves
    // every number of colours.
    dst[2 * i + 1] = unit(destination, colorUnits);
    src[2 * i + 1] = unit(source, colorUnits);
  }
  PixelFormatTransform::CompositePixels<ST, 2>(dst, src, pairs);
  uint64_t result = 0;
  for (unsigned i = 0; i < colorUnits; ++i) result |= uint64_t(dst[2 * i]) << (unitBits * i);
  // All pairs started with the same two transparencies, so the first one's result stands for the
  // pixel. Bits above the transparency unit come out as 0.
  return result | uint64_t(dst[1]) << (unitBits * colorUnits);
}

// A finished polygon through the points.
std::shared_ptr<IPlanePolygon> PolygonThrough(std::initializer_list<Vector2> points) {
  auto polygon = NewPlanePolygon(unsigned(points.size()));
  for (const Vector2& p : points) polygon->Add(p);
  polygon->End();
  return polygon;
}

// Guards the narrowing to 32 bits: where unsigned long has 64 bits, a side of 4294967296 would
// otherwise wrap to 0 and give an empty map.
uint32_t CheckedSide(unsigned long pixels) {
  if (pixels > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  return uint32_t(pixels);
}

}  // namespace

// The initialisers depend on the member order in the class: fKind reads fSpace, fLayout reads
// fKind, and the tiled view shares fMap. The space parameter has been moved from by then, so
// fSpace is used instead; it must not be null, which NewImageModelRaster checks. A channelBits of
// 0 gives a view of 0 samples rather than a division by zero.
template <unsigned bits, bool alpha>
ImageModelRaster<bits, alpha>::ImageModelRaster(unsigned long columns, unsigned long rows, ColorSpacePtr space,
                                                unsigned channelBits, const Vector2& resolution,
                                                const DistanceUnits& units)
    : fUnits(units),
      fResolution(resolution),
      fSpace(std::move(space)),
      fKind(fSpace->GetColorSpace()),
      fLayout(PixelLayoutOf(bits, fKind, alpha)),
      fChannelBits(uint8_t(channelBits)),
      fMap(std::make_shared<PixelMap<bits>>(CheckedSide(columns), CheckedSide(rows))),
      fTiledImage(std::make_shared<ImageTiling::Ptr<bits>>(fMap, channelBits ? bits / channelBits : 0)) {}

// The shared pointer takes over the raw map, so the map must come from new and have no other
// owner. Whoever copies the pointer from GetPixelMap keeps the map alive beyond the model.
template <unsigned bits, bool alpha>
ImageModelRaster<bits, alpha>::ImageModelRaster(PixelMap<bits>* map, ColorSpacePtr space, unsigned channelBits,
                                                const Vector2& resolution, const DistanceUnits& units)
    : fUnits(units),
      fResolution(resolution),
      fSpace(std::move(space)),
      fKind(fSpace->GetColorSpace()),
      fLayout(PixelLayoutOf(bits, fKind, alpha)),
      fChannelBits(uint8_t(channelBits)),
      fMap(map) {
  ResetMatrix();
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::DeviceResolution(Vector2& resolution, DistanceUnits& units) const {
  resolution = fResolution;
  units.Replace(fUnits);
}

template <unsigned bits, bool alpha>
std::shared_ptr<IGraphicsState> ImageModelRaster<bits, alpha>::State() {
  return std::make_shared<CGraphicsState>(fState);
}

// Replaces the current state only; states already pushed on fStacks stay there and come back with
// the matching pops.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::SetState(std::shared_ptr<IGraphicsState> state) {
  fState = GraphicsStateRaster(state);
}

// Leaves x and y unset when it returns false, so callers must test the result first.
template <unsigned bits, bool alpha>
bool ImageModelRaster<bits, alpha>::Sample(const Vector2& p, unsigned& x, unsigned& y) const {
  const Vector2 q = DeviceMatrix().Apply(p);
  // Ties to even under the default rounding mode; NaN fails both tests.
  const double u = std::nearbyint(q.x), v = std::nearbyint(q.y);
  // The test comes after rounding and before the casts, because converting a double outside the
  // range of unsigned is undefined. With 10 columns, 9.4 rounds to 9 and is inside, 9.5 rounds to
  // 10 and is outside, and -0.5 rounds to -0, which counts as column 0.
  if (!(u >= 0 && u < double(Columns())) || !(v >= 0 && v < double(Rows()))) return false;
  x = unsigned(u);
  y = unsigned(v);
  return true;
}

template <unsigned bits, bool alpha>
std::shared_ptr<IColor> ImageModelRaster<bits, alpha>::GetColor(const Vector2& p) const {
  unsigned x, y;
  if (!Sample(p, x, y)) return nullptr;
  return PixelToColor<bits>(*fSpace, fMap->Get(x, y), alpha);
}

template <unsigned bits, bool alpha>
bool ImageModelRaster<bits, alpha>::GetColor(IColor& color, const Vector2& p) const {
  unsigned x, y;
  if (!Sample(p, x, y)) return false;
  PixelToColorBase<bits>(color.Base(), fMap->Get(x, y), alpha);
  return true;
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) {
  fMap->SetAndMark(x, y, ColorToPixel<bits>(fKind, color, alpha));
}

// Blends by reading the pixel, compositing and storing it again. These are separate steps, so two
// threads composing the same pixel could lose one of the colours.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::ComposeUnmarked(const IColor& color, unsigned x, unsigned y) {
  typedef typename PixelMap<bits>::Pixel Pixel;
  const Pixel source = ColorToPixel<bits>(fKind, color, alpha);
  // With no transparency to blend by, the source simply replaces the pixel.
  if (!alpha || !fLayout.carried || !fLayout.hasTransparency) {
    fMap->Set(x, y, source);
    return;
  }
  const uint64_t old = fMap->Get(x, y);
  const uint64_t result = fLayout.unitBits == 8 ? CompositeUnits<unsigned char>(old, source, fLayout.colorUnits)
                                                : CompositeUnits<unsigned short>(old, source, fLayout.colorUnits);
  fMap->Set(x, y, Pixel(result));
}

// The mark follows the pixel, so that whoever collects the changed tiles does not take the mark
// before the new colour is stored.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) {
  ComposeUnmarked(color, x, y);
  fMap->MarkPixel(x, y);
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y,
                                                                PendingMark& pending) {
  ComposeUnmarked(color, x, y);
  DeferMark(x, y, pending);
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y,
                                                              PendingMark& pending) {
  fMap->Set(x, y, ColorToPixel<bits>(fKind, color, alpha));
  DeferMark(x, y, pending);
}

// Called after the pixel is stored. While the writer stays in one tile this is a single
// comparison; the map is marked only when the tile changes. The last tile remains owed until the
// caller runs FlushMark.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::DeferMark(unsigned x, unsigned y, PendingMark& pending) {
  // Packs the tile row into the high 32 bits and the column into the low 32: column 3 of row 2
  // becomes 0x200000003, which FlushMark splits again into MarkTile(3, 2).
  const uint64_t tile = uint64_t(y / PixelMap<bits>::kTileHeight) << 32 | (x / PixelMap<bits>::kTileWidth);
  if (tile == pending.tile) return;
  // The old tile has to be flushed before the new one is stored, since FlushMark reads
  // pending.tile and then resets it.
  FlushMark(pending);
  pending.tile = tile;
}

// UINT64_MAX means that no tile is owed, so a second flush in a row does nothing.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::FlushMark(PendingMark& pending) {
  if (pending.tile != UINT64_MAX) fMap->MarkTile(pending.tile & 0xFFFFFFFFu, pending.tile >> 32);
  pending.tile = UINT64_MAX;
}

// Uses the same conversion as WritePixelToRawCoordinate, so a row of these values stores the same
// pixels as single writes would. The colour is not blended, even with alpha.
template <unsigned bits, bool alpha>
bool ImageModelRaster<bits, alpha>::RawPixelValue(const IColor& color, uint64_t& value) const {
  value = ColorToPixel<bits>(fKind, color, alpha);
  return true;
}

// Cuts the run at tile borders so that each piece lies in one tile and needs one mark. The caller
// keeps x + count and y inside the image, as nothing is tested here; a count of 0 writes and marks
// nothing.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::WriteRawRow(unsigned x, unsigned y, const uint64_t* values, unsigned count) {
  typedef PixelMap<bits> Map;
  typedef typename Map::Pixel Pixel;
  constexpr unsigned tileWidth = Map::kTileWidth;
  Map& map = *fMap;
  // The sum is taken in 64 bits, so a large x and count cannot wrap.
  const uint64_t end = uint64_t(x) + count;
  for (uint64_t left = x; left < end;) {
    // If tiles were 64 pixels wide, a run of 10 from x = 60 would split into columns 60 to 63 and
    // 64 to 69, the second starting at values + 4.
    const uint64_t right = std::min(end, (left / tileWidth + 1) * tileWidth);
    const uint64_t* v = values + (left - x);
    if constexpr (Map::kPixelsPerWord == 1) {
      // The run is consecutive words of one tile row.
      map.SetRun(unsigned(left), y, v, right - left);
    } else {
      // Pixels that do not fill exactly one word each cannot go in as a run of words, so they are
      // set one at a time.
      for (uint64_t i = left; i < right; ++i) map.Set(unsigned(i), y, Pixel(v[i - left]));
    }
    map.MarkTile(left / tileWidth, y / Map::kTileHeight);
    left = right;
  }
}

// Reads the current location without moving it, so a second call starts from the same point.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::Line(const Vector2& v) {
  const Vector2 from = Location();
  LineTo(Vector2(from.x + v.x, from.y + v.y));
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::LineTo(const Vector2& p) {
  Polygon(PolygonThrough({Location(), p}));
}

// The rectangle is centred on p, with w and h as full side lengths. At angle 0 with p = (10, 20),
// w = 4 and h = 2, the corners are (8, 19), (8, 21), (12, 21) and (12, 19); the first is repeated
// to close the outline.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::RectangleAt(const Vector2& p, double w, double h, vrm::Radians angle) {
  double sine, cosine;
  SinCos(angle, &sine, &cosine);
  const GraphicsMatrix place(cosine, -sine, sine, cosine, p.x, p.y);
  Polygon(PolygonThrough({place.Apply(Vector2(-w / 2, -h / 2)), place.Apply(Vector2(-w / 2, h / 2)),
                          place.Apply(Vector2(w / 2, h / 2)), place.Apply(Vector2(w / 2, -h / 2)),
                          place.Apply(Vector2(-w / 2, -h / 2))}));
}

template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::EllipseAt(const Vector2& p, double w, double h, vrm::Radians angle) {
  double sine, cosine;
  SinCos(angle, &sine, &cosine);
  auto path = IPlanePath::NewWritable();
  // The curve starts at the end of the w axis and sweeps a full turn. Here w and h are semi-axes,
  // unlike in RectangleAt: at angle 0 with p = (10, 20) and w = 4 the start is (14, 20).
  path->Add(NewEllipse(Vector2(p.x + w * cosine, p.y + w * sine), w, h, angle, vrm::Radians(0),
                       vrm::Radians(2 * vrm::pi)));
  path->EndPath();
  Path(path);
}

// Takes each curve to device units, samples it into runs, then samples the stroke edges as curves
// offset from each run. A null path is ignored.
template <unsigned bits, bool alpha>
void ImageModelRaster<bits, alpha>::Path(std::shared_ptr<IPlanePath::IReadable> path) {
  if (!path) return;
  const double weight = StrokeWeight();
  // An unset pen hang counts as centred.
  const double hang = std::isnan(PenHang()) ? IMpenCenter : PenHang();
  const GraphicsMatrix toDevice = DeviceMatrix();
  for (const IPlanePath::CurvePtr& curve : *path) {
    const TransformedCurve onDevice(curve, toDevice);
    ParameterVectorListArray runs;
    PopulateParameterVectorList(runs, onDevice);
    // Without a finite weight there is no band to offset, so only the curve itself is sampled.
    if (!std::isfinite(weight)) continue;
    for (const ParameterVectorListPtr& run : runs) {
      // The edges of the stroke band; the path itself where the band ends on it.
      const double inner = hang == IMpenOutside ? 0 : hang == IMpenInside ? -weight : (hang - 1) / 2 * weight;
      const double outer = hang == IMpenOutside ? weight : hang == IMpenInside ? 0 : (hang + 1) / 2 * weight;
      for (double offset : {inner, outer}) {
        if (offset == 0) continue;
        ParameterVectorListArray edgeRuns;
        PopulateParameterVectorList(edgeRuns, NormalCurve(*run, offset));
      }
    }
  }
}

// The member templates are defined in this source file, so other sources can link only to the
// widths listed here. A new width needs both alpha variants here and a case in
// NewImageModelRaster.
template class ImageModelRaster<8, false>;
template class ImageModelRaster<8, true>;
template class ImageModelRaster<16, false>;
template class ImageModelRaster<16, true>;
template class ImageModelRaster<24, false>;
template class ImageModelRaster<24, true>;
template class ImageModelRaster<32, false>;
template class ImageModelRaster<32, true>;
template class ImageModelRaster<40, false>;
template class ImageModelRaster<40, true>;
template class ImageModelRaster<48, false>;
template class ImageModelRaster<48, true>;
template class ImageModelRaster<64, false>;
template class ImageModelRaster<64, true>;

namespace {

template <unsigned bits>
std::shared_ptr<IImageModel> NewOfWidth(unsigned long columns, unsigned long rows, ColorSpacePtr space,
                                        unsigned channelBits, const Vector2& resolution, const DistanceUnits& units,
                                        bool alpha) {
  if (alpha)
    return std::make_shared<ImageModelRaster<bits, true>>(columns, rows, std::move(space), channelBits, resolution,
                                                          units);
  return std::make_shared<ImageModelRaster<bits, false>>(columns, rows, std::move(space), channelBits, resolution,
                                                         units);
}

// Divides the length by the unit to get a plain number, then multiplies by the pixels per unit:
// 1.01 units at 72 pixels each is 72.72, which becomes 73 pixels.
unsigned long PixelsOf(const DistanceUnits& length, const DistanceUnits& units, double resolution) {
  const double pixels = (length / units) * resolution;
  // Written as a negated range test so that NaN is refused as well. The upper limit is a whole
  // number, so rounding up afterwards cannot pass it.
  if (!(pixels >= 0 && pixels <= double(std::numeric_limits<uint32_t>::max())))
    throw std::out_of_range("ImageModel: size out of range");
  return (unsigned long)std::ceil(pixels);
}

}  // namespace

std::shared_ptr<IImageModel> NewImageModelRaster(unsigned long columns, unsigned long rows, ColorSpacePtr space,
                                                 unsigned char bitsPerChannel, const Vector2& resolution,
                                                 DistanceUnits units, bool alpha) {
  // Tested first because the layout is chosen from the space itself.
  if (!space) throw IImageModel::ImageModelError(IImageModel::ImageModelError::incoherentColorModel);
  const ImageModelLayout layout = ChooseImageModelLayout(*space, bitsPerChannel, alpha);
  switch (layout.bits) {
    case 8:
      return NewOfWidth<8>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    case 16:
      return NewOfWidth<16>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    case 24:
      return NewOfWidth<24>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    case 32:
      return NewOfWidth<32>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    case 40:
      return NewOfWidth<40>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    case 48:
      return NewOfWidth<48>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
    // The layout is one of seven widths, so what reaches this case is 64, including the layouts
    // widened from 56.
    default:
      return NewOfWidth<64>(columns, rows, std::move(space), layout.channelBits, resolution, units, alpha);
  }
}

// The width is scaled by resolution.x and the height by resolution.y, both counted per one of
// units. Sizes are converted before the other overload runs, so a bad length is reported ahead of
// a null colour space.
std::shared_ptr<IImageModel> NewImageModelRaster(DistanceUnits width, DistanceUnits height, ColorSpacePtr space,
                                                 unsigned char bitsPerChannel, const Vector2& resolution,
                                                 DistanceUnits units, bool alpha) {
  return NewImageModelRaster(PixelsOf(width, units, resolution.x), PixelsOf(height, units, resolution.y),
                             std::move(space), bitsPerChannel, resolution, units, alpha);
}
