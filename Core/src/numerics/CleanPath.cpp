/*
 * Provides the ready-made overloads of the cleaning routine for vectors and shared vectors of both
 * point types. Each forwards to one of two templates, which pick the destination policy, run the
 * header's CleanPath and compare addresses to see whether the source itself came back. Callers
 * must use the returned reference or pointer, since a clean source is handed back without copying.
 */
#include "CleanPath.h"

namespace {

template <class V>
V& CleanInto(V& source, V& destination) {
  if (&source == &destination) {
    // Cleaning in place: work from a copy.
    const V copy(source);
    CleanPathRefs<V> methods(destination);
    CleanPath(copy, methods);
    return destination;
  }
  // Building this object empties destination, even when the source later proves clean and is
  // returned in its place.
  CleanPathRefs<V> methods(destination);
  const V& result = CleanPath(static_cast<const V&>(source), methods);
  return &result == &source ? source : destination;
}

// V is named by the caller because Ptr may point to a const vector. A null pointer is returned as
// it is, a clean source comes back as the same shared object, and an empty source yields a new
// empty vector.
template <class V, class Ptr>
Ptr CleanShared(const Ptr& source) {
  if (!source) return source;
  CleanPathPtr<V> methods;
  const V& result = CleanPath(*source, methods);
  if (&result == source.get()) return source;
  return methods.Take();
}

}  // namespace

std::vector<Vector2>& CleanPath(std::vector<Vector2>& source, std::vector<Vector2>& destination) {
  return CleanInto(source, destination);
}

const std::vector<Vector2>& CleanPath(const std::vector<Vector2>& source, std::vector<Vector2>& destination) {
  // The cast only lets both overloads share one template; CleanInto writes through destination
  // alone.
  return CleanInto(const_cast<std::vector<Vector2>&>(source), destination);
}

std::vector<ParameterVector>& CleanPath(std::vector<ParameterVector>& source,
                                        std::vector<ParameterVector>& destination) {
  return CleanInto(source, destination);
}

const std::vector<ParameterVector>& CleanPath(const std::vector<ParameterVector>& source,
                                              std::vector<ParameterVector>& destination) {
  return CleanInto(const_cast<std::vector<ParameterVector>&>(source), destination);
}

std::shared_ptr<std::vector<Vector2>> CleanPath(const std::shared_ptr<std::vector<Vector2>>& source) {
  return CleanShared<std::vector<Vector2>>(source);
}

std::shared_ptr<const std::vector<Vector2>> CleanPath(const std::shared_ptr<const std::vector<Vector2>>& source) {
  return CleanShared<std::vector<Vector2>>(source);
}

std::shared_ptr<std::vector<ParameterVector>> CleanPath(const std::shared_ptr<std::vector<ParameterVector>>& source) {
  return CleanShared<std::vector<ParameterVector>>(source);
}

std::shared_ptr<const std::vector<ParameterVector>> CleanPath(
    const std::shared_ptr<const std::vector<ParameterVector>>& source) {
  return CleanShared<std::vector<ParameterVector>>(source);
}
