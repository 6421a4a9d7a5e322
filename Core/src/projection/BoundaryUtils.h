#pragma once
// Boundary XML: the text form of a free map boundary, an inside point and
// rings of small-circle segments, read into a UserPath.
//
//   <boundary inside='lat,lon'>
//     <path>
//       <segment start='lat,lon' middle='lat,lon' end='lat,lon' />  (two or more)
//     </path>
//   </boundary>
#include <memory>
#include <string>

#include "KVTree.h"
#include "SmallCirclesPath.h"
#include "UTFString.h"
#include "UserPath.h"

namespace BoundaryUtils {

// Raises the first error met; every ring must close.
std::shared_ptr<UserPath> BoundingPathFromXML(const UTF8String& xml);
std::shared_ptr<SmallCirclesPath> PathFromNode(const std::shared_ptr<KVTree::Node>& node);
SmallCircle SmallCircleFromNode(const std::shared_ptr<KVTree::Node>& node);
void GetSpherical(const std::shared_ptr<KVTree::Node>& node, const std::string& property, Spherical& result);
void GetProperty(const std::shared_ptr<KVTree::Node>& node, const std::string& property, std::string& value);
// allowed: attribute names separated by "/", empty for none.
void ValidateAttributes(const std::shared_ptr<KVTree::Node>& node, const std::string& allowed);
[[noreturn]] void UnexpectedTag(const std::string& found, const std::string& expected);
// Halfway along the great circle from a to b.
Spherical InBetween(Spherical a, Spherical b);

// "%.15f" of a value in the C locale, whatever the process locale.
std::string FixedDegrees(double degrees);
// "latitude,longitude" of a point given in degrees, each as FixedDegrees.
std::string PointText(double latitude, double longitude);

}  // namespace BoundaryUtils
