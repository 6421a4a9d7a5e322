#pragma once
// The differential analyzer of a forward transformation: its partial derivatives
// by central differences. One analyzer serves one thread at a time; others Clone it.
#include <memory>

#include "IProjection.h"

class IProjectionAnalyzer {
 public:
  virtual ~IProjectionAnalyzer() = default;
  virtual std::shared_ptr<IProjectionAnalyzer> Clone() const = 0;
  // dx/dphi, dx/dlambda, dy/dphi, dy/dlambda at p; false when a difference has no image.
  virtual bool Partials(const SphericalCycle& p, double partials[4]) const = 0;
  virtual double ESquared() const = 0;
};

// The transformation must outlive the analyzer.
std::shared_ptr<IProjectionAnalyzer> NewProjectionAnalyzer(const ForwardTransformation& f, double eSquared);
