#include "CoreUIFields.h"

#include <cmath>
#include <limits>

#include "UIBackend.h"
#include "FrameworkServices.h"
#include "HeadlessFixture.h"
#include "NotificationManager.h"
#include "Preferences.h"

using CoreUI::ControlKind;
using CoreUI::OwnedControl;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class Fields : public HeadlessUI {
 protected:
  OwnedControl field{ControlKind::kTextField};
  OwnedControl popUp{ControlKind::kPopUp};
};

// Counts "screenResolutionChanged" while alive.
class ResolutionChanges {
 public:
  ResolutionChanges() {
    NotificationManager::Global().Register("screenResolutionChanged", this, [this] { ++count; });
  }
  ~ResolutionChanges() { NotificationManager::Global().Unregister(this); }
  int count = 0;
};

}  // namespace

TEST_F(Fields, NumbersWrittenAndRead) {
  const struct {
    double value;
    unsigned digits;
    const char* text;
  } written[] = {{kInf, 3, "infinity"}, {-kInf, 3, "-infinity"}, {std::nan(""), 3, "Nan"}, {0.5, 3, "0.5"},
                 {2, 3, "2"},           {1.23456, 2, "1.23"}};
  for (const auto& w : written) {
    SetUIDoubleOrInfinityValue(field, w.value, w.digits);
    EXPECT_EQ(GetUIStringValue(field).Units(), w.text);
  }

  const struct {
    const char* text;
    bool ok;
    double value;  // 99 when left unchanged
  } read[] = {{"  infinity\t", true, kInf}, {"-infinity", true, -kInf}, {"∞", true, kInf},   {"INFINITY", true, kInf},
              {"+∞", true, kInf},           {" 2.5 ", true, 2.5},       {"2.5x", false, 99}, {"", false, 99}};
  for (const auto& r : read) {
    SetUIStringValue(field, r.text);
    double value = 99;
    EXPECT_EQ(GetUIDoubleOrInfinityValue(field, value), r.ok) << r.text;
    EXPECT_EQ(value, r.value) << r.text;
  }

  // A failed read leaves the output alone, even where a number leads the text.
  unsigned u = 5;
  SetUIStringValue(field, "12x");
  EXPECT_FALSE(GetUIUnsignedValue(field, u));
  EXPECT_EQ(u, 5u);
  SetUIUnsignedValue(field, 4000000000u);
  EXPECT_TRUE(GetUIUnsignedValue(field, u));
  EXPECT_EQ(u, 4000000000u);
  double d = 7;
  SetUIStringValue(field, "3.5e");
  EXPECT_FALSE(GetUIDoubleValue(field, d));
  EXPECT_EQ(d, 7);
  ClearUIField(field);
  EXPECT_EQ(GetUIStringValue(field).Units(), "");
}

TEST_F(Fields, AngleLists) {
  const struct {
    const char* text;
    bool ok;
    std::vector<double> appended;
  } cases[] = {{"10N; 20S;;", true, {10, -20}},
               {"10N; x; 30N", false, {10}},
               {"", true, {}},
               {" ; ;", true, {}},
               {"95N", false, {}},
               {"10E", false, {}}};
  for (const auto& c : cases) {
    SetUIStringValue(field, c.text);
    std::vector<double> values = {1};  // appended to, never cleared
    EXPECT_EQ(GetUIDMSLatitudeValues(field, values), c.ok) << c.text;
    std::vector<double> expected = {1};
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(values, expected) << c.text;
  }
  SetUIDMSLatitudeValues(field, {10, -20.5});
  EXPECT_EQ(GetUIStringValue(field).Units(), "10°N; 20°30'S");
  SetUIDMSLongitudeValues(field, {-45});
  EXPECT_EQ(GetUIStringValue(field).Units(), "45°W");
  std::vector<double> back;
  EXPECT_TRUE(GetUIDMSLongitudeValues(field, back));
  EXPECT_EQ(back, std::vector<double>{-45});
  double one = 0;
  SetUIDMSValue(field, -12.5);
  EXPECT_TRUE(GetUIDMSValue(field, one));
  EXPECT_EQ(one, -12.5);
}

TEST_F(Fields, DistanceUnits) {
  InitializeUIDistanceUnits(popUp, nullptr);
  ASSERT_EQ(GetUIPopUpNumberOfItems(popUp), 4);
  EXPECT_EQ(GetUIPopUpIndexOfSelectedItem(popUp), 0);  // the preference's default: mm
  SetUIPopUpIndexOfSelectedItem(popUp, 2);
  EXPECT_EQ(GetUIStringValue(popUp).Units(), "inches");
  SetUIDistanceValue(field, popUp, 72, 3, nullptr);
  EXPECT_EQ(GetUIStringValue(field).Units(), "1");

  SetUIPopUpIndexOfSelectedItem(popUp, 1);
  SetUIStringValue(field, "1");
  double points = 0;
  EXPECT_TRUE(GetUIDistanceValue(field, popUp, points, nullptr));
  EXPECT_EQ(points, 28.346456692913385);
  SetUIStringValue(field, "one");
  EXPECT_FALSE(GetUIDistanceValue(field, popUp, points, nullptr));
  EXPECT_EQ(points, 28.346456692913385);

  SetUIPopUpIndexOfSelectedItem(popUp, -1);  // nothing selected: millimetres
  SetUIDistanceValue(field, popUp, 72, 4, nullptr);
  EXPECT_EQ(GetUIStringValue(field).Units(), "25.4");
}

TEST_F(Fields, CustomUnitsAndThePreferredUnit) {
  const std::vector<CustomUnit> two = {{"picas", 12}, {"feet", 864}};
  const std::vector<CustomUnit> one = {{"picas", 12}};
  auto prefs = Preferences::Default();
  prefs->Set<unsigned int>("defaultUnitOfMeasure", 5);
  InitializeUIDistanceUnits(popUp, &two);
  EXPECT_EQ(GetUIPopUpNumberOfItems(popUp), 6);
  EXPECT_EQ(GetUIStringValue(popUp).Units(), "feet");
  prefs->Set<unsigned int>("defaultUnitOfMeasure", 3);
  InitializeUIDistanceUnits(popUp, &two);  // filled: adds nothing, selects again
  EXPECT_EQ(GetUIPopUpNumberOfItems(popUp), 6);
  EXPECT_EQ(GetUIStringValue(popUp).Units(), "points");
  prefs->Set<unsigned int>("defaultUnitOfMeasure", 0);

  const struct {
    int index;
    const std::vector<CustomUnit>* units;
    double factor;
  } factors[] = {{-1, nullptr, 2.834645669291339}, {0, nullptr, 2.834645669291339}, {1, nullptr, 28.346456692913385},
                 {2, nullptr, 72},                 {3, nullptr, 1},                 {4, &two, 12},
                 {5, &two, 864},                   {5, &one, 1},                    {4, nullptr, 1}};
  for (const auto& f : factors) EXPECT_EQ(UIDistanceUnitFactor(f.index, f.units), f.factor) << f.index;

  SetUIPopUpIndexOfSelectedItem(popUp, 5);
  SetUIStringValue(field, "2");
  double points = 0;
  EXPECT_TRUE(GetUIDistanceValue(field, popUp, points, &one));  // the list no longer holds index 5
  EXPECT_EQ(points, 2);
  EXPECT_TRUE(GetUIDistanceValue(field, popUp, points, &two));
  EXPECT_EQ(points, 1728);
}

TEST_F(Fields, ResolutionUnits) {
  InitializeUIResolutionUnits(popUp);
  ASSERT_EQ(GetUIPopUpNumberOfItems(popUp), 4);
  SetUIPopUpIndexOfSelectedItem(popUp, 2);
  EXPECT_EQ(GetUIStringValue(popUp).Units(), "pixels/inch");
  SetUIResolutionValue(field, popUp, 1, 6);
  EXPECT_EQ(GetUIStringValue(field).Units(), "72");
  SetUIStringValue(field, "300");
  double ppp = 0;
  EXPECT_TRUE(GetUIResolutionValue(field, popUp, ppp));
  EXPECT_DOUBLE_EQ(ppp, 300.0 / 72);
  SetUIPopUpIndexOfSelectedItem(popUp, 0);
  SetUIResolutionValue(field, popUp, 1, 6);
  EXPECT_EQ(GetUIStringValue(field).Units(), "2.834646");
}

TEST_F(Fields, ScreenScaleChangesAreAnnouncedOnce) {
  ResolutionChanges changes;
  CoreUI::ScreenScaleWatch watch;  // a fresh watch, as at launch
  EXPECT_EQ(watch.Update(2), 2);
  EXPECT_EQ(changes.count, 0);  // the first value is no change
  watch.Update(2);
  EXPECT_EQ(changes.count, 0);
  watch.Update(1);
  EXPECT_EQ(changes.count, 1);

  // The process-wide watch behind the framework's slot.
  CoreUI::InstallBackend(Platform::NewHeadlessBackend());  // re-points slots that other tests reset
  FrameworkServices::Get().primaryMonitorDPIScaling();
  changes.count = 0;
  Platform::SetMainScreen(2, CoreUI::ScreenSize());
  EXPECT_EQ(FrameworkServices::Get().primaryMonitorDPIScaling(), 2);
  EXPECT_EQ(FrameworkServices::Get().primaryMonitorDPIScaling(), 2);
  EXPECT_EQ(changes.count, 1);
}

TEST_F(Fields, PixelsPerPointSurviveMissingPhysicalSizes) {
  const double nan = std::nan("");
  const struct {
    double scale, widthPoints, widthMillimetres, expected;
  } cases[] = {{2, 1440, 508, 2},    {1, 1440, 254, 2},   {2, 1920, 0, 2},     {2, 1920, nan, 2},
               {1.5, 0, 300, 1.5},   {1, 1920, -5, 1},    {1, 1920, 1e-320, 1}, {1, kInf, 300, 1}};
  for (const auto& c : cases) {
    CoreUI::ScreenSize size;
    size.widthPoints = c.widthPoints;
    size.widthMillimetres = c.widthMillimetres;
    Platform::SetMainScreen(c.scale, size);
    const double ppp = PrimaryMonitorPixelsPerPoint();
    EXPECT_TRUE(std::isfinite(ppp));
    EXPECT_DOUBLE_EQ(ppp, c.expected) << c.widthPoints << " " << c.widthMillimetres;
  }
}
