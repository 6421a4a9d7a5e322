// The datum dialog: an ellipsoid, a geodetic datum and its transformation to WGS 84,
// picked from the built-in tables by name or EPSG code or typed in as numbers, and
// for a map the auxiliary latitude the projection goes through on an ellipsoid.
#include <cmath>
#include <cstdio>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DatumDialogCore.h"
#include "DialogFrame.h"
#include "UIBackend.h"
#include "DialogControllers.h"
#include "MapSettingDialogs.h"

namespace {

// Radians to arc seconds: 180 / pi is about 57.29578 degrees, times 3600 gives about 206264.8.
// PopulateDatumFields multiplies by it; the radians lambda in ParseToDatum must stay its inverse,
// or a rotation would change between being shown and being read back.
constexpr double kArcSecondsPerRadian = 180 / M_PI * 3600;
// Fill puts this text last in a pop-up, and ParseToDatum uses it as the name of an ellipsoid or
// datum that has no list entry selected.
const char kOther[] = "Other";

// The EPSG code at the start of a pop-up's text; kNoEPSGCode when there is none.
unsigned ReadCode(const UTF8String& text) {
  // sscanf stops at the first character that is not a digit, so "7030 text" reads as 7030, while a
  // text such as "Other" converts nothing and yields kNoEPSGCode.
  unsigned code = 0;
  return std::sscanf(text.c_str(), "%u", &code) == 1 ? code : kNoEPSGCode;
}

// Data runs both ways here. A pop-up choice builds a Datum and writes it into the fields through
// the Populate methods; typing in a field goes through ParseToDatum and back to the pop-ups in
// ReflectKeystroke. The ellipsoid's shape lives in a, b and f, not in the text of its fields,
// whereas shifts, rotations and scale are read from their fields whenever ParseToDatum runs.
class DatumController : public CoreUI::DialogController {
 public:
  DatumController(const DatumDialogInput* input, DatumDialogOutput* output)
      : DialogController(UTF8String("Datum")), input(input), output(output) {}

 protected:
  // The handles kept here are what ControlTextDidChange compares its argument with. The pop-ups
  // get no entries yet; FillNames and PopulateDatumSelection add them once the window has loaded.
  void BuildWindow() override {
    SetTitle(UTF8String("Datum"));
    ellipsoid = AddPopUp("ellipsoid", UTF8String("Ellipsoid"), [this] { EllipsoidChanged(false); });
    ellipsoidCodes = AddPopUp("ellipsoidCodes", UTF8String("Ellipsoid code"), [this] { EllipsoidChanged(true); });
    // Holding a quantity disables its own field and leaves the other two open: with the semimajor
    // axis held, a typed semiminor axis changes the flattening and a typed flattening changes the
    // semiminor axis.
    AddRadioButton("semimajorButton", UTF8String("Hold semimajor axis"), 1,
                   [this] { ConstraintEnable(false, true, true); });
    AddRadioButton("semiminorButton", UTF8String("Hold semiminor axis"), 1,
                   [this] { ConstraintEnable(true, false, true); });
    AddRadioButton("flatteningButton", UTF8String("Hold flattening"), 1,
                   [this] { ConstraintEnable(true, true, false); });
    semimajor = AddTextField("semimajor", UTF8String("Semimajor axis (m)"));
    semiminor = AddTextField("semiminor", UTF8String("Semiminor axis (m)"));
    flattening = AddTextField("flattening", UTF8String("Inverse flattening"));
    eccentricity = AddTextField("eccentricity", UTF8String("Eccentricity"));
    // The eccentricity is output only: it is derived from the axes, and ParseToDatum doesn't read
    // it.
    SetEnabled("eccentricity", false);
    for (const auto& [outlet, title] : kAuxiliaryButtons) AddRadioButton(outlet, UTF8String(title), 2, nullptr);
    AddOkayCancel();
    datum = AddPopUp("datum", UTF8String("Datum"), [this] { DatumChanged(false); });
    datumCodes = AddPopUp("datumCodes", UTF8String("Datum code"), [this] { DatumChanged(true); });
    transform = AddPopUp("transform", UTF8String("Transformation"), [this] { TransformChanged(); });
    deltaX = AddTextField("deltaX", UTF8String("Delta X (m)"));
    deltaY = AddTextField("deltaY", UTF8String("Delta Y (m)"));
    deltaZ = AddTextField("deltaZ", UTF8String("Delta Z (m)"));
    rotateX = AddTextField("rotateX", UTF8String("Rotate X (arc seconds)"));
    rotateY = AddTextField("rotateY", UTF8String("Rotate Y (arc seconds)"));
    rotateZ = AddTextField("rotateZ", UTF8String("Rotate Z (arc seconds)"));
    scale = AddTextField("scale", UTF8String("Scale (ppm)"));
  }

  // FillNames has to come first, because the selection methods pick entries by their index in the
  // lists it loads. Without a datum in the input the dialog starts from the default one.
  void WindowDidLoad() override {
    const Datum start = input->datum ? *input->datum : DefaultEllipsoidalDatum();
    FillNames();
    PopulateEllipsoidSelection(start, true, false);
    PopulateEllipsoidFields(start);
    PopulateDatumSelection(start, true);
    PopulateDatumFields(start);
    ConstraintEnablingFromButtonStates();
  }

  void ControlTextDidChange(void* control) override {
    double v = 0;
    const bool parsed = GetUIDoubleOrInfinityValue(control, v);
    // The stamp is taken before any recalculation, since RecalcA, RecalcB and RecalcF copy it to
    // the value they compute. A computed value that turns out invalid is then blamed on the field
    // the user typed in.
    if (parsed && (control == semimajor || control == semiminor || control == flattening))
      typing = {control, ++edits};
    if (control == semimajor && parsed) {
      a = v;
      aFrom = typing;
      // If the semiminor axis is held the flattening is recomputed, otherwise b follows from the
      // new a and the present f.
      AxisTyped("semiminorButton", semiminor, &DatumController::RecalcB);
    } else if (control == semiminor && parsed) {
      b = v;
      bFrom = typing;
      AxisTyped("semimajorButton", semimajor, &DatumController::RecalcA);
    } else if (control == flattening && parsed) {
      // The field holds the inverse flattening: 298.257 gives f of about 0.0033528, and infinity
      // gives 0, a sphere.
      f = 1 / v;
      fFrom = typing;
      const bool majorHeld = State("semimajorButton");
      // Zero or a negative number gives no usable ellipsoid, so the dependent axis field is
      // emptied rather than recomputed. The f just stored is infinite or negative and fails the
      // range test in ParseToDatum.
      if (v <= 0) {
        ClearUIField(majorHeld ? semiminor : semimajor);
      } else {
        if (majorHeld)
          RecalcB();
        else
          RecalcA();
        RecalcE();
      }
    }
    // This has to follow the updates above, because ReflectKeystroke parses from a, b and f.
    for (void* field : {deltaX, deltaY, deltaZ, rotateX, rotateY, rotateZ, scale, semimajor, semiminor, flattening,
                        eccentricity})
      if (control == field) {
        ReflectKeystroke();
        break;
      }
  }

  // Nothing is written to the output until every check has passed; each early return leaves the
  // dialog open with the user's entries in place.
  void OkPress() override {
    Datum chosen;
    UTF8String error;
    void* field = nullptr;
    if (!ParseToDatum(chosen, error, field)) {
      Refuse(error, field);
      return;
    }
    // A spherical datum needs no auxiliary latitude, so both questions about it are skipped.
    if (input->auxiliaryLatitudes != AuxiliaryLatitudes::Disabled && !chosen.IsSpherical()) {
      // No button on stands for None as well: that is what OK would store.
      const CoreUI::WindowControl* none = Find(UTF8String("noAuxiliary"));
      bool noneChosen = true;
      // Stays true only if no button at all is on. The next line lets None win if it is on,
      // matching kAuxiliaryCodes, where None is looked at first.
      for (const auto& button : kAuxiliaryButtons) noneChosen = noneChosen && !State(button.first);
      noneChosen = noneChosen || none->state;
      if (noneChosen && !none->enabled) {
        CoreUI::Fail(UTF8String(
            "The projection does not support the selected datum; please choose an auxiliary latitude or else use a "
            "spherical datum."));
        return;
      }
      // An auxiliary latitude that isn't needed is allowed, but the user has to confirm it; Cancel
      // goes back to the dialog.
      if (!noneChosen && none->enabled &&
          !CoreUI::OkayCancelDialog(
              UTF8String("Datum Availability Warning"),
              UTF8String("The projection directly supports the datum you have selected. Normally you should choose "
                         "\"None\" for an auxiliary latitude if the projection allows. Press OK to continue with your "
                         "choice, or \"Cancel\" to change it.")))
        return;
    }
    // The parsed datum is a local, so the output gets its own copy, which outlives this call.
    output->datum = std::shared_ptr<const Datum>(chosen.Clone());
    // The default covers the case of no button being on; otherwise the first button found on
    // decides.
    output->auxiliaryLatitudes = AuxiliaryLatitudes::None;
    for (const auto& [outlet, code] : kAuxiliaryCodes)
      if (State(outlet)) {
        output->auxiliaryLatitudes = code;
        break;
      }
    StopModal(1);
  }

 private:
  // The outlet names are lookup keys. They have to agree with kAuxiliaryCodes and with the
  // literals in PopulateEllipsoidSelection, since State, SetState and SetEnabled find a button by
  // this text.
  static constexpr std::pair<const char*, const char*> kAuxiliaryButtons[] = {
      {"noAuxiliary", "None"},
      {"authalicAuxiliary", "Authalic"},
      {"conformalAuxiliary", "Conformal"},
      {"geocentricAuxiliary", "Geocentric"},
      {"parametricAuxiliary", "Parametric"},
      {"rectifyingAuxiliary", "Rectifying"}};
  // The code each button stands for, in the order OK looks at them.
  static constexpr std::pair<const char*, AuxiliaryLatitudes> kAuxiliaryCodes[] = {
      {"noAuxiliary", AuxiliaryLatitudes::None},
      {"authalicAuxiliary", AuxiliaryLatitudes::Authalic},
      {"conformalAuxiliary", AuxiliaryLatitudes::Conformal},
      {"geocentricAuxiliary", AuxiliaryLatitudes::Geocentric},
      {"parametricAuxiliary", AuxiliaryLatitudes::Parametric},
      {"rectifyingAuxiliary", AuxiliaryLatitudes::Rectifying}};

  static int SelectedIndex(void* popUp) { return GetUIPopUpIndexOfSelectedItem(popUp); }
  // Relies on Fill adding "Other" after all the entries, so that it sits at the number of items
  // less one.
  static void SelectOther(void* popUp) { SetUIPopUpIndexOfSelectedItem(popUp, GetUIPopUpNumberOfItems(popUp) - 1); }
  // The selected entry of the list, or null for "Other" and no selection.
  static const UTF8String* Entry(void* popUp, const std::vector<UTF8String>& list) {
    // A list of n entries fills n + 1 items. Index n is "Other" and -1 is no selection, and both
    // give null. The pointer refers into the list, so use it before the list is refilled.
    const int index = SelectedIndex(popUp);
    return index >= 0 && std::size_t(index) < list.size() ? &list[std::size_t(index)] : nullptr;
  }
  // The list's index of the selection; the list's size ("Other") when none.
  static std::size_t Index(void* popUp, const std::vector<UTF8String>& list) {
    const int index = SelectedIndex(popUp);
    return index >= 0 ? std::size_t(index) : list.size();
  }
  // Adds to what the pop-up already holds, so it must be given an empty one; a second call would
  // repeat the entries.
  static void Fill(void* popUp, const std::vector<UTF8String>& entries) {
    for (const UTF8String& entry : entries) AddUIPopUpItem(popUp, entry);
    AddUIPopUpItem(popUp, UTF8String(kOther));
  }

  void FillNames() {
    // Loads the lists the four Fill calls below read, so it has to run before them.
    cpp.FillFromTable();
    Fill(ellipsoid, cpp.ellipsoidNames);
    Fill(ellipsoidCodes, cpp.ellipsoidCodes);
    Fill(datum, cpp.datumNames);
    Fill(datumCodes, cpp.datumCodes);
    // Nothing is selected until the Populate methods run; Index reads that state as the list's
    // size.
    SetUIPopUpIndexOfSelectedItem(ellipsoidCodes, -1);
    SetUIPopUpIndexOfSelectedItem(datumCodes, -1);
  }

  // a, b and f take the datum's own numbers while the fields show them rounded to six decimals.
  // Since ParseToDatum uses the members, pressing OK on an untouched datum doesn't bring in the
  // rounding.
  void PopulateEllipsoidFields(const Datum& d) {
    a = d.SemimajorAxis().Canonize();
    b = d.SemiminorAxis().Canonize();
    f = d.Flattening();
    // Empty sources mark the three values as not typed, so a later refusal does not point at a
    // field the user never edited.
    aFrom = bFrom = fFrom = Source();
    SetUIDoubleValue(semimajor, a, 6);
    SetUIDoubleValue(semiminor, b, 6);
    // A sphere has f = 0, so its inverse is given as infinity instead of being divided out.
    SetUIDoubleOrInfinityValue(flattening, d.IsSpherical() ? INFINITY : 1 / f, 6);
    SetUIDoubleValue(eccentricity, std::sqrt(d.ESquared()), 10);
  }

  // Pass constrain as true when a whole new shape has been loaded: the semimajor axis becomes the
  // held one again. ReflectKeystroke passes false, as a change of the held quantity could disable
  // the very field being typed in.
  void PopulateEllipsoidSelection(const Datum& d, bool constrain, bool fromCode) {
    bool spherical = false;
    std::size_t nameIndex = 0, codeIndex = 0;
    SetEllipsoidSelectionCore(d, fromCode, spherical, nameIndex, codeIndex, cpp);
    SetUIPopUpIndexOfSelectedItem(ellipsoid, int(nameIndex));
    SetUIPopUpIndexOfSelectedItem(ellipsoidCodes, int(codeIndex));
    if (constrain) {
      SetState("semimajorButton", true);
      SetState("semiminorButton", false);
      SetState("flatteningButton", false);
      ConstraintEnablingFromButtonStates();
    }
    const AuxiliaryLatitudes code = input->auxiliaryLatitudes;
    // On this path the buttons are disabled but keep their on or off states.
    if (spherical || code == AuxiliaryLatitudes::Disabled) {
      for (const auto& button : kAuxiliaryButtons) SetEnabled(button.first, false);
      return;
    }
    // Without an asker the projection counts as not taking the datum directly. If the input's code
    // is None and the datum isn't handled, none is false and no other line below matches, so no
    // button is on and OkPress refuses until the user picks one. Unspecified turns Rectifying on.
    const bool handles = input->asker && (*input->asker)(d) == AuxiliaryLatitudes::None;
    const bool none = handles && code == AuxiliaryLatitudes::None;
    SetState("noAuxiliary", none);
    SetState("authalicAuxiliary", !none && code == AuxiliaryLatitudes::Authalic);
    SetState("conformalAuxiliary", !none && code == AuxiliaryLatitudes::Conformal);
    SetState("rectifyingAuxiliary", !none && (code == AuxiliaryLatitudes::Unspecified ||
                                              code == AuxiliaryLatitudes::Rectifying));
    SetState("parametricAuxiliary", !none && code == AuxiliaryLatitudes::Parametric);
    SetState("geocentricAuxiliary", !none && code == AuxiliaryLatitudes::Geocentric);
    for (const auto& button : kAuxiliaryButtons) SetEnabled(button.first, true);
    SetEnabled("noAuxiliary", handles);
  }

  // Sets the name and code pop-ups and rebuilds the list of transformations; the shift, rotation
  // and scale fields are left to PopulateDatumFields.
  void PopulateDatumSelection(const Datum& d, bool fromCode) {
    std::size_t datumIndex = 0, codeIndex = 0, transformIndex = 0;
    SetDatumSelectionCore(d, fromCode, Index(datum, cpp.datumNames), Index(datumCodes, cpp.datumCodes), datumIndex,
                          codeIndex, transformIndex, cpp);
    SetUIPopUpIndexOfSelectedItem(datum, int(datumIndex));
    SetUIPopUpIndexOfSelectedItem(datumCodes, int(codeIndex));
    // The pop-up is made anew: the backend has no way to empty one.
    CoreUI::WindowControl* control = Mutable("transform");
    CoreUI::GetBackend().ReleaseControl(control->handle);
    // The new handle goes into both the window's control record and the member. If either kept the
    // old one, it would refer to a released control.
    control->handle = transform = CoreUI::GetBackend().NewControl(CoreUI::ControlKind::kPopUp);
    // The titles are read after SetDatumSelectionCore, which is handed cpp, and transformIndex
    // counts in this list.
    Fill(transform, cpp.transformTitles);
    SetUIPopUpIndexOfSelectedItem(transform, int(transformIndex));
  }

  void PopulateDatumFields(const Datum& d) {
    const GeodeticTransform& t = d.Get();
    SetUIDoubleValue(deltaX, t.DX(), 6);
    SetUIDoubleValue(deltaY, t.DY(), 6);
    SetUIDoubleValue(deltaZ, t.DZ(), 6);
    SetUIDoubleValue(rotateX, t.RX().Value() * kArcSecondsPerRadian, 6);
    SetUIDoubleValue(rotateY, t.RY().Value() * kArcSecondsPerRadian, 6);
    SetUIDoubleValue(rotateZ, t.RZ().Value() * kArcSecondsPerRadian, 6);
    // Shown as parts per million away from 1: a factor of 1.0000012 appears as 1.2. ParseToDatum
    // turns it back with ppm / 1000000 + 1.
    SetUIDoubleValue(scale, (t.ScaleFactor() - 1) * 1000000, 5);
  }

  // byCode: the ellipsoid code pop-up changed, else the name pop-up.
  void EllipsoidChanged(bool byCode) {
    void* chosenPopUp = byCode ? ellipsoidCodes : ellipsoid;
    const UTF8String* entry = Entry(chosenPopUp, byCode ? cpp.ellipsoidCodes : cpp.ellipsoidNames);
    // "Other" was chosen: the numbers stay as a starting point for typing, and the twin pop-up
    // follows so that name and code don't disagree.
    if (!entry) {
      SelectOther(byCode ? ellipsoid : ellipsoidCodes);
      return;
    }
    const Ellipsoid chosen = byCode ? Ellipsoid(ReadCode(*entry)) : Ellipsoid(*entry);
    const Datum d(chosen);
    PopulateEllipsoidFields(d);
    PopulateEllipsoidSelection(d, true, byCode);
    // A selected datum that stands on a different ellipsoid no longer describes the fields, so
    // datum, code and transformation go to "Other". The cast makes this a comparison of ellipsoids
    // alone. With the datum already at "Other" there is nothing to compare.
    if (const UTF8String* datumName = Entry(datum, cpp.datumNames))
      if (!(static_cast<const Ellipsoid&>(GeodeticDatum(*datumName)) == chosen)) {
        SelectOther(datum);
        SelectOther(datumCodes);
        SelectOther(transform);
      }
  }

  // byCode: the datum code pop-up changed, else the name pop-up.
  void DatumChanged(bool byCode) {
    const UTF8String* entry = byCode ? Entry(datumCodes, cpp.datumCodes) : Entry(datum, cpp.datumNames);
    // The transformation goes to "Other" too, because TransformChanged can look one up only
    // together with a named datum.
    if (!entry) {
      SelectOther(byCode ? datum : datumCodes);
      SelectOther(transform);
      return;
    }
    const Datum d = byCode ? Datum(ReadCode(*entry)) : Datum(*entry);
    PopulateDatumSelection(d, byCode);
    PopulateEllipsoidFields(d);
    // The last argument is false even when byCode is true: the choice came from a datum code, not
    // from an ellipsoid code.
    PopulateEllipsoidSelection(d, true, false);
  }

  void TransformChanged() {
    // The pop-up shows transformTitles but its index is used in transformNames, so the two lists
    // must keep the same order and length.
    const UTF8String* name = Entry(transform, cpp.transformNames);
    const UTF8String* datumName = Entry(datum, cpp.datumNames);
    if (!name || !datumName) return;
    PopulateDatumFields(Datum(GeodeticTransform(*datumName, *name)));
  }

  // After a semi-axis was typed: with the other semi-axis held the flattening follows,
  // else the other semi-axis does.
  void AxisTyped(const char* otherHeldButton, void* otherAxis, void (DatumController::*recalcOther)()) {
    const bool otherHeld = State(otherHeldButton);
    // An axis of zero or less can't give a ratio (a = 0 would divide by zero in RecalcF), so the
    // dependent field is emptied. ParseToDatum refuses such an axis later.
    if (a <= 0 || b <= 0) {
      ClearUIField(otherHeld ? flattening : otherAxis);
    } else if (otherHeld) {
      // Equal axes are allowed and give a sphere. With b greater than a the flattening would be
      // negative, so f keeps its former value and ParseToDatum refuses on the order of the axes
      // before it looks at f.
      if (b <= a) {
        RecalcF();
        RecalcE();
      } else {
        ClearUIField(flattening);
      }
    } else {
      (this->*recalcOther)();
      RecalcE();
    }
  }

  void ConstraintEnable(bool major, bool minor, bool flat) {
    SetEnabled("semimajor", major);
    SetEnabled("semiminor", minor);
    SetEnabled("flattening", flat);
  }

  void ConstraintEnablingFromButtonStates() {
    // Does for states set by code what the button handlers do on a click: the field whose button
    // is on is disabled.
    ConstraintEnable(!State("semimajorButton"), !State("semiminorButton"), !State("flatteningButton"));
  }

  void RecalcA() {
    // Solves f = (a - b) / a for a: b = 99 and f = 0.01 give 100. An f of 1 divides by zero, and
    // ParseToDatum turns the infinite result away.
    a = b / (1 - f);
    aFrom = typing;
    SetUIDoubleValue(semimajor, a, 6);
  }
  void RecalcB() {
    // The same relation solved for b: a = 100 and f = 0.01 give 99. An f above 1 makes b negative,
    // which ParseToDatum refuses.
    b = (1 - f) * a;
    bFrom = typing;
    SetUIDoubleValue(semiminor, b, 6);
  }
  void RecalcF() {
    // a = 100 and b = 99 give 0.01, shown as its inverse, 100. Callers make sure that a is
    // positive.
    f = (a - b) / a;
    fFrom = typing;
    SetUIDoubleOrInfinityValue(flattening, f == 0 ? INFINITY : 1 / f, 6);
  }
  // From e squared = 1 - b squared / a squared: a = 5 and b = 4 give 0.6.
  void RecalcE() { SetUIDoubleValue(eccentricity, std::sqrt(1 - b * b / (a * a)), 10); }

  // Runs on each edit of a number and rewrites no number field, so the text being typed is left
  // alone. The error and field from a failed parse are dropped, as half-typed numbers are normal;
  // OkPress is where they are reported.
  void ReflectKeystroke() {
    Datum typed;
    UTF8String error;
    void* field = nullptr;
    if (ParseToDatum(typed, error, field)) {
      PopulateDatumSelection(typed, false);
      PopulateEllipsoidSelection(typed, false, false);
    } else {
      SelectOther(ellipsoid);
      SelectOther(ellipsoidCodes);
      SelectOther(datum);
      SelectOther(datumCodes);
    }
  }

  // Reads a number within +/- limit; NaN and the infinities are outside.
  static bool Within(void* field, double limit, double& value) {
    return GetUIDoubleValue(field, value) && std::fabs(value) <= limit;
  }

  // The datum of the fields; false with the message and the field at fault (null: a
  // value as the dialog opened) when they make none.
  bool ParseToDatum(Datum& out, UTF8String& error, void*& field) {
    // Fills both error outputs and returns false, so that each check is a single return. The out
    // argument is assigned only at the very end and is untouched by a refusal.
    const auto refuse = [&error, &field](const char* message, void* at) {
      error = UTF8String(message);
      field = at;
      return false;
    };
    // An infinite axis ("infinity" is typed as 1/f) makes no ellipsoid either.
    if (!(a > 0) || std::isinf(a)) return refuse("Invalid semimajor axis", aFrom.field);
    // Written as a negated comparison so that NaN is refused as well. A typed inverse flattening
    // of 0.5 gives f = 2 and, with a held, b = -a; it is caught here, and bFrom then names the
    // flattening field.
    if (!(b > 0) || std::isinf(b)) return refuse("Invalid semiminor axis", bFrom.field);
    // The axis typed last broke their order.
    if (b > a)
      return refuse("Semimajor axis must be greater than or equal to semiminor axis.",
                    (bFrom.edit >= aFrom.edit ? bFrom : aFrom).field);
    // Reached with both axes valid, for example after -5 was typed as the inverse flattening: f is
    // -0.2 and the axes were left alone.
    if (!(f >= 0 && f < 1)) return refuse("Invalid eccentricity.", fFrom.field);
    double shift[3], rotation[3], ppm = 0;
    void* const shifts[] = {deltaX, deltaY, deltaZ};
    void* const rotations[] = {rotateX, rotateY, rotateZ};
    for (int i = 0; i < 3; ++i)
      if (!Within(shifts[i], 10000, shift[i]))
        return refuse("Origin offset must be within +/- 10000 meters", shifts[i]);
    for (int i = 0; i < 3; ++i)
      if (!Within(rotations[i], 100, rotation[i])) return refuse("Rotations must be within +/- 100 seconds", rotations[i]);
    // The limits themselves are accepted, so the scale factor lies between 0.9 and 1.1.
    if (!Within(scale, 100000, ppm)) return refuse("Scale must be within -100000.0 ppm and 100000.0 ppm", scale);

    // The pop-ups supply just names and codes; the numbers come from the members and fields. A
    // null entry becomes the name "Other" or kNoEPSGCode.
    const UTF8String* ellipsoidName = Entry(ellipsoid, cpp.ellipsoidNames);
    const UTF8String* ellipsoidCode = Entry(ellipsoidCodes, cpp.ellipsoidCodes);
    const UTF8String* datumName = Entry(datum, cpp.datumNames);
    const UTF8String* datumCode = Entry(datumCodes, cpp.datumCodes);
    const UTF8String* transformName = Entry(transform, cpp.transformNames);
    const UTF8String* transformTitle = Entry(transform, cpp.transformTitles);
    const UTF8String other(kOther);
    const UTF8String eName = ellipsoidName ? *ellipsoidName : other;
    const unsigned eCode = ellipsoidCode ? ReadCode(*ellipsoidCode) : kNoEPSGCode;
    const DistanceUnits major(NewMeterAgent(), a);
    // With the flattening held the ellipsoid is built from a and f, otherwise from a and b, so a
    // held value goes in as it stands instead of through a recomputed one.
    const Ellipsoid e = State("flatteningButton")
                            ? Ellipsoid(eName, major, UnitInterval(f), eCode)
                            : Ellipsoid(eName, major, DistanceUnits(NewMeterAgent(), b), eCode);
    const GeodeticDatum g(datumName ? *datumName : other, e, vrm::Longitude(0),
                          datumCode ? ReadCode(*datumCode) : kNoEPSGCode);
    // Arc seconds to radians: 3600 becomes one degree, about 0.0174533.
    const auto radians = [](double seconds) { return vrm::Radians(seconds / 3600 * M_PI / 180); };
    // Unlike the ellipsoid and datum, a transformation without an entry gets an empty name, not
    // "Other". Its code is parsed from the title at the selected index.
    const GeodeticTransform t(transformName ? *transformName : UTF8String(), g, shift[0], shift[1], shift[2],
                              radians(rotation[0]), radians(rotation[1]), radians(rotation[2]), ppm / 1000000 + 1,
                              transformTitle ? ParseTransformCode(*transformTitle) : kNoEPSGCode);
    out = Datum(t);
    return true;
  }

  // Both structures belong to the caller and must outlive the controller, which does not delete
  // them.
  const DatumDialogInput* input;
  DatumDialogOutput* output;
  void *ellipsoid = nullptr, *ellipsoidCodes = nullptr;
  void *semimajor = nullptr, *semiminor = nullptr, *flattening = nullptr, *eccentricity = nullptr;
  void *datum = nullptr, *datumCodes = nullptr, *transform = nullptr;
  void *deltaX = nullptr, *deltaY = nullptr, *deltaZ = nullptr;
  void *rotateX = nullptr, *rotateY = nullptr, *rotateZ = nullptr, *scale = nullptr;
  // The shape in use, with axes in metres and f as the flattening itself, not the inverse shown in
  // its field.
  double a = 0, b = 0, f = 0;
  // The axis field each of a, b and f was last typed into or computed from, and the
  // count of axis edits then; no field: as a pop-up or the map set it.
  struct Source {
    void* field = nullptr;
    unsigned edit = 0;
  };
  // typing is the latest axis edit, and the other three are copies of it from when their value
  // last changed.
  Source aFrom, bFrom, fFrom, typing;
  // Raised before use, so the first edit is 1 and a source that was not typed, with 0, is older
  // than any edit.
  unsigned edits = 0;
  // Holds the lists behind the pop-ups; a selected index has a meaning only while these lists
  // match what was filled in.
  DatumControllerCPP cpp;
};

}  // namespace

void Platform::InstallDatumController() {
  CoreUI::InstallDialogController<DatumController, DatumDialogInput, DatumDialogOutput>("Datum");
}
