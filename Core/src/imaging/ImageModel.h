#pragma once
// Software raster images: a rectangle of pixels in one colour space with a
// physical resolution and a graphics state, read, written and composited pixel
// by pixel. The pixels live in a pixel map.
#include <cstdint>
#include <exception>
#include <memory>

#include "Color.h"
#include "ColorSpace.h"
#include "DistanceUnits.h"
#include "GraphicsState.h"
#include "IPlanePath.h"
#include "ITiledImage.h"
#include "PixelMap.h"
#include "PixelToColor.h"
#include "PlanePolygon.h"

class IImageModel : public virtual IGraphicsState {
 public:
  class ImageModelError : public std::exception {
   public:
    enum Code : uint32_t { illegalBitCount = 0, incoherentColorModel = 1 };
    explicit ImageModelError(uint32_t code) noexcept : fCode(code) {}
    const char* what() const noexcept override;
    uint32_t Code() const noexcept { return fCode; }

   private:
    uint32_t fCode;
  };

  virtual void DeviceResolution(Vector2& resolution, DistanceUnits& units) const = 0;
  virtual Vector2 DeviceToModel() const = 0;
  virtual unsigned long Columns() const = 0;
  virtual unsigned long Rows() const = 0;
  virtual ColorSpacePtr GetColorSpace() const = 0;
  virtual unsigned ChannelCount() const = 0;
  virtual unsigned ChannelBitCount() const = 0;
  virtual unsigned PixelBitCount() const = 0;
  virtual bool HasAlpha() const = 0;
  // Empty for a model made over an existing pixel map.
  virtual std::shared_ptr<ITiledImage> GetTiledImage() const = 0;

  // An independent copy of the current state; the colours are shared.
  virtual std::shared_ptr<IGraphicsState> State() = 0;
  virtual void SetState(std::shared_ptr<IGraphicsState> state) = 0;
  virtual void PushState() = 0;
  virtual void PopState() = 0;
  virtual void PushPenState() = 0;
  virtual void PopPenState() = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;

  // Shapes from the current location in model coordinates. The raster model
  // prepares their geometry and writes no pixel.
  virtual void Line(const Vector2& v) = 0;
  virtual void Line(double dx, double dy) = 0;
  virtual void LineTo(const Vector2& p) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void Ellipse(double w, double h, vrm::Radians angle) = 0;
  // Semi-axis w along (cos angle, sin angle) and h across it.
  virtual void EllipseAt(const Vector2& p, double w, double h, vrm::Radians angle) = 0;
  virtual void Rectangle(double w, double h, vrm::Radians angle) = 0;
  virtual void RectangleAt(const Vector2& p, double w, double h, vrm::Radians angle) = 0;
  virtual void Path(std::shared_ptr<IPlanePath::IReadable> path) = 0;
  virtual void Polygon(std::shared_ptr<IPlanePolygon> polygon) = 0;

  // The colour of the pixel under the model point (rounded ties to even), or
  // empty outside the image or for a kind the pixel width does not carry.
  virtual std::shared_ptr<IColor> GetColor(const Vector2& p) const = 0;
  // false outside the image, leaving the colour; PixelToColorError for a kind the width does not carry.
  virtual bool GetColor(IColor& color, const Vector2& p) const = 0;
  // Raw pixel coordinates, without the device matrix or a range test; any
  // number of threads may write distinct storage words at once.
  virtual void WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) = 0;
  // Premultiplied colour over the pixel; the same as writing without alpha.
  virtual void ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) = 0;

  // The tile whose changed mark a writer still owes; one writer's own.
  struct PendingMark {
    uint64_t tile = UINT64_MAX;
  };
  // As ComposePixelToRawCoordinate, but the pixel's tile is marked changed only once the writer
  // moves on to another tile or flushes: one mark for a run of pixels in one tile, always after
  // them. A writer that shares its rows' marks with other threads saves their contention.
  virtual void ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y, PendingMark& pending) {
    ComposePixelToRawCoordinate(color, x, y);
    (void)pending;
  }
  virtual void WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y, PendingMark& pending) {
    WritePixelToRawCoordinate(color, x, y);
    (void)pending;
  }
  // Marks the tile still owed, if any.
  virtual void FlushMark(PendingMark& pending) { pending.tile = UINT64_MAX; }

  // The raw row path: a colour as the storage value WritePixelToRawCoordinate would write,
  // false for a model without the path (its writers go pixel by pixel).
  virtual bool RawPixelValue(const IColor& color, uint64_t& value) const {
    (void)color;
    (void)value;
    return false;
  }
  // Writes count values of RawPixelValue to row y from column x on, as many pixel writes
  // would, and marks each tile of the run after its pixels. Only where RawPixelValue answers.
  virtual void WriteRawRow(unsigned x, unsigned y, const uint64_t* values, unsigned count) {
    (void)x, (void)y, (void)values, (void)count;
  }
};

// The pixel layout a request gives.
struct ImageModelLayout {
  unsigned bits;         // 8, 16, 24, 32, 40, 48 or 64 (56-bit layouts are held in 64)
  unsigned channelBits;  // the bits per channel reported
};
// ImageModelError illegalBitCount for a layout whose kind and alpha the pixel conversions cannot
// write and read back (24-bit gray with alpha, 40-bit RGB, 48-bit RGB with alpha, spot colours ...).
ImageModelLayout ChooseImageModelLayout(const IColorSpace& space, unsigned bitsPerChannel, bool alpha);

template <unsigned bits, bool alpha>
class ImageModelRaster : public virtual IImageModel, public CGraphicsState {
 public:
  // A new pixel map of columns x rows, all 0, with a tiled view of bits / channelBits samples.
  ImageModelRaster(unsigned long columns, unsigned long rows, ColorSpacePtr space, unsigned channelBits,
                   const Vector2& resolution, const DistanceUnits& units);
  // Adopts the map (deleted with the model); no tiled view.
  ImageModelRaster(PixelMap<bits>* map, ColorSpacePtr space, unsigned channelBits, const Vector2& resolution,
                   const DistanceUnits& units);

  void DeviceResolution(Vector2& resolution, DistanceUnits& units) const override;
  Vector2 DeviceToModel() const override { return DeviceMatrix().Apply(fResolution); }
  unsigned long Columns() const override { return fMap->Width(); }
  unsigned long Rows() const override { return fMap->Height(); }
  ColorSpacePtr GetColorSpace() const override { return fSpace; }
  unsigned ChannelCount() const override { return fSpace->GetChannelCount() + (alpha ? 1 : 0); }
  unsigned ChannelBitCount() const override { return fChannelBits; }
  unsigned PixelBitCount() const override { return bits; }
  bool HasAlpha() const override { return alpha; }
  std::shared_ptr<ITiledImage> GetTiledImage() const override { return fTiledImage; }

  std::shared_ptr<IGraphicsState> State() override;
  void SetState(std::shared_ptr<IGraphicsState> state) override;
  void PushState() override { fStacks.PushState(fState); }
  void PopState() override { fStacks.PopState(fState); }
  void PushPenState() override { fStacks.PushPenState(fState); }
  void PopPenState() override { fStacks.PopPenState(fState); }
  void PushMatrix() override { fStacks.PushMatrix(fState); }
  void PopMatrix() override { fStacks.PopMatrix(fState); }

  void Line(const Vector2& v) override;
  void Line(double dx, double dy) override { Line(Vector2(dx, dy)); }
  void LineTo(const Vector2& p) override;
  void LineTo(double x, double y) override { LineTo(Vector2(x, y)); }
  void Ellipse(double w, double h, vrm::Radians angle) override { EllipseAt(Location(), w, h, angle); }
  void EllipseAt(const Vector2& p, double w, double h, vrm::Radians angle) override;
  void Rectangle(double w, double h, vrm::Radians angle) override { RectangleAt(Location(), w, h, angle); }
  void RectangleAt(const Vector2& p, double w, double h, vrm::Radians angle) override;
  // Samples the path in device units and the two edges of its stroke band.
  void Path(std::shared_ptr<IPlanePath::IReadable> path) override;
  void Polygon(std::shared_ptr<IPlanePolygon>) override {}

  std::shared_ptr<IColor> GetColor(const Vector2& p) const override;
  bool GetColor(IColor& color, const Vector2& p) const override;
  void WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) override;
  void ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y) override;
  void ComposePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y, PendingMark& pending) override;
  void WritePixelToRawCoordinate(const IColor& color, unsigned x, unsigned y, PendingMark& pending) override;
  void FlushMark(PendingMark& pending) override;
  bool RawPixelValue(const IColor& color, uint64_t& value) const override;
  void WriteRawRow(unsigned x, unsigned y, const uint64_t* values, unsigned count) override;

  const std::shared_ptr<PixelMap<bits>>& GetPixelMap() const { return fMap; }

 private:
  // Composes the pixel and leaves its tile unmarked.
  void ComposeUnmarked(const IColor& color, unsigned x, unsigned y);
  // Owes the mark of the pixel's tile, marking the tile owed before when it is another.
  void DeferMark(unsigned x, unsigned y, PendingMark& pending);
  // The pixel under the model point, false outside.
  bool Sample(const Vector2& p, unsigned& x, unsigned& y) const;

  GraphicsStateStacks fStacks;
  DistanceUnits fUnits;
  Vector2 fResolution;
  ColorSpacePtr fSpace;
  ColorSpaceKind fKind;
  PixelLayout fLayout;
  uint8_t fChannelBits;
  std::shared_ptr<PixelMap<bits>> fMap;
  std::shared_ptr<ITiledImage> fTiledImage;
};

// A model of the layout ChooseImageModelLayout gives, all pixels 0.
std::shared_ptr<IImageModel> NewImageModelRaster(unsigned long columns, unsigned long rows, ColorSpacePtr space,
                                                 unsigned char bitsPerChannel, const Vector2& resolution,
                                                 DistanceUnits units, bool alpha);
// Lengths become columns and rows at the resolution, rounded away from zero.
std::shared_ptr<IImageModel> NewImageModelRaster(DistanceUnits width, DistanceUnits height, ColorSpacePtr space,
                                                 unsigned char bitsPerChannel, const Vector2& resolution,
                                                 DistanceUnits units, bool alpha);
