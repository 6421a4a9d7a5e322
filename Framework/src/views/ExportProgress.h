#pragma once
// A progress level of an export, pushed only when progress is shown. A level without a
// label of its own keeps the label of the level around it, so that the progress window
// goes on naming the export.
#include <optional>

#include "Progress.h"
#include "UTFString.h"

namespace ExportDocument {

class OptionalContext {
 public:
  OptionalContext(bool show, double from, double to, const UTF8String& label = UTF8String()) {
    if (show)
      fId = Progress::Tracking::PushContext(from, to, label.empty() ? Progress::Tracking::CurrentLabel() : label);
  }
  ~OptionalContext() {
    if (fId) Progress::Tracking::PopContext(*fId);
  }
  OptionalContext(const OptionalContext&) = delete;
  OptionalContext& operator=(const OptionalContext&) = delete;
  void Set(double subFrom, double subTo) {
    if (fId) Progress::Tracking::SetInContext(*fId, subFrom, subTo);
  }

 private:
  std::optional<unsigned int> fId;
};

// "Exporting", followed by the name when there is one.
inline UTF8String ExportingLabel(const UTF8String& name) {
  return name.empty() ? UTF8String("Exporting") : UTF8String("Exporting ") + name;
}

}  // namespace ExportDocument
