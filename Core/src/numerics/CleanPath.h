#pragma once
// Removes what would upset later geometry from a point sequence: points that are
// not numbers, and points that repeat their predecessor within 1e-4. Copies only
// when something must go.
#include <cmath>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "ParameterVector.h"

// Where the cleaned points go; made only when a point must go.
template <class V>
class CleanPathMethods {
 public:
  CleanPathMethods() : created(false), destination(nullptr) {}
  virtual ~CleanPathMethods() {}
  virtual void CreateDestination() = 0;
  virtual V& operator()() const { return *destination; }

  bool created;
  V* destination;
};

// The destination is the caller's vector, emptied before the routine runs.
template <class V>
class CleanPathRefs : public CleanPathMethods<V> {
 public:
  explicit CleanPathRefs(V& dest) {
    dest.clear();
    this->destination = &dest;
  }
  void CreateDestination() override { this->created = true; }
};

// The destination is a new shared vector, owned here until the caller takes it.
template <class V>
class CleanPathPtr : public CleanPathMethods<V> {
 public:
  void CreateDestination() override {
    this->created = true;
    fOwned = std::make_shared<V>();
    this->destination = fOwned.get();
  }
  std::shared_ptr<V> Take() { return fOwned; }

 private:
  std::shared_ptr<V> fOwned;
};

namespace CleanPathDetail {

inline const Vector2& PointOf(const Vector2& p) { return p; }
inline const Vector2& PointOf(const ParameterVector& p) { return p.point; }
inline bool Usable(const Vector2& p) { return !std::isnan(p.x) && !std::isnan(p.y); }
inline bool Usable(const ParameterVector& p) { return Usable(p.point) && !std::isnan(double(p.t)); }
template <class P>
bool Repeats(const P& q, const P& p) {
  const Vector2 &a = PointOf(q), &b = PointOf(p);
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < 1e-8;
}

}  // namespace CleanPathDetail

// The source when it is clean, otherwise the policy's destination with the cleaned points.
template <class V>
const V& CleanPath(const V& source, CleanPathMethods<V>& methods) {
  using namespace CleanPathDetail;
  const std::size_t n = source.size();
  std::size_t first = 0;
  while (first < n && !Usable(source[first])) ++first;
  if (first == n) {
    methods.CreateDestination();
    return methods();
  }
  std::size_t stop = first + 1;
  if (first == 0) {
    while (stop < n && Usable(source[stop]) && !Repeats(source[stop], source[stop - 1])) ++stop;
    if (stop == n) return source;
  }
  methods.CreateDestination();
  V& dest = methods();
  dest.reserve(n);
  dest.insert(dest.end(), source.begin() + first, source.begin() + stop);
  typename V::value_type kept = dest.back(), seen = kept;
  for (std::size_t i = stop; i < n; ++i) {
    const typename V::value_type& p = source[i];
    if (!Usable(p)) {
      if (seen != kept) dest.back() = seen;
      seen = kept;
      continue;
    }
    if (!Repeats(p, kept)) {
      dest.push_back(p);
      kept = p;
    }
    seen = p;
  }
  if (seen != kept) dest.back() = seen;
  return dest;
}

std::vector<Vector2>& CleanPath(std::vector<Vector2>& source, std::vector<Vector2>& destination);
const std::vector<Vector2>& CleanPath(const std::vector<Vector2>& source, std::vector<Vector2>& destination);
std::vector<ParameterVector>& CleanPath(std::vector<ParameterVector>& source,
                                        std::vector<ParameterVector>& destination);
const std::vector<ParameterVector>& CleanPath(const std::vector<ParameterVector>& source,
                                              std::vector<ParameterVector>& destination);

std::shared_ptr<std::vector<Vector2>> CleanPath(const std::shared_ptr<std::vector<Vector2>>& source);
std::shared_ptr<const std::vector<Vector2>> CleanPath(const std::shared_ptr<const std::vector<Vector2>>& source);
std::shared_ptr<std::vector<ParameterVector>> CleanPath(const std::shared_ptr<std::vector<ParameterVector>>& source);
std::shared_ptr<const std::vector<ParameterVector>> CleanPath(
    const std::shared_ptr<const std::vector<ParameterVector>>& source);
