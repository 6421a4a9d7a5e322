#pragma once
// A page item with map settings that answers from a table and records every change it
// is given, for the tests of the actions that read and send map settings.
#include <map>
#include <stdexcept>
#include <vector>

#include "MapSettings.h"
#include "ModelFixtures.h"

class FakeMap : public TestItem, public MapSettings::Class {
 public:
  bool Have(const MapSettings::Key& key) const override { return fValues.count(key) != 0; }
  boost::any Get(const MapSettings::Key& key) const override {
    fGets.push_back(key);
    const auto it = fValues.find(key);
    if (it == fValues.end()) throw std::runtime_error("FakeMap: no such setting");
    return it->second;
  }
  MapSettings::Settings GetAll() const override { return fValues; }
  void Set(const MapSettings::Settings& settings) override {
    PreDirty();
    fSets.push_back(settings);
    for (const auto& entry : settings) fValues[entry.first] = entry.second;
  }

  MapSettings::Settings fValues;
  mutable std::vector<MapSettings::Key> fGets;
  std::vector<MapSettings::Settings> fSets;
};

// The ids of a group of settings, in order.
inline std::vector<unsigned> KeysOf(const MapSettings::Settings& settings) {
  std::vector<unsigned> keys;
  for (const auto& entry : settings) keys.push_back(entry.first);
  return keys;
}
