/*
 * Asks the user interface backend for one file and checks the answer itself, by extension and by
 * existence, before handing it to the caller. A refused choice is reported on stderr and counted.
 */
#include "OpenPanel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "File.h"

namespace Platform {

namespace {

std::string Lower(std::string s) {
  // Taken as unsigned char because tolower is undefined for negative values, which bytes of UTF-8
  // text can have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string Joined(const std::vector<UTF8String>& types) {
  std::string out;
  for (const UTF8String& type : types) out += (out.empty() ? "" : ", ") + type.Units();
  return out;
}

}  // namespace

bool IsAllowedFileType(const UTF8String& path, const std::vector<UTF8String>& types) {
  if (types.empty()) return true;
  const std::string& units = path.Units();
  // Looking for the slash as well keeps a dot in a folder name from counting: "a.tiff/scan" stops
  // at the slash and has no extension.
  const std::size_t dot = units.find_last_of("./");
  if (dot == std::string::npos || units[dot] != '.') return false;
  const std::string extension = Lower(units.substr(dot + 1));
  for (const UTF8String& type : types) {
    const std::string t = Lower(type.Units());
    if (extension == t || (t == kTIFFType && extension == "tif") || (t == kJPEGType && extension == "jpg"))
      return true;
  }
  return false;
}

namespace {
unsigned gRefusedChoices = 0;
}  // namespace

unsigned OpenPanelChoicesRefused() { return gRefusedChoices; }

bool RunOpenPanel(const CoreUI::OpenPanelRequest& request, UTF8String& path) {
  // A copy, so the caller's request keeps its own selection setting.
  CoreUI::OpenPanelRequest single = request;
  single.allowsMultipleSelection = false;
  std::vector<UTF8String> chosen;
  if (!CoreUI::GetBackend().RunOpenPanel(single, chosen) || chosen.empty()) return false;
  if (!IsAllowedFileType(chosen.front(), request.allowedTypes) || !File::Exist(chosen.front())) {
    std::fprintf(stderr, "%s: cannot choose %s (a file of type %s)\n", request.title.c_str(), chosen.front().c_str(),
                 Joined(request.allowedTypes).c_str());
    ++gRefusedChoices;
    // The caller's path is left untouched on this and the other false return.
    return false;
  }
  path = chosen.front();
  return true;
}

}  // namespace Platform
