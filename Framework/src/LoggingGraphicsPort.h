/*
 * Records drawing calls as text instead of drawing them. The base port overrides the drawing
 * interface and hands finished lines to the sink it was built with, so a derived port only chooses
 * where the lines go. The string port collects them in a member that can be read and cleared
 * between drawings.
 */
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

  void set_source_rgba(float red, float green, float blue, float alpha) override;
  void set_line_width(float width) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void stroke() override;
  void transform(const GraphicsMatrix& m) override;
  void save() override;
  void restore() override;
  void begin_transparency_group(float alpha) override;
  void end_transparency_group() override;
  void show_text(double x, double y, const UTFString<UTF8StringTraits>& text) override;
  void set_font_face(const UTFString<UTF8StringTraits>& name) override;
  void set_font_size(float size) override;
  void set_tracking(float tracking) override;
  void set_dash(const std::vector<float>& dashes_points, float offset_points) override;
  void fill() override;

 private:
  // The attribute lets the compiler check arguments against the format; the positions are 2 and 3
  // because the implicit this counts as 1.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Sink fSink;
};

class StringLogGraphicsPort : public LoggingGraphicsPort {
 public:
  // The lambda holds this object's address, and the base is built before fLog, so the sink may run
  // only once construction is over.
  StringLogGraphicsPort() : LoggingGraphicsPort([this](const UTFString<UTF8StringTraits>& line) { Append(line); }) {}
  // A reference to the live log: later drawing calls and ClearLog change what it shows, so copy it
  // to keep a state.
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
