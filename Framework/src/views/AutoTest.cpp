/*
 * Fills a document with test maps one step at a time, keeping the run's state in namespace
 * variables between heartbeats. Start reads the settings, collects the projection names and arms
 * the run by storing the model weakly. Heartbeat then places one map per call, provided that no
 * rendered object is registered, and steps through the map kinds of a projection before it goes on
 * to the next name. A row that reaches the x limit is centred, labelled and followed by a new one;
 * the last row gets the same treatment when the names run out. Clearing the weak pointer ends the
 * run, and Finished tests just that.
 */
#include "AutoTest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "DynamicUI.h"
#include "DocumentController.h"
#include "ErrorMessages.h"
#include "MapSettings.h"
#include "Model.h"
#include "Parsing.h"
#include "ProjectionClass.h"
#include "ProjectionHierarchy.h"
#include "ThreadRenderedObjectManager.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"

namespace AutoTest {

// Weak, so that a run does not keep a closed document alive. An expired or empty pointer means
// that no run is armed.
std::weak_ptr<Model> gModelToAddTo;
std::vector<UTF8String> gProjectionFullNames;
std::vector<UTF8String> gExclusions;
uint64_t gNextIndexToAdd = 0;
uint32_t gFirstTestIndex = 0;
uint32_t gLastTestIndex = 99999;
// The requested map kinds as bits. gMask holds the single bit of the kind to be placed next.
uint32_t gMode = 0;
uint32_t gMask = 0;
double testScale = 1.0;
double gXLimit = 0;
double g11 = 0, g12 = 0, g21 = 0, g22 = 0;
std::vector<double> gCenterOffset;
uint16_t gQuality = 0;
double gResolution = 0;
bool gHasResolution = false;
double gXPosition = 0, gYPosition = 0;
// The tallest map of the current row. It sets both the centring of that row and the distance to
// the next, so it may be reset only after both are done.
double gBiggestLineHeight = 0;
// The maps of the row not yet centred and labelled. These are strong references, so the list has
// to be emptied when a run ends or its objects would live on.
std::vector<std::shared_ptr<ModelObject>> gLineObjects;

namespace {

const char* const kCentralCylindric = "central cylindric";

std::shared_ptr<DynamicUI::TextControl> Field(DynamicUI::Dialog& dialog, const char* title, const char* text) {
  auto control = std::make_shared<DynamicUI::TextControl>(true);
  control->SetTitle(UTF8String(title));
  control->SetText(UTF8String(text));
  dialog.AddControl(control);
  return control;
}

// Parses into a local, so a text that fails to parse yields the fallback whatever the parser left
// in the variable.
double DoubleOr(const DynamicUI::TextControl& field, double fallback) {
  double value = 0;
  return Parsing::Double(field.GetText(), value) ? value : fallback;
}

uint32_t UnsignedOr(const DynamicUI::TextControl& field, uint32_t fallback) {
  unsigned value = 0;
  return Parsing::Unsigned(field.GetText(), value) ? value : fallback;
}

bool ReadsDouble(const UTF8String& text) {
  double value = 0;
  return Parsing::Double(text, value);
}

bool ReadsUnsigned(const UTF8String& text) {
  unsigned value = 0;
  return Parsing::Unsigned(text, value);
}

// A blank text gives no pieces, and all_of accepts an empty list, so blank reads as valid.
// Otherwise each piece between commas or semicolons must parse as an angle.
bool ReadsOffset(const UTF8String& text) {
  std::vector<UTF8String> pieces;
  if (!text.Units().empty()) Parsing::Split(text, pieces, UTF8String(",;"));
  double degrees = 0;
  return std::all_of(pieces.begin(), pieces.end(),
                     [&degrees](const UTF8String& piece) { return Parsing::DMS(piece, degrees); });
}

bool ReadsResolution(const UTF8String& text) { return text.Units().empty() || ReadsDouble(text); }

void FillProjectionFullNames(std::vector<UTF8String>& names) {
  names.clear();
  ProjectionHierarchy::GetOrderedUniqueFullNames(ProjectionHierarchy::ConstructCurrent(), names, &gExclusions);
}

// Raises for an object without a page item interface, which ends the run through Heartbeat's
// handler.
Rect2 DrawRectOf(const std::shared_ptr<ModelObject>& object) {
  const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(object);
  if (!item) throw std::runtime_error("Inappropriate object type for operation");
  return item->GetDrawRect();
}

Vector2 PageSizeOf(const std::shared_ptr<Model>& model) {
  return QueryInterface<IVrmDocument>(model->GetRootObject())->GetSize();
}

// Limits to the range from -limit to limit. A NaN comes out as limit, because std::min(limit, NaN)
// keeps its first argument.
double Clamp(double value, double limit) { return std::max(-limit, std::min(limit, value)); }

void ApplyCenterOffset(const std::shared_ptr<Model>& model, const std::shared_ptr<ModelObject>& map,
                       const UTF8String& name) {
  // The offset applies only when exactly three angles were read; the central cylindric projection
  // keeps its own centre.
  if (name.Units() == kCentralCylindric || gCenterOffset.size() != 3) return;
  if (gCenterOffset[0] == 0 && gCenterOffset[1] == 0 && gCenterOffset[2] == 0) return;  // NaN counts as not 0
  const std::shared_ptr<MapSettings::Class> settings = QueryInterface<MapSettings::Class>(map);
  if (!settings) return;
  const ProjectionCenter center = boost::any_cast<ProjectionCenter>(settings->Get(MapSettings::ProjectionCenter));
  // Offsets are in degrees and the centre in radians. Sums are clamped, not wrapped: longitude
  // 170° with an offset of 20° becomes 180°, not 170°W.
  const double radians = M_PI / 180;
  const ProjectionCenter moved(vrm::Latitude(Clamp(double(center.Phi()) + gCenterOffset[0] * radians, M_PI / 2)),
                               vrm::Longitude(Clamp(double(center.Lambda()) + gCenterOffset[1] * radians, M_PI)),
                               vrm::Radians(Clamp(double(center.Spin()) + gCenterOffset[2] * radians, M_PI)));
  MapSettings::Settings change;
  change[MapSettings::ProjectionCenter] = moved;
  DocumentController(model).DoSetMapSettings(map, change);
}

void PlaceOneMap(const std::shared_ptr<Model>& model) {
  // The loop below moves gMask up to the next requested kind: with mode 2 it goes from 1 to 2. It
  // relies on gMode having a bit at or above gMask, so a run must be started with at least one
  // kind.
  const double s = testScale;
  while ((gMode & gMask) == 0) gMask <<= 1;
  const std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  std::vector<std::shared_ptr<ModelObject>> children;
  group->GetAllChildren(children);
  // Counted before placing, because comparing the number of children afterwards is how this
  // function learns whether a map was added.
  const std::size_t before = children.size();
  const UTF8String& name = gProjectionFullNames[gNextIndexToAdd];
  std::printf("%d = %s\n", static_cast<int>(gNextIndexToAdd), name.Units().c_str());
  // Flushed before the placing begins, so the log already names the projection if that step does
  // not return.
  std::fflush(stdout);
  DocumentController(model).DoPlaceTestMap(gMode & gMask, name, 0, s);
  children.clear();
  group->GetAllChildren(children);
  if (children.size() <= before) {
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "childrenAfter > childrenBefore");
    throw std::runtime_error("Did't add, aborting test");
  }
  // A new object is expected at the front of the group's children; PlaceProjectionNames relies on
  // the same order for its labels.
  const std::shared_ptr<ModelObject> map = children.front();
  if (!QueryInterface<IVrmPageItem>(map)) {
    // Something else took the front: the run cannot lay it out.
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "item");
    throw std::runtime_error("Did't add, aborting test");
  }

  // Only departures from the plain case are collected: an identity matrix, a quality of 0 or an
  // absent resolution adds nothing. When nothing was collected, no settings command is issued.
  MapSettings::Settings settings;
  if (g11 != 1 || g12 != 0 || g21 != 0 || g22 != 1)
    settings[MapSettings::AffineTransformation] = std::make_tuple(g11, g12, g21, g22);
  if (gQuality != 0) settings[MapSettings::RenderQuality] = static_cast<unsigned short>(gQuality);
  if (gHasResolution) settings[MapSettings::PixelsPerPoint] = gResolution;
  if (!settings.empty()) DocumentController(model).DoSetMapSettings(map, settings);
  ApplyCenterOffset(model, map, name);

  const Vector2 page = PageSizeOf(model);
  // Measured after the settings and the centre offset, since both can change the map's extent, and
  // the layout needs the final one.
  const Rect2 r = DrawRectOf(map);
  gBiggestLineHeight = std::max(gBiggestLineHeight, r.y1 - r.y0);
  gLineObjects.push_back(map);
  // Shifts by the difference between the wanted and the current corner, so the result does not
  // depend on where the map was first placed.
  DocumentController(model).DoTranslate({map}, Vector2(gXPosition - r.x0, gYPosition - r.y0), true);
  const Rect2 moved = DrawRectOf(map);
  // The page only grows. At scale 1, a map ending at x = 500 on a page 520 wide widens it to 545,
  // while a page 600 wide keeps its width.
  DocumentController(model).DoDocumentSize(
      Vector2(std::max(page.x, moved.x1 + 45 * s), std::max(page.y, moved.y1 + 60 * s)));
  gXPosition = moved.x1 + 15 * s;

  // With mode 3 the mask runs 1, 2, 4; as 4 exceeds 3, the next projection starts again at 1.
  gMask <<= 1;
  if (gMask > gMode) {
    ++gNextIndexToAdd;
    gMask = 1;
    // Tested only once all kinds of a projection are placed, so its maps share a row, which may
    // therefore run past the limit.
    if (gXPosition >= gXLimit) {
      // The order matters: labels are placed from the centred rectangles, and both the centring
      // and the step to the next row read gBiggestLineHeight before it is cleared.
      AdjustHeights(model);
      PlaceProjectionNames(model);
      gLineObjects.clear();
      gXPosition = 10 * s;
      gYPosition += 60 * s + gBiggestLineHeight;
      gBiggestLineHeight = 0;
    }
  }
}

}  // namespace

// The maps of a row were placed with equal y0, so each is moved by half its shortfall: in a row
// 200 high, a map 120 high moves by 40.
void AdjustHeights(const std::shared_ptr<Model>& model) {
  for (const std::shared_ptr<ModelObject>& object : gLineObjects) {
    const Rect2 r = DrawRectOf(object);
    DocumentController(model).DoTranslate({object}, Vector2(0, (gBiggestLineHeight - (r.y1 - r.y0)) * 0.5), false);
  }
}

// Expects AdjustHeights to have run for the row, as labels do not follow maps that move later.
void PlaceProjectionNames(const std::shared_ptr<Model>& model) {
  for (const std::shared_ptr<ModelObject>& object : gLineObjects) {
    const Rect2 r = DrawRectOf(object);
    const std::shared_ptr<MapSettings::Class> settings = QueryInterface<MapSettings::Class>(object);
    if (object->GetClassID().Units() != "MapPageItem" || !settings || !settings->Have(MapSettings::Projection))
      continue;
    const UTF8String name = boost::any_cast<UTF8String>(settings->Get(MapSettings::Projection));
    const double scale = boost::any_cast<double>(settings->Get(MapSettings::NominalScale));
    const double radius = boost::any_cast<double>(settings->Get(MapSettings::ScaleToRadius));
    // The length of one degree of arc on the radius, times the nominal scale, times the 72 / 25.4
    // * 1000 points in a metre. Label size and gap thus follow the map's size: when scale times
    // radius is 0.02, t is about 0.99, the text about 17.8 points and the gap about 5.6.
    const double t = scale * 72 / 25.4 * 1000 / (360 / (radius * 2 * M_PI));
    DocumentController controller(model);
    // A refused text item costs only its own label; the rest of the row is still labelled.
    if (!controller.DoPlaceTextItem(name, UTF8String("Helvetica"), 18 * t)) continue;
    std::vector<std::shared_ptr<ModelObject>> children;
    VrmDocumentUtils::GetEnclosingGroupOf(model)->GetAllChildren(children);
    controller.DoTranslate({children.front()}, Vector2(r.x0, r.y1 + t * 144 / 25.4), false);
  }
}

void Start(const std::shared_ptr<Model>& model, unsigned mode) {
  const auto dialog = std::make_shared<DynamicUI::Dialog>();
  dialog->SetTitle(UTF8String("AutoTest"));
  const auto scale = Field(*dialog, "Scale Multiplier", "1.0");
  const auto limit = Field(*dialog, "XLimit (wrapping) points", "8575");
  const auto t11 = Field(*dialog, "transform[1,1]", "1.0");
  const auto t12 = Field(*dialog, "transform[1,2]", "0.0");
  const auto t21 = Field(*dialog, "transform[2,1]", "0.0");
  const auto t22 = Field(*dialog, "transform[2,2]", "1.0");
  const auto offset = Field(*dialog, "ProjCenterOffset +phi,+lambda,+spin", "0\xC2\xB0, 0\xC2\xB0, 0\xC2\xB0");
  const auto quality = std::make_shared<DynamicUI::PopUpControl>();
  quality->SetTitle(UTF8String("Quality"));
  for (const char* choice : {"Draft", "Proof", "Final"}) quality->AddChoice(UTF8String(choice));
  dialog->AddControl(quality);
  const auto resolution = Field(*dialog, "Resolution pixels/pt (blank=default)", "");
  const auto first = Field(*dialog, "First test index", "0");
  const auto last = Field(*dialog, "Last test index", "99999");
  if (!DynamicUI::RunDialog(dialog)) return;

  // The run's variables are first written here, after the dialog was confirmed, so an earlier run
  // survives a cancelled dialog intact.
  testScale = DoubleOr(*scale, 1.0);
  gXLimit = DoubleOr(*limit, 8575);
  g11 = DoubleOr(*t11, 1);
  g12 = DoubleOr(*t12, 0);
  g21 = DoubleOr(*t21, 0);
  g22 = DoubleOr(*t22, 1);
  gCenterOffset.clear();
  std::vector<UTF8String> pieces;
  if (!offset->GetText().Units().empty()) Parsing::Split(offset->GetText(), pieces, UTF8String(",;"));
  for (const UTF8String& piece : pieces) {
    double degrees = 0;
    if (!Parsing::DMS(piece, degrees)) {
      // One unreadable angle discards those already read, so a partly valid text moves no centre.
      gCenterOffset.clear();
      break;
    }
    gCenterOffset.push_back(degrees);
  }
  gQuality = static_cast<uint16_t>(quality->GetCurrentSelection());
  // A text that does not parse, such as a blank one, leaves the flag false, and the maps then keep
  // their own resolution.
  gHasResolution = Parsing::Double(resolution->GetText(), gResolution);
  gFirstTestIndex = UnsignedOr(*first, 0);
  gLastTestIndex = UnsignedOr(*last, 99999);

  // Collected anew for each run, so names excluded after this point first count in the next one.
  FillProjectionFullNames(gProjectionFullNames);
  gLineObjects.clear();
  gModelToAddTo = model;
  gNextIndexToAdd = gFirstTestIndex;
  gMode = mode;
  gMask = 1;
  gXPosition = gYPosition = 30 * testScale;
  gBiggestLineHeight = 0;
}

// The titles must match those given to the fields in Start, as they are the only link between the
// two. An unknown title reads nothing and gives false.
bool FieldReads(const UTF8String& title, const UTF8String& text) {
  static const std::pair<const char*, bool (*)(const UTF8String&)> kReaders[] = {
      {"Scale Multiplier", &ReadsDouble},
      {"XLimit (wrapping) points", &ReadsDouble},
      {"transform[1,1]", &ReadsDouble},
      {"transform[1,2]", &ReadsDouble},
      {"transform[2,1]", &ReadsDouble},
      {"transform[2,2]", &ReadsDouble},
      {"ProjCenterOffset +phi,+lambda,+spin", &ReadsOffset},
      {"Resolution pixels/pt (blank=default)", &ReadsResolution},
      {"First test index", &ReadsUnsigned},
      {"Last test index", &ReadsUnsigned}};
  for (const auto& [field, reads] : kReaders)
    if (title.Units() == field) return reads(text);
  return false;
}

void Heartbeat() {
  // The locked pointer keeps the document alive for the whole tick, even if the placing drops
  // other references to it.
  const std::shared_ptr<Model> model = gModelToAddTo.lock();
  if (!model) {
    gLineObjects.clear();
    gModelToAddTo.reset();
    return;
  }
  try {
    // The last index is an exclusive bound: first 10 and last 20 place the projections 10 to 19.
    if (gNextIndexToAdd < gProjectionFullNames.size() && gNextIndexToAdd < gLastTestIndex) {
      // Waits for rendering in any document, not just the run's own, and tries again at the next
      // tick.
      if (ThreadRenderedObjectManager::Instance()->HasAnyRegisteredObjects()) return;
      PlaceOneMap(model);
      return;
    }
    // Finishes the row that never reached the limit. If the last map has just completed a row, the
    // list is empty and both calls do nothing.
    AdjustHeights(model);
    PlaceProjectionNames(model);
    gLineObjects.clear();
    gModelToAddTo.reset();
  } catch (const cancel_exception&) {
    gModelToAddTo.reset();
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
    gModelToAddTo.reset();
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
    gModelToAddTo.reset();
  }
}

void Stop(const std::shared_ptr<Model>& model) {
  // A run on another document goes on, yet the given model's rendering is cancelled below in
  // either case.
  if (gModelToAddTo.lock() == model) {
    gLineObjects.clear();
    gModelToAddTo.reset();
  }
  std::vector<std::shared_ptr<IThreadRenderedObject>> rendering;
  ThreadRenderedObjectManager::Instance()->GetRegisteredObjectsInModel(model, rendering);
  for (const auto& object : rendering) object->CancelRendering();
}

bool Finished() { return !gModelToAddTo.lock(); }

// Builds the list in a local and swaps it in at the end, so out is unchanged if the catalogue
// raises.
void GetUniqueProjectionNames(std::vector<UTF8String>& out) {
  std::vector<UTF8String> names;
  FillProjectionFullNames(names);
  out.swap(names);
}

void Exclude(const UTF8String& name) { gExclusions.push_back(name); }

}  // namespace AutoTest
