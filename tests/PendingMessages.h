#pragma once
// Takes every text waiting in the pending error messages (or the warnings), oldest first.
#include <string>
#include <vector>

#include "ErrorMessages.h"

inline std::vector<std::string> TakePosted() {
  std::vector<std::string> texts;
  UTF8String t;
  while (ErrorMessages::Pending::GetAndRemoveNext(t)) texts.push_back(t.Units());
  return texts;
}

inline std::vector<std::string> TakeWarnings() {
  std::vector<std::string> texts;
  UTF8String t;
  while (ErrorMessages::Warnings::GetAndRemoveNext(t)) texts.push_back(t.Units());
  return texts;
}
