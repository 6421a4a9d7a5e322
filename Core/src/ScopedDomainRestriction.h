#pragma once
#include "FullProjection.h"

// Sets a projection's domain restriction for the scope; the previous state comes back.
class ScopedDomainRestriction {
 public:
  ScopedDomainRestriction(IFullProjection& p, bool restrict) : fProjection(p), fPrevious(p.RestrictDomain(restrict)) {}
  ~ScopedDomainRestriction() { fProjection.RestrictDomain(fPrevious); }
  ScopedDomainRestriction(const ScopedDomainRestriction&) = delete;
  ScopedDomainRestriction& operator=(const ScopedDomainRestriction&) = delete;

 private:
  IFullProjection& fProjection;
  bool fPrevious;
};
