/*
 * Exercises the record that describes one map database file: recognizing the file, relinking,
 * copying, comparing, storing, describing it and finding its coverages. The fixture makes real
 * files in a temporary folder, while Record builds records by hand where recognition is not
 * wanted. Stored forms are checked against bytes that WriteHead and the tests write value by
 * value, so that a matching mistake in writing and reading cannot hide. In these tests the kinds
 * are 1 for vector, 2 for text, 3 for raster and 4 for metric lines. Failed recognition or
 * relinking must leave the record as it was.
 */
#include "DatabaseAttr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Datum.h"
#include "Ellipsoid.h"
#include "File.h"
#include "MessageOf.h"
#include "MetricLineDatabase.h"
#include "PersistIOStream.h"
#include "ShellCommand.h"
#include "ProjectionParameters.h"
#include "VrmRasterFormat.h"

using DatabaseAttr::Class;
using namespace VrmRasterFormat;

namespace {

// This first line is what marks a label database; the file name need be no more than ".txt".
const char kLabelHeader[] = "Varmolt Typesetting Data Base Version 1\n";
const char kNotRecognized[] = "The file is not a recognized database or image format, or is inaccessible";

// Gives each test an empty folder and removes it with all its files afterwards, so the tests can
// reuse names such as coast.smsb.
class DatabaseAttrFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / "databaseattr";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Creates or overwrites a file in the folder, empty by default, and returns its full path. The
  // unnamed stream is destroyed at the end of its statement, so the bytes are on disk before the
  // path is handed out.
  UTF8String Write(const char* name, const std::string& bytes = std::string()) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return UTF8String(path);
  }

  // A gray image (RGB for TIFF) of zero pixels written by our own writers.
  UTF8String Image(const char* name, unsigned width, unsigned height, bool jpeg) {
    // An empty file is created first so that there is something to open for reading and writing.
    const UTF8String path = Write(name);
    auto file = File::Open(path, File::kReadWrite);
    VrmRasterFormatIOAdapter io(file);
    bool ok = true;
    if (jpeg) {
      scoped_image_readerwriter_ptr<IJPEGWriter> w(JPEGWriterFactory(&io));
      ok = w->SetRequiredAttributes(kGrayscaleSpace, width, height, 8, 1, false);
      std::vector<uint8_t> row(w->GetScanLineBytes());
      for (unsigned y = 0; ok && y < height; ++y) ok = w->SetNextScanLine(row.data());
    } else {
      scoped_image_readerwriter_ptr<ITIFFWriter> w(TIFFWriterFactory(&io));
      // The && skips the attributes if the compression is refused. The row is sized only after
      // both calls, since its length depends on width and samples, and it stays empty after a
      // failure.
      ok = w->SetCompression(ITIFFWriter::kLZWCompression) &&
           w->SetRequiredAttributes(kRGBSpace, width, height, 8, 3, false);
      std::vector<uint8_t> row(ok ? w->GetScanLineBytes() : 0);
      for (unsigned y = 0; ok && y < height; ++y) ok = w->SetNextScanLine(row.data());
    }
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a path. A test goes on after a failed image, with the failure recorded.
    EXPECT_TRUE(ok) << name;
    return path;
  }

  std::filesystem::path folder;
};

// Sets only the link, the active flag and the kind, leaving the other fields at their defaults.
// The file need not exist, and the kind need not fit it.
Class Record(const UTF8String& path, int32_t kind, bool active = true) {
  Class r;
  r.fileLink = File::Link(path);
  r.active = active;
  r.databaseType = kind;
  return r;
}

}  // namespace

TEST_F(DatabaseAttrFiles, RecognitionByKind) {
  struct Row {
    // The empty .mcam and .smsb files show that the extension alone decides for these two, whereas
    // the label and metric files need matching content. An .smsb file also gets mapping kind 1 and
    // a placeholder coverage, and filtering starts enabled for the image alone.
    UTF8String path;
    int32_t kind;
    bool filtering;
    int32_t mapping;
    const char* coverage;
  } rows[] = {
      {Image("world.jpg", 2000, 1000, true), 3, true, 0, ""},
      {Write("coast.mcam"), 1, false, 0, ""},
      {Write("coast.smsb"), 1, false, 1, "Coverage/Unspecified"},
      {Write(".txt", kLabelHeader), 2, false, 0, ""},  // a label database before a text database
      {Write("lines.metric.txt", "<metric_lines></metric_lines>"), 4, false, 0, ""},
  };
  for (const Row& row : rows) {
    Class r;
    // The seeded text shows that a successful call does not write to the message.
    UTF8String message("untouched");
    ASSERT_TRUE(DatabaseAttr::CreateFromFile(row.path, r, message)) << row.path.Units() << ": " << message.Units();
    EXPECT_EQ(message.Units(), "untouched");
    EXPECT_EQ(r.fileLink, File::Link(row.path));
    EXPECT_TRUE(r.active);
    EXPECT_EQ(r.databaseType, row.kind) << row.path.Units();
    EXPECT_EQ(r.filtering, row.filtering) << row.path.Units();
    EXPECT_FALSE(r.assignedDatum);
    EXPECT_EQ(r.coverageMappingKind, row.mapping) << row.path.Units();
    EXPECT_EQ(r.coveragePath.Units(), row.coverage) << row.path.Units();
  }
}

TEST_F(DatabaseAttrFiles, RecognitionFailuresLeaveTheRecord) {
  // The root element is right, so the file is taken for a metric line database and then fails in
  // the reader. The file "empty.metric.txt" below lacks that element and is not recognized at all.
  const UTF8String broken = Write("broken.metric.txt", "<metric_lines><nonsense/></metric_lines>");
  // The reader's own message is captured here, so the expected text follows any change in its
  // wording.
  const std::string readerError = MessageOf([&] { MetricLineDatabaseReader reader(broken); });
  // Had the reader accepted the file, the last row below would compare against a meaningless text,
  // so the test stops.
  ASSERT_NE(readerError, "(no exception)");
  const std::pair<UTF8String, std::string> rows[] = {
      {UTF8String((folder / "missing.smsb").string()), "The file does not exist"},
      {Image("narrow.tif", 1000, 600, false),
       "Images used as plate carrée databases must be twice as wide as they are high, but this image is 1000 by "
       "600 pixels"},
      {Write("notes.dat", "nothing here"), kNotRecognized},
      {Write("empty.metric.txt", "no lines"), kNotRecognized},
      {broken, "Error trying to read file: " + readerError},
  };
  for (const auto& [path, expected] : rows) {
    // Values unlike those of a fresh record, such as active = false, would reveal a partial
    // overwrite or a reset.
    Class r = Record(UTF8String("/kept.mcam"), 1, false);
    const Class before = r;
    UTF8String message;
    EXPECT_FALSE(DatabaseAttr::CreateFromFile(path, r, message)) << path.Units();
    EXPECT_EQ(message.Units(), expected);
    EXPECT_EQ(r, before);
  }
}

// Images of a known format that are refused say why: one file of each kind, made by
// the reference tools (libtiff's, libjpeg's and ImageMagick's) from one 64 x 32 picture.
TEST_F(DatabaseAttrFiles, RefusedImagesSayWhy) {
  // A binary PPM: the header gives the size and the largest sample value, then three bytes follow
  // for each pixel.
  std::string ppm = "P6\n64 32\n255\n";
  // Neighbouring samples differ by 37 modulo 251, so no pixel is gray and a converter has no
  // reason to reduce the picture to gray.
  for (int i = 0; i < 64 * 32 * 3; ++i) ppm += static_cast<char>(i * 37 % 251);
  Write("src.ppm", ppm);
  // Each command runs inside the folder and can use bare file names. The tests need convert, cjpeg
  // and tiffcp on the path.
  const std::string in = "cd '" + folder.string() + "' && ";
  ASSERT_EQ(RunCommand(in + "convert src.ppm -compress none src.tif && cjpeg src.ppm > src.jpg"), 0);
  // A camera's file: the JFIF APP0 replaced by an Exif APP1 holding an empty TIFF directory.
  std::string jpeg;
  File::ReadToString(UTF8String((folder / "src.jpg").string()), jpeg);
  // The splice below relies on the APP0 segment following directly after the two-byte start
  // marker.
  ASSERT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xE0");
  // The segment length is big-endian at offset 4 and counts its own two bytes but not the marker.
  // A length of 16 therefore ends the segment at offset 20.
  const std::size_t app0End = 4 + (uint8_t(jpeg[4]) << 8 | uint8_t(jpeg[5]));
  // The length 0x16 is 22: 2 for itself, 6 for the Exif tag, 8 for the TIFF header, 2 for an entry
  // count of zero and 4 for the next directory offset. With the marker that makes 24, passed
  // explicitly because the zero bytes would otherwise end the string. The literal is split after
  // \x16 because the E of Exif would be read as another hex digit.
  const std::string exif("\xFF\xE1\x00\x16" "Exif\0\0" "II*\0\x08\0\0\0" "\0\0" "\0\0\0\0", 24);
  Write("camera.jpg", jpeg.substr(0, 2) + exif + jpeg.substr(app0End));

  const char* const kBits = "TIFF images must have 1, 8 or 16 bits per sample, but this image has ";
  const struct {
    const char* file;
    const char* command;  // empty: made above
    std::string reason;
  } rows[] = {
      {"tiled.tif", "tiffcp -t -w 16 -l 16 src.tif tiled.tif",
       "TIFF images must be organised in strips, but this image is tiled"},
      {"big.tif", "tiffcp -8 src.tif big.tif", "TIFF files must be classic TIFF, but this file is a BigTIFF"},
      {"palette4.tif", "convert src.ppm -colors 16 -type Palette -depth 4 palette4.tif",
       kBits + std::string("4-bit unsigned integer samples")},
      {"float.tif",
       "convert src.ppm -depth 32 -define quantum:format=floating-point -compress zip -define tiff:predictor=3 "
       "float.tif",
       kBits + std::string("32-bit floating-point samples")},
      {"jpeg.tif", "tiffcp -c jpeg src.tif jpeg.tif",
       "TIFF images in YCbCr must not be subsampled, but this image's colour is subsampled 2 by 2"},
      {"cmyk.tif", "convert src.ppm -colorspace CMYK cmyk.tif",
       "Images used as databases must be gray or RGB, but this image is CMYK"},
      {"cmyk.jpg", "convert src.ppm -colorspace CMYK cmyk.jpg",
       "JPEG images must be gray or in colour (YCbCr or RGB), but this image is CMYK"},
      {"camera.jpg", "", "JPEG images must begin with a JFIF marker, but this file begins with an Exif marker"},
  };
  for (const auto& row : rows) {
    std::string output;
    if (*row.command) {
      // Error output is merged into the captured text so that a failing tool explains itself in
      // the test log.
      ASSERT_EQ(RunCommand(in + row.command + " 2>&1", &output), 0) << row.command << ": " << output;
    }
    Class r;
    UTF8String message;
    EXPECT_FALSE(DatabaseAttr::CreateFromFile(UTF8String((folder / row.file).string()), r, message)) << row.file;
    EXPECT_EQ(message.Units(), row.reason) << row.file;
  }
  // The sources themselves are taken.
  for (const char* file : {"src.tif", "src.jpg"}) {
    Class r;
    UTF8String message;
    // These come from the same picture, so the refusals above are due to the changed format and
    // not to its size or content.
    EXPECT_TRUE(DatabaseAttr::CreateFromFile(UTF8String((folder / file).string()), r, message))
        << file << ": " << message.Units();
  }
}

TEST_F(DatabaseAttrFiles, Relink) {
  const std::string cannot =
      "Cannot relink because the new file isn't the same type of database as the original file was.  Consider "
      "removing the old database and then adding the new one.";
  UTF8String message;
  Class mcam;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(Write("a.mcam"), mcam, message));
  const Class mcamBefore = mcam;
  // Both files are of kind 1, so Relink must compare more than databaseType: an .mcam cannot
  // become an .smsb. The JPEG below may become a TIFF, as both are raster images.
  EXPECT_FALSE(mcam.Relink(Write("b.smsb"), message));
  EXPECT_EQ(message.Units(), cannot);
  EXPECT_EQ(mcam, mcamBefore);
  EXPECT_FALSE(mcam.Relink(UTF8String((folder / "gone.mcam").string()), message));
  EXPECT_EQ(message.Units(), "The file does not exist");
  EXPECT_EQ(mcam, mcamBefore);

  Class image;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(Image("a.jpg", 64, 32, true), image, message));
  // These settings differ from what recognition gives a new image, so a Relink that took over the
  // whole new record would lose them and fail the comparison.
  image.active = false;
  image.filtering = false;
  image.assignedDatum = std::make_shared<Datum>(Ellipsoid(7030u));
  image.coveragePath = UTF8String("Coverage/Kept");
  // Taken before relinking; only the link is then changed, which makes it the one field allowed to
  // differ.
  Class expected = image;
  const UTF8String tiff = Image("b.tif", 64, 32, false);
  ASSERT_TRUE(image.Relink(tiff, message)) << message.Units();
  expected.fileLink = File::Link(tiff);
  EXPECT_EQ(image, expected);
}

TEST(DatabaseAttr, CopyEqualityAndSwap) {
  Class a = Record(UTF8String("/x/a.smsb"), 1);
  a.assignedDatum = std::make_shared<Datum>(Ellipsoid(7030u));
  a.coverageMappingKind = 1;
  a.coveragePath = UTF8String("Coverage/Ocean/Coast");
  const Class copy(a);
  EXPECT_EQ(copy, a);
  ASSERT_TRUE(copy.assignedDatum);
  // The copy owns a datum of its own, so the equality just above must compare datums by value and
  // not by pointer.
  EXPECT_NE(copy.assignedDatum.get(), a.assignedDatum.get());
  Class assigned;
  assigned = a;
  EXPECT_NE(assigned.assignedDatum.get(), a.assignedDatum.get());
  EXPECT_EQ(assigned, a);

  Class b;
  // b starts as a default record, so the swap must leave assigned equal to one, with no datum left
  // behind.
  b.swap(assigned);
  EXPECT_EQ(b, a);
  EXPECT_EQ(assigned, Class());
  EXPECT_FALSE(assigned.assignedDatum);

  Class other = a;
  other.assignedDatum = std::make_shared<Datum>(Ellipsoid(7022u));
  EXPECT_NE(other, a);
  other.assignedDatum.reset();
  // A record without a datum differs from one that has a datum, and the comparison must cope with
  // one null pointer.
  EXPECT_NE(other, a);
  other = a;
  other.coveragePath = UTF8String("coverage/ocean/coast");  // the text, not the style path, is compared
  EXPECT_NE(other, a);
}

namespace {

// The fields of a stored entry up to the datum flag, written value by value.
void WriteHead(PersistOStream& os, uint32_t version, const File::Link& link, bool active, unsigned char kind,
               bool filtering, bool datum) {
  // The kind is stored in one byte although the record holds it as int32_t. In version 0x03000004
  // the datum follows if its flag is set, then one byte of mapping kind and the coverage path. In
  // the 0x03000003 entries written below, nothing follows the flag.
  os << PersistObjectVersion(version) << link << active << kind << filtering << datum;
}

Class ReadBack(const PersistMemIOBuffer& buffer) {
  // The target starts with other values and a datum, so a field that reading fails to replace or
  // clear shows up in the caller's checks.
  Class r = Record(UTF8String("/before.mcam"), 1);
  r.assignedDatum = std::make_shared<Datum>(Ellipsoid(7030u));
  PersistMemIStream in(buffer);
  in >> r;
  // An entry must be consumed to its last byte, or whatever followed it in a stream would be read
  // from the wrong place.
  EXPECT_TRUE(in.AtEnd());
  return r;
}

}  // namespace

TEST(DatabaseAttr, PersistedForm) {
  for (const bool withDatum : {false, true}) {
    Class r = Record(UTF8String("/maps/coast.smsb"), 1, false);
    r.filtering = true;
    r.coverageMappingKind = 1;
    r.coveragePath = UTF8String("Coverage/Ocean/Coast");
    if (withDatum) r.assignedDatum = std::make_shared<Datum>(Ellipsoid(7030u));
    PersistMemIOBuffer written, expected;
    {
      // Both streams end with this inner scope, before their buffers are compared.
      PersistMemOStream os(written);
      os << r;
      PersistMemOStream ex(expected);
      WriteHead(ex, 0x03000004, r.fileLink, false, 1, true, withDatum);
      // The datum writes its own form between the flag and the coverage fields, so the flag alone
      // tells a reader whether to expect it.
      if (withDatum) r.assignedDatum->PersistTo(ex);
      ex << static_cast<unsigned char>(1) << r.coveragePath;
    }
    EXPECT_EQ(written, expected) << withDatum;
    const Class back = ReadBack(written);
    EXPECT_EQ(back, r) << withDatum;
    EXPECT_EQ(static_cast<bool>(back.assignedDatum), withDatum);
  }
}

TEST(DatabaseAttr, ReadsTheEarlierVersionAndRefusesOthers) {
  struct Row {
    // The earlier form has no coverage fields, so the reader derives them from the linked file
    // name: .smsb gives mapping kind 1 and the placeholder coverage, the other two give 0 and an
    // empty path. These paths need not exist.
    const char* path;
    unsigned char kind;
    int32_t mapping;
    const char* coverage;
  } rows[] = {
      {"/maps/World.MCAM", 1, 0, ""},
      {"/maps/coast.smsb", 1, 1, "Coverage/Unspecified"},
      {"/maps/world.tif", 3, 0, ""},
  };
  for (const Row& row : rows) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      WriteHead(os, 0x03000003, File::Link(UTF8String(row.path)), true, row.kind, false, false);
    }
    const Class r = ReadBack(buffer);
    EXPECT_EQ(r.databaseType, row.kind);
    EXPECT_FALSE(r.assignedDatum);  // dropped
    EXPECT_EQ(r.coverageMappingKind, row.mapping) << row.path;
    EXPECT_EQ(r.coveragePath.Units(), row.coverage) << row.path;
  }

  PersistMemIOBuffer newer;
  {
    PersistMemOStream os(newer);
    // The version comes first in the entry and is printed one byte per part, so 0x03000005 reads
    // as 3.0.0.5. The reader must throw before it changes the record.
    WriteHead(os, 0x03000005, File::Link(UTF8String("/a.mcam")), true, 1, false, false);
  }
  Class r;
  PersistMemIStream in(newer);
  EXPECT_EQ(MessageOf([&] { in >> r; }),
            "Found unexpected object version 3.0.0.5.  You may need a newer version of Varmolt to read this data.");
  EXPECT_EQ(r, Class());
}

TEST(DatabaseAttr, AStoredObjectThatIsNoDatumIsDropped) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    WriteHead(os, 0x03000004, File::Link(UTF8String("/a.tif")), true, 3, true, true);
    // An object of another class stands where the datum belongs. The reader has to consume it
    // before dropping it, otherwise the mapping byte and path would be misread and the end check
    // in ReadBack would fail.
    BooleanFilter().PersistTo(os);
    os << static_cast<unsigned char>(0) << UTF8String();
  }
  const Class r = ReadBack(buffer);
  EXPECT_FALSE(r.assignedDatum);
  EXPECT_EQ(r.databaseType, 3);
}

TEST_F(DatabaseAttrFiles, DisplayInfo) {
  UTF8String message;
  Class world;
  const UTF8String tiff = Image("world.tif", 4096, 2048, false);
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(tiff, world, message)) << message.Units();
  EXPECT_EQ(DatabaseAttr::GetDisplayInfo(world).Units(),
            "Name: world.tif\nLocation: " + tiff.Units() +
                "\nRaster database: TIFF\nFormat: RGB, 8 bps, 4096 by 2048 pixels\nFiltering: enabled\n"
                "Extents: (90°N,180°W) to (90°S,180°E)\nAssigned Datum: None (Datum of projection will be used)\n");

  // For a missing file the kind is not shown, and the stored path appears as the original
  // location. The inactive line comes before the file check's result.
  const std::string gone = (folder / "gone.smsb").string();
  EXPECT_EQ(DatabaseAttr::GetDisplayInfo(Record(UTF8String(gone), 1, false)).Units(),
            "Name: gone.smsb\nINACTIVE: will not draw on map\nDATABASE FILE NOT FOUND\nOriginal location: " + gone +
                "\nAssigned Datum: None (Datum of projection will be used)\n");

  const UTF8String notes = Write("notes.dat", "x");
  const std::string error = std::string("ERROR: ") + kNotRecognized + "\n";
  const std::string head = "Name: notes.dat\nLocation: " + notes.Units() + "\n";
  const std::string noDatum = "Assigned Datum: None (Datum of projection will be used)\n";
  // The file is examined afresh, so the stored kind makes no difference here, even for values such
  // as 5 or 200 that no test treats as a database type.
  for (const int32_t kind : {0, 1, 2, 3, 4, 5, 200})
    EXPECT_EQ(DatabaseAttr::GetDisplayInfo(Record(notes, kind)).Units(), head + error + noDatum) << kind;

  Class coast;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(Write("coast.smsb"), coast, message));
  coast.assignedDatum = std::make_shared<Datum>(GeodeticDatum(Ellipsoid(7030u)));
  const std::string ellipsoid = Ellipsoid(7030u).Name().Units();
  // With an empty name the search below would still succeed on a description that had lost the
  // ellipsoid's name.
  ASSERT_FALSE(ellipsoid.empty());
  const std::string info = DatabaseAttr::GetDisplayInfo(coast).Units();
  // Only this middle part is searched for, since the lines before it contain the temporary
  // folder's path.
  EXPECT_NE(info.find("\nVector database: SMSB\nAssigned coverage: Coverage/Unspecified\nAssigned Datum:\n"
                      "    Ellipsoid: " +
                      ellipsoid +
                      ", EPSG Code 7030\n"
                      "    Datum: Custom (click Assign Datum for details)\n"),
            std::string::npos)
      << info;

  Class labels;
  ASSERT_TRUE(DatabaseAttr::CreateFromFile(Write("labels.txt", kLabelHeader), labels, message));
  EXPECT_NE(DatabaseAttr::GetDisplayInfo(labels).Units().find("\nText database: Varmolt typeset\nAssigned Datum"),
            std::string::npos);
}

TEST_F(DatabaseAttrFiles, Coverages) {
  const UTF8String notes = Write("notes.dat", "x");
  std::set<StyleHierarchy::Path> found;
  // Kind 2 is left out because a text database yields a coverage without its file being read, as
  // shown further down. For the others, an unreadable or missing file adds nothing.
  for (const int32_t kind : {0, 1, 3, 4, 5}) DatabaseAttr::GetCoverages(Record(notes, kind), found);
  DatabaseAttr::GetCoverages(Record(UTF8String((folder / "gone.mcam").string()), 1), found);
  EXPECT_TRUE(found.empty());

  // The record is inactive and its file is absent, yet its assigned coverage must still be
  // reported.
  Class assigned = Record(UTF8String("/nowhere/coast.smsb"), 1, false);
  assigned.coverageMappingKind = 1;
  assigned.coveragePath = UTF8String("Coverage/Ocean/Coast");
  DatabaseAttr::GetCoverages(assigned, found);  // no file is needed
  DatabaseAttr::GetCoverages(Record(UTF8String("/nowhere/labels.txt"), 2), found);
  const UTF8String metric = Write("lines.metric.txt", "<metric_lines><point coord='0,0'/></metric_lines>");
  // Here the file must be read: its point element is what yields "Metric line/Point location".
  // Each call adds to the same set, so the results of the three records accumulate.
  DatabaseAttr::GetCoverages(Record(metric, 4), found);
  std::vector<std::string> texts;
  for (const auto& p : found) texts.push_back(p.GetString().Units());
  EXPECT_EQ(texts, (std::vector<std::string>{"Coverage/City", "Coverage/Ocean/Coast", "Metric line/Point location"}));
}

TEST(DatabaseAttr, DefaultCoverageOfAFile) {
  StyleHierarchy::CoverageDefinition& system = StyleHierarchy::CoverageDefinition::GetSystemDefinitions();
  StyleHierarchy::CoverageDefinition& user = StyleHierarchy::CoverageDefinition::GetUserDefinitions();
  // These are copies, while system and user are references to definitions shared by the whole
  // process. Mappings added here would otherwise carry over into later tests.
  const StyleHierarchy::CoverageDefinition savedSystem = system, savedUser = user;
  StyleHierarchy::Pattern conflictPattern;
  StyleHierarchy::Path conflictPath;
  system.AddMapping(StyleHierarchy::Pattern(UTF8String(".../Water/...")), StyleHierarchy::Path("Coverage/Water"),
                    conflictPattern, conflictPath);
  system.AddMapping(StyleHierarchy::Pattern(UTF8String(".../Rivers/...")), StyleHierarchy::Path("Coverage/River"),
                    conflictPattern, conflictPath);
  user.AddMapping(StyleHierarchy::Pattern(UTF8String(".../Rivers/...")), StyleHierarchy::Path("Coverage/Mine"),
                  conflictPattern, conflictPath);
  EXPECT_EQ(DatabaseAttr::GetDefaultCoverageMappingForFilename(UTF8String("/d/Water/a.smsb")).GetString().Units(),
            "Coverage/Water");
  // Both definitions match this folder, and the user's mapping takes precedence over the system's.
  EXPECT_EQ(DatabaseAttr::GetDefaultCoverageMappingForFilename(UTF8String("/d/Rivers/a.smsb")).GetString().Units(),
            "Coverage/Mine");
  EXPECT_EQ(DatabaseAttr::GetDefaultCoverageMappingForFilename(UTF8String("/d/Hills/a.smsb")).GetString().Units(),
            "Coverage/Unspecified");
  // Assigning through the references restores the shared definitions. The checks above use EXPECT,
  // so a failed one still lets the test reach this point.
  system = savedSystem;
  user = savedUser;
}
