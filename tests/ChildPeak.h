#pragma once
// The peak resident size of a child process that runs a program, from its own
// /proc/PID/status high-water mark (getrusage and wait4 would also count the pages the
// child shared with its parent between fork and exec), and any process's status figures.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A kB figure of /proc/PROCESS/status ("VmHWM:", "VmRSS:"; PROCESS a pid or "self"), or -1
// when it cannot be read (the process has ended).
inline long StatusKilobytes(const std::string& process, const char* key) {
  std::ifstream status("/proc/" + process + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// The child's VmHWM in kB, or -1 when it cannot be read (the child has ended).
inline long StatusHighWaterKilobytes(pid_t child) { return StatusKilobytes(std::to_string(child), "VmHWM:"); }

// Waits for the child, reading its high-water mark every 10 ms; *peakKilobytes gets
// the last reading (the mark starts again at exec, so an earlier reading may be the
// parent's). The wait status, or -1 when waitpid fails.
inline int WaitWatchingPeak(pid_t child, long* peakKilobytes) {
  long last = -1;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    const long now = StatusHighWaterKilobytes(child);
    if (now >= 0) last = now;
    usleep(10000);
  }
  if (peakKilobytes) *peakKilobytes = last;
  return status;
}
