// The stretch factor dialog: the linear part of the map's transformation as width and
// height multipliers and a rotation, or as its four numbers, optionally constrained
// to keep areas or shapes.
#include <cmath>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "ModalDialogs.h"
#include "DialogControllers.h"
#include "GraphicsMatrix.h"

namespace {

constexpr double kDegrees = 180 / M_PI;

class StretchFactorController : public CoreUI::DialogController {
 public:
  StretchFactorController(const StretchFactorDialogInput* input, StretchFactorDialogOutput* output)
      : DialogController(UTF8String("StretchFactor")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Stretch Factor"));
    widthMultiplier = AddTextField("widthMultiplier", UTF8String("Width multiplier"));
    heightMultiplier = AddTextField("heightMultiplier", UTF8String("Height multiplier"));
    rotation = AddTextField("rotation", UTF8String("Rotation"));
    affine11 = AddTextField("affine11", UTF8String("a"));
    affine12 = AddTextField("affine12", UTF8String("b"));
    affine21 = AddTextField("affine21", UTF8String("c"));
    affine22 = AddTextField("affine22", UTF8String("d"));
    // Lifting the constraint leaves the matrix as it is, so this button needs no more than the
    // assignment.
    AddRadioButton("unconstrained", UTF8String("Unconstrained"), 1, [this] { output->constraint = 0; });
    // The control's name must be spelled exactly as in SetConstrain, which sets the button's state
    // by it.
    AddRadioButton("contrainEqualArea", UTF8String("Equal-area"), 1, [this] { Constrain(1); });
    AddRadioButton("constrainConformal", UTF8String("Conformal"), 1, [this] { Constrain(2); });
    AddOkayCancel();
  }

  // Edits work directly on output, which therefore starts as a copy of the input.
  void WindowDidLoad() override {
    *output = *input;
    PopulateAllFieldsExcept(nullptr);
    validWidth = validHeight = true;
    SetConstrain();
  }

  void ControlTextDidChange(void* control) override {
    const uint32_t constraint = output->constraint;
    // The matrix and constraint from before the edit are kept so that the end of the method can
    // tell whether either really changed.
    const GraphicsMatrix before = Matrix();
    GraphicsMatrix m = Matrix();
    double v = 0;
    if (control == widthMultiplier || control == heightMultiplier) {
      const bool width = control == widthMultiplier;
      // Zero is refused because it would flatten the map and, under the equal-area constraint,
      // would be divided by.
      const bool usable = GetUIDoubleValue(control, v) && v != 0 && std::isfinite(v);
      if (!usable) RefuseUIFieldText(control);
      bool& valid = width ? validWidth : validHeight;
      bool& other = width ? validHeight : validWidth;
      if (usable) {
        valid = true;
        if (width)
          m.SetScaleX(v);
        else
          m.SetScaleY(v);
        if (output->constraint == 1 || output->constraint == 2) {
          // A width of 2 gives a height of 0.5 under equal-area, where the product has to stay 1,
          // and a height of 2 under conformal, where both must match.
          const double follower = output->constraint == 1 ? 1 / v : v;
          if (width)
            m.SetScaleY(follower);
          else
            m.SetScaleX(follower);
          // The other multiplier has just been derived from a usable number, so an earlier bad
          // entry there no longer counts.
          other = true;
        }
        WriteBack(m);
        PopulateAllFieldsExcept(control);
      } else {
        valid = false;
        // Under a constraint the other multiplier follows from this one, so neither is known now.
        // Without one, the other keeps its own value and flag. In both cases the matrix stays at
        // its last good state, and the flag is what makes OkPress refuse.
        if (output->constraint != 0) {
          ClearAllWHFieldsExcept(control);
          other = false;
        }
      }
    } else if (control == rotation) {
      if (GetUIDMSValue(rotation, v) && std::isfinite(v)) {
        // The field is in degrees and the matrix takes radians, so 90 becomes about 1.571.
        m.SetRotation(vrm::Radians(v / kDegrees));
        WriteBack(m);
        PopulateAllFieldsExcept(rotation);
      } else {
        RefuseUIFieldText(rotation);
      }
    } else if (control == affine11 || control == affine12 || control == affine21 || control == affine22) {
      // A number typed straight into the matrix need not respect equal areas or shapes, so the
      // constraint is lifted even before the text is parsed. The radio buttons catch up at the end
      // of the method.
      output->constraint = 0;
      if (GetUIDoubleValue(control, v) && std::isfinite(v)) {
        double& target = control == affine11   ? output->a
                         : control == affine12 ? output->b
                         : control == affine21 ? output->c
                                               : output->d;
        target = v;
        PopulateAllFieldsExcept(control);
      } else {
        RefuseUIFieldText(control);
      }
    }
    if (output->constraint != constraint) SetConstrain();
    // OkPress points to this field when the determinant is at fault while both multipliers count
    // as valid.
    if (!(Matrix() == before)) matrixFrom = control;
  }

  void OkPress() override {
    // A matrix without an inverse collapses the map, whatever the multipliers show.
    const double determinant = output->a * output->d - output->b * output->c;
    // The flags alone are not enough, because the four numbers can be typed freely: 1, 2, 2, 4
    // gives 1 * 4 - 2 * 2 = 0. The test for a finite value also catches products that overflow.
    if (!(validWidth && validHeight) || determinant == 0 || !std::isfinite(determinant)) {
      Refuse(UTF8String("Please provide a non-zero width and height multiplier."),
             !validWidth ? widthMultiplier : !validHeight ? heightMultiplier : matrixFrom);
      return;
    }
    double degrees = 0;
    // The angle read here is not stored, since a good one went into the matrix when it was typed.
    // The parse merely stops the dialog from closing over an unreadable text.
    if (!GetUIDMSValue(rotation, degrees)) {
      Refuse(UTF8String("Please provide a valid rotation."), rotation);
      return;
    }
    StopModal(1);
  }

 private:
  // The dialog deals with the linear part alone, so the translation is zero here and WriteBack
  // copies just the four numbers.
  GraphicsMatrix Matrix() const { return GraphicsMatrix(output->a, output->b, output->c, output->d, 0, 0); }

  void WriteBack(const GraphicsMatrix& m) {
    output->a = m.a;
    output->b = m.b;
    output->c = m.c;
    output->d = m.d;
  }

  // The width leads and the height is derived from it. With an unusable width there is nothing to
  // derive from, so both multipliers are cleared and marked bad, while the matrix keeps its last
  // good numbers.
  void Constrain(uint32_t constraint) {
    output->constraint = constraint;
    if (!validWidth) {
      validHeight = false;
      ClearUIField(widthMultiplier);
      ClearUIField(heightMultiplier);
      return;
    }
    GraphicsMatrix m = Matrix();
    // The shear is removed before the width is read, so the height is worked out from the matrix
    // that will be kept. A width of 4 then gives a height of 0.25 for equal-area and 4 for
    // conformal.
    m.SetShearX(0.0);
    m.SetShearY(0.0);
    const double sx = m.GetScaleX();
    m.SetScaleY(constraint == 1 ? 1 / sx : sx);
    WriteBack(m);
    validHeight = true;
    PopulateAllFieldsExcept(nullptr);
  }

  void SetConstrain() {
    SetState("unconstrained", output->constraint == 0);
    SetState("contrainEqualArea", output->constraint == 1);
    SetState("constrainConformal", output->constraint == 2);
  }

  static void ShowMultiplier(void* field, double scale) {
    // A zero scale is shown as an empty field, as zero is not an accepted multiplier.
    if (scale == 0)
      ClearUIField(field);
    else
      SetUIDoubleValue(field, scale, 8);
  }

  void PopulateAllFieldsExcept(void* field) {
    const GraphicsMatrix m = Matrix();
    if (field != widthMultiplier && field != heightMultiplier && field != rotation) {
      ShowMultiplier(widthMultiplier, m.GetScaleX());
      ShowMultiplier(heightMultiplier, m.GetScaleY());
      SetUIDMSValue(rotation, m.GetRotation() * kDegrees);
    }
    const struct {
      void* control;
      double value;
    } numbers[] = {{affine11, output->a}, {affine12, output->b}, {affine21, output->c}, {affine22, output->d}};
    for (const auto& n : numbers)
      if (n.control != field) SetUIDoubleOrInfinityValue(n.control, n.value, 4);
  }

  void ClearAllWHFieldsExcept(void* field) {
    if (field != widthMultiplier) ClearUIField(widthMultiplier);
    if (field != heightMultiplier) ClearUIField(heightMultiplier);
  }

  const StretchFactorDialogInput* input;
  // Owned by the caller and changed at each accepted edit, not at OK, so after a cancel it can
  // hold numbers that were never confirmed.
  StretchFactorDialogOutput* output;
  void *widthMultiplier = nullptr, *heightMultiplier = nullptr, *rotation = nullptr;
  void *affine11 = nullptr, *affine12 = nullptr, *affine21 = nullptr, *affine22 = nullptr;
  // These tell whether the last entry for each multiplier was usable; the matrix cannot show it,
  // as a bad entry leaves it unchanged.
  bool validWidth = true, validHeight = true;
  void* matrixFrom = nullptr;  // the field that changed the matrix last
};

}  // namespace

void Platform::InstallStretchFactorController() {
  CoreUI::InstallDialogController<StretchFactorController, StretchFactorDialogInput,
                                  StretchFactorDialogOutput>("StretchFactor");
}
