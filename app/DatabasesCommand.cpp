// varmolt databases DOC [--select I,J] [--add-any PATH...] [--activate ROWS] [--remove ROWS]
// [--up ROWS] [--relink ROW=PATH] [--assign-datum ROWS [--assigned-datum NAME]]
// [--assign-coverage [ROWS=]PATH] ...: the Databases dialog on the chosen maps, its
// buttons in the order given, each on the rows given (ROWS "I,J" of the list). Without
// options it prints the map's databases, a row a line with its index.
#include <cstdio>

#include "DialogWindowCommand.h"

namespace {

using namespace DialogWindows;

class DatabasesCommand : public DialogWindowCommand {
 public:
  DatabasesCommand() : DialogWindowCommand(Runs::kMapSetting, DatabasesOutlets()) {}

 private:
  int Report(const std::vector<Platform::ShownWindow>& windows, int status) override {
    if (!Given().empty() || windows.empty()) return status;
    for (const Platform::ShownControl& control : windows.front().controls)
      if (control.outlet.Units() == "mapDatabases")
        for (std::size_t row = 0; row < control.rows.size(); ++row)
          std::printf("%zu %s\n", row, control.rows[row].c_str());
    return status;
  }
};

const CommandLine::Registration kRegistration{
    {"databases", CommandLine::Group::kMapDialogs,
     "add, remove, reorder, show, hide or relink the chosen maps' databases, or list them",
     &CommandLine::Make<DatabasesCommand>}};

}  // namespace
