/*
 * Exercises image models made by NewImageModelRaster and, where the stored words matter, the
 * ImageModelRaster behind them. Colours go in by raw pixel coordinate and are read back through
 * GetColor, which takes model coordinates with y pointing up. Writes also mark tiles, and the
 * tests read those marks through the tiled image, where reading clears them. The order of writing,
 * clearing and counting therefore matters throughout. Expected channel values reflect the stored
 * depth: an 8-bit sample s reads back as s * 257.
 */
#include "ImageModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MessageOf.h"

namespace {

// The default 70 x 40 is not a whole number of tiles, so the right and bottom tiles are only
// partly used.
std::shared_ptr<IImageModel> NewModel(ColorSpacePtr space, unsigned bitsPerChannel, bool alpha, unsigned long columns = 70,
                                      unsigned long rows = 40) {
  return NewImageModelRaster(columns, rows, std::move(space), (unsigned char)bitsPerChannel, Vector2(72, 72),
                             Inches(1), alpha);
}

// Counting clears the marks, so a call also serves to discard those left by setup.
uint64_t DirtyCount(IImageModel& model) { return model.GetTiledImage()->GetAndClearDirtyState()->count(); }

}  // namespace

TEST(ImageModel, LayoutOfEachRequest) {
  const ColorSpacePtr gray = GetDefaultGraySpace(), rgb = GetDefaultRGBSpace(), cmyk = GetDefaultCMYKSpace();
  const ColorSpacePtr lab = GetDefaultCIELabSpace();
  struct Case {
    ColorSpacePtr space;
    bool alpha;
    // requested is the depth asked for, bits the width of the resulting pixel and channelBits the
    // depth reported back. The last can differ from the request: gray at 4 is raised to 8 and at
    // 20 lowered to 16. CMYK with alpha at 16 gets 12, as five 12-bit samples take 60 of the 64
    // bits.
    unsigned requested, bits, channelBits;  // bits 0: illegalBitCount
  } cases[] = {
      {gray, false, 8, 8, 8},    {gray, false, 4, 8, 8},     {gray, false, 12, 16, 12}, {gray, false, 20, 16, 16},
      {gray, true, 8, 16, 8},    {gray, true, 16, 32, 16},   {gray, true, 10, 0, 0},    {gray, true, 14, 32, 14},
      {rgb, false, 8, 24, 8},    {rgb, false, 16, 48, 16},   {rgb, false, 10, 32, 10},  {rgb, false, 12, 0, 0},
      {rgb, false, 15, 48, 15},  {rgb, true, 8, 32, 8},      {rgb, true, 16, 64, 16},   {rgb, true, 10, 0, 0},
      {rgb, true, 12, 0, 0},     {rgb, true, 13, 64, 13},    {rgb, true, 15, 64, 15},   {lab, true, 8, 32, 8},
      {cmyk, false, 8, 32, 8},   {cmyk, false, 16, 64, 16},  {cmyk, false, 10, 40, 10}, {cmyk, false, 12, 0, 0},
      {cmyk, false, 14, 64, 14}, {cmyk, true, 8, 40, 8},     {cmyk, true, 16, 64, 12},  {cmyk, true, 9, 0, 0},
      {cmyk, true, 11, 64, 11},  {NewSpotColorSpace("Gold", nullptr), false, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(uint32_t(ColorSpaces(c.space->GetColorSpace()))) + (c.alpha ? " alpha " : " ") +
                 std::to_string(c.requested));
    // A refused layout throws from the factory, so there is no model to query.
    if (c.bits == 0) {
      EXPECT_EQ(MessageOf([&] { NewModel(c.space, c.requested, c.alpha, 2, 2); }), "ImageModelError: illegalBitCount");
      continue;
    }
    auto model = NewModel(c.space, c.requested, c.alpha, 2, 2);
    EXPECT_EQ(model->PixelBitCount(), c.bits);
    EXPECT_EQ(model->ChannelBitCount(), c.channelBits);
    EXPECT_EQ(model->HasAlpha(), c.alpha);
    EXPECT_EQ(model->GetTiledImage()->GetBitsPerPixel(), c.bits);
  }
  EXPECT_EQ(IImageModel::ImageModelError(1).what(), std::string("ImageModelError: incoherentColorModel"));
  // A code outside the known ones still has to give a message.
  EXPECT_EQ(IImageModel::ImageModelError(9).what(), std::string("ImageModelError: unknown error"));
}

TEST(ImageModel, ChannelsAndTiles) {
  auto gray = NewModel(GetDefaultGraySpace(), 8, false);
  EXPECT_EQ(gray->ChannelCount(), 1u);
  // A tile of 64 x 64 pixels at 8 bits fills 4096 bytes.
  EXPECT_EQ(gray->GetTiledImage()->GetTilePixelWidth(), 64u);
  EXPECT_EQ(gray->GetTiledImage()->GetTilePixelHeight(), 64u);
  EXPECT_EQ(gray->GetTiledImage()->GetSamplesPerPixel(), 1u);
  // Alpha counts as a channel here: RGB gives 3 + 1, gray 1 + 1.
  EXPECT_EQ(NewModel(GetDefaultRGBSpace(), 8, true)->ChannelCount(), 4u);
  EXPECT_EQ(NewModel(GetDefaultGraySpace(), 16, true)->ChannelCount(), 2u);
  EXPECT_EQ(gray->Columns(), 70u);
  EXPECT_EQ(gray->Rows(), 40u);
  Vector2 resolution;
  DistanceUnits units;
  gray->DeviceResolution(resolution, units);
  EXPECT_EQ(resolution.x, 72);
  EXPECT_EQ(units, Inches(1));
}

// With premultiplied colours the result is over + under * (1 - alpha of over), applied to the
// alpha as well. In the first case red is 128 + 255 * 127 / 255 = 255 and green is 0 + 127. In the
// 16-bit gray case it is 16384 + 32767 = 49151.
TEST(ImageModel, CompositesPremultipliedOver) {
  const ColorSpacePtr rgb = GetDefaultRGBSpace(), gray = GetDefaultGraySpace(), cmyk = GetDefaultCMYKSpace();
  struct Case {
    ColorSpacePtr space;
    unsigned requested;
    ColorBasePtr under, over, expected;
  };
  // Copies the complete record behind the reference. The byte count comes from the tag, because
  // the static type ColorBase does not tell which colour it is.
  auto record = [](const ColorBase& r) {
    ColorBasePtr p = NewColorBase(r.Kind());
    std::memcpy(p.get(), &r, ColorBaseSize(r.tag));
    return p;
  };
  Case cases[3] = {
      // 8-bit samples: (128, 0, 0, 128) over white.
      {rgb, 8, record(ColorRGB(65535, 65535, 65535, 65535)), record(ColorRGB(128 << 8, 0, 0, 128 << 8)),
       record(ColorRGB(255 * 257, 127 * 257, 127 * 257, 65535))},
      // Gray with alpha at 16 bits composites two 16-bit samples.
      {gray, 16, record(ColorGray(65535, 65535)), record(ColorGray(0x4000, 0x8000)), record(ColorGray(49151, 65535))},
      // The 40-bit CMYK pixel with alpha: five 8-bit samples, alpha last.
      {cmyk, 8, record(ColorCMYK(65535, 0, 0, 0, 65535)), record(ColorCMYK(0, 128 << 8, 0, 0, 128 << 8)),
       record(ColorCMYK(127 * 257, 128 * 257, 0, 0, 65535))},
  };
  for (const Case& c : cases) {
    auto model = NewModel(c.space, c.requested, true);
    model->WritePixelToRawCoordinate(*c.space->New(*c.under), 65, 33);
    // Drops the mark of the background write, so that the count below belongs to the compositing
    // alone.
    DirtyCount(*model);
    model->ComposePixelToRawCoordinate(*c.space->New(*c.over), 65, 33);
    EXPECT_EQ(DirtyCount(*model), 1u);
    // The start matrix takes the centre to exactly (65, 33): 65.5 - 0.5 and 33.5 - 0.5, so
    // rounding plays no part.
    auto result = model->GetColor(Vector2(65.5, -33.5));  // the centre of pixel (65, 33)
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Base().tag, c.expected->tag);
    // One more than the colour channels, since the alpha follows them in the array.
    const unsigned n = ColorChannelCount(c.expected->tag) + 1;
    for (unsigned i = 0; i < n; ++i)
      EXPECT_EQ(result->ChannelArray()[i], ChannelArray(*c.expected)[i]) << model->PixelBitCount() << " " << i;
  }
  // Without alpha compositing is writing.
  auto opaque = NewModel(rgb, 8, false);
  // The alpha of 0 has no effect in this model. Blue 768 is stored as its high byte, 3, and reads
  // back as 3 * 257 = 771.
  opaque->ComposePixelToRawCoordinate(*rgb->New(ColorRGB(256, 512, 768, 0)), 0, 0);
  ColorRGB read;
  auto color = rgb->New(read);
  ASSERT_TRUE(opaque->GetColor(*color, Vector2(0, 0)));
  EXPECT_EQ(color->ChannelArray()[2], 3 * 257);
}

TEST(ImageModel, WritingKeepsTheWordAndMarksTheTile) {
  // The cast gives access to the pixel map and also proves the layout: it yields null for a model
  // of another width or alpha.
  auto model = std::dynamic_pointer_cast<ImageModelRaster<24, false>>(NewModel(GetDefaultRGBSpace(), 8, false));
  ASSERT_NE(model, nullptr);
  model->WritePixelToRawCoordinate(*GetDefaultRGBSpace()->New(ColorRGB(0xFFFF, 0x8000, 0x0100)), 40, 3);
  // Red sits in the lowest byte: 0xFFFF, 0x8000 and 0x0100 keep their high bytes FF, 80 and 01,
  // stored from the bottom up.
  EXPECT_EQ(*model->GetPixelMap()->WordAt(40, 3), 0x0180FFu);
  auto marks = model->GetTiledImage()->GetAndClearDirtyState();
  EXPECT_EQ(marks->count(), 1u);
  // Tiles at 24 bits are 32 pixels wide, so x = 40 falls in the second tile of the first row.
  EXPECT_TRUE(marks->test(1));
}

TEST(ImageModel, PendingMarksFollowTheWrites) {
  // 32-bit pixels in 32 x 32 tiles: 3 x 2 of them; tile (x, y) is bit 3 y + x.
  const ColorSpacePtr rgb = GetDefaultRGBSpace();
  const auto color = rgb->New(ColorRGB(0x8000, 0x4000, 0x2000, 0x8000));
  for (bool compose : {false, true}) {
    SCOPED_TRACE(compose ? "compose" : "write");
    auto model = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(NewModel(rgb, 8, true));
    auto plain = std::dynamic_pointer_cast<ImageModelRaster<32, true>>(NewModel(rgb, 8, true));
    ASSERT_NE(model, nullptr);
    // Holds the mark of the tile being written until a write moves to another tile. It must live
    // across the whole run of writes and be flushed at the end, or the last tile would stay
    // unmarked.
    IImageModel::PendingMark pending;
    const auto dirty = [&] { return model->GetTiledImage()->GetAndClearDirtyState(); };
    // Leaving a tile marks it, not entering it. Step (32, 0) enters tile 1 and marks tile 0; (5,
    // 35) enters tile 3 and marks tile 1; (6, 35) stays in tile 3 and marks nothing.
    const struct {
      unsigned x, y;
      std::vector<unsigned> marked;  // the tiles marked by the time the pixel is written
    } steps[] = {{1, 1, {}}, {31, 31, {}}, {32, 0, {0}}, {5, 35, {1}}, {6, 35, {}}, {40, 3, {3}}};
    for (const auto& step : steps) {
      if (compose) {
        model->ComposePixelToRawCoordinate(*color, step.x, step.y, pending);
        plain->ComposePixelToRawCoordinate(*color, step.x, step.y);
      } else {
        model->WritePixelToRawCoordinate(*color, step.x, step.y, pending);
        plain->WritePixelToRawCoordinate(*color, step.x, step.y);
      }
      const auto marks = dirty();
      EXPECT_EQ(marks->count(), step.marked.size()) << step.x << ", " << step.y;
      for (unsigned tile : step.marked) EXPECT_TRUE(marks->test(tile)) << tile;
      // The other model takes the same writes without a pending mark; deferring the mark must not
      // change the stored pixel.
      EXPECT_EQ(model->GetPixelMap()->Get(step.x, step.y), plain->GetPixelMap()->Get(step.x, step.y));
    }
    // The last step left tile 1 pending, and only this call marks it.
    model->FlushMark(pending);
    auto marks = dirty();
    EXPECT_EQ(marks->count(), 1u);
    EXPECT_TRUE(marks->test(1));
    // The first flush emptied the pending mark, so a repeated flush is harmless and marks nothing.
    model->FlushMark(pending);
    EXPECT_TRUE(dirty()->none());
  }
}

// A point halfway between two pixels goes to the even one. With 3 columns x = 3 maps to 2.5 and
// rounds to column 2, inside. With 4 columns x = 4 maps to 3.5 and rounds to 4, outside, so the
// same edge gives a colour or null depending on the width.
TEST(ImageModel, SamplingRoundsTiesToEven) {
  const ColorSpacePtr gray = GetDefaultGraySpace();
  for (unsigned long columns : {3ul, 4ul}) {
    auto model = NewModel(gray, 8, false, columns, 2);
    model->WritePixelToRawCoordinate(*gray->New(ColorGray(0x7F00)), unsigned(columns - 1), 0);
    // Model x = columns maps to column coordinate columns - 0.5.
    auto last = model->GetColor(Vector2(double(columns), 0));
    if (columns % 2) {
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->ChannelArray()[0], 0x7F * 257);
    } else {
      EXPECT_EQ(last, nullptr);
    }
    ASSERT_NE(model->GetColor(Vector2(0, 0)), nullptr);  // (-0.5, -0.5) is pixel (0, 0)
    // -0.6 maps to -1.1 and rounds to column -1. NaN must be refused too, before it can become an
    // index.
    EXPECT_EQ(model->GetColor(Vector2(-0.6, 0)), nullptr);
    EXPECT_EQ(model->GetColor(Vector2(vrm::Nan, 0)), nullptr);
    // Positive y lies above the image: 2 maps to row coordinate -2.5.
    EXPECT_EQ(model->GetColor(Vector2(0, 2)), nullptr);
  }
  auto model = NewModel(gray, 8, false, 2, 2);
  auto color = gray->New(ColorGray(1234, 5678));
  // Outside the image this overload returns false and leaves the caller's colour untouched.
  EXPECT_FALSE(model->GetColor(*color, Vector2(5, 5)));
  EXPECT_EQ(color->ChannelArray()[0], 1234);
}

TEST(ImageModel, PhysicalSizeRoundsUp) {
  auto make = [](double inches) {
    return NewImageModelRaster(Inches(inches), Inches(1), GetDefaultGraySpace(), 8, Vector2(100, 100), Inches(1),
                               false);
  };
  EXPECT_EQ(make(2.5)->Columns(), 250u);
  // 2.501 inches at 100 pixels an inch is 250.1, and a started pixel counts as a whole one.
  EXPECT_EQ(make(2.501)->Columns(), 251u);
  EXPECT_EQ(make(2.5)->Rows(), 100u);
  auto metric = NewImageModelRaster(Centimeters(2.54), Centimeters(0.1), GetDefaultGraySpace(), 8, Vector2(10, 10),
                                    Inches(1), false);
  // The units of size and resolution differ here. 2.54 cm is one inch and must give exactly 10
  // columns, with no rounding error pushing it to 11; 0.1 cm is about 0.39 pixels and gives 1 row.
  EXPECT_EQ(metric->Columns(), 10u);
  EXPECT_EQ(metric->Rows(), 1u);
  // A NaN size has no pixel count and must throw rather than be converted.
  EXPECT_THROW(make(vrm::Nan), std::out_of_range);
}

TEST(ImageModel, AdoptedMapHasNoTiledView) {
  // The model takes over the raw pointer, so the test does not delete it.
  auto* map = new PixelMap<32>(5, 5);
  ImageModelRaster<32, true> model(map, GetDefaultRGBSpace(), 8, Vector2(1, 1), Inches(1));
  // A model built around a map has no tiled image, unlike those from the factory, so callers have
  // to allow for null here.
  EXPECT_EQ(model.GetTiledImage(), nullptr);
  EXPECT_EQ(model.GetPixelMap().get(), map);
  EXPECT_EQ(model.Matrix(), GraphicsMatrix());
}

TEST(ImageModel, StateCopiesAreIndependent) {
  auto model = NewModel(GetDefaultGraySpace(), 8, false);
  const ColorPtr red = GetDefaultRGBSpace()->New(ColorRGB(65535, 0, 0, 65535));
  model->SetStrokeColor(red);
  model->SetStrokeWeight(3);
  model->MoveTo(1, 2);
  model->Scale(2.0);
  // The copy must keep weight 3 and scale 2 while the model is changed below, and SetState must
  // bring both back together with the location.
  auto saved = model->State();
  model->SetStrokeWeight(9);
  model->ResetMatrix();
  EXPECT_EQ(saved->StrokeWeight(), 3);
  EXPECT_EQ(saved->DeviceMatrix().a, 2);
  EXPECT_EQ(saved->StrokeColor(), red);
  model->SetState(saved);
  EXPECT_EQ(model->StrokeWeight(), 3);
  EXPECT_EQ(model->DeviceMatrix(), saved->DeviceMatrix());
  EXPECT_EQ(model->Location().y, 2);
  // The model's stacks.
  model->PushState();
  // The model's own push and pop cover pen and matrix together: the weight returns from 5 to 3 and
  // the scale from 6 to 2.
  model->SetStrokeWeight(5);
  model->Scale(3.0);
  model->PopState();
  EXPECT_EQ(model->StrokeWeight(), 3);
  EXPECT_EQ(model->DeviceMatrix().a, 2);
}

// Pins down that the shape methods leave pixels, tile marks and the current location alone for
// each pen hang in the list. LineTo is included, so it must not move the pen from (20, -20).
TEST(ImageModel, ShapesWriteNoPixel) {
  auto model = NewModel(GetDefaultGraySpace(), 8, false, 64, 64);
  auto raster = std::dynamic_pointer_cast<ImageModelRaster<8, false>>(model);
  model->MoveTo(20, -20);
  model->SetStrokeWeight(2);
  auto line = IPlanePath::NewWritable();
  line->Add(NewLine(Vector2(1, -1), Vector2(30, -40)));
  line->EndPath();
  for (double hang : {vrm::Nan, IMpenInside, IMpenCenter, 0.5, IMpenOutside}) {
    // NaN stands for the hang of a new model and is skipped here. It has to be first in the list,
    // because once a hang is set later rounds no longer see the initial state.
    if (!std::isnan(hang)) model->SetPenHang(hang);
    model->Line(5, 5);
    model->LineTo(Vector2(40, -3));
    model->Rectangle(10, 6, vrm::Radians(0.3));
    model->RectangleAt(Vector2(5, -5), 4, 4, vrm::Radians(0));
    model->Ellipse(8, 3, vrm::Radians(1));
    model->EllipseAt(Vector2(30, -30), 5, 5, vrm::Radians(0));
    model->Path(line);
    model->Polygon(NewPlanePolygon(0));
  }
  EXPECT_EQ(model->Location().x, 20);
  EXPECT_EQ(model->Location().y, -20);
  EXPECT_EQ(DirtyCount(*model), 0u);
  for (unsigned y = 0; y < 64; ++y)
    for (unsigned x = 0; x < 64; ++x) ASSERT_EQ(raster->GetPixelMap()->Get(x, y), 0) << x << " " << y;
}

// Fills one model with a single WriteRawRow and another pixel by pixel, then compares colours and
// tile marks.
TEST(ImageModel, RawRowsWriteWhatPixelWritesWrite) {
  // Widths of 4, 2 and 1 pixels a word (the 24-bit word keeps its top byte), runs across tiles.
  const ColorSpacePtr gray = GetDefaultGraySpace(), rgb = GetDefaultRGBSpace();
  const struct {
    ColorSpacePtr space;
    unsigned requested;
    bool alpha;
  } cases[] = {{gray, 8, false}, {gray, 16, false}, {rgb, 8, false}, {rgb, 8, true}, {rgb, 16, true}};
  for (const auto& c : cases) {
    auto raw = NewModel(c.space, c.requested, c.alpha, 150, 40);
    auto plain = NewModel(c.space, c.requested, c.alpha, 150, 40);
    SCOPED_TRACE(raw->PixelBitCount());
    // Covers x from 3 to 142. With 4 or 2 pixels a word the run begins and ends inside a word, so
    // both partial words are exercised as well as the full ones between them.
    const unsigned x = 3, y = 37, count = 140;
    std::vector<uint64_t> values(count);
    for (unsigned i = 0; i < count; ++i) {
      // A step of 467 changes the high byte from pixel to pixel, so neighbours differ even in
      // 8-bit layouts. The largest value, 139 * 467 + 11 = 64924, still fits 16 bits.
      const uint16_t v = uint16_t(i * 467 + 11);
      const ColorPtr color = c.space == gray ? gray->New(ColorGray(v, uint16_t(~v)))
                                             : rgb->New(ColorRGB(v, uint16_t(v * 3), uint16_t(~v), uint16_t(v ^ 0x5A5A)));
      // Turns the colour into the pixel bits of this model's layout, the form WriteRawRow takes.
      ASSERT_TRUE(raw->RawPixelValue(*color, values[i]));
      plain->WritePixelToRawCoordinate(*color, x + i, y);
    }
    // A word whose top byte the 24-bit layout keeps.
    typedef ImageModelRaster<24, false> RGB24;
    // For use with the 24-bit model only: for the others the cast gives null, hence the checks of
    // PixelBitCount around its uses.
    auto word = [&](const std::shared_ptr<IImageModel>& m) {
      return std::dynamic_pointer_cast<RGB24>(m)->GetPixelMap()->WordAt(50, y);
    };
    // Both maps get the same top byte before the row is written, so a row write that replaced
    // whole words would show up below.
    if (raw->PixelBitCount() == 24) *word(raw) |= 0xAB000000u, *word(plain) |= 0xAB000000u;
    raw->WriteRawRow(x, y, values.data(), count);
    // Runs over the full width, so the pixels left and right of the run must be unchanged too.
    for (unsigned i = 0; i < 150; ++i) {
      const auto p = raw->GetColor(Vector2(i + 0.5, -(y + 0.5))), q = plain->GetColor(Vector2(i + 0.5, -(y + 0.5)));
      ASSERT_NE(p, nullptr);
      const unsigned n = p->GetChannelCount() + 1;
      EXPECT_EQ(std::vector<uint16_t>(p->ChannelArray(), p->ChannelArray() + n),
                std::vector<uint16_t>(q->ChannelArray(), q->ChannelArray() + n))
          << i;
    }
    if (raw->PixelBitCount() == 24) {
      EXPECT_EQ(*word(raw) >> 24, 0xABu);
    }
    // The row write must mark exactly the tiles that the single writes marked.
    EXPECT_EQ(*raw->GetTiledImage()->GetAndClearDirtyState(), *plain->GetTiledImage()->GetAndClearDirtyState());
  }
}
