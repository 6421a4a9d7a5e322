#pragma once
// Sets an environment variable for the scope of a test and puts it back after.
#include <stdlib.h>

#include <string>

class ScopedEnv {
 public:
  // A null value removes the variable.
  ScopedEnv(const char* name, const char* value) : fName(name) {
    const char* old = getenv(name);
    fHad = old != nullptr;
    if (old) fOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (fHad)
      setenv(fName, fOld.c_str(), 1);
    else
      unsetenv(fName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* fName;
  bool fHad = false;
  std::string fOld;
};
