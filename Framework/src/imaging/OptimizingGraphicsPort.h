#pragma once
// A filter in front of another port that passes on only what changes the picture:
// it drops repeated state, empty segments and paths, identity transforms and empty
// groups, folds translations into coordinates, holds back move_to and groups until
// something is drawn, and reports misuse through the assertion handler.
#include <vector>

#include "CompositeGraphicsPort.h"
#include "Coordinates.h"
#include "GStateTracker.h"

class OptimizingGraphicsPortImpl : public IGraphicsPort {
 public:
  // Reads the tracker, which still holds the state before each call.
  OptimizingGraphicsPortImpl(const GStateTracker& tracker, IGraphicsPort* target);
  ~OptimizingGraphicsPortImpl() override;

  void FlushPendingTransparencyGroups();
  void FlushPendingMoveTo();

  VRM_GRAPHICS_PORT_OPERATIONS(override)

 private:
  enum PathState { kNoPath = 0, kMoveHeld = 1, kSegmentsPassed = 2 };
  Vector2 Translated(double x, double y) const { return Vector2(x + fTranslations.back().x, y + fTranslations.back().y); }
  bool ActivePath() const { return fCurrent.x == fCurrent.x; }
  bool SameAsCurrent(const Vector2& p) const { return p.x == fCurrent.x && p.y == fCurrent.y; }
  void SetCurrent(const Vector2& p);
  void EndPath();
  void ReportNoCurrentPoint(const char* operation) const;

  const GStateTracker& fTracker;
  IGraphicsPort* fTarget;
  PathState fPathState = kNoPath;
  Vector2 fCurrent;
  bool fNanPoint = false;  // fCurrent was taken by a NaN point, not ended
  std::vector<float> fPendingGroups;
  std::vector<Vector2> fTranslations;
  int fUncaught;
};

// Whether the report this thread's optimizing port is making is of a segment whose
// current point a NaN point took (which stored lists may hold), rather than of one
// that never had a current point.
bool ReportingSegmentAfterNanPoint();

class OptimizingGraphicsPort : public CompositeGraphicsPort {
 public:
  // The target is not owned.
  explicit OptimizingGraphicsPort(IGraphicsPort* target);

  // Refused by the tracker before anything reaches the target.
  void save() override;
  void restore() override;
  void begin_transparency_group(float alpha) override;
  void end_transparency_group() override;

 private:
  GStateTracker fTracker;
  OptimizingGraphicsPortImpl fImpl;
};
