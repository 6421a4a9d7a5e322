#pragma once
// A port that records path operations and the colour and width they are drawn in,
// with their exact numbers; and the replay of a recorded layer into one.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DisplayList.h"
#include "LoggingGraphicsPort.h"
#include "OptimizingGraphicsPortRecorder.h"

class PathPort : public LoggingGraphicsPort {
 public:
  struct Op {
    std::string name;
    std::vector<double> v;
  };
  PathPort() : LoggingGraphicsPort([](const UTF8String&) {}) {}
  void move_to(double x, double y) override { ops.push_back({"move_to", {x, y}}); }
  void line_to(double x, double y) override { ops.push_back({"line_to", {x, y}}); }
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override {
    ops.push_back({"curve_to", {x1, y1, x2, y2, x3, y3}});
  }
  void stroke() override {
    ops.push_back({"stroke", {}});
    strokeStyles.push_back({rgba[0], rgba[1], rgba[2], rgba[3], width});
  }
  void fill() override { ops.push_back({"fill", {}}); }
  void set_source_rgba(float r, float g, float b, float a) override { rgba = {r, g, b, a}; }
  void set_line_width(float w) override { width = w; }

  // The number of segments (line_to or curve_to) of each stroked path.
  std::vector<std::size_t> StrokedPieces() const {
    std::vector<std::size_t> pieces;
    std::size_t n = 0;
    for (const auto& op : ops) {
      if (op.name == "line_to" || op.name == "curve_to") ++n;
      if (op.name == "stroke") pieces.push_back(std::exchange(n, 0));
    }
    return pieces;
  }

  std::vector<Op> ops;
  // Colour and width of each stroke, in order.
  std::vector<std::vector<float>> strokeStyles;

 private:
  std::vector<float> rgba = {-1, -1, -1, -1};
  float width = -1;
};

inline std::shared_ptr<PathPort> Replay(const AnchoredDisplayList& layer) {
  auto port = std::make_shared<PathPort>();
  OptimizingGraphicsPortRecorder::SafeReplayWithTranslation(layer.GetList(), port, Vector2(0, 0));
  return port;
}

inline std::size_t Count(const PathPort& port, const char* name) {
  std::size_t n = 0;
  for (const auto& op : port.ops) n += op.name == name;
  return n;
}
