// libFuzzer entry: a document body, read as the document file reads it, and drawn when
// it opens: its items render to their end, the window's picture is drawn, and only when
// no item renders any more is the document let go. The program runs headless in
// scratch folders, as the unit tests do. The ports report values a stored list may hold
// and carry on (NaN points, a list ending inside a path or a save): those assertions
// are ignored; any other assertion ends the run, so that the fuzzer reports it.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ErrorMessages.h"
#include "FrameworkUtils.h"
#include "MapPageItemWait.h"
#include "OffscreenDocumentView.h"
#include "PersistIOStream.h"
#include "Platform.h"
#include "PlatformHooks.h"
#include "ScratchHome.h"
#include "ServiceSlots.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"

namespace {

// Long enough for any map a fuzzed document can describe on this machine.
constexpr double kRenderSeconds = 60;
// The picture is drawn at most this many pixels a side.
constexpr double kPictureSide = 256;

bool SetUp() {
  MakeScratchHome("varmolt-fuzz");
  setenv("CI", "true", 1);
  Platform::SetMainThreadToCurrent();
  Platform::InstallHooks();
  PlatformHooks::Hooks hooks = PlatformHooks::Get();
  hooks.postToMainThread = &Platform::PostToMainThread;
  hooks.assertionAnswer = [](const UTF8String&, const UTF8String& information) -> char {
    const std::string& where = information.Units();
    if (where.find("OptimizingGraphicsPort") != std::string::npos || where.find("GStateTracker") != std::string::npos)
      return 'i';
    std::abort();
  };
  PlatformHooks::Install(hooks);
  Platform::InstallServiceSlots();
  FrameworkUtils::AllocateLargeContiguousStuffEarlyDuringLaunch();
  return true;
}

void RunMainLoopFor(double seconds) { Platform::RunMainLoopFor(seconds); }

void UntilDrawingEnds(const std::shared_ptr<Model>& model) {
  static FILE* const progress = std::fopen("/dev/null", "w");  // the progress lines are not kept
  while (!MapPageItemWait::UntilNoItemRenders(model, &RunMainLoopFor, kRenderSeconds, progress)) {
  }
}

void Draw(const std::shared_ptr<Model>& model) {
  UntilDrawingEnds(model);
  const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
  if (!document) return;
  const Vector2 size = document->GetSize();
  if (!(size.x >= 1) || !(size.y >= 1) || !(size.x <= 1e5) || !(size.y <= 1e5)) return;
  OffscreenDocumentView view(model, unsigned(std::ceil(size.x)), unsigned(std::ceil(size.y)),
                             std::min(1.0, kPictureSide / std::max(size.x, size.y)));
  view.Draw(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  PersistMemIOBuffer bytes;
  bytes.fBuffer.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  bytes.UpdateBufferVariables();
  std::shared_ptr<Model> model;
  try {
    PersistMemIStream in(bytes);
    model = VrmDocumentUtils::ReconstituteDocumentFromStream(in, false);
  } catch (const std::exception&) {
  }
  if (model) {
    try {
      Draw(model);
    } catch (const std::exception&) {
    }
    UntilDrawingEnds(model);
    model.reset();
  }
  Platform::RunMainLoopFor(0);
  UTF8String text;
  while (ErrorMessages::Pending::GetAndRemoveNext(text)) {
  }
  return 0;
}
