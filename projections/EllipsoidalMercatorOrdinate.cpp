// The normal Mercator's ordinate from Taylor rows of the isometric latitude.
#include "EllipsoidalMercatorOrdinate.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

namespace {

constexpr int kTerms = EllipsoidalMercatorOrdinate::kDegree + 1;
using Series = long double[kTerms];

// psi's Taylor row about `centre`. Its slope is (1 - e^2) / (cos phi (1 - e^2 sin^2 phi)),
// expanded by power series in long double from the sine and cosine of the centre.
EllipsoidalMercatorOrdinate::Row MakeRow(double centre, long double e) {
  const long double s = std::sin((long double)centre), c = std::cos((long double)centre), e2 = e * e;
  Series sine, cosine, factorial;
  for (int m = 0; m < kTerms; ++m) {
    factorial[m] = m == 0 ? 1 : factorial[m - 1] * m;
    const long double phaseS = m % 4 == 0 ? s : m % 4 == 1 ? c : m % 4 == 2 ? -s : -c;
    const long double phaseC = m % 4 == 0 ? c : m % 4 == 1 ? -s : m % 4 == 2 ? -c : s;
    sine[m] = phaseS / factorial[m];
    cosine[m] = phaseC / factorial[m];
  }
  // The slope's denominator cos (1 - e^2 sin^2), then the slope by division.
  Series ring, denominator, slope;
  for (int m = 0; m < kTerms; ++m) {
    long double square = 0;
    for (int j = 0; j <= m; ++j) square += sine[j] * sine[m - j];
    ring[m] = (m == 0 ? 1.0L : 0.0L) - e2 * square;
  }
  for (int m = 0; m < kTerms; ++m) {
    long double product = 0;
    for (int j = 0; j <= m; ++j) product += cosine[j] * ring[m - j];
    denominator[m] = product;
  }
  for (int m = 0; m < kTerms; ++m) {
    long double r = m == 0 ? 1 - e2 : 0;
    for (int j = 1; j <= m; ++j) r -= denominator[j] * slope[m - j];
    slope[m] = r / denominator[0];
  }
  const long double f0 = std::atanh(s) - e * std::atanh(e * s);
  EllipsoidalMercatorOrdinate::Row row{};
  row.centre = centre;
  row.f0 = double(f0);
  row.f0Low = double(f0 - row.f0);
  row.f1 = double(slope[0]);
  vrm::Split(row.f1, &row.f1High, &row.f1Mid);
  row.f1Low = double(slope[0] - row.f1);
  for (int m = 2; m < kTerms; ++m) row.f[m - 2] = double(slope[m - 1] / m);
  return row;
}

// The rows of the last few eccentricities, each built once: a projection's construction or
// clone then costs a look-up, not 120 rows in long double.
std::shared_ptr<const EllipsoidalMercatorOrdinate::Row[]> RowsOf(double e) {
  using Rows = std::shared_ptr<const EllipsoidalMercatorOrdinate::Row[]>;
  constexpr size_t kKept = 8;
  static std::mutex mutex;
  static std::deque<std::pair<double, Rows>> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [eccentricity, rows] : kept)
    if (eccentricity == e) return rows;
  const auto rows = std::shared_ptr<EllipsoidalMercatorOrdinate::Row[]>(
      new EllipsoidalMercatorOrdinate::Row[EllipsoidalMercatorOrdinate::kRows]);
  for (int i = 0; i < EllipsoidalMercatorOrdinate::kRows; ++i) rows[i] = MakeRow(i * (3.141592653589793 / 256), e);
  kept.emplace_back(e, rows);
  if (kept.size() > kKept) kept.pop_front();
  return rows;
}

}  // namespace

EllipsoidalMercatorOrdinate::EllipsoidalMercatorOrdinate(const Moduli& moduli) : fIsometric(moduli) {
  if (fIsometric.Tabled()) fRows = RowsOf(moduli.k);
}
