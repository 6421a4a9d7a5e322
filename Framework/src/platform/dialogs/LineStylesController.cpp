// The line styles dialog: the styled paths in an outline, the definition at the
// selected path (its kind, colour, width and dashes) and the effective style that the
// path gets from the root and its prefixes. The output's styles are the working copy:
// every accepted edit changes them at once; the caller takes them only at OK.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ColorPanel.h"
#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "LineStyleDashes.h"
#include "UIBackend.h"
#include "DialogControllers.h"
#include "Formatting.h"
#include "LineStyles.h"
#include "MapDialogs.h"
#include "Parsing.h"
#include "StyleHierarchyViewManager.h"

namespace {

using StyleHierarchy::Path;

struct Rgba {
  double red = 1, green = 1, blue = 1, alpha = 1;
};

// A colour component as the fields show it: a whole number from 0 to 255.
unsigned Component255(double component) {
  const float scaled = std::floor(static_cast<float>(component) * 255.0f + 0.5f);
  return scaled >= 255 ? 255u : scaled > 0 ? static_cast<unsigned>(scaled) : 0u;
}

// The text fields of one side of the dialog (definition or effective style), the
// colour well, and the labels shown and hidden with them.
struct StyleControls {
  explicit StyleControls(const char* iprefix) : prefix(iprefix) {}
  const char* prefix;
  void *red = nullptr, *green = nullptr, *blue = nullptr, *alpha = nullptr, *width = nullptr, *dashes = nullptr;
  Rgba well;
};

const char* const kValueNames[] = {"colorWell", "red", "green", "blue", "alpha", "width", "dashes"};
const char* const kValueTitles[] = {"Color", "Red", "Green", "Blue", "Alpha", "Width", "Dashes"};

const char kTransparencyWarning[] =
    "You've chosen different transparency (alpha) values for different parts of the graticule.  The alpha from the "
    "root of the Graticule tree will be used.";

class LineStylesController : public CoreUI::DialogController {
 public:
  LineStylesController(const LineStylesDialogInput* input, LineStylesDialogOutput* output)
      : DialogController(UTF8String("LineStyles")), input(input), output(output) {
    Platform::SharedColorPanel().SetShowsAlpha(true);
    output->lineStyles = input->lineStyles ? input->lineStyles->Clone() : std::make_shared<LineStyles>();
  }
  // The dialog's colour panel goes with it.
  ~LineStylesController() override { Platform::SharedColorPanel().OrderOut(); }

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Line Styles"));
    tree = AddOutline("tree", UTF8String("Style paths"));
    definition_type = AddPopUp("definition_type", UTF8String("Definition"), [this] { DefinitionTypeChanged(); });
    for (const char* item : {"Inherited", "Drawn", "Not drawn"}) AddUIPopUpItem(definition_type, UTF8String(item));
    AddStyleControls(definition, true);
    AddStaticText("definition_clear_label", UTF8String("Remove the definitions of this path and below"));
    AddButton("definition_clear_button", UTF8String("Clear"), [this] { ClearPress(); });
    final_text = AddStaticText("final_text", UTF8String());
    AddStyleControls(effective, false);
    AddOkayCancel();
  }

  void WindowDidLoad() override {
    manager = std::make_unique<Platform::StyleHierarchyViewManager>(*this, tree, input->pathsToShow,
                                                                    input->pathsToExpand, StockStylePath::kGraticule);
    manager->SetTarget(this);
    manager->SetAction([](void* target, Platform::StyleHierarchyViewManager&) {
      static_cast<LineStylesController*>(target)->UpdateControlStates();
    });
    UpdateControlStates();
  }

  void ListSelectionDidChange(void* list) override {
    if (manager && list == tree) manager->SelectionDidChange();
  }
  void ListDoubleClicked(void* list) override {
    if (manager && list == tree) manager->UserDoubleClicked();
  }

  void ControlTextDidChange(void* control) override {
    for (void* field :
         {definition.red, definition.green, definition.blue, definition.alpha, definition.width, definition.dashes})
      if (control == field) return ApplyToSelection();
  }

  // The wells show "R G B A" (0 to 1). A gesture on the definition's well picks such a
  // colour; one on the outline, "select PATH", selects that path's row.
  UTF8String ViewState(const UTF8String& view) const override {
    const StyleControls* side = nullptr;
    for (const StyleControls* candidate : {&definition, &effective})
      if (view.Units() == OutletName(*candidate, "colorWell")) side = candidate;
    if (!side) return UTF8String();
    const Rgba& c = side->well;
    const auto text = [](double v) { return Formatting::Double(v, 4).Units(); };
    return UTF8String(text(c.red) + " " + text(c.green) + " " + text(c.blue) + " " + text(c.alpha));
  }

  bool ViewGesture(const UTF8String& view, const UTF8String& gesture) override {
    if (view.Units() == "tree") return manager && manager->Gesture(gesture);
    const std::string well = OutletName(definition, "colorWell");
    const CoreUI::WindowControl* control = Find(UTF8String(well));
    if (view.Units() != well || !control || control->hidden || !control->enabled) return false;
    double v[4];
    if (!Platform::ParseWellColour(gesture, v)) return false;
    definition.well = {v[0], v[1], v[2], v[3]};
    ColorWellChanged();
    return true;
  }

  void OkPress() override {
    LineStyles& styles = *output->lineStyles;
    if (styles.HasInconsistentGraticuleAlpha() &&
        !CoreUI::OkayCancelDialog(UTF8String("Graticule Transparency Warning"), UTF8String(kTransparencyWarning)))
      return;
    // Definitions that only say drawn change nothing; those that hide stay.
    std::vector<Path> empty;
    for (const auto& [path, style] : styles.GetDefinitions()) {
      bool hasValue = false;
      for (LineStyle::Property p : {LineStyle::kRed, LineStyle::kGreen, LineStyle::kBlue, LineStyle::kAlpha,
                                    LineStyle::kWidth, LineStyle::kDash})
        hasValue = hasValue || style.Has(p);
      if (!hasValue && (!style.Has(LineStyle::kDraw) || style.Draw())) empty.push_back(path);
    }
    for (const Path& path : empty) styles.RemoveDefinition(path);
    StopModal(1);
  }

 private:
  static std::string OutletName(const StyleControls& side, const char* name) {
    return std::string(side.prefix) + "_" + name;
  }

  // The well, the six fields and their labels; the effective style's are displays only.
  void AddStyleControls(StyleControls& side, bool editable) {
    void** fields[] = {&side.red, &side.green, &side.blue, &side.alpha, &side.width, &side.dashes};
    for (int i = 0; i < 7; ++i) {
      const std::string outlet = OutletName(side, kValueNames[i]);
      const std::string label = outlet + "_label";
      const UTF8String title(editable ? kValueTitles[i] : std::string("Effective ") + kValueTitles[i]);
      AddStaticText(label.c_str(), title);
      if (i == 0) {
        Add(CoreUI::WindowControl(UTF8String(outlet), CoreUI::WindowControlKind::kView, title), false);
      } else {
        *fields[i - 1] = AddTextField(outlet.c_str(), title);
        if (!editable) SetEnabled(outlet.c_str(), false);
      }
    }
  }

  void SetValueControlsHidden(const StyleControls& side, bool hidden) {
    for (const char* name : kValueNames) {
      Mutable(OutletName(side, name).c_str())->hidden = hidden;
      Mutable((OutletName(side, name) + "_label").c_str())->hidden = hidden;
    }
  }

  // The empty path while the outline is missing.
  Path SelectedPath() const {
    Path path;
    if (manager) manager->GetSelectedPath(&path);
    return path;
  }

  // The definition at the selected path; false, and a default style, when it has none.
  bool Definition(LineStyle& style) const {
    style = LineStyle();
    return output->lineStyles->FindDefinition(SelectedPath(), style);
  }

  static bool SaysNotDrawn(const LineStyle& style) { return style.Has(LineStyle::kDraw) && !style.Draw(); }

  void UpdateControlStates() {
    UpdateDefinitionControlStates();
    UpdateFinalControlStates();
  }

  void UpdateDefinitionControlStates() {
    LineStyle style;
    const bool defined = Definition(style);
    SetValueControlsHidden(definition, !defined || SaysNotDrawn(style));
    SetUIPopUpIndexOfSelectedItem(definition_type, !defined ? 0 : SaysNotDrawn(style) ? 2 : 1);
    Fill(definition, style);
  }

  void UpdateFinalControlStates() {
    const LineStyle style = output->lineStyles->StyleForPath(SelectedPath());
    LineStyle own;
    const bool hiddenHere = Definition(own) && SaysNotDrawn(own);
    if (!style.Draw()) {
      SetUIStringValue(final_text,
                       UTF8String(hiddenHere ? "This coverage will not be drawn because it is hidden at this level"
                                             : "This coverage will not be drawn because it is hidden by a parent "
                                               "definition"));
      SetValueControlsHidden(effective, true);
    } else {
      ClearUIField(final_text);
      SetValueControlsHidden(effective, false);
    }
    Fill(effective, style);
  }

  static void Fill(StyleControls& side, const LineStyle& style) {
    const struct {
      void* field;
      LineStyle::Property property;
      float value;
    } components[] = {{side.red, LineStyle::kRed, style.Red()},
                      {side.green, LineStyle::kGreen, style.Green()},
                      {side.blue, LineStyle::kBlue, style.Blue()},
                      {side.alpha, LineStyle::kAlpha, style.Alpha()}};
    for (const auto& c : components) {
      if (style.Has(c.property))
        SetUIUnsignedValue(c.field, Component255(c.value));
      else
        ClearUIField(c.field);
    }
    UpdateColorWell(side, style);
    if (style.Has(LineStyle::kWidth))
      SetUIDoubleValue(side.width, style.Width(), 4);
    else
      ClearUIField(side.width);
    if (style.Has(LineStyle::kDash))
      SetUIStringValue(side.dashes, FormatDashes(style.Dash()));
    else
      ClearUIField(side.dashes);
  }

  static void UpdateColorWell(StyleControls& side, const LineStyle& style) {
    const bool all = style.Has(LineStyle::kRed) && style.Has(LineStyle::kGreen) && style.Has(LineStyle::kBlue) &&
                     style.Has(LineStyle::kAlpha);
    side.well = all ? Rgba{style.Red(), style.Green(), style.Blue(), style.Alpha()} : Rgba();
  }

  void DefinitionTypeChanged() {
    LineStyles& styles = *output->lineStyles;
    const Path path = SelectedPath();
    LineStyle style;
    const bool defined = Definition(style);
    const int kind = GetUIPopUpIndexOfSelectedItem(definition_type);
    if (kind == 0) {
      if (defined) {
        cpp[path] = style;
        styles.RemoveDefinition(path);
      }
    } else if (kind == 1 || kind == 2) {
      if (!defined) {
        const auto removed = cpp.find(path);
        if (removed != cpp.end()) style = removed->second;
      }
      style.SetDraw(kind == 1);
      styles.AddDefinition(path, style);
      cpp.erase(path);
    }
    UpdateControlStates();
  }

  // Whether the field's value was usable; one that is not is refused.
  static bool Taken(void* field, bool usable) {
    if (!usable) RefuseUIFieldText(field);
    return usable;
  }

  // The definition as the fields read: text that is no valid value leaves its property
  // out, so the path inherits it. Infinite widths are refused like negative ones:
  // nothing could draw them and a saved document would not read back.
  void ApplyToSelection() {
    LineStyle style;
    unsigned n = 0;
    const auto channel = [&n](void* field) { return Taken(field, GetUIUnsignedValue(field, n) && n <= 255); };
    if (channel(definition.red)) style.SetRed(static_cast<float>(n) / 255.0f);
    if (channel(definition.green)) style.SetGreen(static_cast<float>(n) / 255.0f);
    if (channel(definition.blue)) style.SetBlue(static_cast<float>(n) / 255.0f);
    if (channel(definition.alpha)) style.SetAlpha(static_cast<float>(n) / 255.0f);
    double width = 0;
    if (Taken(definition.width, GetUIDoubleValue(definition.width, width) && width >= 0 &&
                                    std::isfinite(static_cast<float>(width))))
      style.SetWidth(static_cast<float>(width));
    std::vector<float> dashes;
    if (Taken(definition.dashes, ParseDashes(GetUIStringValue(definition.dashes), dashes))) style.SetDash(dashes);
    UpdateColorWell(definition, style);
    LineStyle current;
    if (Definition(current) && current.Has(LineStyle::kDraw)) style.SetDraw(current.Draw());
    if (style != current) {
      output->lineStyles->AddDefinition(SelectedPath(), style);
      UpdateFinalControlStates();
    }
  }

  void ColorWellChanged() {
    const Rgba c = definition.well;
    SetUIUnsignedValue(definition.red, Component255(c.red));
    SetUIUnsignedValue(definition.green, Component255(c.green));
    SetUIUnsignedValue(definition.blue, Component255(c.blue));
    // A typed alpha that the well shows the same to the hundredth stays as typed.
    unsigned n = 0;
    const bool same =
        GetUIUnsignedValue(definition.alpha, n) && n <= 255 && std::round(n / 255.0 * 100) == std::round(c.alpha * 100);
    if (!same) SetUIUnsignedValue(definition.alpha, Component255(c.alpha));
    ApplyToSelection();
  }

  // The path's own former definition is kept so that a defined kind brings it back;
  // those below it go for good.
  void ClearPress() {
    LineStyles& styles = *output->lineStyles;
    const Path path = SelectedPath();
    LineStyle kept;
    Definition(kept);
    LineStyles::Definitions remaining = styles.GetDefinitions();
    LineStyles::RemoveDefinitionAndChildren(path, remaining);
    std::vector<Path> removed;
    for (const auto& entry : styles.GetDefinitions())
      if (!remaining.count(entry.first)) removed.push_back(entry.first);
    for (const Path& p : removed) styles.RemoveDefinition(p);
    LineStyles::RemoveDefinitionAndChildren(path, cpp);
    cpp[path] = kept;
    UpdateControlStates();
  }

  const LineStylesDialogInput* input;
  LineStylesDialogOutput* output;
  void* tree = nullptr;
  void* definition_type = nullptr;
  void* final_text = nullptr;
  StyleControls definition{"definition"}, effective{"final"};
  // The definitions removed in this dialog, by path.
  LineStyles::Definitions cpp;
  std::unique_ptr<Platform::StyleHierarchyViewManager> manager;
};

}  // namespace

bool Platform::ParseWellColour(const UTF8String& text, double rgba[4]) {
  std::vector<UTF8String> pieces;
  Parsing::Split(text, pieces, UTF8String(" ,;"));
  if (pieces.size() != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!Parsing::Double(pieces[i], rgba[i]) || !(rgba[i] >= 0 && rgba[i] <= 1)) return false;
  return true;
}

void Platform::InstallLineStylesController() {
  CoreUI::InstallDialogController<LineStylesController, LineStylesDialogInput, LineStylesDialogOutput>("LineStyles");
}
