#pragma once
// The fixed top of every document's tree: the root "Document" (the page size), its
// child 0 the enclosing page-item group "Group", its child 1 the document's own
// preferences "DocPrefs"; and the utilities that make a document and walk its tree.
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "Model.h"
#include "Preferences.h"

class IVrmDocument {
 public:
  virtual ~IVrmDocument() = default;
  virtual void SetSize(Vector2 size) = 0;
  virtual Vector2 GetSize() const = 0;
  // From (0, 0) to (width, height).
  virtual Rect2 GetRect() const = 0;
};

// Class "Document". Stored as version 0x03000000, then the size.
class VrmDocument : public ModelObject, public IVrmDocument {
 public:
  // The size is (NaN, NaN) until it is set.
  VrmDocument();

  void PersistTo(PersistOStream& os) const override;
  // The unexpected-version error for a version other than 0x03000000.
  void InitializeFrom(PersistIStream& is) override;

  // PreDirty, then the new size.
  void SetSize(Vector2 size) override;
  Vector2 GetSize() const override;
  Rect2 GetRect() const override;

 private:
  Vector2 fSize;
};

// Class "DocPrefs": the document's own preference store, empty in a new object.
// Stored as version 0x03000000, then the store. Call PreDirty before changing the store.
class DocumentPreferences : public ModelObject {
 public:
  DocumentPreferences();

  void PersistTo(PersistOStream& os) const override;
  // The unexpected-version error for a version other than 0x03000000.
  void InitializeFrom(PersistIStream& is) override;

  std::shared_ptr<PreferenceStore> GetStore() const;

 private:
  std::shared_ptr<PreferenceStore> fStore;
};

namespace VrmDocumentUtils {

// A new document of 1275 x 1275 points (the argument is not used: a command that wants
// another size sets it in a transaction of its own), with nothing to undo, at sequence
// number 1.
std::shared_ptr<Model> MakeNewDocument(Vector2 size);
// Child 0 of the model's root, or empty.
std::shared_ptr<ModelObject> GetEnclosingGroupOf(const std::shared_ptr<Model>& model);
// Child 1 of the root when it is a DocumentPreferences, else empty.
std::shared_ptr<DocumentPreferences> GetDocumentPreferencesOf(const std::shared_ptr<Model>& model);
// Detaches the objects and all their descendants, children first; a transaction must
// be open, and undoing it puts the tree back.
void OrphanObjectsAndChildren(const std::vector<std::shared_ptr<ModelObject>>& objects);
// Whether the object or one of its ancestors is in the list (by identity); false for
// an empty object.
bool ContainsObjectOrAnyAncestor(const std::vector<std::shared_ptr<ModelObject>>& objects,
                                 const std::shared_ptr<ModelObject>& object);

}  // namespace VrmDocumentUtils

namespace Preferences {
// The document's preferences object (GetDocumentPreferencesOf); the per-document
// settings live in its store.
std::shared_ptr<DocumentPreferences> ForModel(const std::shared_ptr<Model>& model);
}  // namespace Preferences
