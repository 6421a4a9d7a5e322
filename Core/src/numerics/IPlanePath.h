#pragma once
// Plane paths: chains of parametric curves, each starting where the one before
// it ends. A path is filled with Add, finished with EndPath and then read
// through its iterators. Writable paths hold plain curves; testable paths hold
// curves that can be intersected with lines and so answer inside tests.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ParametricCurve.h"
#include "Vector2Transform.h"

namespace IPlanePath {

typedef std::shared_ptr<const IParametricCurve> CurvePtr;
typedef std::shared_ptr<const IParametricCurvePlus> CurvePlusPtr;

class Error : public std::exception {
 public:
  enum Code : uint32_t { PathNotContiguous = 0, PathNeverFinished = 1, PathIteratorConstructedWithBadBaseType = 2 };
  explicit Error(uint32_t code) noexcept : fCode(code) {}
  ~Error() override = default;
  uint32_t GetCode() const noexcept { return fCode; }
  const char* what() const noexcept override;

 private:
  uint32_t fCode;
};

// The walking part of an iterator; the value types below wrap it.
class Iterator {
 public:
  virtual ~Iterator() = default;
  virtual void increment_impl() = 0;
  virtual std::shared_ptr<Iterator> copy_impl() const = 0;
  virtual bool equal_impl(const Iterator& other) const = 0;
  virtual CurvePtr dereference_impl() const = 0;
};

class IteratorPlus {
 public:
  virtual ~IteratorPlus() = default;
  virtual void increment_impl() = 0;
  virtual std::shared_ptr<IteratorPlus> copy_impl() const = 0;
  virtual bool equal_impl(const IteratorPlus& other) const = 0;
  virtual CurvePlusPtr dereference_impl() const = 0;
};

// A forward iterator over the curves of a path; copies walk on their own.
template <class Walker, class Curve>
class CurveIterator {
 public:
  typedef std::forward_iterator_tag iterator_category;
  typedef Curve value_type;
  typedef std::ptrdiff_t difference_type;
  typedef const Curve* pointer;
  typedef Curve reference;

  CurveIterator() = default;
  explicit CurveIterator(std::shared_ptr<Walker> walker) : fWalker(std::move(walker)) {}
  CurveIterator(const CurveIterator& other) : fWalker(other.fWalker ? other.fWalker->copy_impl() : nullptr) {}
  CurveIterator(CurveIterator&&) noexcept = default;
  CurveIterator& operator=(const CurveIterator& other) {
    if (this != &other) fWalker = other.fWalker ? other.fWalker->copy_impl() : nullptr;
    return *this;
  }
  CurveIterator& operator=(CurveIterator&&) noexcept = default;

  Curve operator*() const { return fWalker->dereference_impl(); }
  CurveIterator& operator++() {
    fWalker->increment_impl();
    return *this;
  }
  CurveIterator operator++(int) {
    CurveIterator old(*this);
    fWalker->increment_impl();
    return old;
  }
  bool operator==(const CurveIterator& other) const {
    if (!fWalker || !other.fWalker) return !fWalker && !other.fWalker;
    return fWalker->equal_impl(*other.fWalker);
  }
  bool operator!=(const CurveIterator& other) const { return !(*this == other); }

 private:
  std::shared_ptr<Walker> fWalker;
};

class IReadable {
 public:
  typedef CurveIterator<Iterator, CurvePtr> iterator;
  typedef iterator const_iterator;

  virtual ~IReadable() = default;
  // Finishes the path; answers whether its ends meet.
  bool EndPath() { return EndPathImpl(); }
  bool IsClosed() const { return IsClosedImpl(); }
  // Both raise Error PathNeverFinished before EndPath.
  iterator begin() const { return begin_impl(); }
  iterator end() const { return end_impl(); }

 protected:
  virtual bool EndPathImpl() = 0;
  virtual bool IsClosedImpl() const = 0;
  virtual iterator begin_impl() const = 0;
  virtual iterator end_impl() const = 0;
};

class IWritable : public virtual IReadable {
 public:
  // Raises Error PathNotContiguous, leaving the path as it was, when the curve
  // does not start where the path ends.
  void Add(CurvePtr curve) { AddImpl(std::move(curve)); }

 protected:
  virtual void AddImpl(CurvePtr curve) = 0;
};

class ITestable : public virtual IReadable {
 public:
  typedef CurveIterator<IteratorPlus, CurvePlusPtr> ext_iterator;

  void Add(CurvePlusPtr curve) { AddImpl(std::move(curve)); }
  ext_iterator begin_ext() const { return begin_ext_impl(); }
  ext_iterator end_ext() const { return end_ext_impl(); }
  // False for a path that is not closed.
  bool IsPointInside(const Vector2& p) const { return IsPointInsideImpl(p); }

 protected:
  virtual void AddImpl(CurvePlusPtr curve) = 0;
  virtual ext_iterator begin_ext_impl() const = 0;
  virtual ext_iterator end_ext_impl() const = 0;
  virtual bool IsPointInsideImpl(const Vector2& p) const = 0;
};

// Iterators share ownership of the curve list they walk, so they stay valid
// after the path itself is released. Walkers of different kinds never compare
// equal.
template <class Self, class Base, class Stored, class Out>
class CurveWalker : public Base {
 public:
  CurveWalker(std::shared_ptr<const std::vector<Stored>> curves, std::size_t position)
      : fCurves(std::move(curves)), fPosition(position) {}
  void increment_impl() override { ++fPosition; }
  std::shared_ptr<Base> copy_impl() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
  bool equal_impl(const Base& other) const override {
    const auto* o = dynamic_cast<const Self*>(&other);
    return o && o->fCurves == fCurves && o->fPosition == fPosition;
  }
  Out dereference_impl() const override { return fCurves->at(fPosition); }

 private:
  std::shared_ptr<const std::vector<Stored>> fCurves;
  std::size_t fPosition;
};

// A writable path's curves as they are.
class IteratorImpl : public CurveWalker<IteratorImpl, Iterator, CurvePtr, CurvePtr> {
 public:
  using CurveWalker::CurveWalker;
};
// A testable path's curves as plain curves.
class IteratorReadableImpl : public CurveWalker<IteratorReadableImpl, Iterator, CurvePlusPtr, CurvePtr> {
 public:
  using CurveWalker::CurveWalker;
};
// A testable path's curves with their line intersections.
class IteratorPlusImpl : public CurveWalker<IteratorPlusImpl, IteratorPlus, CurvePlusPtr, CurvePlusPtr> {
 public:
  using CurveWalker::CurveWalker;
};

class Writable : public virtual IWritable {
 public:
  Writable() : fCurves(std::make_shared<std::vector<CurvePtr>>()) {}

 protected:
  void AddImpl(CurvePtr curve) override;
  bool EndPathImpl() override;
  bool IsClosedImpl() const override { return fClosed; }
  iterator begin_impl() const override;
  iterator end_impl() const override;

 private:
  std::shared_ptr<std::vector<CurvePtr>> fCurves;
  bool fEnded = false;
  bool fClosed = false;
};

class Testable : public virtual ITestable {
 public:
  Testable() : fCurves(std::make_shared<std::vector<CurvePlusPtr>>()) {}

 protected:
  void AddImpl(CurvePlusPtr curve) override;
  bool EndPathImpl() override;
  bool IsClosedImpl() const override { return fClosed; }
  iterator begin_impl() const override;
  iterator end_impl() const override;
  ext_iterator begin_ext_impl() const override;
  ext_iterator end_ext_impl() const override;
  bool IsPointInsideImpl(const Vector2& p) const override;

 private:
  std::shared_ptr<std::vector<CurvePlusPtr>> fCurves;
  bool fEnded = false;
  bool fClosed = false;
};

// A curve carried through a plane transform.
class ParametricCurveTransform : public IParametricCurve {
 public:
  ParametricCurveTransform(std::shared_ptr<const IParametricCurve> source, Vector2TransformPtr transform)
      : fSource(std::move(source)), fTransform(std::move(transform)) {}
  ~ParametricCurveTransform() override = default;

 protected:
  Vector2 FImpl(UnitParameter t) const override { return (*fTransform)(fSource->F(t)); }

 private:
  std::shared_ptr<const IParametricCurve> fSource;
  Vector2TransformPtr fTransform;
};

// The same type as a projection's outline list.
typedef std::vector<std::shared_ptr<IReadable>> ReadableList;

std::shared_ptr<IWritable> NewWritable();
std::shared_ptr<ITestable> NewTestable();

// The same paths, in the same order, as readable paths; empty entries stay empty.
std::shared_ptr<ReadableList> ConvertToReadable(std::shared_ptr<const std::vector<std::shared_ptr<IWritable>>> paths);
std::shared_ptr<ReadableList> ConvertToReadable(std::shared_ptr<const std::vector<std::shared_ptr<ITestable>>> paths);

// Each path carried through the transform, as a new finished writable path.
// Raises PathNeverFinished for an unfinished source path and PathNotContiguous
// when the transform tears neighbouring curves apart.
std::shared_ptr<ReadableList> Transform(std::shared_ptr<const ReadableList> paths, Vector2TransformPtr transform);

}  // namespace IPlanePath
