#pragma once
#include "FullProjection.h"

// Sets a projection's domain restriction for the scope; the previous state comes back.
// A null projection is left alone.
class ScopedDomainRestriction {
 public:
  ScopedDomainRestriction(IFullProjection& p, bool restrict) : ScopedDomainRestriction(&p, restrict) {}
  ScopedDomainRestriction(IFullProjection* p, bool restrict)
      : fProjection(p), fPrevious(p ? p->RestrictDomain(restrict) : false) {}
  ~ScopedDomainRestriction() {
    if (fProjection) fProjection->RestrictDomain(fPrevious);
  }
  ScopedDomainRestriction(const ScopedDomainRestriction&) = delete;
  ScopedDomainRestriction& operator=(const ScopedDomainRestriction&) = delete;

 private:
  IFullProjection* fProjection;
  bool fPrevious;
};
