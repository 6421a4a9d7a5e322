#pragma once
// Interruptions: how a map cuts the world into lobes drawn side by side. The
// uninterrupted map holds the nil interruption.
#include <memory>

#include "IPersistable.h"
#include "IProjection.h"

class ForwardInterceptor;
class ProjectionCenter;

namespace IInterruption {

// Immutable once built; shared by pointer and replaced as a whole.
class Base : public IPersistable {
 public:
  ~Base() override = default;
  ClassID GetClassID() const override { return GetClassIDImpl(); }

  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptor(const ForwardTransformation& f) const {
    return GetForwardInterceptorImpl(f);
  }
  std::shared_ptr<Base> Clone() const { return CloneImpl(); }
  // The outline of the interrupted map; empty when the projection's own holds.
  PlanePathListPtr Boundary(const ForwardTransformation& f) const { return BoundaryImpl(f); }
  bool empty() const { return emptyImpl(); }
  // Writes the centre the interruption needs; true when the map must adopt it.
  bool Center(ProjectionCenter& centre) const { return CenterImpl(centre); }
  unsigned CycleCount() const { return CycleCountImpl(); }
  virtual bool equal(const Base& other) const = 0;

 protected:
  virtual std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const = 0;
  virtual std::shared_ptr<Base> CloneImpl() const = 0;
  virtual PlanePathListPtr BoundaryImpl(const ForwardTransformation& f) const = 0;
  virtual bool emptyImpl() const { return false; }
  virtual bool CenterImpl(ProjectionCenter& centre) const = 0;
  virtual unsigned CycleCountImpl() const { return 1; }
  virtual ClassID GetClassIDImpl() const = 0;
};

// Cuts nothing.
class Nil : public Base {
 public:
  Nil() = default;
  static const char* ClassName() { return "IInterruption::Nil"; }
  void PersistToImpl(PersistOStream& os) const override;
  bool equal(const Base& other) const override;

 protected:
  std::shared_ptr<const ForwardInterceptor> GetForwardInterceptorImpl(const ForwardTransformation& f) const override;
  std::shared_ptr<Base> CloneImpl() const override;
  PlanePathListPtr BoundaryImpl(const ForwardTransformation&) const override { return nullptr; }
  bool emptyImpl() const override { return true; }
  bool CenterImpl(ProjectionCenter&) const override { return false; }
  ClassID GetClassIDImpl() const override { return ClassID(ClassName()); }
};

// A new nil interruption on every call.
std::shared_ptr<Base> NewNil();

}  // namespace IInterruption
