/*
 * Reads a boundary from XML into a UserPath and formats coordinates as text. BoundingPathFromXML
 * takes the inside point from the root and hands each path element to PathFromNode, which builds a
 * closed ring with SmallCircleFromNode from three points per segment. Input that breaks the
 * expected form raises an exception, so no partial boundary is returned. Angles are degrees in the
 * text and radians in the Spherical values.
 */
#include "BoundaryUtils.h"

#include <charconv>
#include <set>
#include <vector>

#include "Formatting.h"
#include "Geodesics.h"
#include "Parsing.h"

namespace BoundaryUtils {

namespace {

[[noreturn]] void Raise(const char* text) { throw Formatting::Exception(text); }

}  // namespace

std::shared_ptr<UserPath> BoundingPathFromXML(const UTF8String& xml) {
  const std::shared_ptr<KVTree::Node> root = KVTree::FromXML(xml.Units());
  if (root->tag != "boundary") Raise("Boundary XML Error: must begin with boundary element");
  ValidateAttributes(root, "inside");
  Spherical inside;
  GetSpherical(root, "inside", inside);
  UserPath::Rings rings;
  for (const auto& child : root->children) {
    if (child->tag != "path") UnexpectedTag(child->tag, "path");
    rings.push_back(PathFromNode(child));
  }
  return std::make_shared<UserPath>(inside, std::move(rings));
}

std::shared_ptr<SmallCirclesPath> PathFromNode(const std::shared_ptr<KVTree::Node>& node) {
  ValidateAttributes(node, "");
  if (node->children.size() < 2) Raise("Boundary XML Error: path must contain at least two segments");
  auto ring = std::make_shared<SmallCirclesPath>();
  for (const auto& child : node->children) ring->push_back(SmallCircleFromNode(child));
  // A ring that does not close would fail every later inside test.
  if (!ring->IsClosed()) throw SmallCirclesPath::Error(SmallCirclesPath::Error::eIncomplete);
  return ring;
}

SmallCircle SmallCircleFromNode(const std::shared_ptr<KVTree::Node>& node) {
  ValidateAttributes(node, "start/middle/end");
  Spherical start, middle, end;
  GetSpherical(node, "start", start);
  GetSpherical(node, "middle", middle);
  GetSpherical(node, "end", end);
  return SmallCircle(start, middle, end);
}

// Expects two pieces, latitude before longitude, and assigns the result only after both have
// parsed, so a failure leaves it unchanged.
void GetSpherical(const std::shared_ptr<KVTree::Node>& node, const std::string& property, Spherical& result) {
  std::string value;
  GetProperty(node, property, value);
  std::vector<UTF8String> pieces;
  Parsing::Split(UTF8String(value), pieces, UTF8String(","));
  double latitude = 0, longitude = 0;
  if (pieces.size() != 2 || !Parsing::DMSLatitude(pieces[0], latitude) || !Parsing::DMSLongitude(pieces[1], longitude)) {
    throw Formatting::Exception(
        UTF8String("Boundary XML Error: Invalid latitude,longitude value ^1 for property ^2 in tag ^3"),
        UTF8String(value), UTF8String(property), UTF8String(node->tag));
  }
  result = Spherical(latitude * vrm::toRadians, longitude * vrm::toRadians, 0);
}

void GetProperty(const std::shared_ptr<KVTree::Node>& node, const std::string& property, std::string& value) {
  if (!node->Get(property, value)) {
    throw Formatting::Exception(UTF8String("Boundary XML Error: node ^1 missing required property ^2"),
                                UTF8String(node->tag), UTF8String(property));
  }
}

// Rejects only surplus attributes; a missing one is caught by GetProperty. The allowed names are
// separated by slashes, and an empty list permits none.
void ValidateAttributes(const std::shared_ptr<KVTree::Node>& node, const std::string& allowed) {
  std::set<std::string> names;
  // The bound includes allowed.size() and empty pieces are skipped: "start/middle/end" yields
  // three names, and an empty string runs once and yields none.
  for (std::size_t start = 0; start <= allowed.size();) {
    const std::size_t slash = std::min(allowed.find('/', start), allowed.size());
    if (slash > start) names.insert(allowed.substr(start, slash - start));
    start = slash + 1;
  }
  for (const auto& [name, value] : node->properties) {
    if (names.count(name) == 0) {
      throw Formatting::Exception(UTF8String("Boundary XML Error: Unexpected attribute ^1 in element ^2; expected ^3"),
                                  UTF8String(name), UTF8String(node->tag),
                                  UTF8String(allowed.empty() ? "no attributes" : allowed));
    }
  }
}

void UnexpectedTag(const std::string& found, const std::string& expected) {
  throw Formatting::Exception(UTF8String("Boundary XML Error: Unexpected element ^1; expected ^2"), UTF8String(found),
                              UTF8String(expected));
}

Spherical InBetween(Spherical a, Spherical b) {
  // Modulus 0 with complementary modulus 1 is the sphere, so the point lies halfway along a
  // spherical geodesic.
  const auto geodesic = NewGeodesic(a, b, Moduli(0, 1));
  return geodesic->CoordinateAt(geodesic->Distance(UnitInterval(0.5)));
}

std::string FixedDegrees(double degrees) {
  // Fixed notation of the largest double takes 309 digits, and with sign, point and 15 decimals
  // 326 characters, so the buffer suffices.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), degrees, std::chars_format::fixed, 15);
  // to_chars writes no terminating zero; result.ptr marks the end.
  return std::string(buffer, result.ptr);
}

// Takes degrees and writes them in the order that GetSpherical reads.
std::string PointText(double latitude, double longitude) {
  return FixedDegrees(latitude) + "," + FixedDegrees(longitude);
}

}  // namespace BoundaryUtils
