// What a document remembers of each of its views: rulers, page boundaries, the window's
// place and the view's centre and zoom, under keys of the view's own prefix; rulers and
// page boundaries are also copied to the application's store as the choice for new views.
// Values come from document files: another type, another version, an unreadable
// record, non-finite numbers and a zoom that is not positive all count as absent.
#include <cmath>
#include <memory>

#include "Formatting.h"
#include "Preferences.h"
#include "VrmDocument.h"
#include "VrmDocumentView.h"

namespace {

const char* const kHasRulers = ".hasRulers";
const char* const kDrawingPageBoundaries = ".drawingPageBoundaries";
const char* const kIsMaximized = ".isMaximized";
const char* const kWindowRect = ".windowRect";
const char* const kDocCenter = ".docCenter";
const char* const kZoomFactor = ".zoomFactor";

std::shared_ptr<PreferenceStore> DocumentStore(const std::shared_ptr<Model>& model) {
  const std::shared_ptr<DocumentPreferences> prefs = model ? Preferences::ForModel(model) : nullptr;
  return prefs ? prefs->GetStore() : nullptr;
}

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(const Rect2& r) { return Finite(r.Corner0()) && Finite(r.Corner1()); }

// The value under the key when it is there with its own type and reads back whole;
// a bool is read twice with opposite defaults, so that an unreadable one shows.
template <class T>
bool Read(const PreferenceStore& store, const UTF8String& key, const T& absent, T& out) {
  if (!store.Has<T>(key)) return false;
  const T value = store.Get<T>(key, absent);
  if (!Finite(value)) return false;
  out = value;
  return true;
}

template <>
bool Read<bool>(const PreferenceStore& store, const UTF8String& key, const bool&, bool& out) {
  if (!store.Has<bool>(key)) return false;
  const bool value = store.Get<bool>(key, false);
  if (value != store.Get<bool>(key, true)) return false;
  out = value;
  return true;
}

}  // namespace

UTF8String VrmDocumentView::GetPrefsName() const {
  return Formatting::StringPrintf("view%u", fInstanceNumber);
}

namespace {

// The document's own choice, else the last one made in any view.
bool GetViewFlag(const std::shared_ptr<Model>& model, const UTF8String& key, const char* fallbackKey,
                 bool defaultValue) {
  bool value = defaultValue;
  if (const std::shared_ptr<PreferenceStore> store = DocumentStore(model))
    if (Read(*store, key, defaultValue, value)) return value;
  return Preferences::Default()->Get<bool>(UTF8String(fallbackKey), defaultValue);
}

void SetViewFlag(const std::shared_ptr<Model>& model, const UTF8String& key, const char* fallbackKey, bool value) {
  if (const std::shared_ptr<PreferenceStore> store = DocumentStore(model)) store->Set<bool>(key, value);
  Preferences::Default()->Set<bool>(UTF8String(fallbackKey), value);
}

}  // namespace

bool VrmDocumentView::GetHasRulersPref() const {
  return GetViewFlag(GetModel(), GetPrefsName() + kHasRulers, "defaultView.hasRulers", true);
}

void VrmDocumentView::SetHasRulersPref(bool hasRulers) {
  SetViewFlag(GetModel(), GetPrefsName() + kHasRulers, "defaultView.hasRulers", hasRulers);
}

bool VrmDocumentView::GetDrawingPageBoundariesPref() const {
  return GetViewFlag(GetModel(), GetPrefsName() + kDrawingPageBoundaries, "defaultView.drawingPageBoundaries", false);
}

void VrmDocumentView::SetDrawingPageBoundariesPref(bool drawing) {
  SetViewFlag(GetModel(), GetPrefsName() + kDrawingPageBoundaries, "defaultView.drawingPageBoundaries", drawing);
}

bool VrmDocumentView::GetPersistedWindowPosition(Rect2& rect, bool& isMaximized) const {
  const std::shared_ptr<PreferenceStore> store = DocumentStore(GetModel());
  if (!store) return false;
  bool maximized = true;
  Rect2 r;
  if (!Read(*store, GetPrefsName() + kIsMaximized, true, maximized) ||
      !Read(*store, GetPrefsName() + kWindowRect, Rect2(), r))
    return false;
  isMaximized = maximized;
  rect = r;
  return true;
}

void VrmDocumentView::SetPersistedWindowPosition(const Rect2& rect, bool isMaximized) {
  const std::shared_ptr<PreferenceStore> store = DocumentStore(GetModel());
  if (!store) return;
  store->Set<bool>(GetPrefsName() + kIsMaximized, isMaximized);
  store->Set<Rect2>(GetPrefsName() + kWindowRect, rect);
}

bool VrmDocumentView::GetPersistedViewPosition(Vector2& documentCenter, double& zoom) const {
  const std::shared_ptr<PreferenceStore> store = DocumentStore(GetModel());
  if (!store) return false;
  Vector2 centre;
  double z = 1;
  if (!Read(*store, GetPrefsName() + kDocCenter, Vector2(vrm::Nan, vrm::Nan), centre) ||
      !Read(*store, GetPrefsName() + kZoomFactor, vrm::Nan, z) || !(z > 0))
    return false;
  documentCenter = centre;
  zoom = z;
  return true;
}

void VrmDocumentView::SetPersistedViewPosition(const Vector2& documentCenter, double zoom) {
  const std::shared_ptr<PreferenceStore> store = DocumentStore(GetModel());
  if (!store) return;
  store->Set<Vector2>(GetPrefsName() + kDocCenter, documentCenter);
  store->Set<double>(GetPrefsName() + kZoomFactor, zoom);
}
