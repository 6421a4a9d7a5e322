/*
 * Builds the top of a document tree, stores its two fixed objects and finds them again by
 * position. MakeNewDocument creates the root, the group and the preferences inside one
 * transaction, and the order in which it attaches them is what GetEnclosingGroupOf and
 * GetDocumentPreferencesOf rely on. The two classes read and write themselves through persistence
 * streams, checking the version before their data. The remaining utilities work on existing trees,
 * downwards to detach objects and upwards to look for ancestors.
 */
#include "VrmDocument.h"

#include <algorithm>
#include <stdexcept>

#include "ModelTransaction.h"

// MakeNewDocument creates its objects by these strings, so a name changed here has to change there
// too.
VRM_REGISTER_MODEL_OBJECT_CLASS(VrmDocument, "Document");
VRM_REGISTER_MODEL_OBJECT_CLASS(DocumentPreferences, "DocPrefs");

// ---------------------------------------------------------------------------
// The root

VrmDocument::VrmDocument() = default;

void VrmDocument::PersistTo(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3) << fSize; }

void VrmDocument::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  // Read into a local first, so that a read that throws leaves fSize as it was.
  Vector2 size;
  is >> size;
  fSize = size;
}

void VrmDocument::SetSize(Vector2 size) {
  PreDirty();
  fSize = size;
}

Vector2 VrmDocument::GetSize() const { return fSize; }
Rect2 VrmDocument::GetRect() const { return Rect2(0, 0, fSize.x, fSize.y); }

// ---------------------------------------------------------------------------
// The document's preferences

DocumentPreferences::DocumentPreferences() : fStore(std::make_shared<PreferenceStore>()) {}

void DocumentPreferences::PersistTo(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3);
  fStore->PersistTo(os);
}

void DocumentPreferences::InitializeFrom(PersistIStream& is) {
  ReadAndCheckVersion(is);
  fStore->InitializeFrom(is);  // unchanged when reading fails
}

std::shared_ptr<PreferenceStore> DocumentPreferences::GetStore() const { return fStore; }

// ---------------------------------------------------------------------------
// Utilities

namespace VrmDocumentUtils {

namespace {
constexpr double kNewDocumentPoints = 1275;
}

std::shared_ptr<Model> MakeNewDocument(Vector2) {
  auto model = std::make_shared<Model>();
  model->Initialize();
  const std::shared_ptr<ModelTransactionManager> transactions = model->GetTransactionManager();
  transactions->BeginTransaction();
  try {
    const std::shared_ptr<ModelObject> root = ModelObject::CreateObject(model, "Document");
    const std::shared_ptr<IVrmDocument> document = QueryInterface<IVrmDocument>(root);
    const std::shared_ptr<ModelObject> group = ModelObject::CreateObject(model, "Group");
    const std::shared_ptr<ModelObject> preferences = ModelObject::CreateObject(model, "DocPrefs");
    // Checked before anything is attached, so a missing class ends the attempt while the model
    // still has no root.
    if (!document || !group || !preferences) throw std::logic_error("The document classes are not registered");
    model->SetRootObject(root);
    document->SetSize(Vector2(kNewDocumentPoints, kNewDocumentPoints));
    // The order of these two moves fixes the child numbers: the group becomes child 0 and the
    // preferences child 1. Swapped, GetEnclosingGroupOf would return the preferences and
    // GetDocumentPreferencesOf would find nothing.
    group->MoveObjectInto(root, ModelObject::kAppend);
    preferences->MoveObjectInto(root, ModelObject::kAppend);
  } catch (...) {
    transactions->EndTransaction();
    throw;
  }
  transactions->EndTransaction();
  // Comes after the transaction has ended, so that its own entry is cleared too and a user cannot
  // undo the creation of the document.
  transactions->ClearUndoRedoHistory();
  return model;
}

std::shared_ptr<ModelObject> GetEnclosingGroupOf(const std::shared_ptr<Model>& model) {
  const std::shared_ptr<ModelObject> root = model ? model->GetRootObject() : nullptr;
  return root && root->Children() > 0 ? root->GetChild(0) : nullptr;
}

std::shared_ptr<DocumentPreferences> GetDocumentPreferencesOf(const std::shared_ptr<Model>& model) {
  const std::shared_ptr<ModelObject> root = model ? model->GetRootObject() : nullptr;
  return root && root->Children() > 1 ? QueryInterface<DocumentPreferences>(root->GetChild(1)) : nullptr;
}

void OrphanObjectsAndChildren(const std::vector<std::shared_ptr<ModelObject>>& objects) {
  for (const std::shared_ptr<ModelObject>& object : objects) {
    if (!object) continue;
    // The children are gathered in a vector of their own, so detaching them does not disturb the
    // list being walked. The recursion empties each child before the object itself is detached.
    std::vector<std::shared_ptr<ModelObject>> children;
    object->GetAllChildren(children);
    OrphanObjectsAndChildren(children);
    object->MoveObjectInto(nullptr, ModelObject::kAppend);
  }
}

bool ContainsObjectOrAnyAncestor(const std::vector<std::shared_ptr<ModelObject>>& objects,
                                 const std::shared_ptr<ModelObject>& object) {
  // Starts at the object itself and climbs until there is no parent; an empty object never enters
  // the loop.
  for (std::shared_ptr<ModelObject> o = object; o; o = o->GetParent())
    if (std::find(objects.begin(), objects.end(), o) != objects.end()) return true;
  return false;
}

}  // namespace VrmDocumentUtils

namespace Preferences {
std::shared_ptr<DocumentPreferences> ForModel(const std::shared_ptr<Model>& model) {
  return VrmDocumentUtils::GetDocumentPreferencesOf(model);
}
}  // namespace Preferences
