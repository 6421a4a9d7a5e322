#pragma once
// Runs a test's own fixed command line (a reference tool, a maker of sample files).
#include <sys/wait.h>

#include <cstdio>
#include <string>

// The command's exit status (-1 when it could not run or was killed), and its
// standard output in *output when asked.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
