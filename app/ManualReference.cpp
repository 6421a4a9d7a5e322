// The manual's command reference, in groff's ms macros, made from the command
// definitions: under each group its commands, each with its description, its usage and
// its operands and options as filled paragraphs, so that groff wraps them inside the
// page. Each heading is a contents entry (the CE macro of doc/manual.ms).
#include "ManualReference.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Text for groff: backslashes escaped, no line starting a request.
std::string Roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    out += c == '\\' ? std::string("\\e") : std::string(1, c);
    lineStart = c == '\n';
  }
  return out;
}

// Groff text as a macro argument: in double quotes, a quote inside doubled.
std::string Argument(const std::string& roff) {
  std::string out = "\"";
  for (char c : roff) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A name in constant width, wrapped where it has spaces or bars, with its help on the
// lines below, indented.
void PrintEntry(const std::string& name, const std::string& help) {
  std::printf(".IP \"\" 4n\n.ti -4n\n.na\n\\s-1\\f(CW%s\\fP\\s+1\n.br\n.ad\n%s\n", Roff(name).c_str(),
              Roff(help).c_str());
}

// One option or operand: its name and value text in constant width, the help below.
void PrintOption(const CLI::Formatter& format, const CLI::Option& option, bool positional) {
  const std::string tag = format.make_option_name(&option, positional) + format.make_option_opts(&option);
  PrintEntry(tag, format.make_option_desc(&option));
}

void PrintGroup(const std::string& title) { std::printf(".LP\n\\fI%s:\\fP\n", Roff(title).c_str()); }

void PrintCommand(const CLI::App& command, const std::string& name) {
  const CLI::Formatter format;
  std::string description = command.get_description();
  if (!description.empty() && description[0] >= 'a' && description[0] <= 'z') description[0] -= 'a' - 'A';
  std::printf(".SH 3\nvarmolt %s\n.CE %s 2n\n.PP\n%s.\n", name.c_str(), Argument(Roff("varmolt " + name)).c_str(),
              Roff(description).c_str());
  std::string usage = format.make_usage(&command, "varmolt " + name);
  if (!usage.empty() && usage.back() == '\n') usage.pop_back();
  std::printf(".LP\n.na\n\\s-1\\f(CW%s\\fP\\s+1\n.br\n.ad\n", Roff(usage).c_str());
  const auto positionals =
      command.get_options([](const CLI::Option* o) { return !o->get_group().empty() && o->get_positional(); });
  if (!positionals.empty()) {
    PrintGroup("Operands");
    for (const CLI::Option* option : positionals) PrintOption(format, *option, true);
  }
  for (const std::string& group : command.get_groups()) {
    const auto options = command.get_options([&](const CLI::Option* o) {
      return o->get_group() == group && o->nonpositional() && o != command.get_help_ptr() &&
             o != command.get_help_all_ptr();
    });
    if (group.empty() || options.empty()) continue;
    PrintGroup(group);
    for (const CLI::Option* option : options) PrintOption(format, *option, false);
  }
  const auto subcommands = command.get_subcommands([](const CLI::App* a) { return !a->get_name().empty(); });
  if (!subcommands.empty()) {
    PrintGroup("Commands");
    for (const CLI::App* sub : subcommands)
      PrintEntry(sub->get_name(), sub->get_description());
  }
  if (!command.get_footer().empty()) std::printf(".LP\n%s\n", Roff(command.get_footer()).c_str());
}

}  // namespace

void PrintManualReference(const CLI::App& program) {
  std::string group;
  for (const CLI::App* command : program.get_subcommands([](const CLI::App*) { return true; })) {
    if (command->get_group() != group) {
      group = command->get_group();
      std::printf(".NH 2\n%s\n.CE %s 1n\n", Roff(group).c_str(), Argument(Roff(group)).c_str());
    }
    PrintCommand(*command, command->get_name());
  }
}
