#pragma once
// The arithmetic of the document window's rulers, apart from any drawing: the mapping
// between ruler values (lengths in the user's unit of measure) and pixels along a
// ruler, the zero point the user may move (the centering bias), the major step, its
// subdivisions, and the ticks, labels and baseline of a range of pixels. The ruler
// views stroke and print what RulerLayout gives.
#include <string>
#include <vector>

#include "GraphicsMatrix.h"

namespace CoreUI {

inline constexpr int kRulerThickness = 22;

class RulerScale {
 public:
  // The document coordinate (points) `position` shows at ruler pixel `pixel`, one pixel
  // spanning `perPixel` points; `unit` is a VrmPrefs unit of measure.
  void SetPixelPosition(double pixel, double position, double perPixel, unsigned unit);

  double RulerToPixel(double value) const;
  double PixelToRuler(double pixel) const;
  // The ruler reads zero at that pixel, and keeps it on the document position shown there.
  void SetCenteringBiasPixels(double pixel);
  void RemoveCenteringBias() { fBias = 0; }

  double CenteringBias() const { return fBias; }
  bool InInches() const { return fInInches; }
  const GraphicsMatrix& PixelToRulerMatrix() const { return fPixelToRuler; }
  const GraphicsMatrix& RulerToPixelMatrix() const { return fRulerToPixel; }

 private:
  GraphicsMatrix fPixelToRuler, fRulerToPixel;
  double fBias = 0;
  bool fInInches = false;
};

// The labelled step of a ruler and how it is divided.
struct RulerStep {
  double step = 0;
  int decimals = 0;          // label precision; decimal units only
  double denominator = 1;    // fraction labels; inches only
  std::vector<double> parts; // tick length of each part, as a fraction of the thickness less one
};

// The smallest step whose major ticks lie at least 60 pixels apart (85 for inches).
RulerStep ChooseRulerStep(const RulerScale& scale);

// The text of a major tick at value v: |v| with the step's decimals (one more where the
// value needs it), or for inches a whole number and a reduced binary fraction ("1+3/8").
std::string RulerLabel(double v, const RulerStep& step, bool inInches);

// What a ruler draws over the pixels from..to, in (along, across) ruler coordinates:
// across runs from 0 at the outer edge to the thickness less one at the baseline.
struct RulerLayout {
  struct Tick {
    double along, from, to;
  };
  struct Label {
    double along;
    std::string text;
  };
  std::vector<Tick> ticks;
  std::vector<Label> labels;
  double baselineFrom = 0, baselineTo = 0, baselineAcross = kRulerThickness - 1;
};
RulerLayout LayOutRuler(const RulerScale& scale, double from, double to);

}  // namespace CoreUI
