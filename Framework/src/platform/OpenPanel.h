#pragma once
// The open panel of the headless window system: it chooses one existing file of the
// allowed types (by file name extension). It answers from the per-test script first (an
// empty answer presses Cancel), else asks at a terminal, else presses Cancel. A chosen
// file that does not exist or whose type is not allowed is refused (as the panel would
// not let it be chosen) and counts as Cancel. Main thread only.
#include <vector>

#include "UTFString.h"

namespace Platform {

// File types by file name extension, as the platform's content types name them.
inline constexpr const char* kTIFFType = "tiff";
inline constexpr const char* kJPEGType = "jpeg";
inline constexpr const char* kPDFType = "pdf";

struct OpenPanelRequest {
  UTF8String title;
  UTF8String message;
  UTF8String directory;                  // where the panel starts
  std::vector<UTF8String> allowedTypes;  // empty: any file
};
struct ShownOpenPanel {
  OpenPanelRequest request;
  UTF8String path;  // empty when cancelled
};

// Writes the chosen file's path; false at Cancel.
bool RunOpenPanel(const OpenPanelRequest& request, UTF8String& path);
// Whether the file's extension (case-insensitive) names one of the types; "tiff" also
// takes ".tif", "jpeg" ".jpg".
bool IsAllowedFileType(const UTF8String& path, const std::vector<UTF8String>& types);

// The script: the next open panel answers this path.
void QueueOpenPanelAnswer(const UTF8String& path);
void ClearOpenPanelAnswers();
// The open panels shown, in order; clears the list.
std::vector<ShownOpenPanel> TakeShownOpenPanels();

}  // namespace Platform
