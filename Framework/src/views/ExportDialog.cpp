// The export command: save panel, per-format options dialog, the writer over a
// temporary file beside the target, and the export on a worker thread.
#include <algorithm>
#include <memory>

#include "DynamicUI.h"
#include "ProgressRunner.h"
#include "UIBackend.h"
#include "ExportDocument.h"
#include "File.h"
#include "Formatting.h"
#include "Preferences.h"
#include "FileFailures.h"
#include "ReplacingFile.h"
#include "SpecialSettings.h"

namespace ExportDocument {

namespace {

struct FormatRow {
  FileType type;
  const char* extension;  // added when missing
  const char* alsoAccepted;
};
// RowOf indexes this table by the type's value, so the rows must stay in the order of the
// enumeration.
const FormatRow kFormats[] = {
    {kTIFF, ".tif", ".tiff"}, {kJPEG, ".jpg", ".jpeg"}, {kPSB, ".psb", nullptr}, {kPDF, ".pdf", nullptr}};

bool EndsRight(const UTF8String& path, const FormatRow& row) {
  return File::HasExtension(path, UTF8String(row.extension)) ||
         (row.alsoAccepted && File::HasExtension(path, UTF8String(row.alsoAccepted)));
}

// The range check comes before the indexing, so a value outside the table throws instead of
// reading past it.
const FormatRow& RowOf(FileType type) {
  if (type < kTIFF || type > kPDF) throw Formatting::Exception("Unsupported export type");
  return kFormats[type];
}

// The order of the choices matters: callers read the answer back as an index into this list.
std::shared_ptr<DynamicUI::PopUpControl> PopUp(DynamicUI::Dialog& dialog, const char* title,
                                                std::initializer_list<const char*> choices) {
  auto control = std::make_shared<DynamicUI::PopUpControl>();
  control->SetTitle(UTF8String(title));
  for (const char* choice : choices) control->AddChoice(UTF8String(choice));
  dialog.AddControl(control);
  return control;
}

// The options dialog of a raster format, its answers read into the options.
class OptionsDialog {
 public:
  // Adds only the controls the format supports; the members of the others stay null, and Read
  // takes null as "not offered". Colour space and resolution exist for each accepted type. PDF has
  // no options here and throws.
  OptionsDialog(FileType type, const DocumentOutput::Statistics& statistics) {
    fDialog = std::make_shared<DynamicUI::Dialog>();
    // 16 bits is preselected only when the recorded output holds raster data of that depth;
    // otherwise the dialog starts at 8.
    const bool sixteen = statistics.rasterSeen && statistics.bitsPerSample == 16;
    auto resolution = [&] {
      fResolution = std::make_shared<DynamicUI::UnitizedValueControl>(DynamicUI::UnitizedValueControl::kResolution);
      fResolution->SetTitle(UTF8String("Resolution"));
      // Without raster data the resolution starts at 1 pixel per point, which is 72 per inch.
      fResolution->SetValue(statistics.rasterSeen ? statistics.pixelsPerPoint : 1.0);
      fDialog->AddControl(fResolution);
    };
    auto bitsAndAlpha = [&] {
      fBits = PopUp(*fDialog, "Bits per sample", {"8", "16"});
      fBits->SetCurrentSelection(sixteen ? 1 : 0);
      fAlpha = PopUp(*fDialog, "Export alpha channel", {"Yes", "No"});
    };
    switch (type) {
      case kPSB:
        fDialog->SetTitle(UTF8String("Photoshop Large Document Format Export Options"));
        fColour = PopUp(*fDialog, "Color space", {"RGB", "Grayscale"});
        bitsAndAlpha();
        resolution();
        break;
      case kJPEG:
        fDialog->SetTitle(UTF8String("JPEG Export Options"));
        fColour = PopUp(*fDialog, "Color space", {"RGB", "Grayscale"});
        resolution();
        fQuality = PopUp(*fDialog, "Quality", {"Best", "Better", "Good"});
        break;
      case kTIFF:
        fDialog->SetTitle(UTF8String("TIFF Export Options"));
        fColour = PopUp(*fDialog, "Color space", {"RGB", "Grayscale"});
        bitsAndAlpha();
        resolution();
        // The selected index is later cast to the writer's Compression value, so these titles must
        // follow that enumeration's order, and ZIP must stay last for the shorter list to keep the
        // same indices.
        if (SpecialSettings::GetOfferTIFFZIP())
          fCompression = PopUp(*fDialog, "Compression", {"None", "LZW", "ZIP"});
        else
          fCompression = PopUp(*fDialog, "Compression", {"None", "LZW"});
        break;
      default:
        throw Formatting::Exception("Unsupported export type");
    }
  }

  bool Run() { return DynamicUI::RunDialog(fDialog); }

  std::vector<UTF8String> Titles() const {
    std::vector<UTF8String> titles;
    for (std::size_t i = 0; i < fDialog->NumberOfControls(); ++i) titles.push_back(fDialog->GetControl(i)->GetTitle());
    return titles;
  }

  // Turns selected indices into export settings. A control the format lacks gives its default: 8
  // bits, no alpha, quality 100, compression 0.
  void Read(RasterOptions& options, unsigned& quality, int& compression) const {
    const bool alpha = fAlpha && fAlpha->GetCurrentSelection() == 0;
    options.bitsPerSample = fBits && fBits->GetCurrentSelection() == 1 ? 16 : 8;
    // One sample for gray, two more for RGB and one for alpha: RGB with alpha gives 4, grayscale
    // without it 1.
    options.samplesPerPixel = 1 + (fColour->GetCurrentSelection() == 0 ? 2 : 0) + (alpha ? 1 : 0);
    options.alpha = alpha;
    options.pixelsPerPoint = fResolution->GetValue();
    static const unsigned kQualities[] = {100, 80, 60};
    // The index is capped at 2 so that it stays inside the table; "Better" is index 1 and gives
    // 80.
    quality = fQuality ? kQualities[std::min<std::size_t>(fQuality->GetCurrentSelection(), 2)] : 100;
    compression = fCompression ? int(fCompression->GetCurrentSelection()) : 0;
  }

 private:
  std::shared_ptr<DynamicUI::Dialog> fDialog;
  std::shared_ptr<DynamicUI::PopUpControl> fColour, fBits, fAlpha, fQuality, fCompression;
  std::shared_ptr<DynamicUI::UnitizedValueControl> fResolution;
};

}  // namespace

// Builds the dialog from empty statistics without running it, so the titles come from the same
// code that shows them. PDF is answered first because the constructor would throw.
std::vector<UTF8String> OptionTitles(FileType type) {
  if (type == kPDF) return {};
  return OptionsDialog(type, DocumentOutput::Statistics()).Titles();
}

namespace {

// Returns a writer that the caller must dispose of, never null: failure throws. A type other than
// PSB and JPEG gets a TIFF writer.
VrmRasterFormat::IImageWriter* NewWriter(FileType type, VrmRasterFormat::IVirtualIO* io, unsigned quality,
                                         int compression) {
  VrmRasterFormat::IImageWriter* writer = nullptr;
  switch (type) {
    case kPSB:
      writer = VrmRasterFormat::PhotoshopWriterFactory(io);
      break;
    case kJPEG: {
      VrmRasterFormat::IJPEGWriter* jpeg = VrmRasterFormat::JPEGWriterFactory(io);
      // The raw pointer has no owner yet, so a refused setting must dispose of the writer before
      // throwing. A null writer skips this and reaches the common check below.
      if (jpeg && !jpeg->SetQuality(quality)) {
        VrmRasterFormat::DisposeReaderWriter(jpeg);
        throw Formatting::Exception("Unsupported image quality");
      }
      writer = jpeg;
      break;
    }
    default: {
      VrmRasterFormat::ITIFFWriter* tiff = VrmRasterFormat::TIFFWriterFactory(io);
      if (tiff && !tiff->SetCompression(static_cast<VrmRasterFormat::ITIFFWriter::Compression>(compression))) {
        VrmRasterFormat::DisposeReaderWriter(tiff);
        throw Formatting::Exception("Unsupported image compression type");
      }
      writer = tiff;
    }
  }
  if (!writer) throw Formatting::Exception("Unable to create image writer");
  return writer;
}

}  // namespace

UTF8String FileTypeExtension(FileType type) { return UTF8String(RowOf(type).extension); }

// Appends rather than replaces: for TIFF, "map.tiff" stays, "map" becomes "map.tif" and "map.jpg"
// becomes "map.jpg.tif".
UTF8String PathWithExtension(const UTF8String& path, FileType type) {
  const FormatRow& row = RowOf(type);
  return EndsRight(path, row) ? path : path + UTF8String(row.extension);
}

// Leaves type untouched when no row matches, so the caller has to choose the fallback.
bool FileTypeOfPath(const UTF8String& path, FileType& type) {
  for (const FormatRow& row : kFormats)
    if (EndsRight(path, row)) {
      type = row.type;
      return true;
    }
  return false;
}

// A stored index past the last format is capped to PDF, so the result can be passed to RowOf.
FileType LastExportFormat() { return FileType(std::min<unsigned>(VrmPrefs::GetLastExportFormatIndex(), kPDF)); }

// On false, path and type are unchanged.
bool GetExportFilename(UTF8String& path, FileType& type, const UTF8String& defaultBaseName) {
  CoreUI::SavePanelRequest request;
  request.title = UTF8String("Export");
  request.message = UTF8String("Choose a file to export to");
  request.suggestedName = defaultBaseName;
  UTF8String chosen;
  if (!CoreUI::GetBackend().RunSavePanel(request, chosen) || chosen.empty()) return false;
  // An unknown extension means TIFF, so "map.png" is exported as "map.png.tif".
  if (!FileTypeOfPath(chosen, type)) type = kTIFF;
  // Stored as soon as a name is chosen, so the format is remembered even if the options dialog is
  // then cancelled.
  VrmPrefs::SetLastExportFormatIndex(unsigned(type));
  path = PathWithExtension(chosen, type);
  return true;
}

// Answers true only for a finished export; false covers a cancelled panel or dialog as well as an
// export that did not finish.
bool RunExportDialog(const std::shared_ptr<Model>& model, const std::vector<std::shared_ptr<ModelObject>>& objects,
                     const UTF8String& defaultBaseName) {
  UTF8String path;
  FileType type = kTIFF;
  if (!GetExportFilename(path, type, defaultBaseName)) return false;
  const UTF8String name = File::NameWithoutPath(path);

  // PDF has no options dialog, and its thread is given the path itself instead of a writer.
  if (type == kPDF) {
    FileFailures::WriteWatch watch(path.Units());
    ExportAsPDFThread thread(PDFOptions{model, objects, path, false, name});
    Progress::RunThreadWithDeterminateProgress(thread);
    if (!thread.done()) watch.Report();  // a failed export left the file as it was
    return thread.done();
  }

  // Recorded here for the dialog's starting values only; ExportAsRaster records the output again
  // when it runs.
  const RecordedOutput recorded = RecordOutput(model, objects);
  OptionsDialog dialog(type, recorded.statistics);
  // Cancelling here comes before the output file object exists, so nothing has to be undone.
  if (!dialog.Run()) return false;
  RasterOptions options;
  options.model = model;
  options.objects = objects;
  options.fileType = type;
  options.progressName = name;
  unsigned quality = 100;
  int compression = 0;
  dialog.Read(options, quality, compression);
  // JPEG goes out as 8 bits without alpha. The sample count drops together with the flag, 4 to 3
  // for RGB, because the writer is given both and they must agree.
  if (type == kJPEG) {
    options.bitsPerSample = 8;
    if (options.alpha) --options.samplesPerPixel;
    options.alpha = false;
  }

  // The reason of a failure is posted (the export thread's) or thrown; the line names
  // the file, with what the format library and the file layer said.
  return FileFailures::Writing(path.Units(), [&](FileFailures::WriteWatch& watch) {
    // The declaration order matters: the writer uses io, and io uses the file in out, so on an
    // exception they are destroyed in the reverse order, each before what it depends on.
    File::ReplacingFile out(path);
    auto io = std::make_shared<VrmRasterFormatIOAdapter>(out.GetFile());
    VrmRasterFormat::scoped_image_readerwriter_ptr<VrmRasterFormat::IImageWriter> writer(
        NewWriter(type, io.get(), quality, compression));
    // Only borrowed by the options; the scoped pointer remains the owner, so the thread must be
    // over before the writer is reset.
    options.writer = writer.get();
    bool done = false;
    {
      ExportAsRasterThread thread(options);
      Progress::RunThreadWithDeterminateProgress(thread);
      done = thread.done();
    }
    writer.reset();  // finishes the file after the last row
    // Lets go of the adapter while out still holds the file, and before the commit.
    io.reset();
    if (!done) {
      watch.Report();
      return false;  // the temporary goes with out
    }
    // Reached only after the thread is done and the writer has finished the file, so a cancelled
    // export never replaces the target.
    out.Commit();
    return true;
  });
}

}  // namespace ExportDocument
