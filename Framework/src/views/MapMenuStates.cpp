// The document view's map menus that show and set one setting of the selected maps:
// Generalize Vectors, Tissot Indicatrices, Map Quality and Interruptions. Objects
// without map settings are skipped; a setting of another type raises the any-cast error.
#include <memory>
#include <set>

#include "CoreUIAlerts.h"
#include "DynamicUI.h"
#include "ErrorMessages.h"
#include "Formatting.h"
#include "MapSettings.h"
#include "Parsing.h"
#include "VrmDocumentView.h"

namespace {

namespace K = MapSettings;

// An any-cast needs the exact stored type, so interruptions are read as this pointer to const, and
// new ones are stored as the same type.
typedef std::shared_ptr<const IInterruption::Base> InterruptionPtr;

constexpr unsigned kOff = 0, kMixed = 1, kOn = 2;
// Smoothing shares the menu's state map and the action's code parameter with the generalization
// methods, so its code must differ from theirs.
constexpr unsigned kBezierCode = 0x8000;

template <class T>
T Read(const std::shared_ptr<ModelObject>& map, K::Key key) {
  // The interface is used without a null check, so map must have map settings; the callers pass
  // maps from SelectedMaps.
  return boost::any_cast<T>(QueryInterface<K::Class>(map)->Get(key));
}

// The maps whose value of key differs from value.
template <class T>
VrmDocumentView::Objects Differing(const VrmDocumentView::Objects& maps, K::Key key, const T& value) {
  // Keeps the order of maps. An empty result tells the callers that nothing would change, and they
  // then leave the controller alone.
  VrmDocumentView::Objects out;
  for (const std::shared_ptr<ModelObject>& map : maps)
    if (!(Read<T>(map, key) == value)) out.push_back(map);
  return out;
}

// One state for a set of values: on when the maps agree, mixed when they do not.
template <class T>
unsigned AgreementOf(const std::set<T>& values) {
  // An empty set would also count as agreement, but callers ask only after finding the value in
  // the set, so it holds at least one.
  return values.size() <= 1 ? kOn : kMixed;
}

bool CountsLobes(IInterruption::Styles style) {
  return style == IInterruption::Styles::Gores || style == IInterruption::Styles::Rosette;
}

// What the gore dialog opens with, from the maps already cut into gores or rosettes.
struct LobeSurvey {
  // count means something only with anyCount, and northern only with anyRosette; both come from
  // the first map that supplies them.
  bool anyCount = false, countMixed = false;
  unsigned count = 0;
  bool anyRosette = false, formulationMixed = false;
  bool northern = false;
};

LobeSurvey SurveyLobes(const VrmDocumentView::Objects& maps) {
  LobeSurvey survey;
  for (const std::shared_ptr<ModelObject>& map : maps) {
    unsigned count = 0;
    bool northern = false;
    const IInterruption::Styles style = IInterruption::Analyze(Read<InterruptionPtr>(map, K::Interruptions), count, northern);
    if (!CountsLobes(style)) continue;
    if (!survey.anyCount) {
      survey.anyCount = true;
      survey.count = count;
    } else if (count != survey.count) {
      // Differing counts settle the whole survey: the dialog then shows "mixed" and the first
      // formulation, whatever the remaining maps hold.
      survey.countMixed = survey.formulationMixed = true;
      break;
    }
    // Gores add their count to the survey but have no say in the formulation.
    if (style != IInterruption::Styles::Rosette) continue;
    if (!survey.anyRosette) {
      survey.anyRosette = true;
      survey.northern = northern;
    } else if (northern != survey.northern) {
      survey.formulationMixed = true;
      break;
    }
  }
  return survey;
}

// Asks the lobe count (and for rosettes the southern formulation) until the count is an
// unsigned integer that the interruption takes, made into `made`; false on Cancel.
bool AskLobes(IInterruption::Styles style, const LobeSurvey& survey, unsigned& count, bool& northern,
              InterruptionPtr& made) {
  const bool rosette = style == IInterruption::Styles::Rosette;
  // Each turn builds a new dialog from the survey, so a refused entry is replaced by the opening
  // values.
  for (;;) {
    auto dialog = std::make_shared<DynamicUI::Dialog>();
    dialog->SetTitle(UTF8String("Gores"));
    auto field = std::make_shared<DynamicUI::TextControl>(true);
    field->SetTitle(UTF8String("Gore Count"));
    field->SetText(!survey.anyCount    ? UTF8String("12")
                   : survey.countMixed ? UTF8String("mixed")
                                       : Formatting::Unsigned(survey.count));
    dialog->AddControl(field);
    std::shared_ptr<DynamicUI::PopUpControl> formulation;
    if (rosette) {
      formulation = std::make_shared<DynamicUI::PopUpControl>();
      formulation->SetTitle(UTF8String("Southern hemisphere formulation:"));
      formulation->AddChoice(UTF8String("Use southern’s"));
      formulation->AddChoice(UTF8String("Use northern’s for symmetry"));
      formulation->SetCurrentSelection(survey.anyRosette && !survey.formulationMixed && survey.northern ? 1 : 0);
      dialog->AddControl(formulation);
    }
    // An earlier refused turn may already have written count and northern, so the caller may use
    // them only when the answer is true.
    if (!DynamicUI::RunDialog(dialog)) return false;
    // Gores have no pop-up, which leaves northern false for them.
    northern = formulation && formulation->GetCurrentSelection() == 1;
    if (!Parsing::Unsigned(field->GetText(), count)) {
      CoreUI::ErrorAlert(UTF8String("Gores"), UTF8String("You must supply an integer value for the gore count"));
      continue;
    }
    // A count the interruption refuses is asked again, with its reason.
    try {
      made = IInterruption::Construct(style, count, northern);
      return true;
    } catch (const std::exception& e) {
      CoreUI::ErrorAlert(UTF8String("Gores"), UTF8String(ErrorMessages::StringFromException(e)));
    }
  }
}

}  // namespace

std::map<unsigned, unsigned> VrmDocumentView::GetGeneralizeVectorsMenuState() const {
  std::map<unsigned, unsigned> state;
  // No selection gives an empty map, while a selection without maps gives an entry of kOff for
  // each code.
  if (GetSelection().empty()) return state;
  std::set<Generalization::Kinds> methods;
  std::set<bool> smoothing;
  for (const std::shared_ptr<ModelObject>& map : SelectedMaps()) {
    methods.insert(Read<Generalization::Kinds>(map, K::GeneralizationKind));
    smoothing.insert(Read<bool>(map, K::GeneralizeVectors));
  }
  // With one map at kNone and one at kDouglasPeucker, both entries become mixed and
  // kVisvalingamWhyatt stays off.
  for (const Generalization::Kinds code :
       {Generalization::kNone, Generalization::kDouglasPeucker, Generalization::kVisvalingamWhyatt})
    state[code] = methods.count(code) ? AgreementOf(methods) : kOff;
  state[kBezierCode] = smoothing.count(true) ? AgreementOf(smoothing) : kOff;
  return state;
}

void VrmDocumentView::SetGeneralizeVectorsAction(Generalization::Kinds code) {
  const Objects maps = SelectedMaps();
  K::Settings changes;
  Objects changed;
  if (code == kBezierCode) {
    bool smooth = false;
    // Smoothing is switched on if at least one map lacks it, and off only when all have it. With
    // one map on and one off, smooth becomes true and only the second map is changed.
    for (const std::shared_ptr<ModelObject>& map : maps) smooth = smooth || !Read<bool>(map, K::GeneralizeVectors);
    changed = Differing(maps, K::GeneralizeVectors, smooth);
    changes[K::GeneralizeVectors] = smooth;
  } else if (code <= Generalization::kVisvalingamWhyatt) {
    changed = Differing(maps, K::GeneralizationKind, code);
    changes[K::GeneralizationKind] = code;
  }
  // A code that matches neither branch leaves changed empty, so nothing is sent.
  if (!changed.empty()) fController->DoSetMapSettings(changed, changes);
}

// Answers 0 without maps, 1 when all are without indicatrices, 2 when all have them and 3 when
// they disagree, which ends the loop early.
unsigned VrmDocumentView::GetTissotMenuState() const {
  unsigned state = 0;
  for (const std::shared_ptr<ModelObject>& map : SelectedMaps()) {
    const unsigned mapState = Read<unsigned short>(map, K::TissotIndicatrices) != 0 ? 2 : 1;
    if (state == 0)
      state = mapState;
    else if (mapState != state)
      return 3;
  }
  return state;
}

void VrmDocumentView::SetTissotAction() {
  // Only a uniform "on" switches off; a mixed selection is switched on. The type must be unsigned
  // short, not int, to match the type Read asks for.
  const unsigned short value = GetTissotMenuState() == 2 ? 0 : 1;
  const Objects changed = Differing(SelectedMaps(), K::TissotIndicatrices, value);
  if (changed.empty()) return;
  K::Settings changes;
  changes[K::TissotIndicatrices] = value;
  fController->DoSetMapSettings(changed, changes);
}

unsigned VrmDocumentView::GetMapQualityMenuState() const {
  unsigned state = 0;
  for (const std::shared_ptr<ModelObject>& map : SelectedMaps()) {
    const unsigned short quality = Read<unsigned short>(map, K::RenderQuality);
    // Qualities 0 and 1 have bits of their own, and all higher ones share bit 4. Bit 8 marks
    // disagreement: maps of quality 0 and 1 give 1 | 2 | 8 = 11. Once bit 8 is set, state equals
    // no single bit, so later maps can only add theirs.
    const unsigned bit = quality == 0 ? 1 : quality == 1 ? 2 : 4;
    if (state == 0)
      state = bit;
    else if (state != bit)
      state |= bit | 8;
  }
  return state;
}

void VrmDocumentView::SetMapQualityAction(unsigned short quality) {
  const Objects changed = Differing(SelectedMaps(), K::RenderQuality, quality);
  if (changed.empty()) return;
  K::Settings changes;
  changes[K::RenderQuality] = quality;
  fController->DoSetMapSettings(changed, changes);
}

std::map<unsigned, unsigned> VrmDocumentView::GetInterruptionsMenuState() const {
  std::map<unsigned, unsigned> state;
  if (GetSelection().empty()) return state;
  std::set<IInterruption::Styles> styles;
  for (const std::shared_ptr<ModelObject>& map : SelectedMaps()) {
    unsigned count = 0;
    bool northern = false;
    // Count and formulation are dropped here, so gores of 8 and gores of 12 still agree and show
    // as on.
    styles.insert(IInterruption::Analyze(Read<InterruptionPtr>(map, K::Interruptions), count, northern));
  }
  // The loop takes Sinoidal as the highest style; one numbered above it would get no entry.
  for (unsigned code = 0; code <= unsigned(IInterruption::Styles::Sinoidal); ++code)
    state[code] = styles.count(IInterruption::Styles(code)) ? AgreementOf(styles) : kOff;
  return state;
}

void VrmDocumentView::SetInterruptionsAction(IInterruption::Styles style) {
  const Objects maps = SelectedMaps();
  const LobeSurvey survey = SurveyLobes(maps);
  unsigned count = 0;
  bool northern = false;
  InterruptionPtr wanted;
  if (CountsLobes(style)) {
    // Cancel leaves every map as it was.
    if (!AskLobes(style, survey, count, northern, wanted)) return;
  } else {
    try {
      // Styles without lobes are built with count 0 and northern false; a refusal is posted, and
      // no map is changed.
      wanted = IInterruption::Construct(style, count, northern);
    } catch (const std::exception& e) {
      ErrorMessages::Pending::PostException(e);
      return;
    }
  }
  Objects changed;
  for (const std::shared_ptr<ModelObject>& map : maps) {
    unsigned mapCount = 0;
    bool mapNorthern = false;
    const IInterruption::Styles mapStyle =
        IInterruption::Analyze(Read<InterruptionPtr>(map, K::Interruptions), mapCount, mapNorthern);
    // Differing would compare pointers, and wanted is a new object, so the analyzed values are
    // compared instead. The count matters only for gores and rosettes, the formulation only for
    // rosettes. If a northern rosette of 12 is wanted, a southern rosette of 12 and gores of 12
    // are changed, while a northern rosette of 12 is left alone.
    if (mapStyle != style || (CountsLobes(style) && mapCount != count) ||
        (style == IInterruption::Styles::Rosette && mapNorthern != northern))
      changed.push_back(map);
  }
  if (changed.empty()) return;
  K::Settings changes;
  changes[K::Interruptions] = wanted;
  fController->DoSetMapSettings(changed, changes);
}
