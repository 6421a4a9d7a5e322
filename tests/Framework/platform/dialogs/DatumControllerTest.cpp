// The datum dialog, answered from the script.
#include <gtest/gtest.h>

#include <cmath>

#include "DatumDialogCore.h"
#include "Formatting.h"
#include "HeadlessFixture.h"
#include "MapSettingDialogs.h"
#include "ShownControls.h"

namespace {

using Platform::DialogStep;

// The refusal expected when None is the chosen auxiliary latitude while the asker answers
// something else for the datum. AuxiliaryLatitudeRules compares the whole text, so a new wording
// in the dialog has to be repeated here.
const char kNotSupported[] =
    "The projection does not support the selected datum; please choose an auxiliary latitude or else use a spherical "
    "datum.";

// Answers the same auxiliary latitudes for every datum.
class FixedAsker : public AskIfHandlesDatum {
 public:
  // An answer of None plays a projection that takes the datum as it is; another answer, such as
  // Authalic, plays one that needs an auxiliary latitude. The datum passed in is ignored, so the
  // answer stays the same when the script picks another datum.
  explicit FixedAsker(AuxiliaryLatitudes answer) : fAnswer(answer) {}
  AuxiliaryLatitudes operator()(const Datum&) const override { return fAnswer; }

 private:
  AuxiliaryLatitudes fAnswer;
};

// Fixture that queues a script, runs the dialog on it and hands back the record of its window. In
// that record, controls is the state on opening, afterOkPresses has one entry per OK pressed, and
// closing is the state at the end. Tests read the window's texts from the record and the resulting
// datum from output. The input member lasts for the whole test, so successive runs start from it
// again unless a test assigns a new one.
class DatumDialog : public HeadlessUI {
 protected:
  // Runs the dialog on the steps (OK added when they do not end it) and answers the
  // one window shown.
  Platform::ShownWindow Run(std::vector<DialogStep> steps, bool expected) {
    // A script that already ends in OK or Cancel is left alone. One that ends in a Type, Choose or
    // Press step gets an OK, as the dialog would otherwise have nothing to close it. A test that
    // expects a refusal must therefore add its own OK and Cancel.
    if (steps.empty() || (steps.back().kind != DialogStep::kOkay && steps.back().kind != DialogStep::kCancel))
      steps.push_back(DialogStep::Okay());
    Platform::QueueDialogSteps(steps);
    // Cleared before the run, so that a datum accepted in an earlier case cannot pass for the
    // result of this one, and so that a cancelled run can be seen to leave the datum null.
    output = DatumDialogOutput();
    EXPECT_EQ(RunDatumDialog(&input, &output), expected);
    auto windows = Platform::TakeShownWindows();
    EXPECT_EQ(windows.size(), 1u);
    // The expectations above do not stop the function, so an empty list still gets here; a blank
    // window is returned instead of indexing past the end.
    return windows.empty() ? Platform::ShownWindow() : windows[0];
  }
  // The error messages shown since the last call.
  static std::vector<std::string> Errors() {
    // An alert titled "Error" carries its text in information. Alerts with another title, such as
    // the datum availability warning, are left out, so a test that expects one has to walk
    // Alerts() itself.
    std::vector<std::string> out;
    for (const auto& alert : Alerts())
      if (alert.message.Units() == "Error") out.push_back(alert.information.Units());
    return out;
  }
  static std::string Text(const std::vector<Platform::ShownControl>& controls, const char* outlet) {
    return Platform::ShownText(controls, outlet).Units();
  }
  // WGS 84 with auxiliary latitudes disabled and no asker. The tests of axes, codes and
  // transformations use this input as it is; AuxiliaryLatitudeRules replaces it case by case.
  DatumDialogInput input{std::make_shared<Datum>(UTF8String("WGS 84")), AuxiliaryLatitudes::Disabled, nullptr};
  DatumDialogOutput output;
};

TEST_F(DatumDialog, OpensOnTheInputDatum) {
  const auto window = Run({DialogStep::Cancel()}, false);
  EXPECT_EQ(window.nibName.Units(), "Datum");
  const auto& shown = window.controls;
  EXPECT_EQ(Text(shown, "ellipsoid"), "WGS 84");
  EXPECT_EQ(Text(shown, "ellipsoidCodes"), "7030");
  EXPECT_EQ(Text(shown, "semimajor"), "6378137");
  EXPECT_EQ(Text(shown, "flattening"), "298.257224");  // 298.257223563 with 6 decimals
  // One of the three quantities a, b and 1/f is held, and its field is locked while the other two
  // can be typed. The dialog opens with the semimajor axis held, which is why the tests below
  // press another button before they type a new a.
  EXPECT_TRUE(Control(shown, "semimajorButton").state);
  EXPECT_FALSE(Control(shown, "semimajor").enabled);
  EXPECT_TRUE(Control(shown, "semiminor").enabled);
  EXPECT_TRUE(Control(shown, "flattening").enabled);
  EXPECT_FALSE(output.datum);  // Cancel writes nothing
}

TEST_F(DatumDialog, EllipsoidCode7019IsGRS1980) {
  // projinfo -k ellipsoid EPSG:7019 -o WKT2:2019
  //   ELLIPSOID["GRS 1980",6378137,298.257222101, LENGTHUNIT["metre",1], ID["EPSG",7019]]
  const auto window = Run({DialogStep::Choose("ellipsoidCodes", "7019")}, true);
  // The code alone was chosen, so the name and both numbers must have followed it by the time of
  // the first OK.
  EXPECT_EQ(Text(window.afterOkPresses[0], "ellipsoid"), "GRS 1980");
  EXPECT_EQ(Text(window.afterOkPresses[0], "semimajor"), "6378137");
  EXPECT_EQ(Text(window.afterOkPresses[0], "flattening"), "298.257222");
  ASSERT_TRUE(output.datum);
  EXPECT_EQ(output.datum->SemimajorAxis().Canonize(), 6378137);
  // The datum keeps f, so it is inverted for the comparison. The tolerance of 1e-9 is far finer
  // than the six decimals shown, which proves that the table's 298.257222101 is stored and not the
  // displayed 298.257222.
  EXPECT_NEAR(1 / output.datum->Flattening(), 298.257222101, 1e-9);
  EXPECT_EQ(output.datum->Get().EllipsoidEPSGCode(), 7019u);
}

TEST_F(DatumDialog, TypedAxesAndTheirChecks) {
  // Unless a row presses another button, the semimajor axis 6378137 is held. A typed b of 6378200
  // is thus 63 m too long and is refused. With the flattening held, an infinite b makes a infinite
  // as well, and the message names the semimajor axis.
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"0 as inverse flattening", {DialogStep::Type("flattening", "0")}, "Invalid eccentricity."},
      {"b above the held a",
       {DialogStep::Type("semiminor", "6378200")},
       "Semimajor axis must be greater than or equal to semiminor axis."},
      {"a negative semiminor axis", {DialogStep::Type("semiminor", "-1")}, "Invalid semiminor axis"},
      {"a negative semimajor axis",
       {DialogStep::Press("semiminorButton"), DialogStep::Type("semimajor", "-1")},
       "Invalid semimajor axis"},
      {"an infinite semimajor axis",
       {DialogStep::Press("flatteningButton"), DialogStep::Type("semimajor", "infinity")},
       "Invalid semimajor axis"},
      {"an infinite semiminor axis",
       {DialogStep::Press("flatteningButton"), DialogStep::Type("semiminor", "infinity")},
       "Invalid semimajor axis"},  // a follows b
      {"text that is no number keeps the number", {DialogStep::Type("semiminor", "abc")}, nullptr},
  };
  // The input is not touched between cases, so each one starts again from WGS 84.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = c.steps;
    steps.push_back(DialogStep::Okay());
    // A refused OK leaves the dialog open. Without this Cancel the script would run out before the
    // window closed, and it is the Cancel that makes the run answer false.
    if (c.refusal) steps.push_back(DialogStep::Cancel());
    const auto window = Run(steps, !c.refusal);
    const auto errors = Errors();
    if (c.refusal) {
      // Fatal on purpose, since the next line indexes the list; a failure here also ends the
      // remaining cases.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], c.refusal);
      // The pop-ups no longer name a table entry.
      EXPECT_EQ(Text(window.closing, "ellipsoid"), "Other");
      EXPECT_EQ(Text(window.closing, "datumCodes"), "Other");
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
  // b > a clears the recomputed field.
  const auto window = Run({DialogStep::Type("semiminor", "6378200"), DialogStep::Cancel()}, false);
  EXPECT_EQ(Text(window.closing, "flattening"), "");
}

TEST_F(DatumDialog, TheHeldQuantityStaysAndTheThirdFollows) {
  // The expected values come from b = a(1 - f). For WGS 84 that makes b about 6356752.314. Typing
  // 300 as 1/f with a held gives b = 6378137 * 299/300, about 6356876.543; typing b = 6356000 with
  // f held gives a = 6356000 / (1 - f), about 6377382.2.
  const double a = 6378137, f = 1 / 298.257223563, b = a * (1 - f);
  const struct {
    const char* what;
    std::vector<DialogStep> steps;
    double a, b;
  } cases[] = {
      {"a held, b typed", {DialogStep::Type("semiminor", "6356000")}, a, 6356000},
      {"a held, 1/f typed", {DialogStep::Type("flattening", "300")}, a, a * (1 - 1 / 300.0)},
      {"b held, a typed", {DialogStep::Press("semiminorButton"), DialogStep::Type("semimajor", "6378000")}, 6378000, b},
      {"f held, a typed", {DialogStep::Press("flatteningButton"), DialogStep::Type("semimajor", "6378000")}, 6378000,
       6378000 * (1 - f)},
      {"f held, b typed", {DialogStep::Press("flatteningButton"), DialogStep::Type("semiminor", "6356000")},
       6356000 / (1 - f), 6356000},
      {"b held, 1/f typed", {DialogStep::Press("semiminorButton"), DialogStep::Type("flattening", "300")},
       b / (1 - 1 / 300.0), b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.steps, true);
    ASSERT_TRUE(output.datum);
    // Both axes are compared to a micrometre, the typed or held one as well as the derived one, so
    // a dialog that moved the held quantity would fail too.
    EXPECT_NEAR(output.datum->SemimajorAxis().Canonize(), c.a, 1e-6);
    EXPECT_NEAR(output.datum->SemiminorAxis().Canonize(), c.b, 1e-6);
  }
}

// Here 1/f is infinite, so f is 0 and b = a(1 - 0) equals a. This is the accepted way to type a
// sphere; a 0 in the same field is refused in TypedAxesAndTheirChecks.
TEST_F(DatumDialog, InfiniteInverseFlatteningMakesASphere) {
  const auto window = Run({DialogStep::Type("flattening", "infinity")}, true);
  EXPECT_EQ(Text(window.afterOkPresses[0], "semiminor"), "6378137");
  EXPECT_EQ(Text(window.afterOkPresses[0], "eccentricity"), "0");
  ASSERT_TRUE(output.datum);
  EXPECT_EQ(output.datum->Flattening(), 0);
  EXPECT_EQ(output.datum->SemiminorAxis().Canonize(), 6378137);
  EXPECT_TRUE(output.datum->IsSpherical());
}

TEST_F(DatumDialog, TypedNumbersOfATableEllipsoidSelectItAgain) {
  // GRS 1980 shares WGS 84's semimajor axis.
  const auto window =
      Run({DialogStep::Choose("ellipsoid", "GRS 1980"), DialogStep::Type("flattening", "298.257223563")}, true);
  // The typed 298.257223563 replaces 298.257222101 while a stays 6378137, so the pop-ups have to
  // be matched again on both numbers. A match on the semimajor axis alone could not tell the two
  // ellipsoids apart.
  EXPECT_EQ(Text(window.afterOkPresses[0], "ellipsoid"), "WGS 84");
  EXPECT_EQ(Text(window.afterOkPresses[0], "ellipsoidCodes"), "7030");
}

TEST_F(DatumDialog, TransformationLimits) {
  // The limits themselves are accepted: 10000 passes and 10000.001 does not. An empty scale is
  // refused like an out of range one and is not read as 0.
  const struct {
    const char* field;
    const char* text;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"deltaX", "10000", nullptr},
      {"deltaY", "-10000", nullptr},
      {"rotateZ", "100", nullptr},
      {"scale", "100000", nullptr},
      {"scale", "-100000", nullptr},
      {"deltaZ", "10000.001", "Origin offset must be within +/- 10000 meters"},
      {"deltaX", "infinity", "Origin offset must be within +/- 10000 meters"},
      {"rotateX", "-100.5", "Rotations must be within +/- 100 seconds"},
      {"scale", "", "Scale must be within -100000.0 ppm and 100000.0 ppm"},
      {"scale", "100000.1", "Scale must be within -100000.0 ppm and 100000.0 ppm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    std::vector<DialogStep> steps = {DialogStep::Type(c.field, c.text), DialogStep::Okay()};
    if (c.refusal) steps.push_back(DialogStep::Cancel());
    Run(steps, !c.refusal);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), c.refusal ? 1u : 0u);
    if (c.refusal) {
      EXPECT_EQ(errors[0], c.refusal);
    }
  }
  // The numbers reach the transformation in metres, radians and a factor.
  Run({DialogStep::Type("deltaX", "12.5"), DialogStep::Type("rotateY", "3600"), DialogStep::Okay(),
       DialogStep::Type("rotateY", "36"), DialogStep::Type("scale", "2.5")},
      true);
  // The first OK is refused for the 3600 seconds; the second, which Run adds, accepts 36. The
  // deltaX typed before the refusal must still be there, as it is not typed again.
  EXPECT_EQ(Errors(), std::vector<std::string>{"Rotations must be within +/- 100 seconds"});
  ASSERT_TRUE(output.datum);
  const GeodeticTransform& t = output.datum->Get();
  EXPECT_EQ(t.DX(), 12.5);
  // 36 seconds are 0.01 degree, or about 1.745e-4 radians.
  EXPECT_NEAR(t.RY().Value(), 36 / 3600.0 * M_PI / 180, 1e-18);
  // 2.5 ppm become the factor 1 + 2.5e-6.
  EXPECT_NEAR(t.ScaleFactor(), 1.0000025, 1e-15);
}

TEST_F(DatumDialog, TransformationCodesComeFromTheirTitles) {
  // The code is the number in front of the title's colon: "1176: Alaska Molodensky" gives 1176,
  // while a plain "Molodensky" has none and gives kNoEPSGCode.
  const struct {
    const char* datum;
    const char* transform;
    unsigned code;
    double dX;
  } cases[] = {
      {"North American Datum 1927", "1176: Alaska Molodensky", 1176, -5},
      {"RT90", "Molodensky", kNoEPSGCode, -424},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.datum);
    const auto window = Run({DialogStep::Choose("datum", c.datum), DialogStep::Choose("transform", c.transform)}, true);
    EXPECT_EQ(Text(window.afterOkPresses[0], "deltaX"), Formatting::Double(c.dX, 6).Units());
    ASSERT_TRUE(output.datum);
    EXPECT_EQ(output.datum->Get().TransformEPSGCode(), c.code);
    EXPECT_EQ(output.datum->Get().DX(), c.dX);
    EXPECT_EQ(output.datum->Get().DatumName().Units(), c.datum);
  }
  EXPECT_EQ(ParseTransformCode(UTF8String("1234: name")), 1234u);
  EXPECT_EQ(ParseTransformCode(UTF8String("12345678: name")), 123456u);  // six characters at most
  // None of these has a number before a colon; in ": 12" the digits come too late to count.
  for (const char* none : {":x", "", "Molodensky", ": 12"})
    EXPECT_EQ(ParseTransformCode(UTF8String(none)), kNoEPSGCode) << none;
}

TEST_F(DatumDialog, AnotherEllipsoidMovesTheDatumToOther) {
  // Clarke 1866 is not the ellipsoid of WGS 84, so the datum, its code and its transformation no
  // longer describe the choice and all turn to Other. In the second run the datum chosen first
  // already uses Clarke 1866, so nothing has to change.
  auto window = Run({DialogStep::Choose("ellipsoid", "Clarke 1866")}, true);
  for (const char* outlet : {"datum", "datumCodes", "transform"})
    EXPECT_EQ(Text(window.afterOkPresses[0], outlet), "Other") << outlet;
  EXPECT_EQ(Text(window.afterOkPresses[0], "ellipsoidCodes"), "7008");
  ASSERT_TRUE(output.datum);
  EXPECT_EQ(output.datum->Get().DatumName().Units(), "Other");
  // The datum's own ellipsoid keeps the datum.
  window = Run(
      {DialogStep::Choose("datum", "North American Datum 1927"), DialogStep::Choose("ellipsoid", "Clarke 1866")}, true);
  EXPECT_EQ(Text(window.afterOkPresses[0], "datum"), "North American Datum 1927");
}

TEST_F(DatumDialog, AuxiliaryLatitudeRules) {
  const auto handles = std::make_shared<FixedAsker>(AuxiliaryLatitudes::None);
  const auto needsOne = std::make_shared<FixedAsker>(AuxiliaryLatitudes::Authalic);
  const std::shared_ptr<const Datum> ellipsoidal = std::make_shared<Datum>(UTF8String("WGS 84"));
  // Equal axes make the datum spherical, and for a sphere the dialog is expected to answer None
  // even though Authalic goes in.
  const DistanceUnits radius(NewMeterAgent(), 6371000);
  const std::shared_ptr<const Datum> sphere =
      std::make_shared<Datum>(Ellipsoid(UTF8String("sphere"), radius, radius, kNoEPSGCode));
  const std::string warning = "Datum Availability Warning";
  // With Disabled or a sphere the result is None. Otherwise None passes if the asker handles the
  // datum and is an error if it does not; an auxiliary latitude passes silently when one is needed
  // and brings up the warning when it is not.
  const struct {
    const char* what;
    std::shared_ptr<const Datum> datum;
    AuxiliaryLatitudes code;
    std::shared_ptr<const AskIfHandlesDatum> asker;
    std::vector<DialogStep> steps;  // OK follows
    const char* alertAnswer;        // for the warning
    std::vector<std::string> alerts;  // an error's text or the warning's title
    bool result;
    AuxiliaryLatitudes out;
  } cases[] = {
      {"disabled", ellipsoidal, AuxiliaryLatitudes::Disabled, handles, {}, nullptr, {}, true, AuxiliaryLatitudes::None},
      {"a sphere", sphere, AuxiliaryLatitudes::Authalic, handles, {}, nullptr, {}, true, AuxiliaryLatitudes::None},
      {"handled and None", ellipsoidal, AuxiliaryLatitudes::None, handles, {}, nullptr, {}, true,
       AuxiliaryLatitudes::None},
      {"not handled, authalic", ellipsoidal, AuxiliaryLatitudes::Authalic, needsOne, {}, nullptr, {}, true,
       AuxiliaryLatitudes::Authalic},
      {"None but not offered", ellipsoidal, AuxiliaryLatitudes::None, needsOne, {}, nullptr, {kNotSupported}, false,
       AuxiliaryLatitudes::None},
      {"None but not offered, then authalic", ellipsoidal, AuxiliaryLatitudes::None, needsOne,
       {DialogStep::Okay(), DialogStep::Press("authalicAuxiliary")}, nullptr, {kNotSupported}, true,
       AuxiliaryLatitudes::Authalic},
      {"handled but conformal, OK", ellipsoidal, AuxiliaryLatitudes::Conformal, handles, {}, "OK", {warning}, true,
       AuxiliaryLatitudes::Conformal},
      {"handled but conformal, Cancel keeps the dialog", ellipsoidal, AuxiliaryLatitudes::Conformal, handles,
       {DialogStep::Okay(), DialogStep::Press("noAuxiliary")}, "Cancel", {warning}, true, AuxiliaryLatitudes::None},
      {"geocentric pressed", ellipsoidal, AuxiliaryLatitudes::Authalic, needsOne,
       {DialogStep::Press("geocentricAuxiliary")}, nullptr, {}, true, AuxiliaryLatitudes::Geocentric},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    input = {c.datum, c.code, c.asker};
    // Queued before the run, because the warning comes up while the dialog is running. OK accepts
    // the latitude; Cancel returns to the dialog, where the script then presses noAuxiliary.
    if (c.alertAnswer) Platform::QueueAlertAnswer(UTF8String(c.alertAnswer));
    auto steps = c.steps;
    steps.push_back(DialogStep::Okay());
    if (!c.result) steps.push_back(DialogStep::Cancel());
    const auto window = Run(steps, c.result);
    std::vector<std::string> alerts;
    // The title "Error" says nothing about the cause, so the text stands in for it; a warning is
    // known by its title.
    for (const auto& alert : Alerts())
      alerts.push_back(alert.message.Units() == "Error" ? alert.information.Units() : alert.message.Units());
    EXPECT_EQ(alerts, c.alerts);
    // After a Cancel the latitude is not compared, so the last column of a refused row has no
    // effect.
    if (c.result) {
      EXPECT_EQ(output.auxiliaryLatitudes, c.out);
    }
    const bool offered = c.code != AuxiliaryLatitudes::Disabled && !c.datum->IsSpherical();
    EXPECT_EQ(Control(window.controls, "authalicAuxiliary").enabled, offered);
    // None can be picked only where the projection handles the datum without help. The asker is
    // compared by pointer, so a row has to use the shared handles object itself for this to hold.
    EXPECT_EQ(Control(window.controls, "noAuxiliary").enabled, offered && c.asker == handles);
  }
}

}  // namespace
