#pragma once
// Ports that turn every call into one line of text: into a string, or onto
// standard output. Numbers are printed in the C locale whatever the process locale.
#include <functional>

#include "IGraphicsPort.h"

class LoggingGraphicsPort : public IGraphicsPort {
 public:
  // One line without its line end.
  typedef std::function<void(const UTFString<UTF8StringTraits>&)> Sink;
  explicit LoggingGraphicsPort(Sink sink) : fSink(std::move(sink)) {}

  VRM_GRAPHICS_PORT_OPERATIONS(override)

 private:
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Sink fSink;
};

class StringLogGraphicsPort : public LoggingGraphicsPort {
 public:
  StringLogGraphicsPort() : LoggingGraphicsPort([this](const UTFString<UTF8StringTraits>& line) { Append(line); }) {}
  const UTFString<UTF8StringTraits>& GetLog() const { return fLog; }
  void ClearLog() { fLog = UTFString<UTF8StringTraits>(); }

 private:
  void Append(const UTFString<UTF8StringTraits>& line);

  UTFString<UTF8StringTraits> fLog;
};

class ConsoleGraphicsPort : public LoggingGraphicsPort {
 public:
  ConsoleGraphicsPort();
};
