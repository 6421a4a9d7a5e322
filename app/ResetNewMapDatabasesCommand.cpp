// varmolt reset-new-map-databases: New Map Defaults > Reset databases.
#include "ResetNewMapDefaults.h"

namespace {

const CommandLine::Registration kRegistration{{"reset-new-map-databases", CommandLine::Group::kNewMapDefaults,
                                               "give new maps the program's own databases again",
                                               &CommandLine::Make<ResetNewMapDefaultsCommand>}};

}  // namespace
