#pragma once
// The shared colour panel that colour wells open. Headless, it shows nothing: it keeps
// whether it offers an alpha slider and counts how often it was ordered out, for the
// records. Main thread only.
namespace Platform {

class ColorPanel {
 public:
  bool ShowsAlpha() const { return fShowsAlpha; }
  void SetShowsAlpha(bool shows) { fShowsAlpha = shows; }
  // Closes the panel (when it is up).
  void OrderOut() { ++fOrderOuts; }
  unsigned OrderOuts() const { return fOrderOuts; }

 private:
  bool fShowsAlpha = false;
  unsigned fOrderOuts = 0;
};

ColorPanel& SharedColorPanel();

}  // namespace Platform
