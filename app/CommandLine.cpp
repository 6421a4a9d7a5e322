/*
 * Holds the table of commands, filled by Registration objects, and the option parsing that
 * commands share. A ValueType joins a display name, a description and a test; AddTyped makes a
 * CLI11 option whose check applies that test before the value is stored, so the storing lambdas
 * parse the same text again without looking at the result. The parsers build on one another: a
 * drag is two points and a point is two numbers. InOrder records options as they are met, so that
 * a command can replay them in the order typed.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Formatting.h"
#include "Platform.h"
#include "VrmDocumentView.h"

namespace CommandLine {

namespace {

// A local static is built on first use, so Registration objects in other source files can add to
// the table during static initialization, whichever of them runs first.
std::vector<CommandInfo>& Table() {
  static std::vector<CommandInfo> table;
  return table;
}

// An option of one value of the type, stored by store once accepted.
CLI::Option* AddTyped(CLI::App& app, const std::string& name, const ValueType& type, const std::string& help,
                      std::function<void(const std::string&)> store) {
  // The store runs only for text the check has accepted, which the storing lambdas in this file
  // rely on.
  return app.add_option_function<std::string>(name, std::move(store), help + "; " + type.what)
      ->type_name(type.name)
      ->check(type.Check());
}

}  // namespace

// Joins with commas, and with last before the final value: "a", "b", "c" and " or " give "a, b or
// c". One value stands alone and an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& values, const char* last) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i)
    out += (i == 0 ? "" : i + 1 == values.size() ? last : ", ") + values[i];
  return out;
}

const char* GroupTitle(Group group) {
  switch (group) {
    case Group::kApplication: return "The application";
    case Group::kDocuments: return "Documents and files";
    case Group::kWindow: return "The document window";
    case Group::kMapDialogs: return "Map dialogs";
    case Group::kMapActions: return "Arranging and map menu items";
    case Group::kAnalysis: return "Analysis, blending and animation";
    case Group::kNewMapDefaults: return "New map defaults";
    case Group::kDatabaseEditing: return "Vector database editing";
    case Group::kDeveloper: return "Developer aids";
  }
  return "";
}

Registration::Registration(const CommandInfo& info) { Table().push_back(info); }

// Sorts a copy, so the table keeps its registration order. Groups follow their order in the
// enumeration; within one, names compare as strings, not as pointers.
std::vector<CommandInfo> RegisteredCommands() {
  std::vector<CommandInfo> commands = Table();
  std::sort(commands.begin(), commands.end(), [](const CommandInfo& a, const CommandInfo& b) {
    return a.group != b.group ? a.group < b.group : std::string(a.name) < b.name;
  });
  return commands;
}

CLI::Option* Command::AddDocument(CLI::App& app, UTF8String& path, const char* help, bool mayBeNew,
                                  const char* name) {
  CLI::Option* option = AddPath(app, name, path, help)->required();
  // Keeps the address of path, not its text, because the value arrives only when the line is
  // parsed. The string must therefore outlive this command's use of it.
  if (!mayBeNew) fExisting.emplace_back(option, &path);
  return option;
}

// Meaningful after parsing. A document option that was not given is left out instead of adding an
// empty path.
std::vector<UTF8String> Command::ExistingDocuments() const {
  std::vector<UTF8String> paths;
  for (const auto& [option, path] : fExisting)
    if (option->count() > 0) paths.push_back(*path);
  return paths;
}

CLI::Option* Command::AddPath(CLI::App& app, const char* name, UTF8String& path, const char* help) {
  // Writes through the reference, so path must still exist when the line is parsed. A name without
  // a leading dash is positional and gets no type name.
  return app.add_option_function<std::string>(name, [&path](const std::string& text) { path = UTF8String(text); },
                                              help)
      ->type_name(name[0] == '-' ? "PATH" : "");
}

// Hands the status back so that a caller can print and return in one statement.
int Command::Say(int status, const std::string& message) const {
  std::fprintf(stderr, "varmolt %s: %s\n", fName, message.c_str());
  return status;
}

// Prints the first reason that applies, in the order empty, absent, not a folder. The error_code
// forms report a failed lookup through their result instead of throwing.
bool Command::IsFolderGiven(const char* name, const UTF8String& path) const {
  std::error_code error;
  if (path.empty())
    Refuse(std::string(name) + " needs a folder name");
  else if (!std::filesystem::exists(path.Units(), error))
    Refuse(std::string(name) + ": there is no folder " + path.Units());
  else if (!std::filesystem::is_directory(path.Units(), error))
    Refuse(std::string(name) + ": " + path.Units() + " is a file, not a folder");
  else
    return true;
  return false;
}

// Copies the text and the test, so the validator does not depend on this ValueType, which is often
// a temporary. CLI11 takes an empty string as accepted and other text as the error.
CLI::Validator ValueType::Check() const {
  const std::string said = what;
  const auto test = accepts;
  return CLI::Validator(
      [said, test](std::string& text) { return test(text) ? std::string() : "\"" + text + "\" is not " + said; },
      "", name);
}

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod skips leading blanks and stops at the first character it can't use, so both ends are
  // tested: " 5" and "5x" are refused. The last test refuses "nan", "inf" and an overflow such as
  // "1e999". On failure value has still been overwritten.
  return !text.empty() && !std::isspace(static_cast<unsigned char>(text[0])) &&
         end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseIndices(const std::string& text, DocumentCommands::ItemIndices& out) {
  DocumentCommands::ItemIndices indices;
  // The bound includes the text's size so that a trailing comma is caught: for "3," the second
  // pass starts at 2 and finds an empty piece, which is refused. Empty text fails the same way on
  // the first pass.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string piece = text.substr(start, end - start);
    // At most six digits, so the largest piece is 999999 and stoul can neither throw nor overflow.
    if (piece.empty() || piece.size() > 6 || piece.find_first_not_of("0123456789") != std::string::npos) return false;
    indices.push_back(unsigned(std::stoul(piece)));
    start = end + 1;
  }
  // Appended only once the whole text has been read, so a bad piece leaves out as it was.
  out.insert(out.end(), indices.begin(), indices.end());
  return true;
}

bool ParsePoint(const std::string& text, Vector2& point) {
  // Splits at the first comma; in "1,2,3" the rest "2,3" is no number, so the point is refused. On
  // failure point may already hold a new x.
  const std::size_t comma = text.find(',');
  return comma != std::string::npos && ParseNumber(text.substr(0, comma), point.x) &&
         ParseNumber(text.substr(comma + 1), point.y);
}

bool ParseDrag(const std::string& text, Vector2& from, Vector2& to) {
  const std::size_t colon = text.find(':');
  return colon != std::string::npos && ParsePoint(text.substr(0, colon), from) &&
         ParsePoint(text.substr(colon + 1), to);
}

ValueType SelectionType() {
  return {"I,J",
          "page items I,J by their place in drawing order, whole numbers from 0 to " + std::to_string(kLastItemIndex),
          [](const std::string& text) {
            DocumentCommands::ItemIndices indices;
            return ParseIndices(text, indices);
          }};
}

ValueType PointType() {
  return {"X,Y", "X,Y: two finite numbers", [](const std::string& text) {
            Vector2 point;
            return ParsePoint(text, point);
          }};
}

ValueType DragType() {
  return {"X,Y:X,Y", "X,Y:X,Y: a drag between two points of two finite numbers each", [](const std::string& text) {
            Vector2 from, to;
            return ParseDrag(text, from, to);
          }};
}

namespace {

// W and H of a size; false unless both are whole numbers of at most six digits.
bool ParseSize(std::string text, unsigned long& width, unsigned long& height) {
  // Accepts the multiplication sign as well as a letter, by turning its first occurrence into "x"
  // before the split.
  const std::string times("\u00d7");
  const std::size_t at = text.find(times);
  if (at != std::string::npos) text.replace(at, times.size(), "x");
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  // A second "x" stays in the height and fails the digit test, as does a sign or a blank. The
  // limit of six digits keeps stoul in range.
  for (const std::string* part : {&w, &h})
    if (part->empty() || part->size() > 6 || part->find_first_not_of("0123456789") != std::string::npos) return false;
  width = std::stoul(w), height = std::stoul(h);
  return true;
}

}  // namespace

ValueType SizeType(unsigned least, unsigned most) {
  return {"WxH",
          "WxH with W and H whole numbers from " + std::to_string(least) + " to " + std::to_string(most),
          [least, most](const std::string& text) {
            unsigned long w = 0, h = 0;
            return ParseSize(text, w, h) && w >= least && h >= least && w <= most && h <= most;
          }};
}

ValueType ZoomType() {
  std::vector<std::string> steps;
  for (double step : VrmDocumentView::kZoomSteps) steps.push_back(Formatting::StringPrintf("%g", step).Units());
  return {"Z", "one of the zoom steps " + Listed(steps, ", "), [](const std::string& text) {
            double zoom = 0;
            // Compares the number and not its spelling, so "2" and "2.0" are treated alike.
            return ParseNumber(text, zoom) && VrmDocumentView::IsZoomStep(zoom);
          }};
}

ValueType ResolutionType() {
  // A point is 1/72 inch, so 300 dpi is 300 / 72 = 4.1667 pixels per point.
  return {"PPP", "pixels per point, a number above 0 (300 dpi is 4.1667)", [](const std::string& text) {
            double value = 0;
            return ParseNumber(text, value) && value > 0;
          }};
}

ValueType ChoiceType(const std::vector<std::string>& values) {
  std::string name;
  for (const std::string& value : values) name += (name.empty() ? "" : "|") + value;
  return {name, Listed(values, " or "), [values](const std::string& text) {
            return std::find(values.begin(), values.end(), text) != values.end();
          }};
}

ValueType NumberType(const char* name, double least, double most, bool whole) {
  return {name,
          Formatting::StringPrintf("%s from %g to %g", whole ? "a whole number" : "a number", least, most).Units(),
          [least, most, whole](const std::string& text) {
            double value = 0;
            // Both limits are included. A whole number is judged by value, so "3.0" passes where
            // "3.5" does not.
            return ParseNumber(text, value) && value >= least && value <= most && (!whole || value == std::floor(value));
          }};
}

CLI::Option* AddSelection(CLI::App& app, DocumentCommands::ItemIndices& select, const char* help) {
  return AddTyped(app, "--select", SelectionType(), help,
                  [&select](const std::string& text) { ParseIndices(text, select); });
}

CLI::Option* AddItem(CLI::App& app, const char* name, unsigned& index, const char* help) {
  ValueType one = SelectionType();
  one.name = "I";
  one.what = "one page item by its place in drawing order, a whole number from 0 to " + std::to_string(kLastItemIndex);
  // Refuses a comma first, then reuses the list's test, so the stoul below gets one run of at most
  // six digits.
  one.accepts = [](const std::string& text) { return text.find(',') == std::string::npos && SelectionType().accepts(text); };
  return AddTyped(app, name, one, help, [&index](const std::string& text) { index = unsigned(std::stoul(text)); });
}

CLI::Option* AddPoint(CLI::App& app, const char* name, Vector2& point, const char* help) {
  return AddTyped(app, name, PointType(), help, [&point](const std::string& text) { ParsePoint(text, point); });
}

CLI::Option* AddSize(CLI::App& app, const char* name, unsigned& width, unsigned& height, unsigned least,
                     unsigned most, const char* help) {
  return AddTyped(app, name, SizeType(least, most), help, [&width, &height](const std::string& text) {
    unsigned long w = 0, h = 0;
    ParseSize(text, w, h);
    // The check has held both sides to most, itself an unsigned, so narrowing loses nothing.
    width = unsigned(w), height = unsigned(h);
  });
}

CLI::Option* AddZoom(CLI::App& app, double& zoom, const char* help) {
  return AddTyped(app, "--zoom", ZoomType(), help, [&zoom](const std::string& text) { ParseNumber(text, zoom); });
}

CLI::Option* AddResolution(CLI::App& app, const char* name, double& pixelsPerPoint, const char* help) {
  return AddTyped(app, name, ResolutionType(), help,
                  [&pixelsPerPoint](const std::string& text) { ParseNumber(text, pixelsPerPoint); });
}

CLI::Option* AddChoice(CLI::App& app, const char* name, const std::vector<std::string>& values, unsigned& index,
                       const char* help) {
  return AddTyped(app, name, ChoiceType(values), help, [values, &index](const std::string& text) {
    // Stores the place in the list, not the text: "proof" among "draft", "proof", "final" gives 1.
    // The check guarantees a match; without the option, index keeps the caller's value.
    index = unsigned(std::find(values.begin(), values.end(), text) - values.begin());
  });
}

CLI::Option* AddNumber(CLI::App& app, const char* name, const ValueType& type, double& value, const char* help) {
  return AddTyped(app, name, type, help, [&value](const std::string& text) { ParseNumber(text, value); });
}

CLI::Option* AddText(CLI::App& app, const char* name, std::string& text, const char* type, const char* help) {
  return app.add_option(name, text, help)->type_name(type);
}

// A count of 0 makes a flag, a negative one takes one or more values, and a positive one takes
// exactly that many. trigger_on_parse runs the callback as each option is met, which keeps the
// occurrences in the order typed. The callbacks hold this, so the object must stay in place until
// parsing ends.
CLI::Option* InOrder::Add(CLI::App& app, const std::string& name, int tag, int count, const std::string& help,
                          const std::string& type) {
  if (count == 0)
    return app.add_flag_function(name, [this, tag](std::int64_t) { fOccurrences.push_back({tag, {}}); }, help)
        ->trigger_on_parse();
  CLI::Option* option = app.add_option_function<std::vector<std::string>>(
      name, [this, tag](const std::vector<std::string>& values) { fOccurrences.push_back({tag, values}); }, help);
  option->type_name(type)->trigger_on_parse();
  if (count < 0)
    option->expected(1, -1);
  else
    option->expected(count);
  return option;
}

CLI::Option* InOrder::Add(CLI::App& app, const std::string& name, int tag, const ValueType& type,
                          const std::string& help) {
  return Add(app, name, tag, 1, help + "; " + type.what, type.name)->check(type.Check());
}

void Loop(double seconds) { Platform::RunMainLoopFor(seconds); }

}  // namespace CommandLine
