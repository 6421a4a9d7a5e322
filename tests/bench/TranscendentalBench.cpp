// The trigonometric kernels and Power against the C library, on the same arguments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Transcendental.h"

namespace {

// Times each kernel and its C library counterpart over the same vectors of 2^20 arguments, so the
// two rows of a pair differ only in the function called. A static initialiser registers the rows
// before main, and that first builds the shared inputs. The benchmark library later runs each
// row's lambda, which loops over the vectors by reference and sums the results.
constexpr size_t kCount = 1 << 20;

// splitmix64 to [0, 1)
class Generator {
 public:
  double Uniform(double lo, double hi) {
    uint64_t z = (fState += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    // The shift by 11 leaves 53 bits, which a double holds exactly, and 2^-53 scales them below 1.
    // With lo = -1, hi = 1 and a fraction of 0.75 the result is -1 + 2 * 0.75 = 0.5.
    return lo + (hi - lo) * (double((z ^ (z >> 31)) >> 11) * 0x1p-53);
  }

 private:
  // The seed is fixed and Make starts a new Generator on each call, so the arguments repeat from
  // run to run.
  uint64_t fState = 12345;
};

template <class F>
std::vector<double> Make(F f) {
  Generator g;
  std::vector<double> v(kCount);
  for (double& x : v) x = f(g);
  return v;
}

struct Inputs {
  // Two turns: half the angles need the reduction.
  std::vector<double> angles = Make([](Generator& g) { return g.Uniform(-2 * vrm::twoPi, 2 * vrm::twoPi); });
  std::vector<double> halfTurn = Make([](Generator& g) { return g.Uniform(-vrm::pi, vrm::pi); });
  std::vector<double> unit = Make([](Generator& g) { return g.Uniform(-1.0, 1.0); });
  // Quotients of two uniform numbers: half inside [-1, 1], half outside.
  std::vector<double> slopes = Make([](Generator& g) { return g.Uniform(-1.0, 1.0) / g.Uniform(-1.0, 1.0); });
  std::vector<double> ys = Make([](Generator& g) { return g.Uniform(-1.0, 1.0); });
  std::vector<double> bases = Make([](Generator& g) { return g.Uniform(0.0, 4.0); });
  std::vector<double> exponents = Make([](Generator& g) { return g.Uniform(-4.0, 4.0); });
};

// Built on the first call and kept until the program exits, because the registered rows hold
// references to these vectors.
const Inputs& In() {
  static const Inputs inputs;
  return inputs;
}

template <class F>
void Pass(benchmark::State& state, const std::vector<double>& args, F f) {
  for (auto _ : state) {
    double sum = 0;
    for (double x : args) sum += f(x);
    // Makes the sum count as used; otherwise the compiler could drop the calls that produce it.
    benchmark::DoNotOptimize(sum);
  }
  // One item is one argument: 10 iterations over 2^20 arguments count as 10485760 items.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(args.size()));
}

// The index runs to a.size() for both vectors, so b must be at least as long as a.
template <class F>
void Pass2(benchmark::State& state, const std::vector<double>& a, const std::vector<double>& b, F f) {
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += f(a[i], b[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

template <class F>
void Row(const char* name, const std::vector<double>& args, F f) {
  // The lambda runs long after Row has returned, so args must outlive the registration; f is
  // copied.
  benchmark::RegisterBenchmark(name, [&args, f](benchmark::State& s) { Pass(s, args, f); });
}

template <class F>
void Row2(const char* name, const std::vector<double>& a, const std::vector<double>& b, F f) {
  benchmark::RegisterBenchmark(name, [&a, &b, f](benchmark::State& s) { Pass2(s, a, b, f); });
}

// Only the side effect of the initialiser matters, not the value.
const bool sRegistered = [] {
  const Inputs& in = In();
  Row("Sin/ours", in.angles, [](double x) { return vrm::Sin(x); });
  Row("Sin/sin", in.angles, [](double x) { return std::sin(x); });
  Row("Cos/ours", in.angles, [](double x) { return vrm::Cos(x); });
  Row("Cos/cos", in.angles, [](double x) { return std::cos(x); });
  Row("SinCos/ours", in.angles, [](double x) {
    double s, c;
    vrm::SinCos(x, &s, &c);
    // Adding both results keeps either from being discarded as unused.
    return s + c;
  });
  Row("SinCos/sincos", in.angles, [](double x) {
    double s, c;
    ::sincos(x, &s, &c);
    return s + c;
  });
  Row("SinCos/sin+cos", in.angles, [](double x) {
    const double s = std::sin(x);
    benchmark::DoNotOptimize(x);  // keeps the compiler from joining the two into sincos
    return s + std::cos(x);
  });
  Row("Tan/ours", in.halfTurn, [](double x) { return vrm::Tan(x); });
  Row("Tan/tan", in.halfTurn, [](double x) { return std::tan(x); });
  Row("Atan/ours", in.slopes, [](double x) { return vrm::Atan(x).Value(); });
  Row("Atan/atan", in.slopes, [](double x) { return std::atan(x); });
  Row2("Atan2/ours", in.ys, in.unit, [](double y, double x) { return vrm::Atan2(y, x).Value(); });
  Row2("Atan2/atan2", in.ys, in.unit, [](double y, double x) { return std::atan2(y, x); });
  Row("Asin/ours", in.unit, [](double x) { return vrm::Asin(x).Value(); });
  Row("Asin/asin", in.unit, [](double x) { return std::asin(x); });
  Row("Acos/ours", in.unit, [](double x) { return vrm::Acos(x).Value(); });
  Row("Acos/acos", in.unit, [](double x) { return std::acos(x); });
  // The bases are never negative, since std::pow gives NaN for a negative base with a fractional
  // exponent.
  Row2("Power/ours", in.bases, in.exponents, [](double a, double b) { return vrm::Power(a, b); });
  Row2("Power/pow", in.bases, in.exponents, [](double a, double b) { return std::pow(a, b); });
  return true;
}();

}  // namespace
