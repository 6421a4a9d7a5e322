/*
 * Keeps the path-backed map private to New, so callers see only the Map interface.
 */
#include "IRegionMap.h"

#include "UserPath.h"

namespace IRegionMap {

namespace {

class PathMap : public Map {
 public:
  explicit PathMap(std::shared_ptr<const UserPath> path) : fPath(std::move(path)) {}

 protected:
  // With a null path no point is inside.
  bool InsideImpl(const Spherical& p) const override { return fPath && fPath->Inside(p); }

 private:
  std::shared_ptr<const UserPath> fPath;
};

}  // namespace

std::shared_ptr<Map> New(std::shared_ptr<const UserPath> path) { return std::make_shared<PathMap>(std::move(path)); }

}  // namespace IRegionMap
