// varmolt reset-new-map-line-styles: New Map Defaults > Reset line styles.
#include "ResetNewMapDefaults.h"

namespace {

const CommandLine::Registration kRegistration{{"reset-new-map-line-styles", CommandLine::Group::kNewMapDefaults,
                                               "give new maps the program's own line styles again",
                                               &CommandLine::Make<ResetNewMapDefaultsCommand>}};

}  // namespace
