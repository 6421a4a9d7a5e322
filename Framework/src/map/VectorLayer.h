#pragma once
// Stroking of plane polylines in map pixels: straight, or as fitted Bézier chains,
// long paths in pieces; round dots; and the drawer of a map's vector databases.
#include <memory>
#include <vector>

#include "BezierPath.h"
#include "Coordinates.h"
#include "FullProjection.h"
#include "GraphicsMatrix.h"
#include "IGraphicsPort.h"
#include "MapPageItemRenderer.h"
#include "ScopedDomainRestriction.h"
#include "VectorLines.h"

namespace Render {

// Fits a Bézier chain within tolerance to the points and draws it through matrix;
// a chain of 8000 or more segments is stroked in pieces of 7900. With stroke off the
// chain (short chains whole) is only added to the port's path for the caller to stroke.
// An empty chain draws nothing.
void ImagePointArrayBezier(IGraphicsPort& port, const std::vector<Vector2>& points, const GraphicsMatrix& matrix,
                           double tolerance, bool stroke = true);
void ImagePointArrayVectorBezier(IGraphicsPort& port, const PlaneLines& lines, const GraphicsMatrix& matrix,
                                 double tolerance, bool stroke = true);

// Draws the chain from its segments; see ImagePointArrayBezier.
void ImageBezierChain(IGraphicsPort& port, const std::vector<Bezier>& chain, const GraphicsMatrix& matrix,
                      bool stroke);

// Strokes a polyline through matrix, 31000 segments at a time when it holds 32000 or
// more points; an empty one draws nothing, a one-point one an empty stroke.
void StrokePolyline(IGraphicsPort& port, const std::vector<Vector2>& points, const GraphicsMatrix& matrix);

// The map's pixels to points relative to its origin: the translation of the page
// matrix removed, divided by the pixels per point.
GraphicsMatrix PointMatrix(const MapPageItemChurnDescriptor::Class& d);

// Fills a circle of radius r about (x, y) made of four cubic quarter arcs.
void FillDot(IGraphicsPort& port, double x, double y, double r);

}  // namespace Render
