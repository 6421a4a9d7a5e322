#include "OpenPanel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "File.h"
#include "Platform.h"

namespace Platform {

namespace {

struct OpenPanelScript {
  std::deque<UTF8String> answers;
  std::vector<ShownOpenPanel> shown;
};

OpenPanelScript& Script() {
  static OpenPanelScript script;
  return script;
}

std::string Lower(std::string s) {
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

bool RunOpenPanel(const OpenPanelRequest& request, UTF8String& path) {
  ShownOpenPanel shown{request, UTF8String()};
  OpenPanelScript& script = Script();
  ModalWindowScope modal;
  if (!script.answers.empty()) {
    shown.path = script.answers.front();
    script.answers.pop_front();
  } else if (IsInteractive()) {
    std::fprintf(stderr, "\n%s\n%s\nOpen file (%s): ", request.title.c_str(), request.message.c_str(),
                 Joined(request.allowedTypes).c_str());
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, stdin)) {
      std::string line = buffer;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      shown.path = line;
    }
  }
  if (!shown.path.empty() && (!IsAllowedFileType(shown.path, request.allowedTypes) || !File::Exist(shown.path))) {
    std::fprintf(stderr, "%s: cannot choose %s (a file of type %s)\n", request.title.c_str(), shown.path.c_str(),
                 Joined(request.allowedTypes).c_str());
    shown.path = UTF8String();
  }
  script.shown.push_back(shown);
  if (shown.path.empty()) return false;
  path = shown.path;
  return true;
}

void QueueOpenPanelAnswer(const UTF8String& path) { Script().answers.push_back(path); }

void ClearOpenPanelAnswers() { Script().answers.clear(); }

std::vector<ShownOpenPanel> TakeShownOpenPanels() { return std::exchange(Script().shown, {}); }

}  // namespace Platform
