// Stands in for File > Export: the save panel is answered with OUT and the options
// dialog with the command's options (each defaulting as the dialog's control does).
#include "ExportCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportDocument.h"
#include "File.h"
#include "HeadlessUI.h"
#include "MapPageItemWait.h"
#include "Platform.h"
#include "SpecialSettings.h"
#include "VrmDocumentFile.h"

namespace {

// Long enough for any map of the default databases; a hung renderer still ends.
constexpr double kRenderTimeoutSeconds = 3600;

struct Choice {
  const char* option;
  const char* label;  // the dialog control it answers
  std::vector<std::pair<const char*, const char*>> values;  // option value, control item
};

const Choice kChoices[] = {
    {"--bits", "Bits per sample", {{"8", "8"}, {"16", "16"}}},
    {"--color", "Color space", {{"rgb", "RGB"}, {"gray", "Grayscale"}}},
    {"--alpha", "Export alpha channel", {{"yes", "Yes"}, {"no", "No"}}},
    {"--compression", "Compression", {{"none", "None"}, {"lzw", "LZW"}, {"zip", "ZIP"}}},
    {"--quality", "Quality", {{"best", "Best"}, {"better", "Better"}, {"good", "Good"}}},
};

int BadOption(const char* text) {
  std::fprintf(stderr, "varmolt export: bad option %s\n", text);
  return 2;
}

}  // namespace

int RefuseExportTarget(const char* command, const UTF8String& out) {
  const std::string& path = out.Units();
  std::error_code error;
  if (!path.empty() && path.back() != '/' && !std::filesystem::is_directory(path, error)) return 0;
  std::fprintf(stderr, "varmolt %s: %s is a folder; OUT names the file to write\n", command,
               path.empty() ? "\"\"" : path.c_str());
  return 2;
}

void NoteExportTarget(const char* command, const UTF8String& out) {
  ExportDocument::FileType type = ExportDocument::kTIFF;
  if (ExportDocument::FileTypeOfPath(out, type)) return;
  std::fprintf(stderr, "varmolt %s: wrote %s (\"%s\" added to the name given)\n", command,
               ExportDocument::PathWithExtension(out, type).c_str(), ExportDocument::FileTypeExtension(type).c_str());
}

int RunExport(int argc, char** argv) {
  if (argc < 4) return BadOption(argc > 2 ? argv[2] : "(missing DOC or OUT)");
  const UTF8String doc(argv[2]), out(argv[3]);
  std::vector<Platform::DialogStep> steps;
  for (int i = 4; i < argc; ++i) {
    if (i + 1 >= argc) return BadOption(argv[i]);
    const char* value = argv[++i];
    if (std::strcmp(argv[i - 1], "--resolution") == 0) {
      char* end = nullptr;
      const double ppp = std::strtod(value, &end);
      if (end == value || *end != 0 || !std::isfinite(ppp) || ppp <= 0) return BadOption(value);
      steps.push_back(Platform::DialogStep::Choose(UTF8String("Resolution"), UTF8String("pixels/point")));
      steps.push_back(Platform::DialogStep::Type(UTF8String("Resolution"), UTF8String(value)));
      continue;
    }
    const Choice* choice = nullptr;
    for (const Choice& c : kChoices)
      if (std::strcmp(argv[i - 1], c.option) == 0) choice = &c;
    if (!choice) return BadOption(argv[i - 1]);
    const char* item = nullptr;
    for (const auto& [name, title] : choice->values)
      if (std::strcmp(value, name) == 0) item = title;
    if (!item) return BadOption(value);
    if (std::strcmp(value, "zip") == 0 && !SpecialSettings::GetOfferTIFFZIP()) {
      std::fprintf(stderr, "varmolt export: ZIP compression is offered only when \"export/offer_tiff_zip\" is on\n");
      return 2;
    }
    steps.push_back(Platform::DialogStep::Choose(UTF8String(choice->label), UTF8String(item)));
  }
  steps.push_back(Platform::DialogStep::Okay());

  if (const int refused = RefuseExportTarget("export", out)) return refused;

  const std::shared_ptr<Model> model = VrmDocumentUtils::ReconstituteDocumentFromFile(doc);
  if (!model) {
    Platform::RunMainLoopFor(0);  // the reason is posted
    return 1;
  }
  if (!MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, kRenderTimeoutSeconds)) {
    std::fprintf(stderr, "varmolt export: the maps did not finish rendering\n");
    return 1;
  }
  Platform::QueueSavePanelAnswer(out);
  ExportDocument::FileType type = ExportDocument::kTIFF;
  if (!ExportDocument::FileTypeOfPath(out, type) || type != ExportDocument::kPDF) Platform::QueueDialogSteps(steps);
  bool written = false;
  try {
    written = ExportDocument::RunExportDialog(model, {}, File::RemoveExtension(File::NameWithoutPath(doc)));
  } catch (...) {
    Platform::ClearScript();
    throw;
  }
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);  // shows what the export posted
  if (!written) return 1;
  NoteExportTarget("export", out);
  return 0;
}
