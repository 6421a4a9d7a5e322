/*
 * Formats each drawing call as one line of text and hands it to the sink given at construction.
 * The operations pass their arguments to Log, which formats under CLocaleScope and calls fSink
 * once per call; no drawing state is kept.
 */
#include "LoggingGraphicsPort.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Formatting.h"

namespace {

// Switches the calling thread to the C locale for a scope.
class CLocaleScope {
 public:
  // The locale object is made once and kept for the process. uselocale affects only the calling
  // thread, and its result is what the destructor puts back. If newlocale fails, fSaved is 0 and
  // neither end switches anything.
  CLocaleScope() {
    static const locale_t sC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    fSaved = sC ? uselocale(sC) : static_cast<locale_t>(0);
  }
  ~CLocaleScope() {
    if (fSaved) uselocale(fSaved);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t fSaved;
};

}  // namespace

void LoggingGraphicsPort::Log(const char* format, ...) {
  std::string line;
  {
    // The scope closes before fSink runs, so the sink works under the thread's own locale. Without
    // the switch, a decimal-comma locale would print 0.5 as 0,500000.
    CLocaleScope c;
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
      // vsnprintf also writes a terminating NUL: "stroke()" has n = 8, is written into 9 bytes and
      // cut back to 8. If formatting fails, n is negative and the sink gets an empty line.
      line.resize(static_cast<std::size_t>(n) + 1);
      std::vsnprintf(line.data(), line.size(), format, again);
      line.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
  }
  fSink(UTFString<UTF8StringTraits>(line));
}

void LoggingGraphicsPort::set_source_rgba(float red, float green, float blue, float alpha) {
  Log("set_source_rgba (%f, %f, %f, %f)", double(red), double(green), double(blue), double(alpha));
}
void LoggingGraphicsPort::set_line_width(float width) { Log("set_line_width (%f)", double(width)); }
void LoggingGraphicsPort::move_to(double x, double y) { Log("move_to (%f, %f)", x, y); }
void LoggingGraphicsPort::line_to(double x, double y) { Log("line_to (%f, %f)", x, y); }
void LoggingGraphicsPort::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  Log("curve_to (%f, %f, %f, %f, %f, %f)", x1, y1, x2, y2, x3, y3);
}
void LoggingGraphicsPort::stroke() { Log("stroke()"); }
void LoggingGraphicsPort::fill() { Log("fill()"); }
void LoggingGraphicsPort::transform(const GraphicsMatrix& m) {
  Log("transform(%f, %f, %f, %f, %f, %f)", m.a, m.b, m.c, m.d, m.tx, m.ty);
}
void LoggingGraphicsPort::save() { Log("save()"); }
void LoggingGraphicsPort::restore() { Log("restore()"); }
void LoggingGraphicsPort::begin_transparency_group(float alpha) {
  Log("begin_transparency_group (%f)", double(alpha));
}
void LoggingGraphicsPort::end_transparency_group() { Log("end_transparency_group()"); }
void LoggingGraphicsPort::show_text(double x, double y, const UTFString<UTF8StringTraits>& text) {
  Log("show_text (%f, %f, \"%s\")", x, y, text.c_str());
}
void LoggingGraphicsPort::set_font_face(const UTFString<UTF8StringTraits>& name) {
  Log("set_font_face (\"%s\")", name.c_str());
}
void LoggingGraphicsPort::set_font_size(float size) { Log("set_font_size (%f)", double(size)); }
void LoggingGraphicsPort::set_tracking(float tracking) { Log("set_tracking (%f)", double(tracking)); }
void LoggingGraphicsPort::set_dash(const std::vector<float>& dashes_points, float offset_points) {
  UTFString<UTF8StringTraits> lengths;
  {
    // The lengths are formatted before Log opens its own scope, so they need one here.
    CLocaleScope c;
    lengths = Formatting::List(dashes_points.begin(), dashes_points.end(),
                               [](float v) { return Formatting::Double(v, 4); }, UTFString<UTF8StringTraits>(", "));
  }
  Log("set_dashes ({%s}, %f)", lengths.c_str(), double(offset_points));
}

void StringLogGraphicsPort::Append(const UTFString<UTF8StringTraits>& line) {
  fLog += line;
  fLog += "\n";
}

// puts adds the line end that the sink's line lacks.
ConsoleGraphicsPort::ConsoleGraphicsPort()
    : LoggingGraphicsPort([](const UTFString<UTF8StringTraits>& line) { std::puts(line.c_str()); }) {}
