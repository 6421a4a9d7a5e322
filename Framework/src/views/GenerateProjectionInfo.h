#pragma once
// The projection information pages: one HTML page per catalogued projection (its
// synonyms, two sample images, its parameters and its description with an
// attribution), for the web site and the dialogs or for the manual, and the TIFF
// sample maps the pages' PNG images are made from. Main thread only.
#include <functional>
#include <memory>

#include "ProjectionInfoTexts.h"
#include "UTFString.h"

class Model;
class ModelObject;
namespace ProjectionHierarchy {
class Root;
}

namespace GenerateProjectionInfo {

enum UsageFlags : unsigned {
  kForWebAndDialog = 1,
  kForManual = 2,
  kMakeImages = 4,
  kChangesOnly = 8,
  kForSiteParsing = 16,
};

// The bits of the five "projection_info/..." special settings.
unsigned ReadUsageFlags();

// Runs the main loop for at most the seconds given, so that rendering timers fire.
typedef std::function<void(double)> MainLoopStep;

// One whole run: asks for the source and the results folder and writes the pages (and
// images) of every catalogued projection, reporting on standard output. Nothing
// without a purpose; std::invalid_argument when both purposes are set. A cancelled
// chooser ends the run; an error while a page is written ends it with that error.
void RunGenerateInfos(const MainLoopStep& runMainLoopFor);

// The page and the images of one catalogued name; writing errors are raised.
void GenerateProjectionInfoFile(const UTF8String& folder, const std::shared_ptr<ProjectionHierarchy::Root>& root,
                                const UTF8String& name, ProjectionInfo::RunTables& tables, unsigned flags,
                                const MainLoopStep& runMainLoopFor);

// The target width on the page, in points, and the export resolution, in pixels per
// point, of a purpose; both 0 without one.
void ImageTargetOf(unsigned flags, double& width, double& pixelsPerPoint);

// Writes the TIFF image of the sample map (or of the distortion map) of the projection
// to path. Failures to place the map or to export it are posted and reported with
// "*** ERROR! ***" and leave any earlier file; errors while changing the map's settings
// are raised.
void GenerateTIFFMap(const UTF8String& name, bool distortion, const UTF8String& path, unsigned flags,
                     const MainLoopStep& runMainLoopFor);

// Scales the map so that its drawn width comes within 2 points of width.
void TargetWidthTo(const std::shared_ptr<Model>& model, const std::shared_ptr<ModelObject>& map, double width);

}  // namespace GenerateProjectionInfo
