#pragma once
// The remembered margin of the document view's Size Document to Content dialog.

namespace VrmPrefs {

// Half an inch, the margin of a fresh installation and of the command line.
constexpr double kDefaultSizeDocumentToContentMargin = 36;

// Points; the default until a margin is confirmed ("sizeDocumentToContentMargin").
double GetSizeDocumentToContentMargin();
void SetSizeDocumentToContentMargin(double points);

}  // namespace VrmPrefs
