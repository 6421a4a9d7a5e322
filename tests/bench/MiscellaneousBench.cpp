// The miscellaneous family against PROJ (+R=1) on the same points: the forwards of van
// der Grinten I to IV, TsNIIGAiK, Larrivée, Denoyer and Natural Earth's polynomial, and the
// inverses of van der Grinten I and Natural Earth's polynomial. For
// information: van der Grinten III's inverse against PROJ's van der Grinten I inverse
// (PROJ has none of III), and A4 and Natural Earth's spline against PROJ's natearth.
#include <memory>
#include <string>
#include <vector>

#include "Miscellaneous.h"
#include "ProjectionPasses.h"

namespace {

const std::vector<SphericalCycle>& Global() {
  static const auto points = bench::Points(1000000, -85, 85, -179, 179);
  return points;
}

std::shared_ptr<IProjection> NaturalEarthSpline() {
  const NaturalEarthDescriptor d;
  const ProjectionFactoryPtr f = d.DefaultAspect();
  auto parameters = f->GetDefaultParameters()->Clone();
  auto style = std::dynamic_pointer_cast<EnumerationParameterValue>((*parameters)[0]->Clone());
  style->Pick(NaturalEarth::kSpline);
  (*parameters)[0] = style;
  return f->New(std::make_shared<const Datum>(DefaultSphericalDatum()), f->DefaultCenter(), f->DefaultCenter(),
                parameters);
}

void Register() {
  using bench::OnSphere;
  bench::RegisterPairs({{"VanDerGrintenI", OnSphere<VanDerGrintenIDescriptor>, "+proj=vandg +R=1"},
                  {"VanDerGrintenII", OnSphere<VanDerGrintenIIDescriptor>, "+proj=vandg2 +R=1"},
                  {"VanDerGrintenIII", OnSphere<VanDerGrintenIIIDescriptor>, "+proj=vandg3 +R=1"},
                  {"VanDerGrintenIV", OnSphere<VanDerGrintenIVDescriptor>, "+proj=vandg4 +R=1"},
                  {"TsNIIGAiK", OnSphere<TsNIIGAiKDescriptor>, "+proj=gins8 +R=1"},
                  {"Larrivee", OnSphere<LarriveeDescriptor>, "+proj=larr +R=1"},
                  {"Denoyer", OnSphere<DenoyerSemiellipticalDescriptor>, "+proj=denoy +R=1"},
                  {"NaturalEarth", OnSphere<NaturalEarthDescriptor>, "+proj=natearth +R=1"},
                  // For information.
                  {"A4", OnSphere<A4Descriptor>, "+proj=natearth +R=1"},
                  {"NaturalEarthSpline", NaturalEarthSpline, "+proj=natearth +R=1"}},
                      "Forward", Global, PJ_FWD);
  // For information.
  bench::RegisterPair("VanDerGrintenIIIInverse", OnSphere<VanDerGrintenIIIDescriptor>, "+proj=vandg +R=1", Global,
                      PJ_INV);
  bench::RegisterPairs({{"VanDerGrintenI", OnSphere<VanDerGrintenIDescriptor>, "+proj=vandg +R=1"},
                        {"NaturalEarth", OnSphere<NaturalEarthDescriptor>, "+proj=natearth +R=1"}},
                       "Inverse", Global, PJ_INV);
}

const int kRegistered = (Register(), 0);

}  // namespace
