// One gesture in a document window: varmolt gesture DOC --tool selection|hand|zoom|measure
// --press X,Y [--drag X,Y]... --release X,Y [--modifiers shift,control,option,command]
// [--select I,J] [--size WxH] [--zoom Z] [--window OUT.png]; or --key KEYS... or
// --drop FILE... in place of the mouse. Points are in the window's content area from
// its top left; --select selects page items (in drawing order) before the gesture, as
// a selection kept from earlier in the window would be. DOC is saved when the gesture
// changed it.
#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExportTarget.h"
#include "DocumentWindowEvents.h"
#include "File.h"
#include "FileFailures.h"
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

// Take stamps event n with n times this, so the third event is at 0.04.
constexpr double kEventInterval = 0.02;  // seconds between replayed events

// --tool offers these names in this order and fTool is an index into the table, so the first row
// is the tool used when the option is absent.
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

// Splits at commas and ORs the masks, so a repeated word changes nothing. Empty text is true with
// mask 0, and "shift," passes because nothing is left after the comma, but "shift,,option" fails
// on the empty word. Words must match in lower case. On false, mask holds the words read so far.
bool ParseModifiers(const std::string& text, unsigned& mask) {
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

// shift,control,option,command: the modifier keys held.
CommandLine::ValueType ModifiersType() {
  return {"KEYS", "modifier keys among shift, control, option and command, joined by commas",
          [](const std::string& text) {
            unsigned mask = 0;
            return ParseModifiers(text, mask);
          }};
}

// drops and dropped are filled together, and Run relies on equal indices to turn a path back into
// the name the user gave.
struct Gesture {
  std::vector<InputEvent> events;
  std::vector<DocumentURL> drops;
  std::vector<std::string> dropped;  // the files as given, in the order of drops
};

// The whole text is tried as a named key first: "left" presses one arrow key, while "lefty"
// presses five characters. Each press adds a key-down and a key-up event with the same modifiers.
void AddKeys(Gesture& g, const std::string& text, unsigned modifiers) {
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
  // Of the named keys only space carries a character; the others are told apart by key code alone.
  for (const auto& key : kNamedKeys)
    if (strcasecmp(text.c_str(), key.name) == 0) return press(key.code, key.code == Platform::kKeySpace ? " " : "");
  // Typed characters all have key code 0, so only the characters field tells them apart.
  for (char c : text) press(0, std::string(1, c));
}

enum Input { kPress, kDrag, kRelease, kKey, kDrop };

// Run checks the names and lets Take build the events before the document is opened, so a
// malformed gesture is refused early. It then waits for the maps to render, lays out the window,
// replays the events or the drop, saves if something can be undone, and writes the picture last.
class GestureCommand : public CommandLine::Command {
  void Define(CLI::App& app) override {
    using namespace CommandLine;
    AddDocument(app, fDocument, "the document, saved when the gesture changed it");
    std::vector<std::string> tools;
    for (const auto& tool : kTools) tools.push_back(tool.name);
    AddChoice(app, "--tool", tools, fTool, "the tool panel's tool, selection without it");
    fInputs.Add(app, "--press", kPress, PointType(), "the mouse pressed at this window point (from its top left)");
    fInputs.Add(app, "--drag", kDrag, PointType(), "the mouse dragged to this point (repeat for more)");
    fInputs.Add(app, "--release", kRelease, PointType(), "the mouse released at this point");
    fInputs.Add(app, "--key", kKey, 1,
                "keys pressed: characters, or space, delete, forward-delete, left, right, up or down (repeat for "
                "more)",
                "KEYS");
    fInputs.Add(app, "--drop", kDrop, -1, "files dropped on the window", "FILE...");
    // Checked while the command line is parsed, which is why Take can ignore the result of
    // ParseModifiers.
    AddText(app, "--modifiers", fModifiers, "KEYS", "the modifier keys held through the gesture")
        ->check(ModifiersType().Check());
    AddSelection(app, fSelect, "the page items selected before the gesture");
    AddSize(app, "--size", fWindow.width, fWindow.height, 100, 16384, "the window's size, 1024x768 without it");
    AddZoom(app, fZoom, "the window's zoom");
    fWindowOutGiven = AddPath(app, "--window", fWindowOut, "write the window as a PNG after the gesture");
  }

  // 0, or 2 after printing why the inputs do not make one gesture.
  int Take(Gesture& g) const {
    unsigned modifiers = 0;
    ParseModifiers(fModifiers, modifiers);
    bool pressed = false, released = false, keys = false;
    std::vector<InputEvent> mouse;
    for (const CommandLine::Occurrence& o : fInputs.Occurrences()) {
      InputEvent e;
      e.modifiers = modifiers;
      e.clickCount = 1;
      switch (o.tag) {
        case kPress: e.kind = InputEvent::kMouseDown; break;
        case kDrag: e.kind = InputEvent::kMouseDragged; break;
        case kRelease: e.kind = InputEvent::kMouseUp; break;
        // Keys and drops leave the loop body here, as the order check below is for the mouse only.
        // Key events are added later, once the modifier event is in the list.
        case kKey: keys = true; continue;
        case kDrop:
          for (const std::string& file : o.values) {
            std::error_code error;
            const std::filesystem::path path = std::filesystem::absolute(file, error);
            g.drops.push_back(DocumentURL::FileURLWithPath(error ? file : path.string()));
            g.dropped.push_back(file);
          }
          continue;
      }
      // Refuses a second press, a drag or release before any press, and anything after the
      // release. For a first --drag both sides are false, hence equal, and it is refused.
      if ((o.tag == kPress) == pressed || released)
        return Refuse("--" + std::string(o.tag == kPress ? "press" : o.tag == kDrag ? "drag" : "release") +
                      " is out of order: one --press X,Y, then --drag X,Y..., then one --release X,Y");
      pressed = true;
      released = o.tag == kRelease;
      CommandLine::ParsePoint(o.values.front(), e.location);
      mouse.push_back(e);
    }
    // Exactly one kind of input must be present, and a press needs its release. A full click
    // together with --key sums to 2 and is refused.
    if (int(pressed) + int(keys) + int(!g.drops.empty()) != 1 || pressed != released)
      return Refuse("give one of --press X,Y ... --release X,Y, --key KEYS or --drop FILE...");
    // Modifier keys go down before the gesture and up after it, as a person presses them.
    InputEvent flags;
    // One event stands for all the held modifiers together, and its key code is filled in only
    // when shift is among them.
    flags.kind = InputEvent::kFlagsChanged;
    flags.modifiers = modifiers;
    flags.keyCode = modifiers & Platform::kShiftKeyMask ? Platform::kKeyLeftShift : 0;
    if (modifiers) g.events.push_back(flags);
    g.events.insert(g.events.end(), mouse.begin(), mouse.end());
    for (const CommandLine::Occurrence& o : fInputs.Occurrences())
      if (o.tag == kKey) AddKeys(g, o.values.front(), modifiers);
    // The same event is sent again with no modifiers, to let the keys go.
    if (modifiers) {
      flags.modifiers = 0;
      g.events.push_back(flags);
    }
    // Times are set once the list is complete. A click with shift gives flags 0, press 0.02,
    // release 0.04 and flags 0.06.
    for (std::size_t n = 0; n < g.events.size(); ++n) g.events[n].time = double(n) * kEventInterval;
    return 0;
  }

  int Run() override {
    // Copied before TakeOutputName may add ".png", so the note at the end can compare both names.
    const UTF8String given = fWindowOut;
    if (fWindowOutGiven->count() > 0) {
      // The dropped files count as inputs along with DOC, so the picture cannot replace one of
      // them.
      std::vector<UTF8String> inputs{fDocument};
      for (const CommandLine::Occurrence& o : fInputs.Occurrences())
        if (o.tag == kDrop)
          for (const std::string& file : o.values) inputs.emplace_back(file);
      if (const int refused = TakeOutputName(*this, "--window", fWindowOut, ".png", inputs)) return refused;
    }
    Gesture g;
    if (const int status = Take(g)) return status;
    if (const int failed = FailDatabaseDocument(fDocument)) return failed;
    // Zero means --zoom was not given, and the window options keep their own zoom.
    if (fZoom) fWindow.zoom = fZoom;
    // Taken before the document is read, so that the job can tell errors posted from then on from
    // earlier ones.
    const unsigned long mark = ErrorMessages::Pending::PostCount();
    MyDocument document;
    if (!document.ReadFromURL(DocumentURL::FileURLWithPath(fDocument.Units()), MyDocument::kDocumentTypeName))
      return CommandLine::kFailed;
    const std::shared_ptr<Model> model = document.GetModel();
    // The maps that render as the document opens are the job's: their errors wait for
    // its end, which judges them.
    DocumentCommands::JobRenderings job(model, fDocument, mark);
    job.Hold();
    if (!MapPageItemWait::UntilNoItemRenders(model, &CommandLine::Loop, MapPageItemWait::kRenderTimeoutSeconds))
      return Say(CommandLine::kFailed, "the maps did not finish rendering");
    job.Opened();
    // Leaves CanUndo false until the gesture itself changes something, which is how the save below
    // is decided.
    model->GetTransactionManager()->ClearUndoRedoHistory();
    std::vector<std::shared_ptr<ModelObject>> selected;
    if (!fSelect.empty() && !DocumentCommands::ChosenItems(model, fSelect, selected)) return CommandLine::kRefused;
    Platform::ToolChooser().SetCurrentTool(kTools[fTool].tool);
    Platform::MyWindowController controller(&document);
    int status = CommandLine::kSucceeded;
    // Compared after the replay: an error shown meanwhile makes the gesture count as failed even
    // if nothing was thrown.
    const unsigned errors = Platform::PendingErrorsShown();
    bool ok = ErrorMessages::Pending::PostFailuresOf([&] {
      // The layout comes before the events because their points are positions in a window of this
      // size and zoom.
      Platform::LayOutWindowForPicture(controller, fWindow);
      if (VrmDocumentView* view = controller.DocumentView()->Cpp2().documentView.get()) view->Select(selected);
      Platform::KeyWindowScope key(controller);
      for (const InputEvent& e : g.events) Platform::DeliverEvent(e);
      if (!g.drops.empty()) {
        Platform::MyDocumentView& view = *controller.DocumentView();
        // When the view takes none of the files, each is reported and the command is refused. The
        // return leaves only the lambda, so the code after it still runs.
        if (!view.PrepareForDragOperation(g.drops)) {
          for (const std::string& file : g.dropped)
            FileFailures::Print(FileFailures::CannotOpen(file, "none of the dropped files is an image the view places"));
          status = CommandLine::kRefused;
          return;
        }
        // A file that cannot be placed is named as it was given.
        view.PerformDragOperation(g.drops, [&g](const UTF8String& path) {
          // Looks the path up among the drops to report the user's own spelling; a path not found
          // there is passed through.
          for (std::size_t i = 0; i < g.drops.size(); ++i)
            if (g.drops[i].path == path.Units()) return UTF8String(g.dropped[i]);
          return path;
        });
      }
    });
    if (job.PostedSinceOpened() || Platform::PendingErrorsShown() != errors) ok = false;  // a refused move, say
    // A map the gesture drew that failed, or one that failed as it opened, is not saved.
    if (ok && model->GetTransactionManager()->CanUndo())
      ok = DocumentCommands::SaveWhenDrawn(job, model, fDocument, &CommandLine::Loop) == 0;
    job.Release();
    // Follows the save and does not require a change, so the picture is also written for a gesture
    // that altered nothing. A failed gesture or save skips it.
    if (ok && !fWindowOut.empty())
      ok = ErrorMessages::Pending::PostFailuresOf(
          [&] { Platform::WriteControllerPicture(controller, fWindowOut, &CommandLine::Loop); });
    // Only a success is turned into a failure here, so a refused drop keeps its own status.
    if (status == CommandLine::kSucceeded && (!ok || job.PostedSinceOpened())) status = CommandLine::kFailed;
    if (status == CommandLine::kSucceeded && !given.empty()) NoteOutputName(*this, given, fWindowOut);
    return status;
  }

  UTF8String fDocument, fWindowOut;
  const CLI::Option* fWindowOutGiven = nullptr;
  unsigned fTool = 0;
  CommandLine::InOrder fInputs;
  std::string fModifiers;
  DocumentCommands::ItemIndices fSelect;
  Platform::WindowPictureOptions fWindow;
  double fZoom = 0;
};

const CommandLine::Registration kRegistration{
    {"gesture", CommandLine::Group::kWindow,
     "replay one gesture in DOC's window (a mouse press, drags and release with a tool, keys, or dropped files), "
     "with the page items of --select selected first, and save DOC when it changed",
     &CommandLine::Make<GestureCommand>}};

}  // namespace
