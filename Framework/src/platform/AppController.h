#pragma once
// The application controller: the process-wide object that owns the timers that drive
// the main thread without user input (the start-up splash tick, the spinner animation
// of rendering page items, the heartbeat), the error pump, the registry of views that
// animate spinners, the set-up of the menu bar, the menu commands that need no
// document and the fallbacks of the menu-state updates while no document window is
// active. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A repeating default-mode timer of the main run loop that calls its action; it holds
// nothing of the action's owner beyond the call.
class NonRetainingPeriodicTimer {
 public:
  NonRetainingPeriodicTimer(double interval, std::function<void()> action);
  ~NonRetainingPeriodicTimer();
  NonRetainingPeriodicTimer(const NonRetainingPeriodicTimer&) = delete;
  NonRetainingPeriodicTimer& operator=(const NonRetainingPeriodicTimer&) = delete;

  // Call only while stopped.
  void Start();
  void Stop();
  bool Running() const { return fTimer != 0; }
  double Interval() const { return fInterval; }

 private:
  int fTimer = 0;
  double fInterval;
  std::function<void()> fAction;
};

// What the spin timer animates (a document view while it shows rendering spinners).
class SpinTimerClient {
 public:
  virtual ~SpinTimerClient() = default;
  virtual void SpinTimerFire() = 0;
};

// The main menu bar, as the main nib holds it: handles of the user-interface backend.
struct MainMenuBar {
  void* bar = nullptr;
  void* fileMenu = nullptr;
  std::vector<void*> classMenuItems;  // the six projection classes, in class order
  void* scriptMenu = nullptr;
  void* scriptMenuItem = nullptr;
  void* testMenuItem = nullptr;
  std::vector<void*> generalizeVectorsItems;  // none, Douglas-Peucker, Visvalingam-Whyatt, Bézier
  void* tissotMenuItem = nullptr;
  std::vector<void*> qualityItems;        // draft, proof, final
  std::vector<void*> interruptionsItems;  // none, gores, ... philbrick
  std::map<void*, std::string> actions;   // item -> the action it sends
};
// Builds the menu bar of the main nib (every menu and item owned by the bar).
MainMenuBar LoadMainMenuBar();

class AppController {
 public:
  static constexpr double kSplashInterval = 0.01;
  static constexpr double kSpinInterval = 1.0 / 12;
  static constexpr double kHeartbeatInterval = 0.05;

  // The one controller; null before it is made.
  static AppController* TheController();

  // Starts the heartbeat, and the splash tick when withSplash (the application run
  // interactively; other sub-commands are actions of a running application).
  explicit AppController(bool withSplash = false);
  // Writes the default preferences when they changed.
  ~AppController();
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // The main nib has loaded: the start-up stores (made by allocateStores, when given,
  // while large blocks of memory are easy to get), the projection and Scripts menus,
  // the menus that special settings show.
  void AwakeFromNib(MainMenuBar menus, const std::function<void()>& allocateStores);
  const MainMenuBar& Menus() const { return fMenus; }

  // Timer actions.
  void SplashTimerFire();
  void SpinTimerFire();
  void HeartbeatTimerFire();
  // The heartbeat's steps, in order; a step that throws ends its tick.
  std::vector<std::function<void()>>& HeartbeatSteps() { return fHeartbeatSteps; }

  void RegisterForSpinTimer(const std::shared_ptr<SpinTimerClient>& client);
  void UnregisterForSpinTimer(const std::shared_ptr<SpinTimerClient>& client);
  bool SpinTimerRunning() const { return fSpinTimer.Running(); }
  bool SplashTimerRunning() const { return fSplashTimer.Running(); }
  std::size_t SpinClients() const { return fSpinClients.size(); }

  // Sent after every post of a pending message, from any thread: schedules the drain.
  void ProcessPendingErrorMessages();
  void ProcessPendingErrorMessagesTimerFire();

  // A menu is about to open.
  void MenuNeedsUpdate(void* menu);
  // Whether an item that sends this action is enabled.
  bool ValidateMenuItem(const std::string& action);
  // The same for the item (it may get a check mark), the key document view asked first.
  bool ValidateMenuItem(const std::string& action, void* item);
  // Runs a menu command of the controller; false for an action it does not know.
  bool PerformAction(const std::string& action);
  // The actions PerformAction knows, in menu order.
  static const std::vector<std::string>& Actions();

  // Sends an action along the responder chain: the key document view first (when one
  // answers), then the controller's own fallbacks.
  void SendAction(const std::string& action);
  // The key window's document view: answers true when it handled the action.
  void SetKeyDocumentResponder(std::function<bool(const std::string&)> responder) {
    fKeyResponder = std::move(responder);
  }
  // The key window's document view validates the items whose actions it answers:
  // true when it answered, with *enabled set.
  void SetKeyDocumentValidator(std::function<bool(const std::string&, void*, bool*)> validator) {
    fKeyValidator = std::move(validator);
  }

  // The fallbacks of the state menus.
  void UpdateProjectionMenus();
  void UpdateGeneralizeVectorsMenuItem();
  void UpdateTissotMenuItem();
  void UpdateMapQualityMenuItems();
  void UpdateInterruptionsMenuItems();

 private:
  NonRetainingPeriodicTimer fSpinTimer;
  NonRetainingPeriodicTimer fHeartbeatTimer;
  NonRetainingPeriodicTimer fSplashTimer;
  std::vector<std::shared_ptr<SpinTimerClient>> fSpinClients;
  std::vector<std::function<void()>> fHeartbeatSteps;
  MainMenuBar fMenus;
  std::function<bool(const std::string&)> fKeyResponder;
  std::function<bool(const std::string&, void*, bool*)> fKeyValidator;
};

}  // namespace Platform
