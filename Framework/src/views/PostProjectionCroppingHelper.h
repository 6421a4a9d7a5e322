#pragma once
// The portable core of the cropping preview: a square raster of the projected map
// under the boundary being edited, computed on one worker thread from a range state,
// drawn as 32-bit pixels with the crop rectangle highlighted, and a crop rectangle
// dragged over it, free or with a fixed width-to-height ratio. The view polls the
// state number and redraws when it changes. Main thread only; the worker writes the
// range state, codes and points, which the main thread reads only after joining it.
#include <cstdint>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ProjectionFactory.h"
#include "ProjectionSetup.h"
#include "RangeState.h"

class thread_base;
class UserPathSpec;

class PostProjectionCroppingHelper {
 public:
  enum CroppingMode : int { kNone = 0, kArbitrary = 1, kConstrained = 2 };

  PostProjectionCroppingHelper();
  ~PostProjectionCroppingHelper();
  PostProjectionCroppingHelper(const PostProjectionCroppingHelper&) = delete;
  PostProjectionCroppingHelper& operator=(const PostProjectionCroppingHelper&) = delete;

  // Cancels a running computation and waits for it; it ends within one preview row.
  void CancelThreadIfRunning();
  // Takes over a map's cropping (null: nothing changes); starts nothing.
  void SetInitialCropping(std::shared_ptr<const PostProjectionCropping> cropping);
  // Starts a new computation for the boundary (a clone is kept; null shows nothing).
  void Update(std::shared_ptr<IRangeStateFactory> factory, unsigned pixels, std::shared_ptr<const UserPathSpec> spec,
              BoundaryPolicy policy);
  // Computes the preview over the zoomed crop rectangle instead of the whole map.
  void SetZoomToCropRect(bool zoom);
  void StartThreadIfValidState();
  // Drops the preview; a running computation is cancelled first.
  void ClearResults();

  uint64_t GetStateNumber() const;
  bool Busy() const;
  bool HasPixels() const;
  // Writes n rows of n 32-bit pixels, row i at base + i × rowStride.
  void GetPlatformPixels(void* base, long rowStride) const;
  // The crop rectangle keeps some of the map.
  bool IsCroppingValid() const;
  // Null without cropping.
  std::shared_ptr<PostProjectionCropping> GetCropping() const;
  // A square 1.2 times the larger side of the crop rectangle about its centre; false
  // when a side is infinite.
  bool GetZoomInRect(Rect2& r) const;

  void SetCroppingMode(CroppingMode m);
  void SetConstrainedWidth(double w);
  void SetConstrainedHeight(double h);
  CroppingMode GetCroppingMode() const { return fMode; }
  double GetConstrainedWidth() const { return fConstrainedWidth; }
  double GetConstrainedHeight() const { return fConstrainedHeight; }
  bool GetZoomToCropRect() const { return fZoom; }
  const Rect2& GetCropRect() const { return fCrop; }

  // Preview pixels; row 0 is the bottom row as shown.
  void MouseDown(unsigned column, unsigned row);
  void MouseMove(unsigned column, unsigned row);
  void MouseUpOrCancelTracking() { fTracking = false; }

  // The pixel colours, bytes R, G, B, A in memory: index = code, plus 128 inside the
  // crop rectangle.
  static uint32_t PaletteEntry(unsigned index);
  // Codes 2, 3, 6 and 7.
  static bool CodeInsideMap(unsigned char code) { return (code & 0xFA) == 2; }
  // Bounds included, in either order; NaN is never inside.
  static bool InsideRect(const Rect2& r, const Vector2& p);

 private:
  struct Inputs {
    std::shared_ptr<IRangeStateFactory> factory;
    unsigned pixels;
    std::shared_ptr<const UserPathSpec> spec;
    BoundaryPolicy policy;
    Rect2 rect;
  };
  void BackgroundFunction(const Inputs& in);
  // Joins a finished worker and counts the change; a preview of a cancelled or
  // failed worker is dropped.
  void Reap() const;
  void JoinWorker() const;
  void DropResults() const;
  bool FullPreview() const;
  // A new width or height clears a constrained rectangle.
  void SetConstrainedSize(double& size, double value);

  std::shared_ptr<IRangeStateFactory> fFactory;
  unsigned fPixels = 0;
  std::shared_ptr<const UserPathSpec> fSpec;
  BoundaryPolicy fPolicy = 0;
  bool fZoom = false;
  mutable std::shared_ptr<IRangeState> fRangeState;
  mutable std::vector<unsigned char> fCodes;
  mutable std::vector<Vector2> fPoints;
  mutable uint64_t fStateNumber = 0;
  mutable std::shared_ptr<thread_base> fWorker;
  CroppingMode fMode = kNone;
  double fConstrainedWidth = 1, fConstrainedHeight = 1;
  unsigned fAnchorColumn = 0, fAnchorRow = 0;
  bool fTracking = false;
  Rect2 fCrop;
};
