// Finding the placed image of a PDF, its samples, the object dump, and the reader of
// PDF samples.
#include "PDFParserImages.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "File.h"
#include "Formatting.h"
#include "MessageOf.h"
#include "PDFImageReader.h"
#include "ShellCommand.h"
#include "Core/PDFParserFixtures.h"

namespace {

using namespace PDFFixtures;

// Places the 200 by 100 pixel image at 400 by 200 points. The two sizes differ so that a test can
// tell which one came back.
const std::string kPaints = "q 400 0 0 200 0 0 cm /Im1 Do Q";

// The content is a pointer so that a test can pass an empty text, &none below, as well as no text
// at all, nullptr. The samples are 200 * 100 pixels of 3 bytes, 60000.
std::string Im1PDF(const std::string* content, const std::string& name = "Im1.pdf") {
  return WriteTemp(name, OnePage({{"Im1", ImageDict(200, 100), Pixels(60000)}}, content));
}

TEST(PDFParserImages, IsPDFLooksAtTheExtensionOnly) {
  // The extension is accepted in lower or in upper case, not mixed, and it has to be the last one;
  // a bare ".pdf" passes.
  const std::pair<const char*, bool> rows[] = {{"a.pdf", true},      {"/x/a.PDF", true}, {"x.Pdf", false},
                                               {"a.pdf.txt", false}, {"pdf", false},     {".pdf", true}};
  for (const auto& [path, expected] : rows) EXPECT_EQ(PDFParser::IsPDF(path), expected) << path;
  EXPECT_THROW(PDFParser::FindLargestImage("x.Pdf"), PDFParser::NotAPDF);
  EXPECT_THROW(PDFParser::GetVectorContent("x.Pdf"), PDFParser::NotAPDF);
  EXPECT_FALSE(PDFParser::HasImage("x.Pdf"));
}

TEST(PDFParserImages, FindsTheImageAndItsPlacedSize) {
  const std::string none;
  const struct {
    const std::string* content;
    // When the content does not paint the image, its pixel size is reported as the placed size, so
    // 200 by 100.
    double width, height;
  } rows[] = {{&kPaints, 400, 200}, {&none, 200, 100}, {nullptr, 200, 100}};
  for (const auto& row : rows) {
    const std::string path = Im1PDF(row.content);
    const PDFParser::ImageInfo info = PDFParser::FindLargestImage(path);
    EXPECT_EQ(info.name, "Im1");
    EXPECT_EQ(info.width, 200u);
    EXPECT_EQ(info.height, 100u);
    EXPECT_EQ(info.bitsPerComponent, 8);
    EXPECT_EQ(info.colorSpace, "DeviceRGB");
    EXPECT_EQ(info.placedWidth, row.width);
    EXPECT_EQ(info.placedHeight, row.height);
    // Finding fills in the attributes and the placement but leaves the samples and the object
    // unset; GetLargestImage further down also loads the data.
    EXPECT_TRUE(info.data.empty());
    EXPECT_EQ(info.object, nullptr);
    EXPECT_TRUE(PDFParser::HasImage(path));
  }
  const PDFParser::ImageInfo full = PDFParser::GetLargestImage(Im1PDF(&kPaints));
  EXPECT_EQ(full.data, Pixels(60000));
  EXPECT_EQ(full.placedWidth, 400);
}

TEST(PDFParserImages, ImagesThatDoNotMeetTheRulesAreNotFound) {
  const struct {
    const char* what;
    std::vector<Image> images;
    std::string chosen;  // empty: NoImage
  } rows[] = {
      {"no Type", {{"Im1", ImageDict(200, 100, 8, "/DeviceRGB", false), Pixels(60000)}}, ""},
      {"array colour space", {{"Im1", ImageDict(4, 4, 8, "[/ICCBased 9 0 R]"), Pixels(48)}}, ""},
      {"a form", {{"Fm1", "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 g"}}, ""},
      {"real width", {{"Im1", "/Type /XObject /Subtype /Image /Width 2.5 /Height 2 /BitsPerComponent 8 "
                              "/ColorSpace /DeviceGray", Pixels(4)}}, ""},
      {"the first key wins",
       {{"Im2", ImageDict(3, 3), Pixels(27)}, {"Im1", ImageDict(2, 2), Pixels(12)}},
       "Im1"},
      {"an unusable one is passed over",
       {{"Im1", ImageDict(2, 2, 8, "/DeviceRGB", false), Pixels(12)}, {"Im2", ImageDict(3, 3), Pixels(27)}},
       "Im2"},
  };
  for (const auto& row : rows) {
    const std::string path = WriteTemp("rules.pdf", OnePage(row.images, nullptr));
    if (row.chosen.empty()) {
      EXPECT_THROW(PDFParser::FindLargestImage(path), PDFParser::NoImage) << row.what;
      EXPECT_FALSE(PDFParser::HasImage(path)) << row.what;
    } else {
      // The choice goes by key and not by size: Im1 with 2 by 2 pixels is taken over Im2 with 3 by
      // 3, although Im2 was added first. A candidate that fails the rules does not end the search.
      EXPECT_EQ(PDFParser::FindLargestImage(path).name, row.chosen) << row.what;
    }
  }
}

TEST(PDFParserImages, AgreesWithPdfimages) {
  const std::vector<std::vector<Image>> files = {
      {{"Im1", ImageDict(200, 100), Pixels(60000)}},
      {{"Im1", ImageDict(7, 5, 8, "/DeviceGray"), Pixels(35)}},
      {{"Im1", ImageDict(3, 2, 16, "/DeviceRGB"), Pixels(36)}},
  };
  int i = 0;
  for (const auto& images : files) {
    const std::string path = WriteTemp("list" + std::to_string(i++) + ".pdf", OnePage(images, &kPaints));
    // qpdf has to accept the fixture first, so that a later difference is not due to a malformed
    // file. Both tools must be installed, or the assertions fail.
    ASSERT_EQ(RunCommand("qpdf --check '" + path + "' > /dev/null 2>&1"), 0) << path;
    std::string listing;
    ASSERT_EQ(RunCommand("pdfimages -list '" + path + "' 2>/dev/null", &listing), 0);
    // page num type width height color comp bpc ...: the third line is the image's.
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    std::istringstream fields(line);
    std::string page, num, type, color, comp;
    // Zero until read, so a listing without the image line makes the comparisons below fail.
    unsigned width = 0, height = 0, bpc = 0;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc;
    const PDFParser::ImageInfo info = PDFParser::FindLargestImage(path);
    EXPECT_EQ(info.width, width) << line;
    EXPECT_EQ(info.height, height) << line;
    EXPECT_EQ(info.bitsPerComponent, bpc) << line;
  }
}

TEST(PDFParserImages, ErrorsOfTheFileAndItsContent) {
  // Content that the strict scanner refuses: its error passes through, HasImage says no.
  const std::string refused = "q 400 0 0 200 0 0 cm (unterminated /Im1 Do Q";
  // The string is never closed and swallows the rest of the content, Do included.
  const std::string bad = Im1PDF(&refused, "refused.pdf");
  EXPECT_THROW(PDFParser::FindLargestImage(bad), std::invalid_argument);
  EXPECT_FALSE(PDFParser::HasImage(bad));

  Builder noPages;
  noPages.Add("<< /Type /Catalog /Pages 2 0 R >>");
  noPages.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  const std::string empty = WriteTemp("nopages.pdf", noPages.Bytes(1));
  EXPECT_EQ(MessageOf([&] { PDFParser::FindLargestImage(empty); }), "PDF file has no content");
  EXPECT_FALSE(PDFParser::HasImage(empty));

  // The library's errors are the framework's, with a readable text, and HasImage passes them on.
  const std::string garbage = WriteTemp("garbage.pdf", "this is not a PDF at all");
  EXPECT_THROW(PDFParser::FindLargestImage(garbage), Formatting::Exception);
  EXPECT_THROW(PDFParser::HasImage(garbage), Formatting::Exception);
  EXPECT_EQ(MessageOf([&] { PDFParser::FindLargestImage(garbage); }),
            "PDF file cannot be read: This is not a PDF file.");

  const std::string missing = (std::filesystem::temp_directory_path() / "missing.pdf").string();
  EXPECT_THROW(PDFParser::FindLargestImage(missing), File::Exception);

  // A FIFO is never opened: opening it would wait for a writer.
  const std::string fifo = (std::filesystem::temp_directory_path() / "fifo.pdf").string();
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // If the path were opened, this call would block and the test would hang rather than fail.
  EXPECT_EQ(MessageOf([&] { PDFParser::GetLargestImage(fifo); }), "The file is not a recognized image format");
  ::unlink(fifo.c_str());
}

// Each kind of encryption qpdf makes, with a user password; and, without one, a file
// the library decrypts by itself.
TEST(PDFParserImages, EncryptedFiles) {
  const std::string plain = Im1PDF(&kPaints, "plain.pdf");
  const struct {
    const char* name;
    // The user password, the owner password and the key length in bits, closed by "--". qpdf asks
    // for the extra switch before it writes RC4.
    const char* options;
  } kinds[] = {{"rc4-40.pdf", "--allow-weak-crypto --encrypt user owner 40 --"},
               {"aes-128.pdf", "--encrypt user owner 128 --use-aes=y --"},
               {"aes-256.pdf", "--encrypt user owner 256 --"}};
  for (const auto& kind : kinds) {
    const std::string path = (std::filesystem::temp_directory_path() / kind.name).string();
    ASSERT_EQ(RunCommand(std::string("qpdf ") + kind.options + " '" + plain + "' '" + path + "'"), 0) << kind.name;
    EXPECT_EQ(MessageOf([&] { PDFParser::FindLargestImage(path); }), "PDF file cannot be read: it is password-protected")
        << kind.name;
  }
  const std::string open = (std::filesystem::temp_directory_path() / "aes-128-open.pdf").string();
  // An empty user password lets a reader open the file without asking. Both the samples and the
  // placed size are compared, since the image stream and the content stream each have to be
  // decrypted.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 128 --use-aes=y -- '" + plain + "' '" + open + "'"), 0);
  const PDFParser::ImageInfo info = PDFParser::GetLargestImage(open);
  EXPECT_EQ(info.data, Pixels(60000));
  EXPECT_EQ(info.placedWidth, 400);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the one occurrence of what, keeping every offset of the file.
std::string Replaced(std::string bytes, const std::string& what, const std::string& with) {
  // Equal lengths keep the recorded offsets valid, so the edit is the single difference between
  // the files.
  EXPECT_EQ(what.size(), with.size());
  const std::size_t at = bytes.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  EXPECT_EQ(bytes.find(what, at + 1), std::string::npos) << what;
  // The EXPECT checks above do not stop the function, and replace at npos would throw.
  if (at != std::string::npos) bytes.replace(at, what.size(), with);
  return bytes;
}

// An update appended to the file: the encryption dictionary's object again, damaged or
// not, in a cross-reference section of its own whose trailer points back at the old one.
std::string WithUpdatedEncryption(const std::string& bytes, const std::string& newDictionary) {
  // The line break in front keeps "6 0 obj" from matching inside "16 0 obj". The encryption
  // dictionary has to be object 6, which the test using this helper asserts.
  const std::size_t object = bytes.find("\n6 0 obj");
  const std::size_t trailer = bytes.rfind("trailer");
  const std::size_t start = bytes.rfind("startxref");
  EXPECT_NE(object, std::string::npos);
  EXPECT_NE(trailer, std::string::npos);
  const std::size_t dictionaryEnd = bytes.rfind(">>", start);
  // Takes the trailer dictionary from after the 7 letters of "trailer" up to its closing ">>",
  // which is left off so that /Prev can be added before it is closed again.
  const std::string oldTrailer = bytes.substr(trailer + 7, dictionaryEnd - (trailer + 7));
  // stol skips the line break after the 9 letters of "startxref" and stops after the digits, which
  // give the offset of the old cross-reference section.
  const long previous = std::stol(bytes.substr(start + 9));
  std::string out = bytes;
  // The new object begins where the old file ends, so the offset has to be taken before the object
  // is appended; xref is taken the same way after it.
  const std::size_t offset = out.size();
  out += "6 0 obj\n" + newDictionary + "\nendobj\n";
  const std::size_t xref = out.size();
  char entry[32];
  // A cross-reference entry is 20 bytes: ten digits of offset, a space, five of generation, a
  // space, the type letter and two bytes of line end.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  // "6 1" says that the section starts at object 6 and has one entry; the other objects are found
  // through /Prev. This text is not a printf format, so both percent signs of the end marker are
  // written.
  out += std::string("xref\n6 1\n") + entry + "trailer\n" + oldTrailer + " /Prev " + std::to_string(previous) +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The file with the cross-reference entry of object 6 marked free; the library still
// reads the encryption dictionary at the entry's offset.
std::string WithEncryptionEntryFree(const std::string& bytes) {
  char entry[32];
  // The + 1 steps over the line break that find matched, to the offset the table records. The same
  // digits then serve as the search text for the entry whose n becomes f.
  std::snprintf(entry, sizeof entry, "%010zu 00000 ", bytes.find("\n6 0 obj") + 1);
  return Replaced(bytes, std::string(entry) + "n", std::string(entry) + "f");
}

// AES-256 dictionaries whose keys the library would read without them being there, or
// read past their end: refused before the library sees them, however the dictionary is
// reached and however its values are written. Undamaged, such a file without a user
// password places its image.
TEST(PDFParserImages, DamagedAES256EncryptionIsRefused) {
  const std::string plain = Im1PDF(&kPaints, "plain.pdf");
  const std::string temp = std::filesystem::temp_directory_path().string();
  // The same document in two layouts: one with a plain cross-reference table and trailer, and one
  // with object streams, whose cross-reference is itself a stream. Damage has to be noticed in
  // both.
  const std::string table = temp + "/aes-256-open.pdf", streams = temp + "/aes-256-streams.pdf";
  ASSERT_EQ(RunCommand("qpdf --encrypt '' o 256 -- '" + plain + "' '" + table + "'"), 0);
  ASSERT_EQ(RunCommand("qpdf --object-streams=generate --encrypt '' o 256 -- '" + plain + "' '" + streams + "'"), 0);
  const std::string good = FileBytes(table), goodStreams = FileBytes(streams);
  // These assertions pin down what qpdf wrote, because the helpers look for object 6 and the
  // second file must really have no trailer.
  ASSERT_NE(good.find("/Encrypt 6 0 R"), std::string::npos);
  ASSERT_NE(goodStreams.find("/Type /XRef"), std::string::npos);
  ASSERT_EQ(goodStreams.find("\ntrailer"), std::string::npos);

  // The /UE string, 32 bytes in hex, cut to 31.
  const std::size_t ue = good.find("/UE <");
  ASSERT_NE(ue, std::string::npos);
  // The 5 characters of "/UE <", 64 hex digits for 32 bytes, and the closing ">": 70 in all.
  const std::string ueString = good.substr(ue, 5 + 64 + 1);
  ASSERT_EQ(ueString.back(), '>');
  // Two digits fewer, then ">" and two spaces: 67 + 3 is 70 again, so no offset moves.
  const std::string shortUE = ueString.substr(0, 5 + 62) + ">  ";
  const std::size_t dictionary = good.find("\n6 0 obj\n") + 9;
  // The dictionary's own text, which starts 9 characters past the match, up to "endobj"; the
  // updates below write it again, changed or not.
  const std::string encryption = good.substr(dictionary, good.find("\nendobj", dictionary) - dictionary);

  const struct {
    const char* name;
    // A renamed key has the same length, so to a reader the entry is just missing. The rows also
    // vary how the dictionary is reached: through the table, a cross-reference stream, an appended
    // update or an entry marked free.
    std::string bytes;
  } damaged[] = {
      {"/Perms renamed", Replaced(good, "/Perms", "/Pgrms")},
      {"/OE renamed", Replaced(good, "/OE ", "/QE ")},
      {"/UE renamed", Replaced(good, "/UE ", "/VE ")},
      {"/U renamed", Replaced(good, "/U <", "/V <")},
      {"/UE cut short", Replaced(good, ueString, shortUE)},
      {"/Perms renamed, cross-reference stream", Replaced(goodStreams, "/Perms", "/Pgrms")},
      {"/OE renamed in an update", WithUpdatedEncryption(good, Replaced(encryption, "/OE ", "/QE "))},
      {"/Perms renamed, its entry marked free", WithEncryptionEntryFree(Replaced(good, "/Perms", "/Pgrms"))},
      {"/Perms renamed, /V written 5.", Replaced(Replaced(good, "/Perms", "/Pgrms"), "/V 5 ", "/V 5.")},
      {"/R renamed", Replaced(good, "/R 6", "/Q 6")},
      {"/P renamed", Replaced(good, "/P -", "/Q -")},
  };
  for (const auto& file : damaged) {
    const std::string path = WriteTemp("damaged-encryption.pdf", file.bytes);
    EXPECT_EQ(MessageOf([&] { PDFParser::GetLargestImage(path); }),
              "PDF file cannot be read: its encryption data is damaged")
        << file.name;
    // HasImage does not turn this into false: a file that cannot be read is not the same as one
    // without an image.
    EXPECT_THROW(PDFParser::HasImage(path), Formatting::Exception) << file.name;
  }
  // Counterparts of the damaged files, which have to be read. In the fourth the old dictionary is
  // damaged but the update brings a good one, so the newest object is the one that counts.
  for (const std::string& bytes :
       {good, goodStreams, WithUpdatedEncryption(good, encryption),
        WithUpdatedEncryption(Replaced(good, "/Perms", "/Pgrms"), encryption), WithEncryptionEntryFree(good),
        Replaced(good, "/V 5 ", "/V 5.")}) {
    const std::string path = WriteTemp("encryption.pdf", bytes);
    const PDFParser::ImageInfo info = PDFParser::GetLargestImage(path);
    EXPECT_EQ(info.data, Pixels(60000));
    EXPECT_EQ(info.placedWidth, 400);
  }
}

// Dictionaries of versions and revisions that the library has no handler for: AES-256
// with revision 4, or version 2, and RC4 with revision 5.
TEST(PDFParserImages, UnsupportedEncryptionIsSaidInWords) {
  const std::string plain = Im1PDF(&kPaints, "plain.pdf");
  const std::string temp = std::filesystem::temp_directory_path().string();
  const std::string aes = temp + "/aes-256-open.pdf", rc4 = temp + "/rc4-40-open.pdf";
  ASSERT_EQ(RunCommand("qpdf --encrypt '' o 256 -- '" + plain + "' '" + aes + "'"), 0);
  ASSERT_EQ(RunCommand("qpdf --allow-weak-crypto --encrypt '' o 40 -- '" + plain + "' '" + rc4 + "'"), 0);
  // One digit changes each time and the keys stay in place, so these files are not reported as
  // damaged but get an error of their own.
  for (const std::string& bytes : {Replaced(FileBytes(aes), "/R 6", "/R 4"), Replaced(FileBytes(aes), "/V 5 ", "/V 2 "),
                                   Replaced(FileBytes(rc4), "/R 2", "/R 5")}) {
    const std::string path = WriteTemp("unsupported-encryption.pdf", bytes);
    EXPECT_EQ(MessageOf([&] { PDFParser::GetLargestImage(path); }),
              "PDF file cannot be read: its encryption method is not supported");
  }
}

std::string Deflated(const std::string& data) {
  // size goes in as the room in the buffer, which compressBound makes large enough for the worst
  // case, and comes back from compress2 as the length used; resize then cuts off the rest.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

TEST(PDFParserImages, DecodingIsBounded) {
  // Image data beyond what the attributes promise is not kept; less is kept as it is.
  const std::string longer = WriteTemp(
      "long.pdf", OnePage({{"Im1", ImageDict(2, 2), Pixels(100000), ""}, }, nullptr));
  // 2 * 2 pixels of 3 bytes promise 12, so 12 of the 100000 bytes are kept. The 5 bytes of the
  // next file stay 5 and are not padded.
  EXPECT_EQ(PDFParser::GetLargestImage(longer).data, Pixels(12));
  const std::string shorter = WriteTemp("short.pdf", OnePage({{"Im1", ImageDict(2, 2), Pixels(5)}}, nullptr));
  EXPECT_EQ(PDFParser::GetLargestImage(shorter).data, Pixels(5));
  // A compressed image stops decoding at its size too.
  const std::string zipped = WriteTemp(
      "zipped.pdf",
      OnePage({{"Im1", ImageDict(4, 4, 8, "/DeviceGray"), Deflated(std::string(1 << 20, 'x')), "/Filter /FlateDecode"}},
              nullptr));
  EXPECT_EQ(PDFParser::GetLargestImage(zipped).data, std::string(16, 'x'));

  // A content stream that inflates past 64 MiB is refused.
  Builder b;
  // Built by hand because the content stream needs a filter. The references rely on the order in
  // which the objects are added: 3 is the page, 4 its content and 5 the image.
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /Im1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  // 64 << 20 is 67108864, and 10 more bytes go past the limit. Spaces hold no operators, so the
  // size alone can be what is refused.
  b.AddStream("/Filter /FlateDecode", Deflated(std::string((64 << 20) + 10, ' ')));
  b.AddStream(ImageDict(2, 2), Pixels(12));
  const std::string bomb = WriteTemp("bomb.pdf", b.Bytes(1));
  EXPECT_EQ(MessageOf([&] { PDFParser::FindLargestImage(bomb); }),
            "The PDF page's content stream is larger than 64 MiB");
}

std::string Dump(const std::string& path, bool contents) {
  std::stringstream out;
  PDFParser::StructureToText(out, path, contents);
  return out.str();
}

TEST(PDFParserImages, StructureDump) {
  const std::string big(3000000, 'q');
  const std::string small = "0 0 m 1 1 l S";
  const std::string bigPath = Im1PDF(&big, "big.pdf"), smallPath = Im1PDF(&small, "small.pdf");

  EXPECT_NE(Dump(bigPath, true).find("     Redacted because too big: 3000000 bytes\n"), std::string::npos);
  const std::string withContents = Dump(smallPath, true);
  EXPECT_NE(withContents.find("Begin stream\n0 0 m 1 1 l S\nEnd stream\n"), std::string::npos);
  const std::string without = Dump(smallPath, false);
  EXPECT_EQ(without.find("Begin stream"), std::string::npos);
  EXPECT_NE(without.find("Has stream of length 13\n"), std::string::npos);
  // Image data is never written, only its length.
  EXPECT_NE(withContents.find("Has stream of length 60000\n"), std::string::npos);

  // Frame lines, object numbers of referenced objects, and the indent of keys and values.
  for (const char* line : {"Catalogue\nEnd catalogue\nDocument objects\n", "End document objects\nPage 0\n",
                           "    Contents\n", "    End contents\n    Resources\n", "    End resources\nEnd page 0\n",
                           "    PDFDictionary(#3, 0): \n", "        Key: /Type\n", "            PDFName: /Page\n",
                           "PDFReference: indirect? 1; object #4\n", "PDFArray: \n", "PDFNumber: 612\n"})
    EXPECT_NE(withContents.find(line), std::string::npos) << line;
  // A path that is not a PDF by its extension leaves the output empty; nothing is thrown, unlike
  // in FindLargestImage.
  EXPECT_EQ(Dump("x.Pdf", true), "");

  Builder b;
  // Values of several kinds in the catalogue. The reference has generation 2, which is printed;
  // for generation 0, as with object #4 above, it is left out. The page tree is empty, and the
  // dump still works.
  b.Add("<< /Type /Catalog /Pages 2 0 R /X 3 2 R /R 1.5 /B true /S (hi) /N null >>");
  b.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  const std::string refs = WriteTemp("refs.pdf", b.Bytes(1));
  const std::string text = Dump(refs, false);
  for (const char* line : {"PDFReference: indirect? 1; object #3; generation #2\n", "PDFReal: 1.5\n",
                           "PDFBool: 1\n", "PDFString: hi\n", "PDFNull: \n", "PDFDictionary(#2, 0): \n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST(PDFImageReader, DeliversRowsAndStopsAtTheEnd) {
  PDFImageReader reader("abcdefghijkl", 0, VrmRasterFormat::kRGBSpace, 2, 2, 3, 8);
  EXPECT_STREQ(reader.GetReaderName(), "PDF");
  EXPECT_EQ(reader.GetScanLineBytes(), 6u);
  EXPECT_FALSE(reader.HasAlpha());
  reader.EnableAlpha();
  EXPECT_FALSE(reader.HasAlpha());
  double x = 0, y = 0;
  VrmRasterFormat::ResolutionUnits units = VrmRasterFormat::kNoUnits;
  EXPECT_TRUE(reader.GetResolution(x, y, units));
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 72);
  EXPECT_EQ(units, VrmRasterFormat::kPixelsPerInch);

  char row[6];
  ASSERT_TRUE(reader.GetNextScanLine(row));
  EXPECT_EQ(std::string(row, 6), "abcdef");
  ASSERT_TRUE(reader.GetNextScanLine(row));
  EXPECT_EQ(std::string(row, 6), "ghijkl");
  EXPECT_FALSE(reader.GetNextScanLine(row));

  EXPECT_TRUE(reader.SupportsSeekToScanLine());
  // Rows count from 0, and seeking back works after the end has been reached.
  reader.SeekToScanLine(1);
  ASSERT_TRUE(reader.GetNextScanLine(row));
  EXPECT_EQ(std::string(row, 6), "ghijkl");
  // A seek beyond the last row does not raise by itself; the next read returns false.
  reader.SeekToScanLine(5);
  EXPECT_FALSE(reader.GetNextScanLine(row));
}

TEST(PDFImageReader, ShortDataAndWideSamples) {
  // A row not wholly inside the data is refused, never read past the end.
  PDFImageReader shortReader("abcdefghi", 0, VrmRasterFormat::kRGBSpace, 2, 2, 3, 8);
  char row[6];
  // A row takes 6 bytes. The 9 given hold the first, and the second would need 12.
  EXPECT_TRUE(shortReader.GetNextScanLine(row));
  EXPECT_FALSE(shortReader.GetNextScanLine(row));

  // 16-bit samples: big-endian in the PDF, host order out.
  const std::string be("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
  PDFImageReader wide(be, 0, VrmRasterFormat::kGrayscaleSpace, 3, 2, 1, 16);
  EXPECT_EQ(wide.GetScanLineBytes(), 6u);
  uint16_t samples[3];
  ASSERT_TRUE(wide.GetNextScanLine(samples));
  // Bytes 01 02 give the value 0x0102 whatever the byte order of the machine.
  EXPECT_EQ(samples[0], 0x0102);
  EXPECT_EQ(samples[2], 0x0506);
  ASSERT_TRUE(wide.GetNextScanLine(samples));
  EXPECT_EQ(samples[0], 0x0708);
}

TEST(PDFParserImages, ColorSpaceNames) {
  // The numbers are the values of the color space enumeration, with -1 for Pattern. The Cal spaces
  // map to the same value as their Device counterparts.
  const std::pair<const char*, int> rows[] = {{"DeviceGray", 0}, {"CalGray", 0}, {"DeviceRGB", 1}, {"CalRGB", 1},
                                              {"DeviceCMYK", 2}, {"Lab", 5},     {"Pattern", -1}};
  for (const auto& [name, space] : rows)
    EXPECT_EQ(int(PDFParser::PDFColorSpaceToVrmRasterFormatColorSpace(name)), space) << name;
}

}  // namespace
