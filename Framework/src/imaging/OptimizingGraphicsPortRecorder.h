#pragma once
// Recording through the optimising filter, and the filtered replay of a list.
#include <memory>

#include "GraphicsPortRecorder.h"
#include "OptimizingGraphicsPort.h"

class OptimizingGraphicsPortRecorder : public OptimizingGraphicsPort {
 public:
  explicit OptimizingGraphicsPortRecorder(const std::shared_ptr<DisplayList>& list);

  // Replays through an optimising port that starts with the pure translation t.
  static void SafeReplayWithTranslation(const std::shared_ptr<const DisplayList>& list,
                                        const std::shared_ptr<IGraphicsPort>& port, const Vector2& translation);
  // Called before each such replay, on the replaying thread; what it throws fails the
  // replay. For tests of what a failed drawing does; none by default.
  static void SetReplayHook(void (*hook)());

 private:
  // Destroyed before the optimising part: flushes and releases the write stream.
  GraphicsPortRecorder fRecorder;
};
