#pragma once
// Small services of the application framework: screen resolution, memory size,
// start-up allocations, web-safe names, HTML escaping, build and platform
// identifiers, help links, the user's manual, and the HTML reports.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FrameworkServices.h"
#include "UTFString.h"

class Model;

namespace FrameworkUtils {

double GetWorkingScreenPixelsPerPoint();
double GetWorkingScreenScaledPixelsPerPoint();
uint64_t GetPhysicalMemorySizeInBytes();
void AllocateLargeContiguousStuffEarlyDuringLaunch();

UTF8String CreateWebSafeName(const UTF8String& name);
// Throws Formatting::Exception on malformed input.
UTF8String DecodeWebSafeName(const UTF8String& encoded);
bool GetProjectionInfoFilename(const UTF8String& projection, UTF8String& path);
UTF8String UTF8ToHTML(const UTF8String& text);

UTF8String GetBuildID();
UTF8String GetConfigurationID();
UTF8String GetPlatformID();
unsigned GetOSMajorVersion();
unsigned GetOSMinorVersion();
UTF8String GetBuildInfoForSplash();

bool GetUsersManualPath(UTF8String& path);

// HTML reports.
std::string AvailableFontsPage(std::vector<std::pair<UTF8String, UTF8String>> fonts);
std::string PersistHistoryPage(const FrameworkServices::PersistHistory& history);
// Writes the page to a new temporary file named after name, shows it with the
// title and deletes the file when the window has closed.
void ShowHTMLPage(const std::string& page, const UTF8String& name, const UTF8String& title);
void ShowAvailableFonts();
void ShowPersistHistory(std::shared_ptr<Model> model);

}  // namespace FrameworkUtils

namespace HelpLinks {


UTF8String QueryParameters();
void OpenURLWithQueryParameters(const UTF8String& url);
void ReleaseNotes();
void CheckForUpdates();
void VarmoltForums();
void ReportABug();

}  // namespace HelpLinks
