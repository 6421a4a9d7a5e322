#pragma once
// Closed rings of contiguous small-circle arcs on the unit sphere and the
// crossing count of a great-circle segment against them, with every crossing
// through a vertex of the ring counted once.
#include <exception>
#include <memory>
#include <vector>

#include "IPersistable.h"
#include "SmallCircle.h"

class SmallCirclesPath : public IPersistable {
 public:
  class Error : public std::exception {
   public:
    enum { eChangeDirection = 0, eNotContiguous = 1, eIncomplete = 2, eAppendToClosed = 3 };
    explicit Error(int code) : fCode(code) {}
    const char* what() const noexcept override;
    int Code() const { return fCode; }

   private:
    int fCode;
  };

  SmallCirclesPath() = default;
  SmallCirclesPath(const SmallCirclesPath&) = default;
  SmallCirclesPath& operator=(const SmallCirclesPath&) = default;
  // Reads a path record; the arcs must chain and close as push_back demands.
  explicit SmallCirclesPath(PersistIStream& is);
  void Copy(const SmallCirclesPath& o) { *this = o; }

  static const char* ClassName() { return "SmallCirclesPath"; }
  ClassID GetClassID() const override { return ClassID(ClassName()); }
  void PersistToImpl(PersistOStream& os) const override;
  virtual std::shared_ptr<SmallCirclesPath> Clone() const;
  virtual bool operator==(const SmallCirclesPath& o) const;
  bool operator!=(const SmallCirclesPath& o) const { return !(*this == o); }

  void push_back(const SmallCircle& arc);
  // The number of times the great-circle segment from p to q crosses the ring.
  int Crossings(const Spherical& p, const Spherical& q) const;

  bool IsClosed() const { return fClosed; }
  const std::vector<SmallCircle>& Arcs() const { return fArcs; }

 private:
  std::vector<SmallCircle> fArcs;
  bool fClosed = true;
};

// The whole small circle of the angular radius about the centre, as a closed ring.
std::shared_ptr<SmallCirclesPath> FullCircle(const Spherical& center, vrm::Radians radius);
