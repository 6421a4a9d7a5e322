// Line styles by style path.
#include "LineStyles.h"

namespace StockStylePath {

// Interned in this order.
const StyleHierarchy::Path kCoverageCity("Coverage/City");
// Objects in one source file are initialised in the order of their definitions, so moving a line
// changes the order of interning.
const StyleHierarchy::Path kCoverageDrainageLake("Coverage/Drainage/Lake");
const StyleHierarchy::Path kCoverageDrainageRiver("Coverage/Drainage/River");
const StyleHierarchy::Path kCoverageOceanCoast("Coverage/Ocean/Coast");
// The spaces belong to the path text; only the constant's name drops them.
const StyleHierarchy::Path kCoveragePoliticalBoundaryInternationalDeFacto(
    "Coverage/Political boundary/International de facto");
const StyleHierarchy::Path kCoveragePoliticalBoundaryProvincial("Coverage/Political boundary/Provincial");
const StyleHierarchy::Path kCoveragePoliticalBoundarySubprovincial("Coverage/Political boundary/Subprovincial");
const StyleHierarchy::Path kCoverageUnspecified("Coverage/Unspecified");
// Unlike the coverage paths above, this group is not alphabetical: Small circle comes before Great
// circle, and sorting the lines would intern them differently.
const StyleHierarchy::Path kMetricLineSmallCircle("Metric line/Small circle");
const StyleHierarchy::Path kMetricLineGreatCircle("Metric line/Great circle");
const StyleHierarchy::Path kMetricLineGeodesic("Metric line/Geodesic");
const StyleHierarchy::Path kMetricLineRhumb("Metric line/Rhumb");
const StyleHierarchy::Path kMetricLinePointLocation("Metric line/Point location");
const StyleHierarchy::Path kMetricLineTissotEllipse("Metric line/Tissot ellipse");
// The text differs from the constant's name here and for the scale isocol below; a path built from
// text has to use the spelling in the string.
const StyleHierarchy::Path kMetricLineFlationIsocol("Metric line/Areal inflation isocol");
const StyleHierarchy::Path kMetricLineDeformationIsocol("Metric line/Angular deformation isocol");
const StyleHierarchy::Path kMetricLineScalarIsocol("Metric line/Scale isocol");

}  // namespace StockStylePath
