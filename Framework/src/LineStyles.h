/*
 * Declares the shared constants that name the stock coverage and metric line styles. Their
 * definitions sit in one source file, so code that includes this header refers to the same path
 * objects.
 */
#pragma once
// Line styles by style path. The stock style paths are interned at static
// initialisation, before any map is built.
#include "StyleHierarchy.h"

namespace StockStylePath {

// A const at namespace scope is local to its source file by default; extern gives these one
// definition for the whole program. The language sets no order of initialisation between source
// files, so another static initialiser can't count on them being ready.
extern const StyleHierarchy::Path kCoverageCity;
extern const StyleHierarchy::Path kCoverageDrainageLake;
extern const StyleHierarchy::Path kCoverageDrainageRiver;
extern const StyleHierarchy::Path kCoverageOceanCoast;
extern const StyleHierarchy::Path kCoveragePoliticalBoundaryInternationalDeFacto;
extern const StyleHierarchy::Path kCoveragePoliticalBoundaryProvincial;
extern const StyleHierarchy::Path kCoveragePoliticalBoundarySubprovincial;
extern const StyleHierarchy::Path kCoverageUnspecified;
extern const StyleHierarchy::Path kMetricLineSmallCircle;
extern const StyleHierarchy::Path kMetricLineGreatCircle;
extern const StyleHierarchy::Path kMetricLineGeodesic;
extern const StyleHierarchy::Path kMetricLineRhumb;
extern const StyleHierarchy::Path kMetricLinePointLocation;
extern const StyleHierarchy::Path kMetricLineTissotEllipse;
extern const StyleHierarchy::Path kMetricLineFlationIsocol;
extern const StyleHierarchy::Path kMetricLineDeformationIsocol;
extern const StyleHierarchy::Path kMetricLineScalarIsocol;

}  // namespace StockStylePath
