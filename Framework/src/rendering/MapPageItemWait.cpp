// Waiting for a document's maps to render.
#include "MapPageItemWait.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "ErrorMessages.h"
#include "ThreadRenderedObjectManager.h"
#include "UTFString.h"

namespace MapPageItemWait {

namespace {

void PrintProgress(FILE* out, int percent) {
  std::fprintf(out, "Rendering map: %d %%\n", percent);
  // Flushed so that each line shows at once even when out is a buffered file or pipe.
  std::fflush(out);
}

}  // namespace

// Polls on the calling thread and lets the main loop run between looks, until the model has no
// registered objects or time runs out.
bool UntilNoItemRenders(const std::shared_ptr<Model>& model, const std::function<void(double)>& runMainLoopFor,
                        double timeoutSeconds, FILE* out) {
  ThreadRenderedObjectManager& manager = *ThreadRenderedObjectManager::Instance();
  const auto start = std::chrono::steady_clock::now();
  // -1 matches no tens digit, so the first look prints even at 0 %. After 37 % is printed, 39 %
  // stays silent and 41 % prints.
  int printedTens = -1;
  while (manager.ModelHasRegisteredObjects(model)) {
    std::vector<std::shared_ptr<IThreadRenderedObject>> objects;
    manager.GetRegisteredObjectsInModel(model, objects);
    double sum = 0;
    for (const auto& object : objects) sum += object->fProgressFraction.load(std::memory_order_relaxed);
    // The list may be empty if the last object left after the loop's test; that counts as 0 rather
    // than dividing by zero.
    const double fraction = objects.empty() ? 0 : sum / double(objects.size());
    const int percent = int(std::floor(std::fmin(std::fmax(fraction, 0.0), 1.0) * 100));
    // 100 % is held back until nothing is registered any more.
    if (percent / 10 != printedTens && percent < 100) {
      PrintProgress(out, percent);
      printedTens = percent / 10;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() > timeoutSeconds) return false;
    runMainLoopFor(kStepSeconds);
  }
  PrintProgress(out, 100);
  return true;
}

bool UntilMapsRender(const std::shared_ptr<Model>& model, const std::function<void(double)>& runMainLoopFor) {
  // Only the timeout posts a message; success is silent here apart from the progress lines.
  if (UntilNoItemRenders(model, runMainLoopFor, kRenderTimeoutSeconds)) return true;
  ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
  return false;
}

}  // namespace MapPageItemWait
