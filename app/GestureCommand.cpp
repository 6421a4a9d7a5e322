// One gesture in a document window: varmolt gesture DOC --tool selection|hand|zoom|measure
// --press X,Y [--drag X,Y]... --release X,Y [--modifiers shift,control,option,command]
// [--select I,J] [--size WxH] [--zoom Z] [--window OUT.png]; or --key KEYS... or
// --drop FILE... in place of the mouse. Points are in the window's content area from
// its top left; --select selects page items (in drawing order) before the gesture, as
// a selection kept from earlier in the window would be. DOC is saved when the gesture
// changed it.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ActionCommandSupport.h"
#include "DocumentWindowEvents.h"
#include "File.h"
#include "MapPageItemWait.h"
#include "Model.h"
#include "ModelTransaction.h"
#include "MyDocument.h"
#include "MyWindowController.h"
#include "PanelLinks.h"
#include "Platform.h"
#include "PostedFailures.h"
#include "VrmDocument.h"
#include "VrmDocumentFile.h"
#include "VrmDocumentView.h"

namespace {

using Platform::DocumentURL;
using Platform::InputEvent;
using Platform::MyDocument;

constexpr double kEventInterval = 0.02;  // seconds between replayed events

const struct {
  const char* name;
  int tool;
} kTools[] = {{"selection", Platform::kSelectionTool},
              {"hand", Platform::kHandTool},
              {"zoom", Platform::kZoomTool},
              {"measure", Platform::kMeasureTool}};

const struct {
  const char* name;
  unsigned mask;
} kModifiers[] = {{"shift", Platform::kShiftKeyMask},
                  {"control", Platform::kControlKeyMask},
                  {"option", Platform::kOptionKeyMask},
                  {"command", Platform::kCommandKeyMask}};

// The named keys, in any case; any other text presses its characters one by one.
const struct {
  const char* name;
  unsigned short code;
} kNamedKeys[] = {{"space", Platform::kKeySpace},           {"delete", Platform::kKeyDelete},
                  {"forward-delete", Platform::kKeyForwardDelete}, {"left", Platform::kKeyLeftArrow},
                  {"right", Platform::kKeyRightArrow},      {"down", Platform::kKeyDownArrow},
                  {"up", Platform::kKeyUpArrow}};

bool ParseModifiers(const char* text, unsigned& mask) {
  std::string rest(text);
  mask = 0;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string word = rest.substr(0, comma);
    bool known = false;
    for (const auto& m : kModifiers)
      if (word == m.name) mask |= m.mask, known = true;
    if (!known) return false;
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  }
  return true;
}

struct Gesture {
  int tool = Platform::kSelectionTool;
  std::vector<InputEvent> events;
  std::vector<DocumentURL> drops;
  DocumentCommands::ItemIndices select;
  bool hasPress = false, hasRelease = false, hasKeys = false;
  UTF8String windowOut;
  Platform::WindowPictureOptions window;
};

void AddKeys(Gesture& g, const char* text, unsigned modifiers) {
  const auto press = [&](unsigned short code, const std::string& characters) {
    InputEvent e;
    e.modifiers = modifiers;
    e.keyCode = code;
    e.characters = UTF8String(characters);
    e.kind = InputEvent::kKeyDown;
    g.events.push_back(e);
    e.kind = InputEvent::kKeyUp;
    g.events.push_back(e);
  };
  for (const auto& key : kNamedKeys)
    if (strcasecmp(text, key.name) == 0) return press(key.code, key.code == Platform::kKeySpace ? " " : "");
  for (const char* c = text; *c; ++c) press(0, std::string(1, *c));
}

// 0, or 2 after printing why the arguments do not make a gesture.
int Parse(int argc, char** argv, Gesture& g) {
  unsigned modifiers = 0;
  std::vector<std::pair<InputEvent::Kind, Vector2>> mouse;
  std::vector<const char*> keys;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--drop") == 0) {
      if (i + 1 >= argc) break;
      while (i + 1 < argc) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argv[++i], error);
        g.drops.push_back(DocumentURL::FileURLWithPath(error ? std::string(argv[i]) : path.string()));
      }
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "varmolt gesture: %s needs a value\n", option);
      return 2;
    }
    const char* value = argv[++i];
    bool ok = true;
    Vector2 p(0, 0);
    if (std::strcmp(option, "--tool") == 0) {
      ok = false;
      for (const auto& tool : kTools)
        if (std::strcmp(value, tool.name) == 0) g.tool = tool.tool, ok = true;
    } else if (std::strcmp(option, "--press") == 0) {
      ok = !g.hasPress && ParsePoint(value, p);
      g.hasPress = true;
      mouse.emplace_back(InputEvent::kMouseDown, p);
    } else if (std::strcmp(option, "--drag") == 0) {
      ok = g.hasPress && !g.hasRelease && ParsePoint(value, p);
      mouse.emplace_back(InputEvent::kMouseDragged, p);
    } else if (std::strcmp(option, "--release") == 0) {
      ok = g.hasPress && !g.hasRelease && ParsePoint(value, p);
      g.hasRelease = true;
      mouse.emplace_back(InputEvent::kMouseUp, p);
    } else if (std::strcmp(option, "--select") == 0) {
      ok = ParseIndices(value, g.select);
    } else if (std::strcmp(option, "--modifiers") == 0) {
      ok = ParseModifiers(value, modifiers);
    } else if (std::strcmp(option, "--size") == 0) {
      ok = ParseSize(value, 100, g.window.width, g.window.height);
    } else if (std::strcmp(option, "--zoom") == 0) {
      char* end = nullptr;
      const double zoom = std::strtod(value, &end);
      ok = end != value && *end == 0 && VrmDocumentView::IsZoomStep(zoom);
      g.window.zoom = zoom;
    } else if (std::strcmp(option, "--window") == 0) {
      g.windowOut = UTF8String(value);
    } else if (std::strcmp(option, "--key") == 0) {
      ok = *value != 0;
      keys.push_back(value);
    } else {
      std::fprintf(stderr, "varmolt gesture: bad option %s\n", option);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "varmolt gesture: bad value %s for %s\n", value, option);
      return 2;
    }
  }
  const int kinds = (g.hasPress ? 1 : 0) + (keys.empty() ? 0 : 1) + (g.drops.empty() ? 0 : 1);
  if (kinds != 1 || (g.hasPress && !g.hasRelease)) {
    std::fprintf(stderr, "varmolt gesture: give one of --press X,Y ... --release X,Y, --key KEYS or --drop FILE...\n");
    return 2;
  }
  // Modifier keys go down before the gesture and up after it, as a person presses them.
  InputEvent flags;
  flags.kind = InputEvent::kFlagsChanged;
  flags.modifiers = modifiers;
  flags.keyCode = modifiers & Platform::kShiftKeyMask ? Platform::kKeyLeftShift : 0;
  if (modifiers) g.events.push_back(flags);
  for (const auto& [kind, at] : mouse) {
    InputEvent e;
    e.kind = kind;
    e.location = at;
    e.modifiers = modifiers;
    e.clickCount = 1;
    g.events.push_back(e);
  }
  for (const char* k : keys) AddKeys(g, k, modifiers);
  if (modifiers) {
    flags.modifiers = 0;
    g.events.push_back(flags);
  }
  for (std::size_t n = 0; n < g.events.size(); ++n) g.events[n].time = double(n) * kEventInterval;
  return 0;
}

}  // namespace

int RunGesture(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "varmolt gesture: DOC is needed\n");
    return 2;
  }
  Gesture g;
  if (const int status = Parse(argc, argv, g)) return status;
  const UTF8String path(argv[2]);
  if (!File::Exist(path)) {
    std::fprintf(stderr, "varmolt gesture: there is no document at %s\n", argv[2]);
    return 1;
  }
  int status = 0;
  {
    MyDocument document;
    if (!document.ReadFromURL(DocumentURL::FileURLWithPath(path.Units()), MyDocument::kDocumentTypeName)) {
      Platform::RunMainLoopFor(0);
      return 1;
    }
    const std::shared_ptr<Model> model = document.GetModel();
    if (!MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 3600)) {
      ErrorMessages::Pending::Post(UTF8String("The maps did not finish rendering."));
      Platform::RunMainLoopFor(0);
      return 1;
    }
    model->GetTransactionManager()->ClearUndoRedoHistory();
    std::vector<std::shared_ptr<ModelObject>> selected;
    if (!g.select.empty() && !DocumentCommands::ChosenItems(model, g.select, selected)) {
      Platform::RunMainLoopFor(0);
      return 2;
    }
    Platform::ToolChooser().SetCurrentTool(g.tool);
    Platform::MyWindowController controller(&document);
    bool ok = ErrorMessages::Pending::PostFailuresOf([&] {
      Platform::LayOutWindowForPicture(controller, g.window);
      if (VrmDocumentView* view = controller.DocumentView()->Cpp2().documentView.get()) view->Select(selected);
      Platform::KeyWindowScope key(controller);
      for (const InputEvent& e : g.events) Platform::DeliverEvent(e);
      if (!g.drops.empty()) {
        Platform::MyDocumentView& view = *controller.DocumentView();
        if (!view.PrepareForDragOperation(g.drops)) {
          std::fprintf(stderr, "varmolt gesture: none of the dropped files is an image the view places\n");
          status = 2;
          return;
        }
        view.PerformDragOperation(g.drops);
      }
    });
    if (!ErrorMessages::Pending::Empty()) status = 1;  // a refused move, say
    const bool changed = model->GetTransactionManager()->CanUndo();
    if (ok && changed) {
      ok = MapPageItemWait::UntilNoItemRenders(model, &Platform::RunMainLoopFor, 3600) &&
           VrmDocumentUtils::PersistDocumentToFile(model, path);
    }
    if (ok && !g.windowOut.empty())
      ok = ErrorMessages::Pending::PostFailuresOf(
          [&] { Platform::WriteControllerPicture(controller, g.windowOut, &Platform::RunMainLoopFor); });
    if (!ok && status == 0) status = 1;
  }
  if (status == 0 && !ErrorMessages::Pending::Empty()) status = 1;
  Platform::RunMainLoopFor(0);
  return status;
}
