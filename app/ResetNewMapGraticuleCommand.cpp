// varmolt reset-new-map-graticule: New Map Defaults > Reset graticule.
#include "ResetNewMapDefaults.h"

namespace {

const CommandLine::Registration kRegistration{{"reset-new-map-graticule", CommandLine::Group::kNewMapDefaults,
                                               "give new maps the program's own graticule again",
                                               &CommandLine::Make<ResetNewMapDefaultsCommand>}};

}  // namespace
