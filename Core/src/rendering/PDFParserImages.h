#pragma once
// Placed PDF artwork: recognising a PDF by its name, finding the image XObject of the
// first page that is placed, fetching its decoded samples and the size at which the
// page paints it, and a text dump of a document's objects.
//
// Every operation opens the document itself and closes it before it returns. Errors
// of the PDF library leave as Formatting::Exception with the library's text, except
// for a file that needs a password: "PDF file cannot be read: it is password-protected".
#include <cstdint>
#include <sstream>
#include <string>

#include "PDFParser.h"
#include "UTFString.h"
#include "VrmRasterFormat.h"

namespace PoDoFo {
class PdfObject;
}

namespace PDFParser {

struct ImageInfo {
  std::string name;  // the key in the page's XObject resources, without the solidus
  uint64_t size = 0;  // the measure by which the image is chosen; 0 for every image found
  uint32_t height = 0;
  uint32_t width = 0;
  std::string spareText;
  std::string colorSpace;  // the ColorSpace name without the solidus
  double placedWidth = 0;  // points; the pixel width when the page never paints the image
  double placedHeight = 0;
  uint8_t bitsPerComponent = 0;
  std::string data;  // the decoded samples; filled by GetLargestImage only
  uint64_t spareWord = 0;
  const PoDoFo::PdfObject* object = nullptr;  // valid only during the search
};

// The most decoded bytes a page's content stream or an image may take.
constexpr uint64_t kMaxContentStreamBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxImageBytes = uint64_t(320) << 20;

// The path ends in ".pdf" or ".PDF"; mixed cases are not PDFs.
bool IsPDF(const UTF8String& path);
// The image to place, with its placed size and without data. NotAPDF for another
// name, NoImage when the first page has no usable image, std::invalid_argument
// "PDF file has no content" for a document without pages, and the content reader's
// errors.
ImageInfo FindLargestImage(const UTF8String& path);
// The same with the decoded samples, at most the size the image's attributes give.
ImageInfo GetLargestImage(const UTF8String& path);
// Whether FindLargestImage succeeds; std::invalid_argument counts as no.
bool HasImage(const UTF8String& path);
// Always empty; NotAPDF for another name.
std::string GetVectorContent(const UTF8String& path);
// Appends one indented line per object of the document; stream data only of the
// pages' contents and only with dumpContents.
void StructureToText(std::stringstream& out, const UTF8String& path, bool dumpContents);

// "DeviceGray" and "CalGray" give grayscale, "DeviceRGB" and "CalRGB" RGB,
// "DeviceCMYK" CMYK and "Lab" CIE Lab; any other name a value outside the
// enumeration. The raster loader takes only grayscale and RGB.
VrmRasterFormat::ColorSpace PDFColorSpaceToVrmRasterFormatColorSpace(const std::string& name);

}  // namespace PDFParser
