/*
 * Looks up PNG pictures by file name and works out where a cell puts its picture and its text.
 * ImageNamed walks the resource folders and takes the size from the PNG header alone, so no pixels
 * are decoded. The cell's methods then use only that size: DivideAtLeft cuts a strip for the gap
 * and the image off the cell's left edge, and the text gets the rest. Nothing is painted here;
 * DrawWithFrame returns rectangles for its caller to use.
 */
#include "ImageAndTextCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "File.h"
#include "Platform.h"
#include "SpecialFolders.h"

namespace Platform {

namespace {

using CoreUI::ControlFrame;

// Splits the frame at its left edge: the slice amount points wide, and the rest.
void DivideAtLeft(const ControlFrame& frame, double amount, ControlFrame& slice, ControlFrame& remainder) {
  // The strip never exceeds the frame: 19 points off a 100-point frame leave 81, off a 10-point
  // frame they leave 0. The inner max keeps clamp's upper bound from falling below its lower one,
  // which would be undefined.
  const double width = std::clamp(amount, 0.0, std::max(frame.width, 0.0));
  slice = {frame.x, frame.y, width, frame.height};
  remainder = {frame.x + width, frame.y, frame.width - width, frame.height};
}

// A PNG's size from its header; false when the bytes are no PNG.
bool ReadPNGSize(const UTF8String& path, double& width, double& height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Signature (8 bytes), chunk length (4), chunk type (4), then width and height (4 each); a
  // shorter file is refused.
  unsigned char header[24] = {};
  const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!read || !std::equal(kSignature, kSignature + 8, header) || !std::equal(header + 12, header + 16, "IHDR"))
    return false;
  const auto big = [&](int at) {
    // Big-endian: bytes 0, 0, 1, 44 give 300. The first byte is widened before its shift, since
    // 128 or more would not fit a signed int.
    return double((unsigned long)header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]);
  };
  width = big(16);
  height = big(20);
  return width > 0 && height > 0;
}

// Where resources are looked for: the folder of the local databases' resources, then
// the share folder beside the program or one level up (a build's own).
std::vector<UTF8String> ResourceFolders() {
  std::vector<UTF8String> folders;
  // A failing lookup only drops this folder; the share folders are still tried.
  try {
    UTF8String parent;
    if (File::GetParentOf(File::GetSpecialFolder(File::kSystemDatabasesFolder), parent)) folders.push_back(parent);
  } catch (const std::exception&) {
  }
  std::string program(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
  if (length > 0) {
    // readlink writes no terminating zero, so its returned length sets the string's end.
    program.resize(static_cast<std::size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    // For /opt/app/bin/tool these are /opt/app/bin/share and /opt/app/share.
    for (const std::string& share : {folder + "/share", parent + "/share"})
      folders.emplace_back(share + "/Orvelstrande");
  }
  return folders;
}

}  // namespace

std::shared_ptr<const NamedImage> ImageNamed(const UTF8String& name) {
  if (name.Units().empty() || name.Units().find('/') != std::string::npos) return nullptr;
  auto image = std::make_shared<NamedImage>();
  image->name = name;
  // The first folder with a readable PNG wins; a file of that name that is no PNG is passed over.
  for (const UTF8String& folder : ResourceFolders())
    if (ReadPNGSize(File::Concat(folder, name), image->width, image->height)) return image;
  return nullptr;
}

ControlFrame ImageAndTextCell::ImageFrameForCellFrame(const ControlFrame& cell) const {
  if (!fImage) return ControlFrame();
  // Centred and rounded up: a 16-point image in a 17-point cell starts 1 point down. A taller
  // image gets a negative offset and starts above the cell.
  return {cell.x + kGap, cell.y + std::ceil((cell.height - fImage->height) / 2), fImage->width, fImage->height};
}

ControlFrame ImageAndTextCell::TextArea(const ControlFrame& cell) const {
  ControlFrame image, text;
  DivideAtLeft(cell, ImageAreaWidth(), image, text);
  return text;
}

CellDrawing ImageAndTextCell::DrawWithFrame(const ControlFrame& cell) const {
  CellDrawing drawing;
  if (!fImage) {
    drawing.text = cell;
    return drawing;
  }
  ControlFrame area;
  DivideAtLeft(cell, ImageAreaWidth(), area, drawing.text);
  drawing.filledBackground = fDrawsBackground;
  if (fDrawsBackground) drawing.background = area;
  drawing.drewImage = true;
  // The same place as ImageFrameForCellFrame gives, since the strip starts at the cell's own x;
  // change both together.
  drawing.image = {area.x + kGap, area.y + std::ceil((cell.height - fImage->height) / 2), fImage->width,
                   fImage->height};
  return drawing;
}

ControlFrame ImageAndTextCell::CellSize() const {
  return {0, 0, FittedTextWidth(fText) + ImageAreaWidth(), kLabelHeight};
}

}  // namespace Platform
