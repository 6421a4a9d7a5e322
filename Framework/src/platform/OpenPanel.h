#pragma once
// One existing file of the allowed types (by file name extension) from the window
// system's open panel. A chosen file that does not exist or whose type is not allowed
// is refused, as the panel would not let it be chosen, and counts as Cancel. Main
// thread only.
#include <vector>

#include "UIBackend.h"
#include "UTFString.h"

namespace Platform {

// File types by file name extension, as the platform's content types name them.
inline constexpr const char* kTIFFType = "tiff";
inline constexpr const char* kJPEGType = "jpeg";
inline constexpr const char* kPDFType = "pdf";

// Writes the chosen file's path; false at Cancel.
bool RunOpenPanel(const CoreUI::OpenPanelRequest& request, UTF8String& path);
// How many chosen files the panels refused so far.
unsigned OpenPanelChoicesRefused();
// Whether the file's extension (case-insensitive) names one of the types; "tiff" also
// takes ".tif", "jpeg" ".jpg".
bool IsAllowedFileType(const UTF8String& path, const std::vector<UTF8String>& types);

}  // namespace Platform
