#pragma once
// Named notifications delivered to registered handlers, on the main thread.
#include <boost/function.hpp>
#include <map>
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
  void Notify(const char* name);
  // Holds back the name's notifications; Resume delivers one if any arrived.
  void Suspend(const char* name);
  void Resume(const char* name);

 private:
  std::map<std::pair<std::string, void*>, boost::function<void()>> fHandlers;
  std::map<void*, std::set<std::string>> fNamesOfOwner;
  std::map<std::string, bool> fSuspended;
};
