/*
 * Feeds port calls through the optimising filter into a recorder, and replays a stored list
 * through a fresh filter placed in front of the target port.
 */
#include "OptimizingGraphicsPortRecorder.h"

#include <atomic>

OptimizingGraphicsPortRecorder::OptimizingGraphicsPortRecorder(const std::shared_ptr<DisplayList>& list)
    : OptimizingGraphicsPort(&fRecorder), fRecorder(list) {}

namespace {
std::atomic<void (*)()> gReplayHook{nullptr};
}  // namespace

void OptimizingGraphicsPortRecorder::SetReplayHook(void (*hook)()) { gReplayHook = hook; }

void OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(const std::shared_ptr<const DisplayList>& list,
                                                               const std::shared_ptr<IGraphicsPort>& port,
                                                               const Vector2& translation) {
  // The pointer is read once into a local, so a hook reset by another thread between the test and
  // the call cannot turn it into a null call.
  if (void (*hook)() = gReplayHook) hook();
  auto optimizer = std::make_shared<OptimizingGraphicsPort>(port.get());
  optimizer->transform(GraphicsMatrix(1, 0, 0, 1, translation.x, translation.y));
  GraphicsPortRecorder::DangerousReplay(list, optimizer);
}
