/*
 * Stores animation frames as TIFF files whose names carry what the second pass needs. A drawing
 * thread renders the document to a temporary file and puts its pixel size and pin in the name;
 * GetTempFrameAttributes reads them back, and ComputeAnimationCanvas derives one canvas on which
 * all pins coincide. FinalizeAnimationFrame then copies each temporary frame onto that canvas row
 * by row. A text record beside the temporary frames tells which animation they belong to, so that
 * an interrupted export can be resumed. Names are built and parsed here, and the two must be
 * changed together.
 */
#include "AnimationFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ExportDocument.h"
#include "File.h"
#include "Formatting.h"
#include "Model.h"
#include "Parsing.h"
#include "FileFailures.h"
#include "ReplacingFile.h"
#include "VrmRasterFormat.h"

namespace {

// The ending MakeTempFrameName produces when width, height and both pin values are zero.
const char* const kUnfinishedSuffix = "_0_0_0_0.tif";

std::vector<UTF8String> FindTempFrames(const AnimationExportOptions& options, unsigned frame) {
  std::vector<UTF8String> found;
  // A missing folder simply holds no frames; it is not an error here.
  if (!File::Exist(options.folder)) return found;
  File::FindMatchingFiles(found, options.folder, MakeTempFrameSearchPattern(options, frame), File::kFindFiles);
  // A frame whose writing never finished is not one.
  const std::string unfinished = kUnfinishedSuffix;
  std::erase_if(found, [&](const UTF8String& path) {
    const std::string& s = path.Units();
    return s.size() >= unfinished.size() && s.compare(s.size() - unfinished.size(), unfinished.size(), unfinished) == 0;
  });
  return found;
}

// Keeps empty pieces: "a__b" split at '_' gives "a", "" and "b", and an empty text gives one empty
// piece. The caller can therefore rely on the number of pieces.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

void WriteWholeFile(const UTF8String& path, const std::string& bytes) {
  File::ReplacingFile out(path);
  out.GetFile()->Write(bytes.data(), bytes.size());
  // Only Commit puts the new content under the path, so a failed write leaves no partial record
  // there.
  out.Commit();
}

struct DisposeWriter {
  // The writer goes back through the library's own dispose function rather than delete.
  void operator()(VrmRasterFormat::ITIFFWriter* writer) const { VrmRasterFormat::DisposeReaderWriter(writer); }
};
typedef std::unique_ptr<VrmRasterFormat::ITIFFWriter, DisposeWriter> TIFFWriterPtr;

// A TIFF writer on io with LZW compression; noWriter is the error when there is none.
TIFFWriterPtr NewLZWWriter(VrmRasterFormatIOAdapter& io, const char* noWriter) {
  // The writer keeps using io, so io must be declared before the writer and outlive it.
  TIFFWriterPtr writer(VrmRasterFormat::TIFFWriterFactory(&io));
  if (!writer) throw Formatting::Exception(noWriter);
  if (!writer->SetCompression(VrmRasterFormat::ITIFFWriter::kLZWCompression))
    throw Formatting::Exception("Unsupported TIFF compression type");
  return writer;
}

}  // namespace

// Frame 7 of "Animation" at 640 by 480 with its pin at 320, 240 becomes
// Animation-tempframe-00007_640_480_320_240.tif.
UTF8String MakeTempFrameName(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& sp) {
  return File::Concat(options.folder,
                      options.name + Formatting::StringPrintf("-tempframe-%05u_%u_%u_%d_%d.tif", frame, sp.width,
                                                              sp.height, sp.pinX, sp.pinY));
}

UTF8String MakeFinalFrameName(const AnimationExportOptions& options, unsigned frame) {
  return File::Concat(options.folder, options.name + Formatting::StringPrintf("-frame-%05u.tif", frame));
}

UTF8String MakeTempFrameSearchPattern(const AnimationExportOptions& options, unsigned frame) {
  // The underscore after the number ends it, so the pattern for frame 1 cannot match a longer
  // number that begins with the same digits.
  return options.name + Formatting::StringPrintf("-tempframe-%05u_*.tif", frame);
}

bool HasTempFrame(const AnimationExportOptions& options, unsigned frame) {
  return !FindTempFrames(options, frame).empty();
}

UTF8String GetTempFrameAttributes(const AnimationExportOptions& options, unsigned frame, SizeAndPin& sp) {
  const std::vector<UTF8String> found = FindTempFrames(options, frame);
  if (found.empty())
    throw Formatting::Exception(UTF8String("Could not find animation temp frame ^1 to finalize"),
                                Formatting::Unsigned(frame));
  // Two files for one frame may differ in size and pin, and nothing tells which one is right, so
  // this raises instead of choosing.
  if (found.size() > 1)
    throw Formatting::Exception(UTF8String("Found ^1 occurances of animation temp frame ^2 to finalize.  Expected only 1."),
                                Formatting::Unsigned(static_cast<unsigned>(found.size())), Formatting::Unsigned(frame));
  const UTF8String& path = found.front();
  const std::vector<std::string> pieces =
      SplitAt(File::RemoveExtension(File::NameWithoutPath(path)).Units(), '_');
  SizeAndPin parsed;
  unsigned width = 0, height = 0;
  int pinX = 0, pinY = 0;
  // The part before the first underscore, then width, height and the two pin values make five
  // pieces. An underscore in options.name would add a piece and make every name malformed.
  if (pieces.size() != 5 || !Parsing::Unsigned(UTF8String(pieces[1]), width) ||
      !Parsing::Unsigned(UTF8String(pieces[2]), height) || !Parsing::Int(UTF8String(pieces[3]), pinX) ||
      !Parsing::Int(UTF8String(pieces[4]), pinY))
    throw Formatting::Exception(UTF8String("Malformed animation temp frame filename: ^1"), path);
  parsed.width = width;
  parsed.height = height;
  parsed.pinX = pinX;
  parsed.pinY = pinY;
  // sp is written only after everything has parsed, so a failure leaves the caller's value
  // unchanged.
  sp = parsed;
  return path;
}

int32_t PinToPixels(double points, double pixelsPerPoint) {
  // Rounds to the nearest pixel, with halves going up: 100.25 points at 2 pixels per point is
  // 200.5 and gives 201, while -100.25 gives -200.
  const double pixels = std::floor(points * pixelsPerPoint + 0.5);
  // The negated form also rejects NaN, for which both comparisons are false. Converting such a
  // value to an integer would be undefined.
  if (!(pixels >= std::numeric_limits<int32_t>::min() && pixels <= std::numeric_limits<int32_t>::max()))
    throw Formatting::Exception("Animation frame pin lies outside the frame's range");
  return static_cast<int32_t>(pixels);
}

// Finds the largest extent on each side of the pin over all frames. For a frame of 100 by 80 with
// pin 40, 30 and one of 120 by 60 with pin 70, 20, left is 70, right 60, top 30 and bottom 50, so
// the canvas is 130 by 80 with its pin at 70, 30.
SizeAndPin ComputeAnimationCanvas(const std::vector<SizeAndPin>& frames) {
  // These starting values keep the pin inside the canvas even if it lies outside every frame, and
  // make the canvas at least 1 by 1. Sums in 64 bits cannot overflow before the limit is tested.
  int64_t left = 0, right = 1, top = 0, bottom = 1;
  for (const SizeAndPin& f : frames) {
    left = std::max<int64_t>(left, f.pinX);
    right = std::max<int64_t>(right, int64_t(f.width) - f.pinX);
    top = std::max<int64_t>(top, f.pinY);
    bottom = std::max<int64_t>(bottom, int64_t(f.height) - f.pinY);
  }
  const int64_t limit = std::numeric_limits<int32_t>::max();
  if (left + right > limit || top + bottom > limit)
    throw Formatting::Exception("The animation frames do not fit in one canvas");
  SizeAndPin canvas;
  canvas.width = static_cast<uint32_t>(left + right);
  canvas.height = static_cast<uint32_t>(top + bottom);
  canvas.pinX = static_cast<int32_t>(left);
  canvas.pinY = static_cast<int32_t>(top);
  return canvas;
}

UTF8String TempFramesRecordPath(const AnimationExportOptions& options) {
  return File::Concat(options.folder, options.name + UTF8String("-tempframes.txt"));
}

// An equal record means the same animation is being resumed. A different record, or temporary
// frames without any record, raises, and a folder with neither gets a new record.
void ClaimAnimationFolder(const AnimationExportOptions& options, const std::string& record) {
  const UTF8String path = TempFramesRecordPath(options);
  const Formatting::Exception foreign(UTF8String("The folder ^1 holds frames of another animation"), options.folder);
  if (File::Exist(path)) {
    std::string stored;
    File::ReadToString(path, stored, 1 << 20);
    if (stored != record) throw foreign;
    return;
  }
  std::vector<UTF8String> any;
  // This search also finds unfinished frames, which FindTempFrames leaves out.
  File::FindMatchingFiles(any, options.folder, options.name + UTF8String("-tempframe-*.tif"), File::kFindFiles);
  if (!any.empty()) throw foreign;
  FileFailures::Writing(path.Units(), [&](const FileFailures::WriteWatch&) { WriteWholeFile(path, record); });
}

// No exception may leave the thread, so failures are kept for the controller to read. A cancelled
// frame is not a failure, nor is an error that arises once cancelling has been requested.
void AnimationHelperThreadBase::run() {
  try {
    DoFrame();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    fFailed = !fCancelRequested;
    if (fFailed) fFailureMessage = UTF8String(e.what());
  } catch (...) {
    fFailed = !fCancelRequested;
    if (fFailed) fFailureMessage = UTF8String("Unknown exception (not a std::exception)");
  }
}

void ExportRenderFrameThread::DoFrame() {
  // The pixel size is known only after the export, so the file is first written under the
  // unfinished name, which FindTempFrames ignores. If the run stops before the rename, the frame
  // is simply drawn again.
  const UTF8String unfinished = MakeTempFrameName(fOptions, fFrame, SizeAndPin());
  std::pair<unsigned, unsigned> size{0, 0};
  FileFailures::Writing(unfinished.Units(), [&](const FileFailures::WriteWatch&) {
    // The frame goes to a unique temporary first: a cancelled or failed frame leaves
    // nothing under a frame name.
    File::ReplacingFile out(unfinished);
    {
      VrmRasterFormatIOAdapter io(out.GetFile());
      const auto writer = NewLZWWriter(io, "Unable to create image writer");
      ExportDocument::RasterOptions raster;
      raster.model = fModel;
      raster.fileType = ExportDocument::kTIFF;
      raster.writer = writer.get();
      raster.pixelsPerPoint = fOptions.pixelsPerPoint;
      raster.bitsPerSample = 8;
      raster.samplesPerPixel = 4;
      raster.alpha = true;
      ExportDocument::ExportAsRaster(raster, &size);
    }  // the writer finishes the file
    // Last point at which a cancel request can still prevent the file from appearing.
    check_current_thread_cancel_flag();
    out.Commit();
  });
  SizeAndPin sp;
  sp.width = size.first;
  sp.height = size.second;
  sp.pinX = PinToPixels(fPin.x, fOptions.pixelsPerPoint);
  sp.pinY = PinToPixels(fPin.y, fOptions.pixelsPerPoint);
  const UTF8String complete = MakeTempFrameName(fOptions, fFrame, sp);
  // Clears the way for the rename when the same frame with the same size and pin already exists.
  if (File::Exist(complete)) File::Delete(complete);
  File::Rename(unfinished, complete);
}

void FinalizeAnimationFrame(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& canvas) {
  SizeAndPin sp;
  const UTF8String tempPath = GetTempFrameAttributes(options, frame, sp);
  VrmRasterFormatIOAdapter in(File::Open(tempPath, File::kReadOnly));
  VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::ITIFFReader> reader(
      VrmRasterFormat::TIFFReaderFactory(&in));
  if (!reader) throw Formatting::Exception("Animation temp frame does not appear to be a TIFF");

  File::ReplacingFile out(MakeFinalFrameName(options, frame));
  {
    VrmRasterFormatIOAdapter io(out.GetFile());
    const auto writer = NewLZWWriter(io, "Unable to create TIFF writer");

    // Area the frame does not cover is filled with 255 in every byte, or with 0 when there is
    // alpha, which makes it transparent.
    uint8_t fill = 255;
    if (reader->HasAlpha()) {
      reader->EnableAlpha();
      fill = 0;
    }
    const unsigned bits = reader->GetBitsPerSample();
    const unsigned samples = reader->GetSamplesPerPixel();
    if (!writer->SetRequiredAttributes(reader->GetColorSpace(), canvas.width, canvas.height, bits, samples,
                                       reader->HasAlpha()))
      throw Formatting::Exception("Unsupported image attributes");
    double rx = 0, ry = 0;
    VrmRasterFormat::ResolutionUnits units{};
    if (reader->GetResolution(rx, ry, units) && !writer->SetResolution(rx, ry, units))
      throw Formatting::Exception("Unsupported image resolution");
    const unsigned width = reader->GetWidth(), height = reader->GetHeight();
    // The offsets below rest on the size in the name, so a file that differs from its name is
    // refused.
    if (width != sp.width || height != sp.height)
      throw Formatting::Exception("Animation temp frame actual dimensions do not match those encoded in the filename");
    // Moves the frame so that its pin falls on the canvas pin. For the canvas pin 70, 30, a frame
    // with pin 40, 30 moves by 30, 0 and one with pin 70, 20 by 0, 10.
    const int64_t dx = int64_t(canvas.pinX) - sp.pinX, dy = int64_t(canvas.pinY) - sp.pinY;
    if (dx < 0 || dx + width > canvas.width || dy < 0 || dy + height > canvas.height)
      throw Formatting::Exception("Animation temp frame does not fit within computed final frame");

    const unsigned rowBytes = writer->GetScanLineBytes();
    // Converts the shift from pixels to bytes: 30 pixels of 4 samples at 8 bits start at byte 120.
    const uint64_t offset = uint64_t(dx) * samples * bits / 8;
    // The read below writes a whole scan line straight into the row buffer, so this check keeps it
    // within bounds.
    if (offset + reader->GetScanLineBytes() > rowBytes)
      throw Formatting::Exception("Animation temp frame does not fit within computed final frame");
    std::vector<uint8_t> row(rowBytes);
    for (int64_t i = 0; i < int64_t(canvas.height); ++i) {
      check_current_thread_cancel_flag();
      // The row is refilled each time, or pixels of the previous row would remain beside the frame
      // and below it.
      std::memset(row.data(), fill, row.size());
      // The reader delivers rows in sequence, so it is asked only within the frame's band: with dy
      // 10 and height 60, for canvas rows 10 to 69.
      if (i >= dy && i < dy + height && !reader->GetNextScanLine(row.data() + offset))
        throw Formatting::Exception("Error reading animation temp frame");
      if (!writer->SetNextScanLine(row.data())) throw Formatting::Exception("Error writing final animation frame");
    }
  }  // the writer finishes the file
  out.Commit();
}

void FinalizeFrameThread::DoFrame() {
  FileFailures::Writing(MakeFinalFrameName(fOptions, fFrame).Units(),
                        [&](const FileFailures::WriteWatch&) { FinalizeAnimationFrame(fOptions, fFrame, fCanvas); });
}
