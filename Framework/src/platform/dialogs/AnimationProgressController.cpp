// The window an animation export runs under: four status lines, a live preview of the
// page being rendered, and OK and Cancel. It runs as a modal session; its 0.02 s timer,
// which fires in modal loops too, advances the export one step at a time.
#include <exception>
#include <string>

#include "AnimationFrameExport.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "UIBackend.h"
#include "DialogControllers.h"
#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "PreviewViews.h"

namespace {

constexpr double kTickSeconds = 0.02;

class AnimationProgressController : public CoreUI::SessionController {
 public:
  explicit AnimationProgressController(IAnimationProgress* state)
      : SessionController(UTF8String("AnimationProgress")), state(state) {}
  ~AnimationProgressController() override { GoodbyeTimer(); }

  void GetProgress(UTF8String& label, double& fraction) const override {
    label = progressLabel;
    fraction = progressFraction;
  }
  bool WorkEnded() const override { return timer == 0; }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Export Animation Frames"));
    status1 = AddStaticText("status1", UTF8String());
    status2 = AddStaticText("status2", UTF8String());
    elapsed = AddStaticText("elapsed", UTF8String());
    remaining = AddStaticText("remaining", UTF8String());
    Add(CoreUI::WindowControl(UTF8String("preview"), CoreUI::WindowControlKind::kView, UTF8String()), false);
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    UpdateStatus();
    SetEnabled("okButton", false);
    preview.SetModel(state->GetModel());
    preview.DisplayIfNeeded();
    timer = CoreUI::AddTimer(kTickSeconds, true, [this] { TimerFire(); }, true);
  }

  void OkPress() override {
    GoodbyeTimer();
    StopModal(1);
  }

  void CancelPress() override {
    Guarded([this] { state->CancelCallback(); });
    GoodbyeTimer();
    StopModal(0);
  }

 private:
  void UpdateStatus() {
    UTF8String line1, line2, time, left;
    state->GetStatus(line1, line2, time, left);
    SetUIStringValue(status1, line1);
    SetUIStringValue(status2, line2);
    SetUIStringValue(elapsed, time);
    SetUIStringValue(remaining, left);
    unsigned frame = 0, frames = 0;
    bool finishing = false;
    state->GetFrameProgress(frame, frames, finishing, progressFraction);
    // Each frame is drawn, then finished: the label names the pass.
    progressLabel = Formatting::Substitute(UTF8String(finishing ? "Finishing frame ^1 of ^2" : "Drawing frame ^1 of ^2"),
                                           Formatting::Unsigned(frame), Formatting::Unsigned(frames));
  }

  // An export that fails, or a step that raises, is shown once; the user leaves with
  // Cancel.
  void ShowError(const UTF8String& message) {
    GoodbyeTimer();
    SetEnabled("okButton", false);
    SetEnabled("cancelButton", true);
    // Under the command line's output scope the failure is posted, to fail the folder's
    // write in its one line.
    if (FileFailures::OutputScope::Live())
      ErrorMessages::Pending::Post(message);
    else
      CoreUI::ErrorAlert(UTF8String("Animation Export Error"), message);
  }

  void TimerFire() {
    bool more = true;
    try {
      more = state->TimerCallback();
    } catch (const std::exception& e) {
      ShowError(UTF8String(e.what()));
      return;
    } catch (...) {
      ShowError(UTF8String("An unknown error occurred."));
      return;
    }
    if (!more) {
      if (state->Errored()) {
        ShowError(state->GetErrorMessage());
      } else {
        SetEnabled("okButton", true);
        SetEnabled("cancelButton", false);
        GoodbyeTimer();
      }
    }
    Guarded([this] {
      if (state->StatusDirty()) UpdateStatus();
      preview.DisplayIfNeeded();
    });
  }

  void GoodbyeTimer() {
    if (timer != 0) CoreUI::RemoveTimer(timer);
    timer = 0;
  }

  IAnimationProgress* state;
  void *status1 = nullptr, *status2 = nullptr, *elapsed = nullptr, *remaining = nullptr;
  Platform::AnimationPreviewView preview{240, 180};
  int timer = 0;
  UTF8String progressLabel;
  double progressFraction = 0;
};

}  // namespace

void Platform::InstallAnimationProgressController() {
  CoreUI::InstallDialog(UTF8String("AnimationProgress"), [](const void* input, void*) {
    // The progress object is the caller's and changes as the export advances.
    auto* state = static_cast<IAnimationProgress*>(const_cast<void*>(input));
    return std::unique_ptr<CoreUI::DialogController>(std::make_unique<AnimationProgressController>(state));
  });
}
