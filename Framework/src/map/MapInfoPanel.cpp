// The info panel's text of a map: its projection and, over the mapped part, the place
// on the globe and the projection's distortion there.
#include <cmath>
#include <sstream>

#include "Datum.h"
#include "DistortionMap.h"
#include "IRangeMap.h"
#include "MapInfoPanel.h"
#include "MapPageItem.h"
#include "ProjectionAnalyzer.h"
#include "ScopedDomainRestriction.h"
#include "VrmBase.h"

namespace {

constexpr double kDegreesPerRadian = 180 / vrm::pi;

// Fixed notation for small values, significant digits for the others.
void SmallValuesFixed(std::ostream& os, bool small) {
  // The flag stays on the stream, so it has to be set or cleared before each value that depends on
  // it. The precision then counts decimals or significant digits: at 5, 0.01234567 prints as
  // 0.01235 when small, and 12.34567 as 12.346 otherwise.
  if (small)
    os.setf(std::ios::fixed, std::ios::floatfield);
  else
    os.unsetf(std::ios::floatfield);
}

}  // namespace

// The last test is strict while the others include their limit: 1000 gives 2 decimals, but exactly
// 100 gives 4. A NaN fails every test and also gives 4.
unsigned MapInfoScalePrecision(double n) {
  if (n >= 100000) return 0;
  if (n >= 10000) return 1;
  if (n >= 1000) return 2;
  if (n > 100) return 3;
  return 4;
}

// The mouse point goes from view to image pixel, from there to the projection plane, and back
// through the projection to the globe. Without a map edition, a raster image, a projection or a
// range map the text is empty.
UTF8String MapPageItem::GetInfoPanelContentFor(const Vector2& point, const GraphicsMatrix& documentToView) const {
  const std::shared_ptr<MapPageItemChurn> churn = Churn();
  if (!churn) return UTF8String();
  const PageItemLayer* layer = churn->GetLayers().GetLayer(UTF8String(MapPageItemChurnDescriptor::kRasterLayer));
  if (!layer || !layer->GetRasterPart() || !layer->GetRasterPart()->GetImage()) return UTF8String();
  const std::shared_ptr<MapPageItemChurnDescriptor::Class> d = churn->GetDescriptor();
  if (!d || !d->mapFullProjection || !d->rangeMap) return UTF8String();
  const std::shared_ptr<const ITiledImage> image = layer->GetRasterPart()->GetImage()->GetPart(0);
  const double w = image->GetPixelsWide(), h = image->GetPixelsHigh();

  const Rect2 source = GetQuantizedDeviceSpaceImageRect(documentToView);
  // Pixel centres lie on whole numbers, so an image w pixels wide reaches from -0.5 to w - 0.5.
  const Rect2 target(-0.5, -0.5, w - 0.5, h - 0.5);
  // The added half takes the middle of the view pixel under the mouse. With an image 100 pixels
  // wide shown over 200 view pixels from 0, point 0 gives 0.5 / 2 - 0.5 = -0.25 and point 199
  // gives 99.25, which round to columns 0 and 99.
  const Vector2 pixel = GraphicsMatrix(source, target).Apply(Vector2(point.x + 0.5, point.y + 0.5));

  // The edition's projection may be read elsewhere: its restriction is switched on a clone.
  const std::shared_ptr<IFullProjection> projection =
      std::dynamic_pointer_cast<IFullProjection>(d->mapFullProjection->Clone());
  if (!projection) return UTF8String();
  // Declared after the clone it refers to, so it is destroyed before the clone is.
  const ScopedDomainRestriction restriction(*projection, true);
  // The second argument asks for the inverse matrix, from pixel to plane; MappedLocation passes
  // false to go the other way.
  const Vector2 plane = d->rangeMap->GetMatrix(IRangeMap::MatrixKind::PlaneToDevice, true).Apply(pixel);
  const SphericalCycle g = (*projection)(plane);

  std::ostringstream os;
  UTF8String name;
  d->GetProjectionName(name);
  os << name.Units() << "\n";
  // Only the first property that holds is named.
  if (projection->IsAuthalic())
    os << "Equal-area\n";
  else if (projection->IsConformal())
    os << "Conformal\n";
  else if (projection->IsEquidistant())
    os << "Equidistant\n";
  // A scale of 1/25000 gives n = 25000, which is printed with one decimal.
  const double n = 1 / d->GetScale();
  os << "1:" << vrm::UnparseScalar(n, MapInfoScalePrecision(n), true).Units() << "\n";

  const std::shared_ptr<const Datum> datum = d->GetProjectionDatum();
  if (datum) {
    const GeodeticTransform& transform = datum->Get();
    if (!transform.DatumName().empty()) os << "Datum: " << transform.DatumName().Units() << "\n";
    const UTF8String& ellipsoid = static_cast<const Ellipsoid&>(transform).Name();
    if (!ellipsoid.empty()) os << "Ellipsoid: " << ellipsoid.Units() << "\n";
  }
  const ProjectionCenter& center = projection->GetCenterSetting();
  os << "Projection center = "
     << SphericalDegrees(double(center.Phi()) * kDegreesPerRadian, double(center.Lambda()) * kDegreesPerRadian, 0)
     << "\n";
  os << "Projection spin = " << double(center.Spin()) * kDegreesPerRadian << "\u00b0\n";
  // Parameters marked as not visible are left out, and a projection without a parameter array adds
  // no lines.
  if (const std::shared_ptr<const ProjectionParameterArray> parameters = projection->GetParameters())
    for (unsigned long i = 0; i < parameters->size(); ++i)
      if (parameters->Visible((unsigned short)i))
        os << (*parameters)[i]->GetTitle().Units() << " = " << (*parameters)[i]->Store(UTF8String("4")).Units()
           << "\n";
  const double radius = datum ? datum->SemimajorAxis().Canonize() : 1;
  os << "x,y = " << Vector2(plane.x * radius, plane.y * radius) << " m\n";

  // Comparisons with NaN are false, so a point without a place on the globe drops out here. The
  // height has no range to compare with and needs its own NaN test.
  const bool onGlobe = g.phi >= -vrm::pi / 2 && g.phi <= vrm::pi / 2 && g.lambda >= -vrm::pi &&
                       g.lambda <= vrm::pi && !std::isnan(g.height);
  // Rounding finds the pixel whose centre is nearest, matching the half-pixel edges of target.
  const double px = std::nearbyint(pixel.x), py = std::nearbyint(pixel.y);
  // The order matters: the range tests come before the conversion to unsigned, so PixelFraction is
  // never asked about a negative, NaN or too large index. A fraction of 0 means that the map does
  // not cover the pixel.
  const bool onMap = onGlobe && px >= 0 && py >= 0 && px < d->rangeMap->Width() && py < d->rangeMap->Height() &&
                     d->rangeMap->PixelFraction(unsigned(px), unsigned(py)) != 0;
  // Outside the mapped part the text ends with the plane coordinates, because the distortion
  // values are computed only for a place on the map.
  if (onMap) {
    const std::shared_ptr<const IProjectionAnalyzer> analyzer = projection->GetAnalyzer();
    const double omega = double(analyzer->Omega(g)) * kDegreesPerRadian;
    const double s = analyzer->Area(g);
    const double a = analyzer->TissotA(g), b = analyzer->TissotB(g);
    double hScale = 0, kScale = 0;
    analyzer->HK(g, hScale, kScale);
    // The average scale factor as a percentage away from true scale: 1.05 gives 5, and 1 gives 0.
    const double scalar = (DistortionMap::ComputeScaleAverage(a, b) - 1) * 100;
    os << "\u03c6,\u03bb = "
       << SphericalDegrees(g.phi * kDegreesPerRadian, g.lambda * kDegreesPerRadian, g.height) << "\n";
    os.precision(5);
    SmallValuesFixed(os, omega < 0.1);
    os << "Angular deformation = " << omega << "\u00b0\n";
    SmallValuesFixed(os, s < 0.1);
    os << "Areal inflation = " << s << "\n";
    SmallValuesFixed(os, scalar < 0.1);
    os << "Scalar distortion = " << scalar << "%\n";
    os.precision(7);
    // One small factor puts both into fixed notation so that the range reads evenly. The choice
    // also holds for h, k and the azimuths, since only the precision changes after it.
    SmallValuesFixed(os, b < 0.1 || a < 0.1);
    os << "Scale factor range = " << b << " \u2013 " << a << "\n";
    os << "h = " << hScale << "; k = " << kScale << "\n";
    os.precision(5);
    os << "Azimuths:\n";
    os << "   Tissot major axis = " << double(analyzer->TissotAzimuth(g)) * kDegreesPerRadian << "\u00b0\n";
    os << "   Angular isocol = " << double(analyzer->AngularIsocolAzimuth(g)) * kDegreesPerRadian << "\u00b0\n";
    os << "   Areal isocol = " << double(analyzer->ArealIsocolAzimuth(g)) * kDegreesPerRadian << "\u00b0\n";
  }
  return UTF8String(os.str());
}
