/*
 * Drives an animation export from a repeating timer while a modal window shows its state. Each
 * tick asks the export state for one step, then copies its texts and frame counts into the
 * controls and fields that the backend reads through the ModalSession methods. The timer id
 * doubles as the state of the work: zero means that it has ended, by completion, error or a
 * pressed button.
 */
#include "AnimationProgressDialog.h"

#include "CoreUI/CoreUIAlerts.h"
#include "CoreUI/CoreUIFields.h"
#include "CoreUI/UIBackend.h"
#include "Formatting.h"
#include "PostedFailures.h"

namespace {

using CoreUI::ControlKind;
using CoreUI::OwnedControl;

constexpr double kTickSeconds = 0.02;

class AnimationProgressSession : public CoreUI::ModalSession {
 public:
  explicit AnimationProgressSession(IAnimationProgress& state) : fState(state) {
    fWindow.title = UTF8String("Export Animation Frames");
    for (OwnedControl* line : {&fStatus1, &fStatus2, &fElapsed, &fRemaining})
      fWindow.rows.push_back(CoreUI::DialogRow{UTF8String(), line->get(), nullptr, true});
    // Fills the lines before the first tick, so the window does not open empty.
    UpdateStatus();
    fTimer = CoreUI::AddTimer(kTickSeconds, true, [this] { TimerFire(); }, true);
  }
  // The timer's callback holds this session's address, so it must not outlive the session.
  ~AnimationProgressSession() override { StopTimer(); }

  const CoreUI::DialogDescription& Window() const { return fWindow; }

  void GetProgress(UTF8String& label, double& fraction) override {
    label = fLabel;
    fraction = fFraction;
  }
  bool OkayEnabled() override { return fOkayEnabled; }
  bool CancelEnabled() override { return fCancelEnabled; }
  bool WorkEnded() override { return fTimer == 0; }
  void Pressed(bool okay) override {
    StopTimer();
    // The timer is stopped first, so no further step runs once the export is cancelled. A failure
    // while cancelling is posted instead of passing into the backend.
    if (!okay) ErrorMessages::Pending::PostFailuresOf([this] { fState.CancelCallback(); });
  }

 private:
  void UpdateStatus() {
    UTF8String status, recovered, elapsed, remaining;
    fState.GetStatus(status, recovered, elapsed, remaining);
    SetUIStringValue(fStatus1, status);
    SetUIStringValue(fStatus2, recovered);
    SetUIStringValue(fElapsed, elapsed);
    SetUIStringValue(fRemaining, remaining);
    unsigned frame = 0, frames = 0;
    fState.GetFrameProgress(frame, frames, fFraction);
    fLabel = Formatting::Substitute(UTF8String("Animation frame ^1 of ^2"), Formatting::Unsigned(frame),
                                    Formatting::Unsigned(frames));
  }

  void TimerFire() {
    ErrorMessages::Pending::PostFailuresOf([this] {
      if (!fState.TimerCallback()) {
        // After an error both flags keep their values, OK disabled and Cancel enabled, so the
        // dialog can then end only as cancelled.
        if (fState.Errored()) {
          CoreUI::ErrorAlert(UTF8String("Animation Export Error"), fState.GetErrorMessage());
        } else {
          fOkayEnabled = true;
          fCancelEnabled = false;
        }
        StopTimer();
      }
      // Comes after the end handling, so the status left by the last step is still shown.
      if (fState.StatusDirty()) UpdateStatus();
    });
  }

  void StopTimer() {
    if (fTimer != 0) CoreUI::RemoveTimer(fTimer);
    fTimer = 0;
  }

  IAnimationProgress& fState;
  OwnedControl fStatus1{ControlKind::kStaticText}, fStatus2{ControlKind::kStaticText},
      fElapsed{ControlKind::kStaticText}, fRemaining{ControlKind::kStaticText};
  CoreUI::DialogDescription fWindow;
  int fTimer = 0;
  bool fOkayEnabled = false, fCancelEnabled = true;
  UTF8String fLabel;
  double fFraction = 0;
};

}  // namespace

bool RunAnimationProgressDialog(IAnimationProgress* state) {
  AnimationProgressSession session(*state);
  return CoreUI::GetBackend().RunModalSession(session.Window(), session);
}
