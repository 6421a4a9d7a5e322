/*
 * Checks the path from a string to a drawn and stored text edition. Measuring turns text, font,
 * size and tracking into a descriptor that holds the box, the baseline origin and the pixel size.
 * An edition built from that descriptor records its drawing commands into a display list, and its
 * layer has no image until the edition is activated. The expected sizes come from cairo directly,
 * so the measurer is compared with an independent result. The last tests fix the stored byte order
 * and the values that reading refuses.
 */
#include "TextPageItemChurn.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "DisplayList.h"
#include "GraphicsPortRecorder.h"
#include "LoggingGraphicsPort.h"
#include "MessageOf.h"
#include "PersistBuffers.h"
#include "TextPageItemFixtures.h"
#include "TiledMipMappedImage.h"

namespace {

// The reference extents are read from this exact path, while the measurer gets the name
// "DejaVuSans", so both must lead to the same font for the 1e-9 comparisons to hold.
const char* kDejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// cairo's own extents of the DejaVu Sans file, unhinted, at a size.
cairo_text_extents_t DirectExtents(const char* text, double size) {
  // Measuring needs a cairo context and a context needs a surface. Nothing is drawn, so one pixel
  // is enough.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(kDejaVuFile));
  FcPatternAddInteger(pattern, FC_INDEX, 0);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics are rounded to whole device units. With hinting on, these extents could not
  // agree with unhinted ones to 1e-9.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_font_face_destroy(face);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return e;
}

// The defaults are the plain case: no tracking, not flipped, size 10. A test names just what it
// varies.
TextPageItemGeometry Measure(const char* text, double tracking = 0, bool flipped = false,
                             const char* font = "DejaVuSans", double size = 10) {
  return MeasureTextPageItem(UTF8String(text), UTF8String(font), size, tracking, flipped);
}

}  // namespace

TEST(TextPageItemGeometry, BoxAroundTheInk) {
  for (const char* text : {"Hello, world", "Ag", "Wy."}) {
    const cairo_text_extents_t e = DirectExtents(text, 10);
    const TextPageItemGeometry g = Measure(text);
    // The box runs from x = 0 to 1 mm (2.8346 points) past the ink's right edge, and is 2 mm
    // taller than the ink. The left bearing stays inside the width because the origin is at x = 0.
    const double w = e.x_bearing + e.width + 2.834645669291339, h = e.height + 5.669291338582678;
    EXPECT_NEAR(g.width, w, 1e-9) << text;
    EXPECT_NEAR(g.height, h, 1e-9) << text;
    const TextPageItemChurnDescriptor& d = g.descriptor;
    // In the unflipped variant y grows upwards, so the first corner is the top left one and y0 is
    // greater than y1. For ink 10 high with y_bearing -8, the box is 15.67 high and the baseline
    // lies at 10 + 2.83 - 8 = 4.83. The ink's top is then at 12.83, which is 2.83 below the edge.
    EXPECT_EQ(d.textRect, Rect2(0, g.height, g.width, 0)) << text;
    // The ink's top 1 mm below the top edge, its bottom 1 mm above the bottom edge.
    EXPECT_NEAR(d.textOrigin.y, e.height + 2.834645669291339 + e.y_bearing, 1e-9) << text;
    EXPECT_EQ(d.textOrigin.x, 0);
    EXPECT_EQ(d.pixelWidth, uint32_t(w)) << text;
    EXPECT_EQ(d.pixelHeight, uint32_t(h)) << text;
    EXPECT_EQ(d.text.Units(), text);
    EXPECT_EQ(d.fontName.Units(), "DejaVuSans");
    EXPECT_EQ(d.fontSize, 10);
  }

  // Without ink just the margins remain: 1 mm wide and 2 mm high. They truncate to 2 by 5 pixels,
  // so empty text still gets a usable image size.
  const TextPageItemGeometry empty = Measure("");
  EXPECT_EQ(empty.width, 2.834645669291339);
  EXPECT_EQ(empty.height, 5.669291338582678);
  EXPECT_EQ(empty.descriptor.pixelWidth, 2u);
  EXPECT_EQ(empty.descriptor.pixelHeight, 5u);

  // Pixel sizes truncate: tracking brings one letter's box to 10.9 points.
  const double plain = Measure("l").width;
  // The tracking that fills the box up to 10.9 is rounded to float first, which is why the width
  // is compared to 1e-6 here. Rounding to the nearest pixel would give 11, so the 10 below proves
  // truncation.
  const TextPageItemGeometry narrow = Measure("l", double(float(10.9 - plain)));
  EXPECT_NEAR(narrow.width, 10.9, 1e-6);
  EXPECT_EQ(narrow.descriptor.pixelWidth, 10u);
}

TEST(TextPageItemGeometry, TrackingPerCodePoint) {
  // Five code points in seven bytes; the last one is tracked too.
  const char* text = "Gr\xC3\xBC\xC3\x9F" "e";
  const TextPageItemGeometry plain = Measure(text);
  // These values are exact in binary, so the tracking can be compared with EXPECT_EQ. For 1.5 the
  // text must grow by 5 * 1.5 = 7.5. Counting bytes would give 10.5, and counting the gaps between
  // letters would give 6.
  for (double t : {1.5, 0.25, -0.5}) {
    const TextPageItemGeometry tracked = Measure(text, t);
    EXPECT_NEAR(tracked.width - plain.width, 5 * t, 1e-9) << t;
    EXPECT_EQ(tracked.height, plain.height) << t;
    EXPECT_EQ(tracked.descriptor.tracking, t);
  }
}

TEST(TextPageItemGeometry, FlippedVariant) {
  for (const char* text : {"Ag", "x"}) {
    const TextPageItemGeometry up = Measure(text, 0.5), down = Measure(text, 0.5, true);
    EXPECT_EQ(up.width, down.width);
    EXPECT_EQ(up.height, down.height);
    EXPECT_EQ(up.descriptor.pixelWidth, down.descriptor.pixelWidth);
    EXPECT_EQ(up.descriptor.pixelHeight, down.descriptor.pixelHeight);
    EXPECT_EQ(down.descriptor.textRect, Rect2(0, 0, up.width, up.height));
    EXPECT_EQ(up.descriptor.textRect, Rect2(0, up.height, up.width, 0));
    // Mirrored baselines: the same distance from the ink's top in both.
    EXPECT_NEAR(up.descriptor.textOrigin.y + down.descriptor.textOrigin.y, up.height, 1e-9) << text;
    // The sum above would also hold if both baselines lay at half the height. This line rules that
    // out and shows that the flag really moves the baseline.
    EXPECT_NE(up.descriptor.textOrigin.y, down.descriptor.textOrigin.y);
    EXPECT_EQ(down.descriptor.textOrigin.x, 0);
  }
}

TEST(TextPageItemGeometry, RefusesUnusableSizes) {
  const std::string badSize = "TextPageItem: the font size is not finite or too large";
  // Negative sizes are refused for their magnitude, not their sign: RefusedRecords below reads
  // -65535 back, while -65536 fails here.
  for (double size : {std::nan(""), std::numeric_limits<double>::infinity(), -65536.0, 1e6})
    EXPECT_EQ(MessageOf([&] { Measure("A", 0, false, "DejaVuSans", size); }), badSize) << size;
  // Size 30000 passes the font size check, so the refusal comes from the resulting box. Below, a
  // tracking of -8 takes 4 * 8 = 32 points off four letters, more than letters and margin are
  // wide, and the same message reports the empty box.
  EXPECT_EQ(MessageOf([] { Measure("AAAA", 0, false, "DejaVuSans", 30000); }),
            "TextPageItem: the text box is empty or too large");
  EXPECT_EQ(MessageOf([] { Measure("AAAA", -8); }), "TextPageItem: the text box is empty or too large");
  EXPECT_EQ(MessageOf([] { Measure("A", std::nan("")); }), "TextPageItem: the measured text size is not finite");
  // The measurer is still usable afterwards.
  EXPECT_EQ(Measure("").descriptor.pixelWidth, 2u);
}

TEST(TextPageItemChurn, RecordsTextOutlineAndBaseline) {
  TextPageItemChurnDescriptor d = Measure("Ag").descriptor;
  // Round numbers replace the measured box and origin, so that the log below does not depend on
  // the font's metrics.
  d.textRect = Rect2(0, 14, 20, 0);
  d.textOrigin = Vector2(0, 4.5);
  auto list = std::make_shared<DisplayList>();
  TextPageItemChurn::RecordDisplayList(d, list);
  auto log = std::make_shared<StringLogGraphicsPort>();
  GraphicsPortRecorder::DangerousReplay(list, log);
  // The recorder starts with the whole default state, then drops what repeats it.
  EXPECT_EQ(log->GetLog().Units(),
            "set_source_rgba (0.000000, 0.000000, 0.000000, 1.000000)\n"
            "set_line_width (1.000000)\n"
            "set_font_face (\"Helvetica\")\n"
            "set_font_size (10.000000)\n"
            "set_dashes ({}, 0.000000)\n"
            "set_font_face (\"DejaVuSans\")\n"
            "set_tracking (0.000000)\n"
            "show_text (0.000000, 4.500000, \"Ag\")\n"
            "set_source_rgba (0.000000, 0.330000, 0.000000, 1.000000)\n"
            "move_to (0.000000, 14.000000)\n"
            "line_to (20.000000, 14.000000)\n"
            "line_to (20.000000, 0.000000)\n"
            "line_to (0.000000, 0.000000)\n"
            "line_to (0.000000, 14.000000)\n"
            "stroke()\n"
            "set_source_rgba (1.000000, 0.000000, 0.000000, 1.000000)\n"
            "move_to (0.000000, 4.500000)\n"
            "line_to (20.000000, 4.500000)\n"
            "stroke()\n");
}

TEST(TextPageItemChurn, ActivationDrawsOnce) {
  const TextPageItemChurnDescriptor d = Measure("Ag").descriptor;
  auto churn = std::make_shared<TextPageItemChurn>(d, nullptr);
  EXPECT_EQ(churn->GetEditionNumber(), 0u);
  // An edition with a predecessor takes the next number, and one built on nullptr starts at 0.
  EXPECT_EQ(std::make_shared<TextPageItemChurn>(d, churn)->GetEditionNumber(), 1u);
  ASSERT_EQ(churn->GetLayers().size(), 1u);
  EXPECT_EQ(churn->GetLayers()[0].GetName().Units(), "layer");
  EXPECT_FALSE(churn->GetLayers()[0].GetRasterPart());

  // Drawing is finished when this call returns: the image is read straight afterwards and the
  // edition no longer counts as rendering.
  churn->ActivateEdition();
  const auto image = churn->GetLayers()[0].GetImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(0), d.pixelWidth);
  EXPECT_EQ(image->GetHeight(0), d.pixelHeight);
  EXPECT_EQ(image->GetSamplesPerPixel(), 4u);
  const auto anchored = churn->GetLayers()[0].GetDisplayList();
  ASSERT_TRUE(anchored);
  EXPECT_EQ(anchored->GetOrigin(), d.textRect.Corner0());
  EXPECT_EQ(anchored->GetOpposite(), d.textRect.Corner1());
  EXPECT_TRUE(TextImageFixtures::HasRedBaseline(*image, d));
  EXPECT_FALSE(churn->IsStillRendering());
  EXPECT_TRUE(churn->LayerImageIsCompletelyRendered(0));

  churn->DeactivateEdition();
  churn->ActivateEdition();
  // The same pointer means that the second activation did not draw again. The local variable keeps
  // the first image alive, so a new one could not reuse its address.
  EXPECT_EQ(churn->GetLayers()[0].GetImage(), image);

  auto cancelled = std::make_shared<TextPageItemChurn>(d, nullptr);
  // The cancellation has to come before the activation, which then leaves the layer without a
  // raster part.
  cancelled->SetCancelledOrErrored();
  cancelled->ActivateEdition();
  EXPECT_FALSE(cancelled->GetLayers()[0].GetRasterPart());
}

TEST(TextPageItemChurn, PersistedLayout) {
  TextPageItemChurnDescriptor d;
  // The box measures 30.25 by 12.5 while the pixel sizes below are 30 and 12, so the two kinds of
  // size cannot be mistaken for each other in the stored bytes.
  d.textRect = Rect2(0, 12.5, 30.25, 0);
  d.textOrigin = Vector2(0, 3.75);
  d.pixelWidth = 30;
  d.pixelHeight = 12;
  d.text = UTF8String("Gr\xC3\xBC\xC3\x9F" "e");
  d.fontName = UTF8String("Helvetica");
  d.fontSize = 9.5;
  d.tracking = -0.25;
  TextPageItemChurn churn(d, nullptr);

  // The churn block, version 3.0.0.0, then the descriptor's version and fields.
  const PersistMemIOBuffer stored = Written([&](PersistOStream& os) { churn.PersistTo(os); });
  // The qualified call bypasses the override and writes the base class block alone, which is the
  // expected start of the record.
  const PersistMemIOBuffer base = Written([&](PersistOStream& os) { churn.Churn::PersistTo(os); });
  const PersistMemIOBuffer tail = Written([&](PersistOStream& os) {
    // The version word holds one byte per part, so 0x03000001 is 3.0.0.1. The edition and its
    // descriptor carry different versions, and swapping the two words would break reading.
    os << PersistObjectVersion(0x03000000) << PersistObjectVersion(0x03000001) << d.textRect << d.textOrigin
       << d.pixelWidth << d.pixelHeight << d.text << d.fontName << d.fontSize << d.tracking;
  });
  std::vector<uint8_t> expected = BytesOf(base);
  const std::vector<uint8_t> rest = BytesOf(tail);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(BytesOf(stored), expected);

  // Read back without its image, it draws again from the stored sizes.
  PersistMemIStream is(stored);
  TextPageItemChurn read(is);
  // The constructor must consume the whole record. Bytes left over would be taken for the next
  // object in a longer stream.
  EXPECT_TRUE(is.AtEnd());
  const TextPageItemChurnDescriptor& r = read.GetDescriptor();
  EXPECT_EQ(r.textRect, d.textRect);
  EXPECT_EQ(r.textOrigin, d.textOrigin);
  EXPECT_EQ(r.text, d.text);
  EXPECT_EQ(r.fontName, d.fontName);
  EXPECT_EQ(r.fontSize, d.fontSize);
  EXPECT_EQ(r.tracking, d.tracking);
  ASSERT_EQ(read.GetLayers().size(), 1u);
  EXPECT_FALSE(read.GetLayers()[0].GetRasterPart());
  read.ActivateEdition();
  ASSERT_TRUE(read.GetLayers()[0].GetImage());
  EXPECT_EQ(read.GetLayers()[0].GetImage()->GetWidth(0), 30u);
  EXPECT_EQ(read.GetLayers()[0].GetImage()->GetHeight(0), 12u);
}

TEST(TextPageItemChurn, RefusedRecords) {
  TextPageItemChurnDescriptor d = Measure("x").descriptor;
  // Writing does not check the sizes, so a bad descriptor reaches the stream and the refusal comes
  // from InitializeFrom.
  const auto readBack = [](const TextPageItemChurnDescriptor& stored) {
    const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { stored.PersistTo(os); });
    PersistMemIStream is(buffer);
    TextPageItemChurnDescriptor read;
    read.InitializeFrom(is);
  };
  const std::string sizeError = "Error reading object stream.  The text record holds an image size out of range.";
  // Each pair has one bad side and one good side of 5, so width and height are both checked. The
  // limit is inclusive: 70001 fails and 70000 is read back below.
  for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{70001u, 5u}, std::pair{5u, 0xFFFFFFFFu}}) {
    d.pixelWidth = w;
    d.pixelHeight = h;
    EXPECT_EQ(MessageOf([&] { readBack(d); }), sizeError) << w << " x " << h;
  }
  d.pixelWidth = 70000;
  d.pixelHeight = 5;
  EXPECT_NO_THROW(readBack(d));
  // A font size that cairo's faces would not survive.
  for (double size : {std::nan(""), 1e6, -70000.0}) {
    d.fontSize = size;
    EXPECT_EQ(MessageOf([&] { readBack(d); }),
              "Error reading object stream.  The text record holds a font size out of range.")
        << size;
  }
  d.fontSize = -65535;
  EXPECT_NO_THROW(readBack(d));

  // Other version words of the descriptor and of the edition.
  const PersistMemIOBuffer badDescriptor =
      Written([](PersistOStream& os) { os << PersistObjectVersion(0x03000000); });
  PersistMemIStream is1(badDescriptor);
  EXPECT_NE(MessageOf([&] { d.InitializeFrom(is1); }).find("unexpected object version 3.0.0.0"), std::string::npos);
  TextPageItemChurn churn(Measure("x").descriptor, nullptr);
  PersistMemIOBuffer badEdition = Written([&](PersistOStream& os) {
    churn.Churn::PersistTo(os);
    os << PersistObjectVersion(0x03000001);
  });
  PersistMemIStream is2(badEdition);
  EXPECT_NE(MessageOf([&] { TextPageItemChurn c(is2); }).find("unexpected object version 3.0.0.1"), std::string::npos);
}
