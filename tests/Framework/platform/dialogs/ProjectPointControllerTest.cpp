// The project-point calculator on the unit-sphere sinusoidal, answered from the script;
// the expected points are what `proj +proj=sinu +R=1 -f %.17g` prints for "lon lat".
#include <gtest/gtest.h>

#include <cstdlib>

#include "HeadlessFixture.h"
#include "ModalDialogs.h"
#include "Datum.h"
#include "FullProjection.h"
#include "ProjectionManager.h"

namespace {

using Platform::DialogStep;

// Opens the project-point dialog on a unit-sphere projection, feeds it queued steps, and compares
// the x and y fields recorded at each press of OK with known values. Run does the whole round: it
// queues the steps before opening the dialog, then turns the recorded field texts into number
// pairs. A refused OK also leaves a record, so the pairs count presses, not successes, and the
// refusals are read separately through Alerts().
const char kMessage[] = "Please provide a valid latitude and longitude or clear the settings.";

class ProjectPoint : public HeadlessUI {
 protected:
  // The x and y shown after each press of OK.
  std::vector<std::pair<double, double>> Run(const std::vector<DialogStep>& steps) {
    const auto sphere = std::make_shared<Datum>(DefaultSphericalDatum());
    const ProjectionFactoryPtr factory = GetProjectionByName(UTF8String("sinusoidal"))->Aspects()->Nth(0);
    const ProjectionCenter centre = factory->DefaultCenter();
    const auto projection =
        NewFullProjection(factory->New(sphere, centre, centre, factory->GetDefaultParameters()), sphere);
    // The input holds a bare pointer, so projection has to stay alive until the dialog has
    // returned.
    const ProjectPointDialogInput input{projection.get()};
    Platform::QueueDialogSteps(steps);
    EXPECT_FALSE(RunProjectPointDialog(&input));  // only Cancel closes it
    std::vector<std::pair<double, double>> points;
    // strtod gives 0 for text without a number, so a blank field and a computed 0 both come out as
    // 0.
    for (const auto& window : Platform::TakeShownWindows())
      for (const auto& shown : window.afterOkPresses)
        points.emplace_back(std::strtod(Platform::ShownText(shown, "xField").c_str(), nullptr),
                            std::strtod(Platform::ShownText(shown, "yField").c_str(), nullptr));
    return points;
  }
};

TEST_F(ProjectPoint, EachOkShowsThePointAndTheWindowStaysOpen) {
  const auto points = Run({DialogStep::Okay(), DialogStep::Type("latitudeField", "40.25N"),
                           DialogStep::Type("longitudeField", "75.5W"), DialogStep::Okay(),
                           DialogStep::Type("latitudeField", "89S"), DialogStep::Type("longitudeField", "179E"),
                           DialogStep::Okay()});
  // On the unit sphere x is longitude times cos(latitude) and y is latitude, in radians: 75.5W is
  // -1.31772, times cos 40.25 = 0.76323 gives -1.00573.
  const std::pair<double, double> expected[] = {
      {0, 0}, {-1.0057294264654109, 0.70249502392771768}, {0.054523749896106519, -1.5533430342749532}};
  ASSERT_EQ(points.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(points[i].first, expected[i].first, 1e-12) << i;
    EXPECT_NEAR(points[i].second, expected[i].second, 1e-12) << i;
  }
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(ProjectPoint, BadFieldFailsUntilCorrected) {
  // The valid 45N survives the refused press, so correcting the longitude alone completes the
  // point.
  const auto points = Run({DialogStep::Type("latitudeField", "45N"), DialogStep::Type("longitudeField", "east"),
                           DialogStep::Okay(), DialogStep::Type("longitudeField", "90E"), DialogStep::Okay()});
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].information.Units(), kMessage);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], std::make_pair(0.0, 0.0));  // the fields still show nothing computed
  // proj: "90 45" gives 1.1107207345395915 0.78539816339744828
  EXPECT_NEAR(points[1].first, 1.1107207345395915, 1e-12);
  EXPECT_NEAR(points[1].second, 0.78539816339744828, 1e-12);
}

}  // namespace
