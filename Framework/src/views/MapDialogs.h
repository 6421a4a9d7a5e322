#pragma once
// The modal dialogs of the document view's map actions and of the new-map defaults,
// each opened by one function with a constant input record and an output record: true
// means OK, the output then filled; false (Cancel) leaves the output alone. They are
// described dialogs of the user-interface backend: one row per control, numbers as
// text (a field left as shown keeps its exact value). Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "DatabaseAttr.h"
#include "Datum.h"
#include "Graticule.h"
#include "LineStyles.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "StyleHierarchy.h"
#include "UTFString.h"
#include "UserPathSpec.h"
#include "VrmBase.h"
#include "ModalDialogs.h"

struct ProjectionCenterDialogInput {
  std::shared_ptr<const UserPathSpec> boundary;
  ProjectionCenter center;
  BoundaryPolicy policy;
};
struct ProjectionCenterDialogOutput {
  ProjectionCenter center;
  BoundaryPolicy policy;
};

struct DatabasesDialogInput {
  std::vector<DatabaseAttr::Class> databases;
  std::shared_ptr<const Datum> datum;
};
struct DatabasesDialogOutput {
  std::vector<DatabaseAttr::Class> databases;
};

struct GraticuleDialogInput {
  std::shared_ptr<const Graticule::Class> graticule;
};
struct GraticuleDialogOutput {
  std::shared_ptr<Graticule::Class> graticule;
};

struct LineStylesDialogInput {
  std::shared_ptr<const LineStyles> lineStyles;
  std::set<StyleHierarchy::Path> pathsToShow;
  std::set<StyleHierarchy::Path> pathsToExpand;
};
struct LineStylesDialogOutput {
  std::shared_ptr<LineStyles> lineStyles;
};

// The attribute groups, ids and names at the same index, in display order.
struct PasteAttributesDialogInput {
  std::vector<unsigned> keys;
  std::vector<UTF8String> names;
};
struct PasteAttributesDialogOutput {
  std::vector<unsigned> keys;  // the chosen ids, in display order
};

// "PasteAttributes": a table of the groups where each click toggles a row, starting
// from the last choice ("lastPasteAttributesKeys"), which OK stores; OK with nothing
// chosen answers false.
bool RunPasteAttributesDialog(const PasteAttributesDialogInput* input, PasteAttributesDialogOutput* output);

// "ProjectionCenter": the centre's three angles and the boundary policy; the
// controller is the platform layer's.
bool RunProjectionCenterDialog(const ProjectionCenterDialogInput* input, ProjectionCenterDialogOutput* output);
// "Databases": the list of databases, edited in the output's list from the input's; the
// controller is the platform layer's.
bool RunDatabasesDialog(const DatabasesDialogInput* input, DatabasesDialogOutput* output);
// "Graticule": the lines drawn, their spacings, origins, pruning and lists; OK puts a
// new description into the output.
bool RunGraticuleDialog(const GraticuleDialogInput* input, GraticuleDialogOutput* output);
// "LineStyles": the definitions of the style paths shown (kGraticule selected at
// first); the output's styles are the dialog's working copy, to be used at OK only.
bool RunLineStylesDialog(const LineStylesDialogInput* input, LineStylesDialogOutput* output);
