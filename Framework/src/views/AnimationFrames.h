#pragma once
// The frame files of an animation export. The drawing pass exports each frame's
// document to a temporary frame whose name carries the frame's pixel size and its pin
// (the pixel that stays put from frame to frame); the finalizing pass copies every
// temporary frame into one common canvas, pin on the canvas pin, as the final frame.
// Temporary frames outlive the export, so a later run in the same folder resumes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "ThreadStuff.h"
#include "UTFString.h"

class Model;

struct AnimationExportOptions {
  UTF8String folder;
  UTF8String name = UTF8String("Animation");
  double pixelsPerPoint = 1.0;
};

struct SizeAndPin {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t pinX = 0;
  int32_t pinY = 0;
  bool operator==(const SizeAndPin&) const = default;
};

// The complete temporary frame's path; with a default SizeAndPin, the name of a
// frame still being written.
UTF8String MakeTempFrameName(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& sp);
UTF8String MakeFinalFrameName(const AnimationExportOptions& options, unsigned frame);
// The shell pattern (name only) of one frame's temporary files.
UTF8String MakeTempFrameSearchPattern(const AnimationExportOptions& options, unsigned frame);

// Whether the folder holds a complete temporary frame for frame (names of frames
// left unfinished, with size and pin all 0, do not count).
bool HasTempFrame(const AnimationExportOptions& options, unsigned frame);

// Finds the frame's one temporary file, parses its size and pin from its name and
// returns its path. Formatting::Exception when there is none, several or the name is
// malformed.
UTF8String GetTempFrameAttributes(const AnimationExportOptions& options, unsigned frame, SizeAndPin& sp);

// Points to pixels, halves rounded towards plus infinity.
int32_t PinToPixels(double points, double pixelsPerPoint);

// The canvas that holds every frame with its pin on the canvas pin.
SizeAndPin ComputeAnimationCanvas(const std::vector<SizeAndPin>& frames);

// The record beside the temporary frames of what animation they belong to.
UTF8String TempFramesRecordPath(const AnimationExportOptions& options);
// Reuses the folder for the animation described by record: writes the record when the
// folder has none, and raises when it holds the record of another animation or
// temporary frames without a record. Nothing is deleted.
void ClaimAnimationFolder(const AnimationExportOptions& options, const std::string& record);

class AnimationHelperThreadBase : public thread_base {
 public:
  AnimationHelperThreadBase(const AnimationExportOptions& options, unsigned frame)
      : fOptions(options), fFrame(frame) {}
  // Cancels the thread; whatever its work raises from then on counts as cancellation.
  void Cancel() {
    fCancelRequested = true;
    cancel();
  }
  bool Failed() const { return fFailed; }
  const UTF8String& GetFailureMessage() const { return fFailureMessage; }
  unsigned GetFrame() const { return fFrame; }

 protected:
  void run() final;
  virtual void DoFrame() = 0;

  AnimationExportOptions fOptions;
  unsigned fFrame;

 private:
  std::atomic<bool> fCancelRequested{false};
  bool fFailed = false;
  UTF8String fFailureMessage;
};

// Drawing pass for one frame: the document exported as RGBA TIFF at the options'
// resolution, then renamed to carry its size and pin.
class ExportRenderFrameThread : public AnimationHelperThreadBase {
 public:
  ExportRenderFrameThread(const AnimationExportOptions& options, unsigned frame, std::shared_ptr<Model> model,
                          const Vector2& pin)
      : AnimationHelperThreadBase(options, frame), fModel(std::move(model)), fPin(pin) {}
  ~ExportRenderFrameThread() override { wait_until_ended(); }

 protected:
  void DoFrame() override;

 private:
  std::shared_ptr<Model> fModel;
  Vector2 fPin;
};

// Finalizing pass for one frame: the temporary frame copied into the canvas.
class FinalizeFrameThread : public AnimationHelperThreadBase {
 public:
  FinalizeFrameThread(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& canvas)
      : AnimationHelperThreadBase(options, frame), fCanvas(canvas) {}
  ~FinalizeFrameThread() override { wait_until_ended(); }

 protected:
  void DoFrame() override;

 private:
  SizeAndPin fCanvas;
};

// The finalizing of one frame, on the calling thread.
void FinalizeAnimationFrame(const AnimationExportOptions& options, unsigned frame, const SizeAndPin& canvas);
