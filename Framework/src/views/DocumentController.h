#pragma once
// The one door through which commands change a document. Every Do command runs in
// its own model transaction, so it becomes exactly one undo step; it either completes
// and returns true, or rolls back, reports the failure through the virtual handlers
// and returns false with the document as it was.
//
// Top-level items are the children of the document's enclosing group; child order is
// z-order, child 0 the front-most. Main thread only.
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "Coordinates.h"
#include "MapSettings.h"
#include "UTFString.h"

class DisplayList;
class Model;
class ModelObject;
namespace MapPageItemChurnDescriptor {
class Class;
}

class DocumentController {
 public:
  typedef std::vector<std::shared_ptr<ModelObject>> Objects;

  explicit DocumentController(std::shared_ptr<Model> model);
  virtual ~DocumentController();

  // Empty when the model no longer exists.
  std::shared_ptr<Model> GetModel() const;
  std::shared_ptr<ModelObject> GetEnclosingGroup() const;

  // Posts to the pending error messages; a derived controller overrides both.
  virtual void HandleExceptionDuringDo(const std::exception& e);
  virtual void HandleUnknownExceptionDuringDo();

  // The given top-level objects in z-order, front-most first, each once; throws
  // "Only operates on top-level objects" for any other object.
  void ZOrderize(const Objects& objects, Objects& out) const;

  // The page rectangle inset by 5 points on every side.
  Rect2 GetDocumentObjectBoundary() const;
  static UTF8String GetObjectsOutsideDocumentBoundaryErrorString();
  // Whether a top-level item's draw rectangle misses the boundary (touching is inside).
  bool AnyObjectsOutsideDocumentBoundary() const;
  void ThrowIfObjectsOutsideDocumentBoundary() const;
  // Moves each given item that misses the boundary onto the boundary's first corner.
  void ForceObjectsInsideDocumentBoundary(const Objects& objects) const;

  // Structure and z-order.
  bool DoBringToFront(const Objects& objects);
  bool DoSendToBack(const Objects& objects);
  bool DoBringForward(const Objects& objects);
  bool DoSendBackward(const Objects& objects);
  bool DoGroup(const Objects& objects, std::shared_ptr<ModelObject>& newGroup);
  // Dissolves one group into the enclosing group; only inside a command's transaction.
  void UngroupOne(const std::shared_ptr<ModelObject>& group, Objects& members) const;
  bool DoUngroup(const Objects& groups, Objects& members);
  bool DoDelete(const Objects& objects);
  bool DoTranslate(const Objects& objects, const Vector2& delta, bool allowOutside);

  // The application's clipboard, shared by every document: Copy writes the top-level
  // objects with their descendants (and their rendered images) into a new deleted
  // temporary file on a worker thread, which replaces the clipboard only when all of it
  // was written; Paste reads them back as new front-most objects moved by (20, 20).
  // Copy is no transaction; failures are posted and answered false.
  bool Copy(const Objects& objects);
  static bool CanPaste();
  bool DoPaste(Objects& pasted);
  // Copy, then delete only when the copy succeeded.
  bool DoCut(const Objects& objects);
  // Forgets the clipboard's content (for tests).
  static void ClearClipboard();

  // Placing new items; each new item is the front-most.
  bool DoNewPlacedImage(const UTFString<UTF8StringTraits>& path);
  bool DoAddLayerToPlacedImage(std::shared_ptr<ModelObject> image, const UTFString<UTF8StringTraits>& path);
  bool DoSetPlacedImageResource(std::shared_ptr<ModelObject> image, double horizontal, double vertical);
  bool DoNewPlacedVectorTest(const UTFString<UTF8StringTraits>& path);
  bool DoNewPlacedVectorTest(std::shared_ptr<DisplayList> displayList, Rect2 rect, double resolution);
  // A map of the named projection from the new-map builder; sizeFactor 2 is the New
  // Map command's.
  bool DoPlaceTestMap(unsigned kind, const UTFString<UTF8StringTraits>& projectionName, unsigned variant,
                      double sizeFactor);
  bool DoPlaceNewMap(std::shared_ptr<MapPageItemChurnDescriptor::Class> descriptor);
  bool DoPlaceTextItem(const UTFString<UTF8StringTraits>& text, const UTFString<UTF8StringTraits>& fontName,
                       double size);
  // The developer's test page: the page raised to at least 600 x 400 points, then three
  // coloured squares and eighteen text items appended behind the existing items.
  bool DoPlaceTestPageItems();

  // Layout and map settings; each ends with the document boundary check.
  bool DoDocumentSize(const Vector2& size);
  // The sides of a page size that DoDocumentSize refuses for its limits, in the order it
  // tests them: the width and height below the least size where one is, else those
  // above the largest; neither for a size within them.
  struct PageSides {
    bool width = false, height = false;
  };
  static PageSides RefusedPageSides(const Vector2& size);
  bool DoSizeDocumentToContent(double margin);
  bool DoAlignMultiple(const Objects& objects);
  bool DoCenterWithinRect(const Objects& objects, const Rect2& rect);
  bool DoScaleMapsWithinRect(const Objects& objects, const Rect2& rect);
  bool DoRedraw(const Objects& objects);
  bool DoSetMapSettings(std::shared_ptr<ModelObject> map, const MapSettings::Settings& changes);
  bool DoSetMapSettings(const Objects& maps, const MapSettings::Settings& changes);

  // The size constant of test maps, times the size factor the first argument of the
  // pixels-per-degree computation.
  static constexpr double kTestMapSize = 0.012822139;

 protected:
  // Runs work in one transaction with the error pattern above.
  template <class Work>
  bool Do(Work&& work);

 private:
  bool RunInTransaction(void (*call)(void*), void* context);
  std::shared_ptr<ModelObject> PlaceNew(const char* classID) const;
  void CenterWithin(const std::shared_ptr<ModelObject>& object, const Rect2& rect) const;

  std::weak_ptr<Model> fModel;
};

template <class Work>
bool DocumentController::Do(Work&& work) {
  return RunInTransaction([](void* w) { (*static_cast<Work*>(w))(); }, &work);
}
