/*
 * Keeps handlers by name and owner and calls those of a name when it is notified on the main
 * thread. fHandlers is sorted by name first, so Notify can walk one name's entries; fNamesOfOwner
 * lists the same pairs by owner, so the two must change together. Suspend reduces a name's
 * notifications to a flag, which Resume turns into one Notify. No lock guards the maps: from
 * another thread Notify only posts itself, and the other methods belong on the main thread.
 */
#include "NotificationManager.h"

#include <vector>

#include "PlatformHooks.h"
#include "PostedFailures.h"
#include "ThreadStuff.h"

using ErrorMessages::Pending::PostFailuresOf;

NotificationManager& NotificationManager::Global() {
  static NotificationManager* manager = new NotificationManager;  // lives to the process's end
  return *manager;
}

void NotificationManager::Register(const char* name, void* owner, const boost::function<void()>& handler) {
  PostFailuresOf([&] {
    std::set<std::string>& names = fNamesOfOwner[owner];
    // Remembers whether the name is new, so that a failure below takes back only this call's entry
    // and not that of an earlier registration.
    const bool added = names.insert(name).second;
    try {
      fHandlers[std::make_pair(std::string(name), owner)] = std::make_shared<const boost::function<void()>>(handler);
    } catch (...) {
      if (added) names.erase(name);
      throw;
    }
  });
}

void NotificationManager::Unregister(const char* name, void* owner) {
  PostFailuresOf([&] {
    fHandlers.erase(std::make_pair(std::string(name), owner));
    auto it = fNamesOfOwner.find(owner);
    if (it == fNamesOfOwner.end()) return;
    it->second.erase(name);
    if (it->second.empty()) fNamesOfOwner.erase(it);
  });
}

void NotificationManager::Unregister(void* owner) {
  PostFailuresOf([&] {
    auto it = fNamesOfOwner.find(owner);
    if (it == fNamesOfOwner.end()) return;
    for (const std::string& name : it->second) fHandlers.erase(std::make_pair(name, owner));
    fNamesOfOwner.erase(it);
  });
}

void NotificationManager::Notify(const char* name) {
  if (!is_main_thread()) {
    PostFailuresOf([&] {
      const auto& post = PlatformHooks::Get().postToMainThread;
      // The name is copied, as the caller's pointer may be gone when the call runs.
      if (post) post([this, key = std::string(name)] { Notify(key.c_str()); });
    });
    return;
  }
  PostFailuresOf([&] {
    const std::string key(name);
    auto suspended = fSuspended.find(key);
    if (suspended != fSuspended.end()) {
      suspended->second = true;
      return;
    }
    // Deliver from a snapshot, so that handlers may register and unregister; each is
    // called only while it is still the one registered for its owner.
    std::vector<std::pair<void*, std::shared_ptr<const boost::function<void()>>>> handlers;
    for (auto it = fHandlers.lower_bound(std::make_pair(key, static_cast<void*>(nullptr)));
         it != fHandlers.end() && it->first.first == key; ++it)
      handlers.emplace_back(it->first.second, it->second);
    for (const auto& [owner, handler] : handlers) {
      const auto current = fHandlers.find(std::make_pair(key, owner));
      if (current == fHandlers.end() || current->second != handler) continue;
      PostFailuresOf([&] { (*handler)(); });
    }
  });
}

void NotificationManager::Suspend(const char* name) {
  // A second Suspend keeps the existing entry and its flag; suspensions do not nest.
  PostFailuresOf([&] { fSuspended.emplace(name, false); });
}

void NotificationManager::Resume(const char* name) {
  PostFailuresOf([&] {
    auto it = fSuspended.find(name);
    if (it == fSuspended.end()) return;
    const bool pending = it->second;
    // Erased first, or Notify would find the name still suspended and only set the flag again.
    fSuspended.erase(it);
    if (pending) Notify(name);
  });
}
