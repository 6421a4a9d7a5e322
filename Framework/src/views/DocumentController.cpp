/*
 * Carries out edits on a document's model, each as one transaction that is committed whole or not
 * at all. The commands pass their steps as a lambda to Do, and the steps report trouble by
 * throwing; RunInTransaction turns that into a posted error and false. Objects are children of one
 * enclosing group, where index 0 is the front, and ZOrderize brings a caller's selection into that
 * order before it is moved. Many commands change the model first and check the document boundary
 * afterwards, which works only because a throw keeps the transaction from being committed.
 */
#include "DocumentController.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ErrorMessages.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "MapPageItem.h"
#include "MapPageItemChurnDescriptor.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "PlacedImage.h"
#include "Preferences.h"
#include "ProjectionSetup.h"
#include "SpecialSettings.h"
#include "TestMap.h"
#include "TextPageItem.h"
#include "ThreadStuff.h"
#include "VectorTestItem.h"
#include "VrmDocument.h"
#include "VrmPageItem.h"

namespace {

const char* const kOnlyTopLevel = "Only operates on top-level objects";
const char* const kNoMapSettings = "Object has no map settings to change.";

// Never answers null: an object that is no page item ends the whole command by the exception, so
// callers use the result at once.
std::shared_ptr<IVrmPageItem> PageItem(const std::shared_ptr<ModelObject>& object) {
  std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(object);
  if (!item) throw Formatting::Exception("Only operates on page items");
  return item;
}

std::shared_ptr<MapSettings::Class> MapSettingsOf(const std::shared_ptr<ModelObject>& object) {
  std::shared_ptr<MapSettings::Class> settings = QueryInterface<MapSettings::Class>(object);
  // Both interfaces are required, so a caller that got the settings can go on to ask PageItem for
  // the same object without a throw.
  if (!settings || !QueryInterface<IVrmPageItem>(object)) throw Formatting::Exception(kNoMapSettings);
  return settings;
}

// Gives the position at the moment of the call; any move in the group may change it, so loops that
// move objects ask again for each one.
unsigned IndexIn(const std::shared_ptr<ModelObject>& group, const std::shared_ptr<ModelObject>& object) {
  unsigned index = 0;
  if (!group->FindChild(object, &index)) throw Formatting::Exception(kOnlyTopLevel);
  return index;
}

}  // namespace

// The page size limits, read anew by every command; the minimum is tested first.
DocumentController::PageSides DocumentController::RefusedPageSides(const Vector2& size) {
  const double min = SpecialSettings::GetDocumentMinLinearPoints();
  const double max = SpecialSettings::GetDocumentMaxLinearPoints();
  // Written as !(x >= min) so that a NaN side is refused too, as every comparison with NaN is
  // false. With limits 100 and 1000, a size of 50 by 2000 reports the width alone: a side that is
  // too large is named only when neither is too small.
  const PageSides small{!(size.x >= min), !(size.y >= min)};
  return small.width || small.height ? small : PageSides{size.x > max, size.y > max};
}

namespace {

void CheckPageSize(const Vector2& size, const char* tooSmall, const char* tooLarge) {
  const double min = SpecialSettings::GetDocumentMinLinearPoints();
  const DocumentController::PageSides sides = DocumentController::RefusedPageSides(size);
  if (!sides.width && !sides.height) return;
  // Some side is refused by now; the minimum is tested again only to choose the message, in the
  // same order as RefusedPageSides uses.
  if (!(size.x >= min) || !(size.y >= min))
    throw Formatting::Exception(UTF8String(tooSmall), VrmPrefs::UserDistanceString(min));
  throw Formatting::Exception(UTF8String(tooLarge),
                              VrmPrefs::UserDistanceString(SpecialSettings::GetDocumentMaxLinearPoints()));
}

std::shared_ptr<IVrmDocument> DocumentOf(const std::shared_ptr<Model>& model) {
  if (!model) throw Formatting::Exception("The document is no longer open");
  std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(model->GetRootObject());
  if (!document) throw Formatting::Exception("The model holds no document");
  return document;
}

}  // namespace

DocumentController::DocumentController(std::shared_ptr<Model> model) : fModel(model) {}

DocumentController::~DocumentController() = default;

// Null once the document is gone: the controller does not keep the model alive, so each use has to
// check.
std::shared_ptr<Model> DocumentController::GetModel() const { return fModel.lock(); }

std::shared_ptr<ModelObject> DocumentController::GetEnclosingGroup() const {
  const std::shared_ptr<Model> model = GetModel();
  if (!model) throw Formatting::Exception("The document is no longer open");
  std::shared_ptr<ModelObject> group = VrmDocumentUtils::GetEnclosingGroupOf(model);
  if (!group) throw Formatting::Exception("The document has no enclosing group");
  return group;
}

void DocumentController::HandleExceptionDuringDo(const std::exception& e) { ErrorMessages::Pending::PostException(e); }

void DocumentController::HandleUnknownExceptionDuringDo() { ErrorMessages::Pending::PostUnknownException(); }

// The function pointer and context let one compiled body serve commands of any closure type.
// Commit is reached only when call returns; whatever it throws leaves the block with the
// transaction uncommitted.
bool DocumentController::RunInTransaction(void (*call)(void*), void* context) {
  try {
    const std::shared_ptr<Model> model = GetModel();
    if (!model) throw Formatting::Exception("The document is no longer open");
    ExceptionSafeModelTransaction transaction(model);
    call(context);
    transaction.Commit();
  } catch (const cancel_exception&) {
    // A cancel is the user's wish and no error, so nothing is posted: false does not always come
    // with a message.
    return false;
  } catch (const std::exception& e) {
    HandleExceptionDuringDo(e);
    return false;
  } catch (...) {
    HandleUnknownExceptionDuringDo();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Z-order and the document boundary

void DocumentController::ZOrderize(const Objects& objects, Objects& out) const {
  // Sorted copies are used for the lookups, in pointer order, while children keeps the group's
  // order for the result.
  Objects given(objects);
  std::sort(given.begin(), given.end());
  Objects children;
  GetEnclosingGroup()->GetAllChildren(children);
  Objects sortedChildren(children);
  std::sort(sortedChildren.begin(), sortedChildren.end());
  Objects strangers;
  // set_difference counts occurrences: an object given twice is in the group once, so the second
  // copy is left over as a stranger and the command is refused, just as for an object inside a
  // nested group.
  std::set_difference(given.begin(), given.end(), sortedChildren.begin(), sortedChildren.end(),
                      std::back_inserter(strangers));
  if (!strangers.empty()) throw Formatting::Exception(kOnlyTopLevel);
  out.clear();
  // Walking the children, not the selection, gives the front-to-back order whatever order the
  // caller used. For children A, B, C and the selection C, A the result is A, C.
  for (const std::shared_ptr<ModelObject>& child : children)
    if (std::binary_search(given.begin(), given.end(), child)) out.push_back(child);
}

// The page less 5 on every side, so that an object must reach a little way into the page to count
// as on it. A page from 0 to 100 gives 5 to 95.
Rect2 DocumentController::GetDocumentObjectBoundary() const {
  const Rect2 page = DocumentOf(GetModel())->GetRect();
  return Rect2(page.x0 + 5, page.y0 + 5, page.x1 - 5, page.y1 - 5);
}

UTF8String DocumentController::GetObjectsOutsideDocumentBoundaryErrorString() {
  return UTF8String("The requested action would cause one or more objects to leave the document area.");
}

// Outside means having no overlap at all with the inset page; an object that hangs over the edge
// passes. On a page 100 wide, one from 96 to 120 is outside though 4 of it lie on the page.
// Children that are no page items are passed over.
bool DocumentController::AnyObjectsOutsideDocumentBoundary() const {
  const Rect2 boundary = GetDocumentObjectBoundary();
  Objects children;
  GetEnclosingGroup()->GetAllChildren(children);
  for (const std::shared_ptr<ModelObject>& child : children) {
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(child);
    if (item && !item->GetDrawRect().Intersects(boundary)) return true;
  }
  return false;
}

// Looks at all children of the enclosing group, not only those a command touched: an object that
// was outside before makes the command fail as well, unless the command brings it back.
void DocumentController::ThrowIfObjectsOutsideDocumentBoundary() const {
  if (AnyObjectsOutsideDocumentBoundary()) throw Formatting::Exception(GetObjectsOutsideDocumentBoundaryErrorString());
}

void DocumentController::ForceObjectsInsideDocumentBoundary(const Objects& objects) const {
  const Rect2 boundary = GetDocumentObjectBoundary();
  for (const std::shared_ptr<ModelObject>& object : objects) {
    const std::shared_ptr<IVrmPageItem> item = QueryInterface<IVrmPageItem>(object);
    if (!item) continue;
    const Rect2 r = item->GetDrawRect();
    // Puts the top left corner of the draw rectangle on that of the boundary, in both directions,
    // even if the object was out in only one. Objects that overlap the boundary are not moved.
    if (!r.Intersects(boundary)) item->Translate(Vector2(boundary.x0 - r.x0, boundary.y0 - r.y0));
  }
}

bool DocumentController::DoBringToFront(const Objects& objects) {
  return Do([&] {
    Objects ordered;
    ZOrderize(objects, ordered);
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    // Goes from the rearmost to the foremost, since each insertion at 0 pushes the earlier ones
    // back. For A, B, C, D with B and D chosen: D first gives D, A, B, C, then B gives B, D, A, C,
    // and B is still ahead of D.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) (*it)->MoveObjectInto(group, 0);
  });
}

bool DocumentController::DoSendToBack(const Objects& objects) {
  return Do([&] {
    Objects ordered;
    ZOrderize(objects, ordered);
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) (*it)->MoveObjectInto(group, ModelObject::kAppend);
  });
}

bool DocumentController::DoBringForward(const Objects& objects) {
  return Do([&] {
    Objects ordered;
    ZOrderize(objects, ordered);
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    for (unsigned i = 0; i < ordered.size(); ++i) {
      const unsigned b = IndexIn(group, ordered[i]);
      // Position i is the foremost the i-th chosen object can have, with the chosen ones before it
      // packed at the front. There it stays, or it would pass its neighbour in the selection: with
      // A and B chosen from A, B, C nothing moves. With B and D chosen from A, B, C, D the result
      // is B, A, D, C.
      if (b != i) ordered[i]->MoveObjectInto(group, b - 1);
    }
  });
}

bool DocumentController::DoSendBackward(const Objects& objects) {
  return Do([&] {
    Objects ordered;
    ZOrderize(objects, ordered);
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    // The mirror of DoBringForward: i starts at the last index and falls by one for each chosen
    // object, so those already packed at the back stay and keep their order. It is signed because
    // it can reach -1 when all children are chosen.
    int64_t i = int64_t(group->Children()) - 1;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it, --i) {
      const unsigned b = IndexIn(group, *it);
      if (int64_t(b) != i) (*it)->MoveObjectInto(group, b + 2);
    }
  });
}

bool DocumentController::DoGroup(const Objects& objects, std::shared_ptr<ModelObject>& newGroup) {
  return Do([&] {
    if (objects.size() < 2) throw Formatting::Exception("Can only group two or more objects");
    Objects ordered;
    ZOrderize(objects, ordered);
    if (ordered.size() < 2) throw Formatting::Exception("Can only group two or more objects");
    const std::shared_ptr<ModelObject> group = GetEnclosingGroup();
    // Taken before any object moves. Everything ahead of the foremost member stays, so the index
    // still holds when the group is put in: B and D grouped out of A, B, C, D give A, group, C.
    const unsigned g = IndexIn(group, ordered.front());
    const std::shared_ptr<ModelObject> created = ModelObject::CreateObject(GetModel(), ClassID("Group"));
    if (!created) throw Formatting::Exception("Cannot create a group");
    for (const std::shared_ptr<ModelObject>& object : ordered) object->MoveObjectInto(created, ModelObject::kAppend);
    if (const std::shared_ptr<VrmPageItemGroup> pageGroup = std::dynamic_pointer_cast<VrmPageItemGroup>(created))
      pageGroup->NotifyChildSetChange();
    created->MoveObjectInto(group, g);
    // Set last, so the caller's pointer is untouched when an earlier step throws.
    newGroup = created;
  });
}

void DocumentController::UngroupOne(const std::shared_ptr<ModelObject>& group, Objects& members) const {
  if (!group || !(group->GetClassID() == ClassID("Group"))) throw Formatting::Exception("Can only ungroup groups");
  const std::shared_ptr<ModelObject> enclosing = GetEnclosingGroup();
  const unsigned g = IndexIn(enclosing, group);
  // The group leaves first, which frees index g for its children. With X, group(a, b), Y and g =
  // 1, the rest is X, Y; inserting b and then a at 1 gives X, a, b, Y, so the children take the
  // group's place in their own order.
  group->MoveObjectInto(nullptr, 0);
  Objects children;
  group->GetAllChildren(children);
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->MoveObjectInto(enclosing, g);
  members.insert(members.end(), children.begin(), children.end());
}

bool DocumentController::DoUngroup(const Objects& groups, Objects& members) {
  return Do([&] {
    Objects ordered, collected;
    ZOrderize(groups, ordered);
    // Each call looks up its group's index anew, as ungrouping the one before has shifted those
    // behind it.
    for (const std::shared_ptr<ModelObject>& group : ordered) UngroupOne(group, collected);
    ThrowIfObjectsOutsideDocumentBoundary();
    // The result is collected apart and handed over only after the boundary check, so that a
    // refused command leaves the caller's list alone.
    members = collected;
  });
}

bool DocumentController::DoDelete(const Objects& objects) {
  return Do([&] { VrmDocumentUtils::OrphanObjectsAndChildren(objects); });
}

bool DocumentController::DoTranslate(const Objects& objects, const Vector2& delta, bool allowOutside) {
  return Do([&] {
    for (const std::shared_ptr<ModelObject>& object : objects) PageItem(object)->Translate(delta);
    // Checked once after all objects have moved, so passing positions do not matter, only where
    // they end.
    if (!allowOutside) ThrowIfObjectsOutsideDocumentBoundary();
  });
}

// ---------------------------------------------------------------------------
// Placing

std::shared_ptr<ModelObject> DocumentController::PlaceNew(const char* classID) const {
  const std::shared_ptr<ModelObject> object = ModelObject::CreateObject(GetModel(), ClassID(classID));
  if (!object) throw Formatting::Exception(UTF8String("Cannot construct class ^1."), UTF8String(classID));
  // New objects go to the front of the enclosing group. The object is in the document before its
  // caller fills it, so an error while filling must leave by an exception, to keep the empty
  // object from being committed.
  object->MoveObjectInto(GetEnclosingGroup(), 0);
  return object;
}

bool DocumentController::DoNewPlacedImage(const UTFString<UTF8StringTraits>& path) {
  return Do([&] { std::dynamic_pointer_cast<PlacedImage>(PlaceNew("PImage"))->AddLayer(path); });
}

bool DocumentController::DoAddLayerToPlacedImage(std::shared_ptr<ModelObject> image,
                                                 const UTFString<UTF8StringTraits>& path) {
  return Do([&] {
    const std::shared_ptr<PlacedImage> placed = std::dynamic_pointer_cast<PlacedImage>(image);
    if (!placed) throw Formatting::Exception("Can only add layers to images.");
    placed->AddLayer(path);
  });
}

bool DocumentController::DoSetPlacedImageResource(std::shared_ptr<ModelObject> image, double horizontal,
                                                  double vertical) {
  return Do([&] {
    const std::shared_ptr<PlacedImage> placed = std::dynamic_pointer_cast<PlacedImage>(image);
    if (!placed) throw Formatting::Exception("Can only set resolution for images.");
    placed->SetResolution(horizontal, vertical);
  });
}

bool DocumentController::DoNewPlacedVectorTest(const UTFString<UTF8StringTraits>& path) {
  return Do([&] { std::dynamic_pointer_cast<VectorTestItem>(PlaceNew("VectorTestItem"))->SetAIFile(path); });
}

bool DocumentController::DoNewPlacedVectorTest(std::shared_ptr<DisplayList> displayList, Rect2 rect,
                                               double resolution) {
  return Do([&] {
    std::dynamic_pointer_cast<VectorTestItem>(PlaceNew("VectorTestItem"))->SetData(displayList, rect, resolution);
  });
}

bool DocumentController::DoPlaceTestMap(unsigned kind, const UTFString<UTF8StringTraits>& projectionName,
                                        unsigned variant, double sizeFactor) {
  return Do([&] {
    const std::shared_ptr<MapPageItem> item = std::dynamic_pointer_cast<MapPageItem>(PlaceNew("MapPageItem"));
    MapPageItemChurnDescriptor::Map record;
    TestMap(MapPageItemChurnDescriptor::DescriptorKind(kind), projectionName, variant, record);
    // Set after TestMap has filled the record, so that the scale from sizeFactor is the one that
    // counts.
    record.pixelsPerDegree = ComputePixelsPerDegree(sizeFactor * kTestMapSize, 1.0,
                                                    FrameworkUtils::GetWorkingScreenPixelsPerPoint());
    item->SetDataAndStartRendering(std::make_shared<MapPageItemChurnDescriptor::Class>(record));
  });
}

bool DocumentController::DoPlaceNewMap(std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor) {
  return Do([&] {
    // Tested before PlaceNew, so no item is created for a missing descriptor.
    if (!descriptor) throw Formatting::Exception("There is no map to place.");
    std::dynamic_pointer_cast<MapPageItem>(PlaceNew("MapPageItem"))->SetDataAndStartRendering(descriptor);
  });
}

bool DocumentController::DoPlaceTextItem(const UTFString<UTF8StringTraits>& text,
                                         const UTFString<UTF8StringTraits>& fontName, double size) {
  return Do([&] { std::dynamic_pointer_cast<TextPageItem>(PlaceNew("TextPageItem"))->SetText(text, fontName, size, 0); });
}

// ---------------------------------------------------------------------------
// Layout and map settings

bool DocumentController::DoDocumentSize(const Vector2& size) {
  return Do([&] {
    CheckPageSize(size, "The document width or height does not meet the required minimum of ^1",
                  "The document width or height exceeds the allowed maximum of ^1");
    // The size has to be set before the boundary check, which reads the page rectangle from the
    // document: a smaller page is refused if it would leave an object off it.
    DocumentOf(GetModel())->SetSize(size);
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoSizeDocumentToContent(double margin) {
  return Do([&] {
    Objects children;
    GetEnclosingGroup()->GetAllChildren(children);
    if (children.empty()) throw Formatting::Exception("The document has no content.");
    // Starts from the first child instead of an empty rectangle, which would draw the origin into
    // the bounds. A child that is no page item makes the command fail here, while the boundary
    // check passes over it.
    Rect2 bounds = PageItem(children.front())->GetDrawRect();
    for (size_t i = 1; i < children.size(); ++i) bounds.GrowToInclude(PageItem(children[i])->GetDrawRect());
    bounds = Rect2(bounds.x0 - margin, bounds.y0 - margin, bounds.x1 + margin, bounds.y1 + margin);
    const Vector2 size(std::fabs(bounds.x1 - bounds.x0), std::fabs(bounds.y1 - bounds.y0));
    CheckPageSize(size, "The resulting document width or height would not meet the required minimum of ^1",
                  "The resulting document width or height would exceed the allowed maximum of ^1");
    // Moves the content so that the bounds, margin included, begin at 0, 0. Content from 100 to
    // 300 across and 50 to 150 down with margin 10 has bounds 90 to 310 and 40 to 160: the page
    // becomes 220 by 120 and the content moves by -90, -40, to start at 10, 10.
    for (const std::shared_ptr<ModelObject>& child : children)
      PageItem(child)->Translate(Vector2(-bounds.x0, -bounds.y0));
    DocumentOf(GetModel())->SetSize(size);
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoAlignMultiple(const Objects& objects) {
  return Do([&] {
    // An empty selection is a success that changes nothing; without this the infinite minima would
    // become the target.
    if (objects.empty()) return;
    double minX = vrm::Infinity, minY = vrm::Infinity;
    for (const std::shared_ptr<ModelObject>& object : objects) {
      const Rect2 r = PageItem(object)->GetDrawRect();
      minX = std::min(minX, r.x0);
      minY = std::min(minY, r.y0);
    }
    // All objects get the same top left corner, the smallest x and y among them but not below 0.
    // Corners at 30, 80 and -10, 40 give the target 0, 40. The target is settled before the first
    // move, so the moves do not affect it.
    const Vector2 target(std::max(0.0, minX), std::max(0.0, minY));
    for (const std::shared_ptr<ModelObject>& object : objects) {
      const std::shared_ptr<IVrmPageItem> item = PageItem(object);
      const Rect2 r = item->GetDrawRect();
      item->Translate(Vector2(target.x - r.x0, target.y - r.y0));
    }
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

void DocumentController::CenterWithin(const std::shared_ptr<ModelObject>& object, const Rect2& rect) const {
  const std::shared_ptr<IVrmPageItem> item = PageItem(object);
  const Rect2 r = item->GetDrawRect();
  const Vector2 c((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2);
  const Vector2 m((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  // An object already in the centre is not translated at all, so it gets no needless change.
  if (m.x != c.x || m.y != c.y) item->Translate(Vector2(c.x - m.x, c.y - m.y));
}

bool DocumentController::DoCenterWithinRect(const Objects& objects, const Rect2& rect) {
  return Do([&] {
    for (const std::shared_ptr<ModelObject>& object : objects) CenterWithin(object, rect);
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoScaleMapsWithinRect(const Objects& objects, const Rect2& rect) {
  return Do([&] {
    const double W = rect.x1 - rect.x0, H = rect.y1 - rect.y0;
    // An empty, reversed or unknown rectangle has no scale to fit into.
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H))
      throw Formatting::Exception("The rectangle to scale maps into is empty.");
    for (const std::shared_ptr<ModelObject>& object : objects) {
      const std::shared_ptr<MapSettings::Class> settings = MapSettingsOf(object);
      const std::shared_ptr<IVrmPageItem> item = PageItem(object);
      // The rectangle and scale are read again in each round, as the drawn size need not follow
      // the scale exactly; a later round corrects what is left. If it does follow, the first round
      // fits the map and the others multiply by 1.
      for (int round = 0; round < 3; ++round) {
        const double scale = boost::any_cast<double>(settings->Get(MapSettings::NominalScale));
        const Rect2 r = item->GetDrawRect();
        const double w = r.x1 - r.x0, h = r.y1 - r.y0;
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
          throw Formatting::Exception("A map without a size cannot be scaled.");
        MapSettings::Settings change;
        // The smaller ratio wins, so the map fits both ways and keeps its shape. A map of 200 by
        // 100 in a rectangle of 400 by 300 gets min(3, 2) = 2 and becomes 400 by 200.
        change[MapSettings::NominalScale] = scale * std::min(H / h, W / w);
        settings->Set(change);
      }
      // Centred only after the last round, because setting the scale changes the draw rectangle
      // that the centre is computed from.
      CenterWithin(object, rect);
    }
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoRedraw(const Objects& objects) {
  return Do([&] {
    // The boundary is checked after the redraws are asked for, since a redraw may change an item's
    // draw rectangle.
    for (const std::shared_ptr<ModelObject>& object : objects) PageItem(object)->Redraw();
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoSetMapSettings(std::shared_ptr<ModelObject> map, const MapSettings::Settings& changes) {
  return Do([&] {
    MapSettingsOf(map)->Set(changes);
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}

bool DocumentController::DoSetMapSettings(const Objects& maps, const MapSettings::Settings& changes) {
  return Do([&] {
    // All maps share one transaction: if one of them has no settings or refuses the changes by
    // throwing, those set before it are not committed either.
    for (const std::shared_ptr<ModelObject>& map : maps) MapSettingsOf(map)->Set(changes);
    ThrowIfObjectsOutsideDocumentBoundary();
  });
}
