// The graticule dialog: which lines are drawn and how they are spaced, the tropics and
// polar circles, the pruning of meridians near each pole, the origins and offsets, and
// the lists of extra and of suppressed lines. OK builds a new description.
#include <cmath>
#include <exception>
#include <vector>

#include "CoreUIAlerts.h"
#include "CoreUIFields.h"
#include "DialogFrame.h"
#include "DialogControllers.h"
#include "Formatting.h"
#include "MapDialogs.h"

namespace {

// The outlets of one pruning and the messages of its checks.
struct Pruning {
  // Names of the check box and the two text fields, used both to create the controls and to enable
  // or disable them later.
  const char* prune;
  const char* degrees;
  const char* retain;
  // Title of the check box, and also the start of the labels of the two text fields.
  const char* title;
  const char* retainMessage;
  const char* degreesMessage;
};

// The order is relied on throughout: even entries are primary, each odd entry is the secondary of
// the one before it, and north comes before south. The setters, the getters and the press handlers
// all pick by this index, so reordering the table would mix up the poles or the levels.
const Pruning kPrunings[4] = {
    {"northPolePrimaryPrune", "northPolePrimaryDegrees", "northPolePrimaryRetain", "North pole primary pruning",
     "Primary north prune retain count must be a non-negative integer",
     "Primary north prune degrees must be between 0 and 180 inclusive"},
    {"northPoleSecondaryPrune", "northPoleSecondaryDegrees", "northPoleSecondaryRetain",
     "North pole secondary pruning", "Secondary north prune retain count must be a non-negative integer",
     "Secondary north prune degrees must be between 0 and 180 inclusive"},
    {"southPolePrimaryPrune", "southPolePrimaryDegrees", "southPolePrimaryRetain", "South pole primary pruning",
     "Primary south prune retain count must be a non-negative integer",
     "Primary south prune degrees must be between 0 and 180 inclusive"},
    {"southPoleSecondaryPrune", "southPoleSecondaryDegrees", "southPoleSecondaryRetain",
     "South pole secondary pruning", "Secondary south prune retain count must be a non-negative integer",
     "Secondary south prune degrees must be between 0 and 180 inclusive"},
};

// Fills its controls from the input graticule and never edits that object. The check boxes enable
// and disable the controls that depend on them, in a chain from meridians to primary to secondary
// pruning. OkPress reads everything into a new graticule and closes the dialog only if each value
// is accepted.
class GraticuleController : public CoreUI::DialogController {
 public:
  GraticuleController(const GraticuleDialogInput* input, GraticuleDialogOutput* output)
      : DialogController(UTF8String("Graticule")), input(input), output(output) {}

 protected:
  void BuildWindow() override {
    SetTitle(UTF8String("Graticule"));
    AddCheckBox("drawParallels", UTF8String("Draw parallels"), [this] { DrawParallelsPress(); });
    latitudeSpacing = AddTextField("latitudeSpacing", UTF8String("Latitude spacing"));
    AddCheckBox("tropics", UTF8String("Tropics"), nullptr);
    AddCheckBox("polarCircles", UTF8String("Polar circles"), nullptr);
    latitudeOrigin = AddTextField("latitudeOrigin", UTF8String("Origin of latitude spacing"));
    additionalParallels = AddTextField("additionalParallels", UTF8String("Additional parallels"));
    excludedParallels = AddTextField("excludedParallels", UTF8String("Excluded parallels"));
    AddCheckBox("drawMeridians", UTF8String("Draw meridians"), [this] { DrawMeridiansPress(); });
    longitudeSpacing = AddTextField("longitudeSpacing", UTF8String("Longitude spacing"));
    for (int i = 0; i < 4; ++i) {
      const Pruning& p = kPrunings[i];
      // The index is captured by value because the handler runs long after the loop has ended. Its
      // parity chooses the handler: 0 and 2 are primary, 1 and 3 secondary.
      AddCheckBox(p.prune, UTF8String(p.title), [this, i] { i % 2 == 0 ? PrimaryPress(i) : SecondaryPress(i); });
      pruneDegrees[i] = AddTextField(p.degrees, UTF8String(p.title) + " degrees");
      pruneRetain[i] = AddTextField(p.retain, UTF8String(p.title) + " retain count");
    }
    primeMeridianOffset = AddTextField("primeMeridianOffset", UTF8String("Prime meridian offset"));
    longitudeOrigin = AddTextField("longitudeOrigin", UTF8String("Origin of longitude spacing"));
    additionalMeridians = AddTextField("additionalMeridians", UTF8String("Additional meridians"));
    excludedMeridians = AddTextField("excludedMeridians", UTF8String("Excluded meridians"));
    AddOkayCancel();
  }

  void WindowDidLoad() override { PopulateAllFields(); }

  void OkPress() override {
    // Each step sets one setting; the first that fails is reported and the dialog stays.
    output->graticule = Graticule::New(vrm::DegreesLatitude(15), vrm::DegreesLongitude(15));
    // The new graticule sits in the output from the start and is filled step by step. After a
    // refusal it may be partly set, but the next press of OK begins again with a fresh one.
    Graticule::Class& g = *output->graticule;
    // Read only in the catch block, to tell which field caused an exception. Null means that no
    // particular field is to blame.
    void* at = nullptr;  // the field whose value is being set
    try {
      g.SetGraticuleEnable(State("drawParallels"), State("drawMeridians"));
      double v = 0;
      // The negated range also rejects NaN. Zero is excluded because lines need a distance between
      // them, while 180 itself is accepted.
      if (!GetUIDMSValue(latitudeSpacing, v) || !(v > 0 && v <= 180))
        return Refuse(UTF8String("Latitude spacing must be larger than 0 and less than or equal to 180"),
                      latitudeSpacing);
      // Set just before the call that may throw, so that the exception is reported at this field.
      at = latitudeSpacing;
      g.SetParallelSpacing(vrm::DegreesLatitude(v));
      if (!GetUIDMSValue(longitudeSpacing, v) || !(v > 0 && v <= 360))
        return Refuse(UTF8String("Longitude spacing must be larger than 0 and less than or equal to 360"),
                      longitudeSpacing);
      at = longitudeSpacing;
      g.SetMeridianSpacing(vrm::DegreesLongitude(v));
      // The steps from here on are not tied to a field, so a later exception must not be blamed on
      // the longitude spacing.
      at = nullptr;
      g.SetTropics(State("tropics"));
      g.SetPolarCircles(State("polarCircles"));
      for (int i = 0; i < 4; ++i) {
        const Pruning& p = kPrunings[i];
        // A secondary pruning is on only under its primary one.
        const bool on = State(p.prune) && (i % 2 == 0 || State(kPrunings[i - 1].prune));
        unsigned count = 0;
        // Count and angle are checked even when the pruning is off, because the setters below
        // receive them either way.
        if (!GetUIUnsignedValue(pruneRetain[i], count)) return Refuse(UTF8String(p.retainMessage), pruneRetain[i]);
        if (!GetUIDMSValue(pruneDegrees[i], v) || !(v >= 0 && v <= 180))
          return Refuse(UTF8String(p.degreesMessage), pruneDegrees[i]);
        // Within this loop the name means the angle and hides the outer pointer, which stays null.
        const vrm::DegreesLatitude at(v);
        // The cases follow the order of kPrunings.
        switch (i) {
          case 0: g.SetPrimaryPruningNorth(on, count, at); break;
          case 1: g.SetSecondaryPruningNorth(on, count, at); break;
          case 2: g.SetPrimaryPruningSouth(on, count, at); break;
          default: g.SetSecondaryPruningSouth(on, count, at); break;
        }
      }
      // The absolute value covers both signs at once, so -180 and 180 both pass. A NaN fails the
      // comparison and is refused.
      if (!GetUIDMSLongitudeValue(primeMeridianOffset, v) || !(std::fabs(v) <= 180))
        return Refuse(UTF8String("Prime meridian offset must be between -180 and 180 inclusive"), primeMeridianOffset);
      g.SetPrimeMeridian(vrm::DegreesLongitude(v));
      if (!GetUIDMSLatitudeValue(latitudeOrigin, v) || !(std::fabs(v) <= 90))
        return Refuse(UTF8String("Origin of latitude spacing must be between -90 and 90 inclusive"), latitudeOrigin);
      g.SetParallelOrigin(vrm::DegreesLatitude(v));
      if (!GetUIDMSLongitudeValue(longitudeOrigin, v) || !(std::fabs(v) <= 180))
        return Refuse(UTF8String("Origin of longitude spacing must be between -180 and 180 inclusive"),
                      longitudeOrigin);
      g.SetMeridianOrigin(vrm::DegreesLongitude(v));
      // A list is read whole: an entry that is no angle refuses it, so nothing typed
      // is dropped without a word.
      std::vector<double> lists[4];
      // Even places hold latitudes and odd places longitudes, first the additions and then the
      // exclusions. The parity test below and the four loops that hand the lists over depend on
      // this order.
      void* const fields[4] = {additionalParallels, additionalMeridians, excludedParallels, excludedMeridians};
      // All four lists are read before any entry is added, so a bad entry in the last one is found
      // before the graticule receives the first.
      for (int i = 0; i < 4; ++i) {
        const bool latitudes = i % 2 == 0;
        const bool read = latitudes ? GetUIDMSLatitudeValues(fields[i], lists[i])
                                    : GetUIDMSLongitudeValues(fields[i], lists[i]);
        // The label of the field completes the message, as in "Bad value for Excluded meridians."
        if (!read) return Refuse(Formatting::Substitute(UTF8String("Bad value for ^1."), LabelOf(fields[i])), fields[i]);
      }
      for (double d : lists[0]) g.AddParallel(vrm::DegreesLatitude(d));
      for (double d : lists[1]) g.AddMeridian(vrm::DegreesLongitude(d));
      for (double d : lists[2]) g.ExcludeParallel(vrm::DegreesLatitude(d));
      for (double d : lists[3]) g.ExcludeMeridian(vrm::DegreesLongitude(d));
    } catch (const std::exception& e) {
      // A value the description itself refuses (a spacing finer than it draws).
      return Refuse(UTF8String(e.what()), at);
    }
    StopModal(1);
  }

 private:
  // Finds the label a control was created with, or an empty string if the handle is not known.
  UTF8String LabelOf(void* field) {
    const CoreUI::WindowControl* control = ByHandle(field);
    return control ? control->label : UTF8String();
  }

  void PopulateAllFields() {
    const Graticule::Class& g = *input->graticule;
    SetState("drawParallels", g.ParallelsEnabled());
    SetState("drawMeridians", g.MeridiansEnabled());
    SetUIDMSValue(latitudeSpacing, g.ParallelSpacing().Value());
    SetUIDMSValue(longitudeSpacing, g.MeridianSpacing().Value());
    SetState("tropics", g.DrawTropics());
    SetState("polarCircles", g.DrawPolarCircles());
    // Each getter returns whether the pruning is on and delivers its count and angle through the
    // arguments. Both are shown even for a pruning that is off, so that OkPress finds readable
    // values in those fields.
    for (int i = 0; i < 4; ++i) {
      unsigned count = 0;
      vrm::DegreesLatitude at(0);
      const bool on = i == 0   ? g.PrimaryPruningNorth(count, at)
                      : i == 1 ? g.SecondaryPruningNorth(count, at)
                      : i == 2 ? g.PrimaryPruningSouth(count, at)
                               : g.SecondaryPruningSouth(count, at);
      SetState(kPrunings[i].prune, on);
      SetUIDMSValue(pruneDegrees[i], at.Value());
      SetUIUnsignedValue(pruneRetain[i], count);
    }
    SetUIDMSLongitudeValue(primeMeridianOffset, g.PrimeMeridian().Value());
    SetUIDMSLatitudeValue(latitudeOrigin, g.ParallelOrigin().Value());
    SetUIDMSLongitudeValue(longitudeOrigin, g.MeridianOrigin().Value());
    // Unwraps a list of latitudes or longitudes into plain numbers. It is generic because the two
    // use different types.
    const auto degrees = [](const auto& list) {
      std::vector<double> out;
      for (const auto& each : list) out.push_back(each.Value());
      return out;
    };
    SetUIDMSLatitudeValues(additionalParallels, degrees(g.ParallelAdditions()));
    SetUIDMSLatitudeValues(excludedParallels, degrees(g.ParallelExclusions()));
    SetUIDMSLongitudeValues(additionalMeridians, degrees(g.MeridianAdditions()));
    SetUIDMSLongitudeValues(excludedMeridians, degrees(g.MeridianExclusions()));
    // The handlers read the check boxes, so they run once the states are set. This gives the
    // controls the right enabling on opening, before anything is pressed.
    DrawParallelsPress();
    DrawMeridiansPress();
  }

  void DrawParallelsPress() {
    const bool on = State("drawParallels");
    for (const char* outlet :
         {"latitudeSpacing", "tropics", "polarCircles", "latitudeOrigin", "additionalParallels", "excludedParallels"})
      SetEnabled(outlet, on);
  }

  // The pruning fields and the secondary check boxes are missing from this list on purpose of the
  // chain: PrimaryPress decides about them, since they depend on more than this one box.
  void DrawMeridiansPress() {
    const bool on = State("drawMeridians");
    for (const char* outlet : {"longitudeSpacing", "northPolePrimaryPrune", "southPolePrimaryPrune",
                               "primeMeridianOffset", "longitudeOrigin", "additionalMeridians", "excludedMeridians"})
      SetEnabled(outlet, on);
    PrimaryPress(0);
    PrimaryPress(2);
  }

  // i: 0 north, 2 south.
  void PrimaryPress(int i) {
    const bool e = State(kPrunings[i].prune) && State("drawMeridians");
    SetEnabled(kPrunings[i].degrees, e);
    SetEnabled(kPrunings[i].retain, e);
    SetEnabled(kPrunings[i + 1].prune, e);
    // The secondary fields depend on the primary box too, so they are refreshed whenever it
    // changes.
    SecondaryPress(i + 1);
  }

  // i: 1 north, 3 south.
  void SecondaryPress(int i) {
    // All three boxes must be checked. Disabling leaves the check marks themselves alone, so a
    // secondary choice returns when its primary is switched on again.
    const bool e = State(kPrunings[i].prune) && State(kPrunings[i - 1].prune) && State("drawMeridians");
    SetEnabled(kPrunings[i].degrees, e);
    SetEnabled(kPrunings[i].retain, e);
  }

  const GraticuleDialogInput* input;
  GraticuleDialogOutput* output;
  void *latitudeSpacing = nullptr, *longitudeSpacing = nullptr, *primeMeridianOffset = nullptr,
       *latitudeOrigin = nullptr, *longitudeOrigin = nullptr, *additionalParallels = nullptr,
       *additionalMeridians = nullptr, *excludedParallels = nullptr, *excludedMeridians = nullptr;
  // Text field handles, indexed like kPrunings.
  void* pruneDegrees[4] = {};
  void* pruneRetain[4] = {};
};

}  // namespace

// Registers the controller under the same name that its constructor gives to the base class.
void Platform::InstallGraticuleController() {
  CoreUI::InstallDialogController<GraticuleController, GraticuleDialogInput, GraticuleDialogOutput>("Graticule");
}
