#pragma once
// Interior fractions of the pixels an outline passes through. Outline
// polylines in device pixel coordinates are collected in an accumulator; the
// table built from it answers, for any point, the share of its pixel that lies
// inside the outline. Pixel (i, j) is the unit square centred on (i, j).
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Coordinates.h"
#include "IntRange.h"

namespace IBoundingPixels {

typedef std::shared_ptr<const std::vector<Vector2>> Polyline;
typedef std::vector<Polyline> PolylineList;

class Accumulator {
 public:
  typedef PolylineList::const_iterator iterator;

  virtual ~Accumulator() = default;
  // Appends the polylines of [first, last), each with the same metadata:
  // reversed is false when the inside lies on the right of the polyline's
  // direction; a pixel set by a piece of some rank is later overwritten only
  // by pieces of equal or smaller rank.
  void Accumulate(iterator first, iterator last, bool reversed, unsigned rank) {
    AccumulateImpl(first, last, reversed, rank);
  }
  void Accumulate(const Polyline& polyline, bool reversed, unsigned rank) {
    const PolylineList one{polyline};
    AccumulateImpl(one.begin(), one.end(), reversed, rank);
  }
  iterator begin() const { return begin_impl(); }
  iterator end() const { return end_impl(); }
  std::pair<bool, unsigned> Metadata(iterator it) const { return MetadataImpl(it); }

 protected:
  virtual void AccumulateImpl(iterator first, iterator last, bool reversed, unsigned rank) = 0;
  virtual iterator begin_impl() const = 0;
  virtual iterator end_impl() const = 0;
  virtual std::pair<bool, unsigned> MetadataImpl(iterator it) const = 0;
};

class AccumulatorImpl : public Accumulator {
 public:
  AccumulatorImpl() : fPolylines(std::make_shared<PolylineList>()) {}

 protected:
  void AccumulateImpl(iterator first, iterator last, bool reversed, unsigned rank) override;
  iterator begin_impl() const override { return fPolylines->cbegin(); }
  iterator end_impl() const override { return fPolylines->cend(); }
  std::pair<bool, unsigned> MetadataImpl(iterator it) const override;

 private:
  std::shared_ptr<PolylineList> fPolylines;
  std::vector<std::pair<bool, uint32_t>> fMetadata;
};

class Class {
 public:
  virtual ~Class() = default;
  // The stored fraction of the pixel holding p, 0 for a pixel the outline missed.
  UnitInterval InteriorFraction(const Vector2& p) const { return InteriorFractionImpl(p); }

 protected:
  virtual UnitInterval InteriorFractionImpl(const Vector2& p) const = 0;
};

// A pixel's column and row: the 32-bit patterns of the nearest integers.
typedef std::pair<uint32_t, uint32_t> Pixel;

struct ltvec {
  bool operator()(const Pixel& a, const Pixel& b) const {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  }
};

// The integer nearest to v, ties to even, as a 32-bit pattern; NaN and values
// beyond the 32-bit range give the pattern of -2^31.
uint32_t PixelIndex(double v);

class Impl : public Class {
 public:
  explicit Impl(const Accumulator& accumulator);
  const std::map<Pixel, double, ltvec>& Fractions() const { return fFractions; }

 protected:
  UnitInterval InteriorFractionImpl(const Vector2& p) const override;

 private:
  std::map<Pixel, double, ltvec> fFractions;
};

std::shared_ptr<Accumulator> NewAccumulator();
// The table of everything accumulated so far; the accumulator is only read.
std::shared_ptr<Class> New(std::shared_ptr<const Accumulator> accumulator);

}  // namespace IBoundingPixels
