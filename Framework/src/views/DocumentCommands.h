#pragma once
// Menu actions on a document file, for the command line while there is no window:
// open (or make) the document, run one controller command with its dialog's defaults,
// let the maps render, save. On failure the file is left as it was.
#include <functional>
#include <memory>

#include "ArrangementActions.h"
#include "UTFString.h"

class Model;

namespace DocumentCommands {

// Runs the main loop for at most the seconds given.
typedef std::function<void(double)> MainLoopStep;

// The starting margin of the size-to-content dialog, in points.
constexpr double kDefaultContentMargin = VrmPrefs::kDefaultSizeDocumentToContentMargin;

// Saves the document as File > Save (or, for a document just made, File > Save As)
// does: its persist history in the file gains the save's entry, the model's stays.
// Whether it was written (the reason posted otherwise).
bool SaveDocument(const std::shared_ptr<Model>& model, const UTF8String& path, bool made = false);
// A document made as File > New makes it, its history starting with "New".
std::shared_ptr<Model> MakeDocument();

// File > New when the file does not exist, then Map > New Map with the projection.
// 0 on success, 1 on failure (the reasons posted).
int NewMap(const UTF8String& path, const UTF8String& projection, const MainLoopStep& runMainLoopFor);
// Sizes the page to its content plus margin points on every side.
int SizeToContent(const UTF8String& path, double margin, const MainLoopStep& runMainLoopFor);

}  // namespace DocumentCommands
