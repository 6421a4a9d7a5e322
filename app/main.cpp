// The program's entry point: it reads the command line against the registered
// commands, then prepares the process (open-file limit, fonts), starts the application
// controller with its menu bar and runs the command, each an action of the running
// application ("varmolt app" the application itself).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "AppController.h"
#include "AppStartup.h"
#include "CommandLine.h"
#include "CoreUIAlerts.h"
#include "DocumentFileHandler.h"
#include "ErrorMessages.h"
#include "File.h"
#include "Formatting.h"
#include "FrameworkUtils.h"
#include "HeadlessUI.h"
#include "ManualReference.h"
#include "OptimizingGraphicsPortRecorder.h"
#include "Platform.h"
#include "PlatformHooks.h"
#include "Preferences.h"
#include "ReplacingFile.h"
#include "ServiceSlots.h"
#include "ThreadStuff.h"

namespace {

using CommandLine::Command;

// The process-wide imaging stores, made once at launch; the program never runs without
// them. The coverage definitions load with them: a folder that cannot be found is
// reported and the program goes on without its definitions.
void AllocateStartUpStores() {
  Platform::InstallServiceSlots();
  try {
    FrameworkUtils::AllocateLargeContiguousStuffEarlyDuringLaunch();
  } catch (const std::exception& e) {
    ErrorMessages::FatalErrorExit(UTF8String("Varmolt could not allocate its memory at launch: ") + e.what());
  }
}

// A message of the command line's reader, in the program's words.
std::string Said(const CLI::App& command, const CLI::ParseError& error) {
  const std::string name = error.get_name();
  if (name == "ExtrasError" || name == command.get_name()) {
    std::vector<std::string> extra = command.remaining();
    if (extra.empty()) return error.what();
    if (!command.get_parent()) {  // the program's own line: the first word names a command
      if (extra.front().rfind('-', 0) == 0)
        return "\"" + extra.front() + "\" is no option here (varmolt --help lists them)";
      return "unknown command \"" + extra.front() + "\" (varmolt --help lists the commands)";
    }
    return "\"" + extra.front() + "\" is no option or operand here (varmolt " + command.get_name() +
           " --help lists them)";
  }
  if (name == "ArgumentMismatch") {
    const std::string text = error.what();
    const std::size_t colon = text.find(':');
    return text.substr(0, colon) + " needs a value";
  }
  return error.what();
}

// VARMOLT_STOP_AT_COMMIT=complete:NAME or linked:NAME: the process stops itself
// (SIGSTOP) at that point of the commit of each file named NAME, so that a test can
// kill the write there.
void InstallCommitStop() {
  const char* setting = std::getenv("VARMOLT_STOP_AT_COMMIT");
  if (!setting) return;
  const std::string text = setting;
  const std::size_t colon = text.find(':');
  static File::CommitPoint stopAt;
  static std::string name;
  const std::string point = text.substr(0, colon);
  if (colon == std::string::npos || (point != "complete" && point != "linked")) return;
  stopAt = point == "complete" ? File::CommitPoint::kComplete : File::CommitPoint::kLinked;
  name = text.substr(colon + 1);
  File::SetCommitHook([](File::CommitPoint at, const UTF8String& target, const UTF8String&) {
    if (at == stopAt && File::NameWithoutPath(target).Units() == name) std::raise(SIGSTOP);
  });
}

// VARMOLT_FAIL_DRAWING=TEXT: every replay of a stored drawing fails with TEXT, so that
// a test can see what a failed drawing does to a command.
void InstallDrawingFailure() {
  static const char* text = std::getenv("VARMOLT_FAIL_DRAWING");
  if (!text || !*text) return;
  OptimizingGraphicsPortRecorder::SetReplayHook([] { throw Formatting::Exception(text); });
}

// The chosen command, or its status once the command line is read: -1 to go on.
int ReadCommandLine(CLI::App& program, int argc, char** argv, CLI::App*& chosen) {
  bool reference = false;
  program.add_flag("--manual-reference", reference, "the manual's command reference")->group("");
  try {
    program.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const auto parsed = program.get_subcommands();
    std::cout << (parsed.empty() ? program.help() : parsed.front()->help());
    return CommandLine::kSucceeded;
  } catch (const CLI::ParseError& error) {
    const auto parsed = program.get_subcommands();
    if (parsed.empty()) {
      // A word that is no command is said in one line; other slips come with the usage.
      const bool extras = error.get_name() == "ExtrasError" || error.get_name() == program.get_name();
      if (!extras || program.remaining().empty()) std::cerr << program.help();
      std::fprintf(stderr, "varmolt: %s\n", Said(program, error).c_str());
      return CommandLine::kRefused;
    }
    // A command's own sub-commands ("dev NAME") name themselves.
    const CLI::App* command = parsed.front();
    std::string name = command->get_name();
    while (!command->get_subcommands().empty()) {
      command = command->get_subcommands().front();
      name += " " + command->get_name();
    }
    std::fprintf(stderr, "varmolt %s: %s\n", name.c_str(), Said(*command, error).c_str());
    return CommandLine::kRefused;
  }
  if (reference) {
    PrintManualReference(program);
    return CommandLine::kSucceeded;
  }
  if (program.get_subcommands().empty()) {
    std::cerr << program.help();  // no command: the usage
    return CommandLine::kRefused;
  }
  chosen = program.get_subcommands().front();
  return -1;
}

int Run(Command& command) {
  for (const UTF8String& path : command.ExistingDocuments())
    if (!File::Exist(path)) {
      ErrorMessages::Pending::Post(Formatting::Substitute(UTF8String("There is no document at ^1."), path));
      return CommandLine::kFailed;
    }
  try {
    CoreUI::TakeDeclinedQuestion();
    const int status = command.Run();
    // Nobody answered the question that cancelled the job: the command line asked for it.
    const UTF8String declined = CoreUI::TakeDeclinedQuestion();
    if (status == CommandLine::kSucceeded && !declined.empty())
      return command.Refuse("\"" + declined.Units() + "\" was answered No: nothing was changed");
    return status;
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
  return CommandLine::kFailed;
}

int RunCommandLine(int argc, char** argv) {
  CLI::App program("Varmolt, a cartographer's workbench: maps in 237 projections from vector and raster "
                   "databases, their analysis, and export to PDF, TIFF, JPEG and Photoshop files. Each command "
                   "stands in for a menu item or dialog of the application.",
                   "varmolt");
  program.require_subcommand(0, 1);
  std::vector<std::unique_ptr<Command>> commands;
  std::vector<CLI::App*> apps;
  for (const CommandLine::CommandInfo& info : CommandLine::RegisteredCommands()) {
    CLI::App* app = program.add_subcommand(info.name, info.summary);
    app->group(CommandLine::GroupTitle(info.group));
    commands.push_back(info.make());
    commands.back()->SetName(info.name);
    commands.back()->Define(*app);
    apps.push_back(app);
  }
  CLI::App* chosen = nullptr;
  const int read = ReadCommandLine(program, argc, argv, chosen);
  if (read >= 0) return read;
  Command& command = *commands[std::find(apps.begin(), apps.end(), chosen) - apps.begin()];

  Platform::RaiseOpenFileLimit();
  InstallCommitStop();
  InstallDrawingFailure();
  Platform::WriteFontConfiguration();
  Platform::SetMainThreadToCurrent();
  Platform::InstallHooks();
  {
    PlatformHooks::Hooks hooks = PlatformHooks::Get();
    hooks.postToMainThread = &Platform::PostToMainThread;  // off-thread notifications reach the main loop
    PlatformHooks::Install(hooks);
  }
  // The main nib: the controller, then its menu bar (which makes the start-up stores).
  Platform::AppController controller(std::strcmp(command.Name(), "app") == 0);
  controller.AwakeFromNib(Platform::LoadMainMenuBar(), &AllocateStartUpStores);
  // What the start posted (a preferences file that cannot be read) shows before the
  // command runs, and is none of its failures.
  Preferences::Default();
  Platform::DrainPendingErrorsNow();
  // A job stores the preferences it changed once it has succeeded; the application
  // stores them as it goes.
  const bool job = std::strcmp(command.Name(), "app") != 0;
  Preferences::HoldWrites(job);
  const int status = Run(command);
  if (job && status == CommandLine::kSucceeded) Preferences::StoreJobChanges();
  Platform::ClearScript();
  Platform::RunMainLoopFor(0);  // shows what was posted, as the main thread's drain would
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = RunCommandLine(argc, argv);
  // Documents still open go now, while the rendering-object manager lives.
  DocumentFileHandlerManager::Instance()->ReleaseAllHandlers();
  return status;
}
