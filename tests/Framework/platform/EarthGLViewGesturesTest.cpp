// The globe's scripted gestures: which display modes take them and what reaches the
// two requesters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EarthGLView.h"

namespace {

using Platform::EarthGLView;

constexpr double kDeg = M_PI / 180;

struct Requests : Platform::EarthGLViewNavRequest, Platform::EarthGLViewSelectionRequest {
  std::vector<std::string> log;  // degrees
  void Add(const char* what, double a, double b, double c = 0) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %.10g %.10g %.10g", what, a / kDeg, b / kDeg, c / kDeg);
    log.push_back(line);
  }
  void SetLatitudinal(double a, double b, double c) override { Add("nav", a, b, c); }
  void InitialSelection(double a, double b) override { Add("initial", a, b); }
  void CurrentSelection(double a, double b) override { Add("current", a, b); }
  void EndSelection() override { log.push_back("end"); }
};

TEST(EarthGLViewGestures, EachModeTakesItsOwn) {
  const struct {
    int mode;
    std::vector<const char*> gestures;
    std::vector<std::string> log;
  } cases[] = {
      // One globe: navigation only.
      {0,
       {"press 10 20", "center 10.4 200", "spin 12.3", "arrow 2", "release"},
       {"nav 10 -160 0", "nav 30 40 12.25", "nav 29 40 0"}},
      // The flat map: selection only; a drag or release needs a press first.
      {2,
       {"drag 1 2", "release", "center 1 2", "press 10.6 -20.2", "drag -30 40", "release"},
       {"initial 11 -20 0", "current -30 40 0", "end"}},
      // Two hemispheres: both.
      {1, {"press 5 6", "arrow 5"}, {"initial 5 6 0", "nav 30 40 1"}},
      // Malformed or not finite: nothing.
      {0, {"center 95 0", "spin inf", "arrow 7", "arrow 1.5", "wiggle 1 2", "center nan 3"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EarthGLView view(200, 200);
    view.SetDisplayMode(c.mode);
    view.SetLatitudinal(30 * kDeg, 40 * kDeg, 0);  // where navigation starts
    Requests requests;
    view.SetNavRequester(&requests);
    view.SetSelectionRequester(&requests);
    unsigned taken = 0;
    for (const char* gesture : c.gestures) taken += view.ScriptedGesture(gesture);
    EXPECT_EQ(requests.log, c.log);
    EXPECT_EQ(taken, c.log.size());
    EXPECT_EQ(view.Describe(), "style 0 mode " + std::to_string(c.mode) + " at 30 40 0 selections 0");
  }
}

}  // namespace
