#pragma once
// The program's command line: one Command object per sub-command, each defined in a
// file of its own and registered in the one table of commands, and the vocabulary of
// operand and option types the commands share (documents, page items, points, sizes,
// zooms, resolutions, choices), each with its limits in its help text.
//
// Exit statuses: 0 the command did its job; 1 the job failed (a file, a rendering, a
// write), the reason posted or printed; 2 the command line or a dialog value was
// refused and nothing was written. A refusal prints one line on standard error,
// "varmolt COMMAND: what", naming the option or file and what it accepts.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Coordinates.h"
#include "DocumentViewCommands.h"
#include "UTFString.h"

namespace CommandLine {

enum Status { kSucceeded = 0, kFailed = 1, kRefused = 2 };

// Where a command stands in the usage and in the manual, in this order.
enum class Group {
  kApplication,
  kDocuments,
  kWindow,
  kMapDialogs,
  kMapActions,
  kAnalysis,
  kNewMapDefaults,
  kDatabaseEditing,
  kDeveloper
};
const char* GroupTitle(Group group);

class Command {
 public:
  virtual ~Command() = default;
  // The command's operands and options, on its sub-command.
  virtual void Define(CLI::App& app) = 0;
  // After the command line was taken: the exit status. The main loop runs once after
  // it, so that what was posted shows.
  virtual int Run() = 0;

  const char* Name() const { return fName; }
  void SetName(const char* name) { fName = name; }
  // The documents given that must exist before the command runs (DOC operands).
  std::vector<UTF8String> ExistingDocuments() const;
  // "varmolt NAME: message" on standard error; the status given back.
  int Say(int status, const std::string& message) const;
  int Refuse(const std::string& message) const { return Say(kRefused, message); }
  // Whether the path given for the option names an existing folder; if not, the
  // refusal said ("NAME needs a folder name", "NAME: there is no folder PATH").
  bool IsFolderGiven(const char* name, const UTF8String& path) const;

 protected:
  // DOC: a document the command opens; it must exist ("There is no document at DOC.",
  // status 1) unless mayBeNew.
  CLI::Option* AddDocument(CLI::App& app, UTF8String& path, const char* help = "the document (.vrm3)",
                           bool mayBeNew = false, const char* name = "DOC");
  // A file or folder operand or option value, taken as given.
  static CLI::Option* AddPath(CLI::App& app, const char* name, UTF8String& path, const char* help);

 private:
  const char* fName = "";
  std::vector<std::pair<const CLI::Option*, const UTF8String*>> fExisting;
};

// A command's entry in the table: its name, group, one-line summary and maker.
struct CommandInfo {
  const char* name;
  Group group;
  const char* summary;
  std::unique_ptr<Command> (*make)();
};
template <class C>
std::unique_ptr<Command> Make() {
  return std::make_unique<C>();
}
// Each command file registers its command with one of these (a static object).
struct Registration {
  explicit Registration(const CommandInfo& info);
};
// Every registered command, by group, then by name.
std::vector<CommandInfo> RegisteredCommands();

// The shared types: a name for the usage, what it accepts (said in the help and in
// every refusal) and its test. The Add functions add an option (or operand) of the type
// that checks each value as the command line is read and stores it.
struct ValueType {
  std::string name, what;
  std::function<bool(const std::string&)> accepts;
  // Refuses a value the type does not accept: "NAME: "TEXT" is not WHAT".
  CLI::Validator Check() const;
};
// I,J: page items by their index in drawing order.
constexpr unsigned kLastItemIndex = 999999;
ValueType SelectionType();
// X,Y: two finite numbers.
ValueType PointType();
// X,Y:X,Y: a drag from one point to another.
ValueType DragType();
// WxH (also W×H): whole numbers from least to most.
ValueType SizeType(unsigned least, unsigned most);
// One of the document window's zoom steps.
ValueType ZoomType();
// Pixels per point, above 0 (300 dpi is 4.1667).
ValueType ResolutionType();
// One of the values.
ValueType ChoiceType(const std::vector<std::string>& values);
// A number from least to most (whole numbers only when whole).
ValueType NumberType(const char* name, double least, double most, bool whole = false);

// --select I,J.
CLI::Option* AddSelection(CLI::App& app, DocumentCommands::ItemIndices& select,
                          const char* help = "the page items to act on (every item without it)");
// One page item.
CLI::Option* AddItem(CLI::App& app, const char* name, unsigned& index, const char* help);
CLI::Option* AddPoint(CLI::App& app, const char* name, Vector2& point, const char* help);
CLI::Option* AddSize(CLI::App& app, const char* name, unsigned& width, unsigned& height, unsigned least,
                     unsigned most, const char* help);
CLI::Option* AddZoom(CLI::App& app, double& zoom, const char* help);
CLI::Option* AddResolution(CLI::App& app, const char* name, double& pixelsPerPoint, const char* help);
// index: the value's place among the values.
CLI::Option* AddChoice(CLI::App& app, const char* name, const std::vector<std::string>& values, unsigned& index,
                       const char* help);
CLI::Option* AddNumber(CLI::App& app, const char* name, const ValueType& type, double& value, const char* help);
// Any text, stored as given.
CLI::Option* AddText(CLI::App& app, const char* name, std::string& text, const char* type, const char* help);

// The values in a list for a line: ", " between them, last before the last one
// ("a, b and c" with " and ").
std::string Listed(const std::vector<std::string>& values, const char* last);

// The parsers of the types, for values inside others ("X,Y:X,Y").
bool ParseIndices(const std::string& text, DocumentCommands::ItemIndices& out);
bool ParsePoint(const std::string& text, Vector2& point);
bool ParseDrag(const std::string& text, Vector2& from, Vector2& to);
bool ParseNumber(const std::string& text, double& value);

// Options whose values the command takes in the order given on the command line, each
// occurrence with its values: the dialog steps, gestures and controls they become
// keep that order.
struct Occurrence {
  int tag;  // the caller's name for the option
  std::vector<std::string> values;
};
class InOrder {
 public:
  // An option of count values an occurrence (0: a flag; -1: one or more).
  CLI::Option* Add(CLI::App& app, const std::string& name, int tag, int count, const std::string& help,
                   const std::string& type = "TEXT");
  // An option of one value of the type.
  CLI::Option* Add(CLI::App& app, const std::string& name, int tag, const ValueType& type, const std::string& help);
  const std::vector<Occurrence>& Occurrences() const { return fOccurrences; }

 private:
  std::vector<Occurrence> fOccurrences;
};

// A command on the chosen page items of a document: DOC and --select I,J.
class ItemsCommand : public Command {
 protected:
  void AddDocumentAndSelection(CLI::App& app, const char* selectHelp = "the page items to act on (every item "
                                                                       "without it)") {
    AddDocument(app, fDocument);
    AddSelection(app, fSelect, selectHelp);
  }
  UTF8String fDocument;
  DocumentCommands::ItemIndices fSelect;
};

// The main loop step the document commands take.
void Loop(double seconds);

}  // namespace CommandLine
