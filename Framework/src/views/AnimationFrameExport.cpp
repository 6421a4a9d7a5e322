/*
 * Drives a two-pass animation export from repeated timer calls. In the drawing pass the factory
 * builds each frame in a private document, and once its map has rendered a thread writes it to a
 * temporary file; when all frames are there, a common canvas is computed and the finalizing pass
 * hands the files to a second kind of thread. The Begin methods start a frame and the matching
 * IsDone methods poll it on later calls, so the caller is not held up while a thread works.
 * Temporary files already in the folder count as drawn. An error sets fErrored, after which
 * TimerCallback takes no further step.
 */
#include "AnimationFrameExport.h"

#include <algorithm>
#include <cmath>

#include "BlendedProjection.h"
#include "AnimationProgressDialog.h"
#include "Formatting.h"
#include "IntRange.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "PersistIOStream.h"
#include "Progress.h"
#include "ThreadRenderedObjectManager.h"
#include "VrmAssert.h"
#include "VrmDocument.h"
#include "MapPageItemChurn.h"

namespace {

const char* const kUnknownException = "Unknown exception (not a std::exception)";

// Hashes the bytes the map's descriptor persists to, so equal persisted content gives an equal
// hash whichever map object holds it. No map gives 0.
uint64_t DescriptorHash(const std::shared_ptr<MapPageItem>& map) {
  if (!map) return 0;
  PersistMemIOBuffer buffer;
  {
    // The stream has a block of its own so that it has ended before the buffer is hashed.
    PersistMemOStream os(buffer);
    map->GetChurnDescriptorPtr()->PersistTo(os);
  }
  return buffer.GetContentHash64();
}

}  // namespace

// A failing Do step ends up here, so its caller sees no exception and must test Failed() after
// each step. The flag is not reset, which is why each use takes a fresh controller.
void AnimationDocumentController::HandleExceptionDuringDo(const std::exception& e) {
  fFailed = true;
  fMessage = UTF8String(e.what());
}

void AnimationDocumentController::HandleUnknownExceptionDuringDo() {
  fFailed = true;
  fMessage = UTF8String(kUnknownException);
}

std::shared_ptr<MapPageItem> FrontMapOfFrame(const std::shared_ptr<Model>& frameDocument) {
  const auto group = VrmDocumentUtils::GetEnclosingGroupOf(frameDocument);
  // A missing group, an empty group and a front item that is not a map all give null here and
  // raise below.
  const auto map = group && group->Children() > 0 ? std::dynamic_pointer_cast<MapPageItem>(group->GetChild(0))
                                                  : std::shared_ptr<MapPageItem>();
  if (!map) throw Formatting::Exception("Falied to create blended projection map for animation frame");
  return map;
}

double AnimationBlendFactor(double start, double end, unsigned frame, unsigned count) {
  // Frames are spaced evenly with both ends included: from 0 to 1 in 5 frames, frame 2 gives 0 +
  // 1/4 * 1 = 0.25 and frame 5 gives 1. A single frame takes the start value, which also avoids
  // dividing by zero.
  const double t = count > 1 ? start + double(frame - 1) / double(count - 1) * (end - start) : start;
  if (t < 0) throw RangeError(RangeError::rangeUnderflow);
  if (t > 1) throw RangeError(RangeError::rangeOverflow);
  // NaN fails both comparisons above, so it needs this test of its own.
  if (std::isnan(t)) throw RangeError(RangeError::rangeMismatch);
  return t;
}

// Places the blended map, fits the page to it and then measures the pin. A failed Do step returns
// early and leaves the message in the controller, where BeginRenderingFrame picks it up; other
// failures are thrown.
void AnimationFrameFactory::CreateFrame(AnimationDocumentController& controller, unsigned frame, Vector2& pin) {
  const double t = AnimationBlendFactor(fInput.startFactor, fInput.endFactor, frame, fInput.frameCount);
  if (!fInput.firstMap || !fInput.secondMap) throw Formatting::Exception("Two maps are needed for an animation");
  const auto descriptor = BlendedProjection::Make(*fInput.firstMap->GetChurnDescriptorPtr(),
                                                  *fInput.secondMap->GetChurnDescriptorPtr(), UnitInterval(t));
  controller.DoPlaceNewMap(descriptor);
  if (controller.Failed()) return;

  const auto map = FrontMapOfFrame(controller.GetModel());
  controller.DoSizeDocumentToContent(0);
  if (controller.Failed()) return;

  // The rectangle is read only after the page has been fitted, so that the pin belongs to the page
  // as it will be exported.
  const Rect2 rect = map->GetDrawRect();
  pin = Vector2((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2);
  if (fInput.alignment == 1) {
    Vector2 mapped;
    // The input is in degrees and the point in radians, so 45 becomes about 0.785.
    const SphericalCycle point(fInput.alignLatitude * vrm::pi / 180, fInput.alignLongitude * vrm::pi / 180, 0, 0);
    if (!map->MappedLocation(point, mapped))
      throw Formatting::Exception(UTF8String("Failed to map alignment point for frame ^1"),
                                  Formatting::Unsigned(frame));
    pin = mapped;
  }
}

std::string AnimationFrameFactory::GetRecord() {
  // ClaimAnimationFolder compares this text as a whole, so any change to its form makes existing
  // temporary frames count as another animation's. With 17 significant digits, two different
  // doubles do not print alike.
  return Formatting::StringPrintf("maps %016llx %016llx\nblend %.17g %.17g\nframes %u\npixels per point %.17g\n",
                                  static_cast<unsigned long long>(DescriptorHash(fInput.firstMap)),
                                  static_cast<unsigned long long>(DescriptorHash(fInput.secondMap)),
                                  fInput.startFactor, fInput.endFactor, fInput.frameCount, fInput.pixelsPerPoint)
      .Units();
}

AnimationExportController::AnimationExportController(IAnimationFrameFactory& factory,
                                                     const AnimationExportOptions& options)
    : fFrameCount(factory.GetNumberOfFrames()),
      fFactory(factory),
      fDocument(VrmDocumentUtils::MakeNewDocument(Vector2(720, 720))),
      fOptions(options) {
  const auto transactions = fDocument->GetTransactionManager();
  transactions->BeginTransaction();
  QueryInterface<IVrmDocument>(fDocument->GetRootObject())->SetSize(Vector2(720, 720));
  transactions->EndTransaction();
  // ClearDocument undoes as far as it can. With the history emptied here, it cannot undo the page
  // size just set.
  transactions->ClearUndoRedoHistory();
}

AnimationExportController::~AnimationExportController() {
  // An exception leaving a destructor would end the program, so failures while cancelling are
  // dropped.
  try {
    CancelAnythingOutstanding();
  } catch (...) {
  }
}

void AnimationExportController::SetErrorMessage(const UTF8String& text) {
  fErrored = true;
  // fState chooses the wording and fCurrentFrame the number, so both must be up to date before a
  // step that can fail.
  fErrorMessage = Formatting::Substitute(UTF8String(fState <= kDrawing ? "Error while rendering frame ^1: ^2"
                                                                      : "Error while finalizing frame ^1: ^2"),
                                         Formatting::Unsigned(fCurrentFrame), text);
}

bool AnimationExportController::TimerCallback() {
  if (fErrored) return false;
  try {
    // The inner handlers turn a failure into a message. Building that message can itself throw,
    // and the outer handler then still records that the export failed.
    try {
      switch (fState) {
        case kIdle:
          fState = kDrawing;
          fStatusDirty = true;
          fCurrentFrame = 1;
          // The folder is claimed before any frame is looked up, as BeginRenderingFrame would
          // otherwise take another animation's files for its own. The state and frame are already
          // set, so a refusal is reported as an error while rendering frame 1.
          ClaimAnimationFolder(fOptions, fFactory.GetRecord());
          BeginRenderingFrame();
          break;
        case kDrawing:
          if (IsDoneRenderingFrame()) {
            ++fCurrentFrame;
            fStatusDirty = true;
            if (fCurrentFrame > fFrameCount) {
              std::vector<SizeAndPin> frames(fFrameCount);
              for (unsigned f = 1; f <= fFrameCount; ++f) {
                // Keeps the frame number in step with the loop, so that a missing or malformed
                // file is reported under its own frame.
                fCurrentFrame = f;
                GetTempFrameAttributes(fOptions, f, frames[f - 1]);
              }
              // The canvas depends on the size and pin of every frame, so no frame can be
              // finalized before the last one is drawn.
              fCanvas = ComputeAnimationCanvas(frames);
              fState = kFinalizing;
              fCurrentFrame = 1;
              BeginFinalizingFrame();
            } else {
              BeginRenderingFrame();
            }
          }
          break;
        case kFinalizing:
          if (IsDoneFinalizingFrame()) {
            ++fCurrentFrame;
            fStatusDirty = true;
            if (fCurrentFrame > fFrameCount)
              fState = kComplete;
            else
              BeginFinalizingFrame();
          }
          break;
        case kComplete:
          return false;
        default:
          ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__,
                           "Missing state handler in AnimationExportController::TimerCallback");
          return false;
      }
    } catch (const std::exception& e) {
      SetErrorMessage(UTF8String(e.what()));
    } catch (...) {
      SetErrorMessage(UTF8String(kUnknownException));
    }
  } catch (...) {
    fErrored = true;
  }
  // The call that reaches kComplete still returns true; the one after it returns false.
  return !fErrored;
}

void AnimationExportController::BeginRenderingFrame() {
  if (HasTempFrame(fOptions, fCurrentFrame)) {
    ++fRecoveredFrames;
    // With both flags set, the next IsDoneRenderingFrame returns true at once. No duration is
    // recorded, so recovered frames do not distort the time estimate.
    fDrawingStarted = fDrawingFinished = true;
    return;
  }
  // The clock starts before the document is cleared, so a frame's duration covers building,
  // rendering and writing.
  fFrameStart = std::chrono::steady_clock::now();
  fDrawingStarted = fDrawingFinished = false;
  ClearDocument();
  if (fErrored) return;
  AnimationDocumentController controller(fDocument);
  fFactory.CreateFrame(controller, fCurrentFrame, fPin);
  if (controller.Failed() && !fErrored) SetErrorMessage(controller.GetMessage());
}

bool AnimationExportController::IsDoneRenderingFrame() {
  if (!fDrawingStarted) {
    // The map renders in the background after CreateFrame returns. Writing the frame has to wait
    // until no object is registered for rendering any more.
    if (ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects()) return false;
    // A map that ended cancelled or failed would be drawn blank: stop on it instead.
    const auto group = VrmDocumentUtils::GetEnclosingGroupOf(fDocument);
    for (unsigned i = 0; group && i < group->Children(); ++i) {
      const auto map = std::dynamic_pointer_cast<MapPageItem>(group->GetChild(i));
      const auto edition = map ? map->Churn() : nullptr;
      if (edition && edition->CancelledOrErrored()) {
        SetErrorMessage(UTF8String("The frame's map did not finish rendering"));
        return false;
      }
    }
    fDrawingStarted = true;
    fDrawingThread = std::make_unique<ExportRenderFrameThread>(fOptions, fCurrentFrame, fDocument, fPin);
    fDrawingThread->release();
  }
  if (fDrawingFinished) return !fErrored;
  // A failed try_acquire means the thread is still at work, and the next timer call asks again.
  if (!fDrawingThread->try_acquire()) return false;
  if (fDrawingThread->Failed()) SetErrorMessage(fDrawingThread->GetFailureMessage());
  fDrawingThread.reset();
  fDrawingFinished = true;
  const double duration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - fFrameStart).count();
  fElapsed += duration;
  fFrameDurations.push_back(duration);
  return !fErrored;
}

// Empties the document in two steps: undo whatever the history still holds, then delete the items
// that are left. Standard exceptions become the export's error message, so BeginRenderingFrame
// checks fErrored afterwards.
void AnimationExportController::ClearDocument() {
  try {
    const auto manager = fDocument->GetTransactionManager();
    while (manager && manager->CanUndo()) manager->Undo();
    const auto group = VrmDocumentUtils::GetEnclosingGroupOf(fDocument);
    if (!group || group->Children() == 0) return;
    DocumentController::Objects children;
    // The children are collected first, because deleting while walking the group would shift the
    // indexes.
    for (unsigned i = 0; i < group->Children(); ++i) children.push_back(group->GetChild(i));
    AnimationDocumentController controller(fDocument);
    controller.DoDelete(children);
    if (controller.Failed()) SetErrorMessage(controller.GetMessage());
  } catch (const std::exception& e) {
    SetErrorMessage(UTF8String(e.what()));
  }
}

void AnimationExportController::BeginFinalizingFrame() {
  fFinalizingFinished = false;
  fFinalizingThread = std::make_unique<FinalizeFrameThread>(fOptions, fCurrentFrame, fCanvas);
  fFinalizingThread->release();
}

bool AnimationExportController::IsDoneFinalizingFrame() {
  if (fFinalizingFinished) return !fErrored;
  if (!fFinalizingThread->try_acquire()) return false;
  if (fFinalizingThread->Failed()) SetErrorMessage(fFinalizingThread->GetFailureMessage());
  fFinalizingThread.reset();
  fFinalizingFinished = true;
  return !fErrored;
}

void AnimationExportController::CancelCallback() { CancelAnythingOutstanding(); }

// Asks a running thread to stop, waits for it and only then destroys it. The document is cleared
// last, since the drawing thread reads it until it ends. With no thread running, only the clearing
// is done.
void AnimationExportController::CancelAnythingOutstanding() {
  if (fDrawingThread) {
    fDrawingThread->Cancel();
    fDrawingThread->acquire();
    fDrawingThread.reset();
  }
  if (fFinalizingThread) {
    fFinalizingThread->Cancel();
    fFinalizingThread->acquire();
    fFinalizingThread.reset();
  }
  ClearDocument();
}

void AnimationExportController::GetStatus(UTF8String& status, UTF8String& recovered, UTF8String& elapsed,
                                          UTF8String& remaining) {
  status = recovered = elapsed = remaining = UTF8String();
  const UTF8String spent = Progress::Estimation::Format(static_cast<unsigned>(fElapsed));
  if (!spent.empty()) elapsed = Formatting::Substitute(UTF8String("^1 Elapsed draw time"), spent);
  const UTF8String frame = Formatting::Unsigned(fCurrentFrame), count = Formatting::Unsigned(fFrameCount);
  if (fState == kDrawing)
    status = Formatting::Substitute(UTF8String("Drawing frame ^1 of ^2"), frame, count);
  else if (fState == kFinalizing)
    status = Formatting::Substitute(UTF8String("Finalizing frame ^1 of ^2"), frame, count);
  else if (fState == kComplete)
    status = UTF8String("Animation export complete");
  if (fState == kDrawing && fCurrentFrame < fFrameCount && !fFrameDurations.empty()) {
    const unsigned left = fFrameCount - fCurrentFrame;
    // The estimate averages as many recent frames as are left, or all there are if fewer. With 6
    // left and durations of 2, 3 and 4 seconds, it is 9 / 3 * 6 = 18 seconds.
    const std::size_t n = std::min<std::size_t>(left, fFrameDurations.size());
    double sum = 0;
    for (std::size_t i = fFrameDurations.size() - n; i < fFrameDurations.size(); ++i) sum += fFrameDurations[i];
    const UTF8String text = Progress::Estimation::Format(static_cast<unsigned>(sum / double(n) * left));
    if (!text.empty()) remaining = Formatting::Substitute(UTF8String("^1 Remaining draw time"), text);
  }
  if (fRecoveredFrames > 0) recovered = Formatting::StringPrintf("Recovered %u drawn frames", fRecoveredFrames);
  // The caller now has the current texts, so StatusDirty stays false until the next frame or state
  // change.
  fStatusDirty = false;
}

void AnimationExportController::GetFrameProgress(unsigned& frame, unsigned& frames, bool& finishing,
                                                 double& fraction) {
  frames = fFrameCount;
  finishing = fState == kFinalizing || fState == kComplete;
  frame = fState == kIdle ? std::min(1u, fFrameCount) : std::min(fCurrentFrame, fFrameCount);
  // Each frame counts twice, once per pass. With 10 frames, drawing frame 4 gives 3 / 20 = 0.15
  // and finalizing frame 4 gives 13 / 20 = 0.65. The lower bound of 1 prevents a division by zero.
  const double passes = 2.0 * std::max(fFrameCount, 1u);
  switch (fState) {
    case kDrawing:
      fraction = double(frame > 0 ? frame - 1 : 0) / passes;
      break;
    case kFinalizing:
      fraction = double(fFrameCount + (frame > 0 ? frame - 1 : 0)) / passes;
      break;
    case kComplete:
      fraction = 1;
      break;
    default:
      fraction = 0;
  }
}

void ExportAnimationFrames(const ExportAnimationFramesDialogInput* input) {
  AnimationExportOptions options;
  options.folder = input->outputFolder;
  options.name = UTF8String("Animation");
  options.pixelsPerPoint = input->pixelsPerPoint;
  // The factory refers to the input and the controller to the factory, so both must outlive the
  // controller. Declared last, the controller is destroyed first and stops its threads while they
  // still exist.
  AnimationFrameFactory factory(*input);
  AnimationExportController controller(factory, options);
  RunAnimationProgressDialog(&controller);
}
