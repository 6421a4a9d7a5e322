#pragma once
// Named notifications delivered to registered handlers, on the main thread.
#include <boost/function.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class NotificationManager {
 public:
  static NotificationManager& Global();

  // One handler per name and owner; a second registration replaces the first.
  void Register(const char* name, void* owner, const boost::function<void()>& handler);
  void Unregister(const char* name, void* owner);
  void Unregister(void* owner);
  // Calls the handlers registered when the notification is delivered; a handler
  // unregistered meanwhile (by an earlier handler) is not called. From another thread
  // the notification is queued for the main thread (PlatformHooks::postToMainThread),
  // so an instance that hears from other threads lives until those calls ran.
  void Notify(const char* name);
  // Holds back the name's notifications; Resume delivers one if any arrived.
  void Suspend(const char* name);
  void Resume(const char* name);

 private:
  std::map<std::pair<std::string, void*>, std::shared_ptr<const boost::function<void()>>> fHandlers;
  std::map<void*, std::set<std::string>> fNamesOfOwner;
  std::map<std::string, bool> fSuspended;
};
