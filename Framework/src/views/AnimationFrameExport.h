#pragma once
// Export of an animation blending two maps: for each frame a blended map is placed alone
// in a private document, rendered and exported to a temporary frame; then all frames
// are aligned on one canvas and written as the final frames. A controller driven by the
// progress dialog's timer runs the two passes one frame at a time.
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "AnimationFrames.h"
#include "Coordinates.h"
#include "DocumentController.h"
#include "UTFString.h"

class MapPageItem;
class Model;

struct ExportAnimationFramesDialogInput {
  std::shared_ptr<MapPageItem> firstMap;
  std::shared_ptr<MapPageItem> secondMap;
  double startFactor = 0.0;
  double endFactor = 1.0;
  uint32_t frameCount = 10;
  double pixelsPerPoint = 1.0;
  UTF8String outputFolder;
  int alignment = 0;  // 0 the centre of each frame's map, 1 a geographic point
  double alignLatitude = vrm::Nan, alignLongitude = vrm::Nan;
};

// Exports the animation the input describes into its folder under the progress dialog.
void ExportAnimationFrames(const ExportAnimationFramesDialogInput* input);

// A document controller that records its failures instead of posting them.
class AnimationDocumentController : public DocumentController {
 public:
  using DocumentController::DocumentController;
  void HandleExceptionDuringDo(const std::exception& e) override;
  void HandleUnknownExceptionDuringDo() override;
  bool Failed() const { return fFailed; }
  const UTF8String& GetMessage() const { return fMessage; }

 private:
  bool fFailed = false;
  UTF8String fMessage;
};

class IAnimationFrameFactory {
 public:
  virtual ~IAnimationFrameFactory() = default;
  virtual unsigned GetNumberOfFrames() = 0;
  // Builds frame (1-based) in the controller's document and sets the pin (points).
  virtual void CreateFrame(AnimationDocumentController& controller, unsigned frame, Vector2& pin) = 0;
  // What identifies the animation, kept beside its temporary frames.
  virtual std::string GetRecord() = 0;
};

// The frame document's front item as a map; raises when it is none.
std::shared_ptr<MapPageItem> FrontMapOfFrame(const std::shared_ptr<Model>& frameDocument);

// The blend factor of frame (1-based) of count between start and end.
double AnimationBlendFactor(double start, double end, unsigned frame, unsigned count);

class AnimationFrameFactory : public IAnimationFrameFactory {
 public:
  explicit AnimationFrameFactory(const ExportAnimationFramesDialogInput& input) : fInput(input) {}
  unsigned GetNumberOfFrames() override { return fInput.frameCount; }
  void CreateFrame(AnimationDocumentController& controller, unsigned frame, Vector2& pin) override;
  std::string GetRecord() override;

 private:
  const ExportAnimationFramesDialogInput& fInput;
};

class IAnimationProgress {
 public:
  virtual ~IAnimationProgress() = default;
  virtual std::shared_ptr<Model> GetModel() = 0;
  // Advances; false when nothing more is to be done.
  virtual bool TimerCallback() = 0;
  virtual void CancelCallback() = 0;
  virtual bool Errored() = 0;
  virtual UTF8String GetErrorMessage() = 0;
  virtual bool StatusDirty() = 0;
  virtual void GetStatus(UTF8String& status, UTF8String& recovered, UTF8String& elapsed, UTF8String& remaining) = 0;
  // The frame worked on (the first before the export starts), the frame count, whether
  // the pass is the finishing one (from the finalizing pass on) and the fraction of the
  // whole export done, both passes counted.
  virtual void GetFrameProgress(unsigned& frame, unsigned& frames, bool& finishing, double& fraction) = 0;
};

class AnimationExportController : public IAnimationProgress {
 public:
  enum State { kIdle = 0, kDrawing = 1, kFinalizing = 2, kComplete = 3 };

  AnimationExportController(IAnimationFrameFactory& factory, const AnimationExportOptions& options);
  ~AnimationExportController() override;

  std::shared_ptr<Model> GetModel() override { return fDocument; }
  bool TimerCallback() override;
  void CancelCallback() override;
  bool Errored() override { return fErrored; }
  UTF8String GetErrorMessage() override { return fErrorMessage; }
  bool StatusDirty() override { return fStatusDirty; }
  void GetStatus(UTF8String& status, UTF8String& recovered, UTF8String& elapsed, UTF8String& remaining) override;
  void GetFrameProgress(unsigned& frame, unsigned& frames, bool& finishing, double& fraction) override;

  int GetState() const { return fState; }
  unsigned GetCurrentFrame() const { return fCurrentFrame; }
  unsigned GetRecoveredFrames() const { return fRecoveredFrames; }
  // Seconds per frame drawn in this run; the elapsed time is their sum.
  std::vector<double>& FrameDurations() { return fFrameDurations; }
  void SetState(int state) { fState = state; }
  void SetCurrentFrame(unsigned frame) { fCurrentFrame = frame; }
  void SetErrorMessage(const UTF8String& text);

 private:
  void BeginRenderingFrame();
  bool IsDoneRenderingFrame();
  void BeginFinalizingFrame();
  bool IsDoneFinalizingFrame();
  void ClearDocument();
  void CancelAnythingOutstanding();

  int fState = kIdle;
  bool fStatusDirty = false;
  unsigned fRecoveredFrames = 0;
  unsigned fCurrentFrame = 0;
  unsigned fFrameCount;
  IAnimationFrameFactory& fFactory;
  bool fErrored = false;
  UTF8String fErrorMessage;
  std::shared_ptr<Model> fDocument;
  AnimationExportOptions fOptions;
  Vector2 fPin;
  std::unique_ptr<ExportRenderFrameThread> fDrawingThread;
  std::unique_ptr<FinalizeFrameThread> fFinalizingThread;
  bool fDrawingStarted = false, fDrawingFinished = false, fFinalizingFinished = false;
  SizeAndPin fCanvas;
  std::chrono::steady_clock::time_point fFrameStart;
  double fElapsed = 0;
  std::vector<double> fFrameDurations;
};
