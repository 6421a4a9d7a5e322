#pragma once
// Straight-edged plane figures: point-in-triangle and point-in-polygon tests on
// vertex lists, a polygon built vertex by vertex, and the walk over grid cells
// of a triangle or quadrilateral.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Coordinates.h"
#include "IteratorBase.h"

// Inside or on an edge of the triangle, in either orientation.
bool PointInTriangle(const std::array<Vector2, 3>& v, const Vector2& p);
// Crossing rule over the edges, the list closed or open; a list of exactly
// four vertices is a closed triangle and takes the triangle rule. An empty
// list holds nothing.
bool PointInPolygon(const std::vector<Vector2>& v, const Vector2& p);
// A closed triangle: the first three vertices.
bool PointInPolygon(const std::array<Vector2, 4>& v, const Vector2& p);

class IPlanePolygonIterator : public IteratorBase {
 public:
  virtual Vector2 Item() const = 0;
};

// Shares the vertex list, so it outlives the polygon it came from.
class PlanePolygonIterator : public IPlanePolygonIterator {
 public:
  explicit PlanePolygonIterator(std::shared_ptr<const std::vector<Vector2>> vertices)
      : fVertices(std::move(vertices)), fPosition(fVertices->size()) {}
  void First() override { fPosition = 0; }
  void Next() override {
    if (fPosition < fVertices->size()) ++fPosition;
  }
  bool IsDone() const override { return fPosition >= fVertices->size(); }
  uint64_t Count() const override { return fVertices->size(); }
  Vector2 Item() const override { return fVertices->at(fPosition); }

 private:
  std::shared_ptr<const std::vector<Vector2>> fVertices;
  std::size_t fPosition;
};

class IPlanePolygon {
 public:
  class PlanePolygonError : public std::exception {
   public:
    enum Code : uint32_t { PathNotContiguous = 0, PathNeverFinished = 1 };
    explicit PlanePolygonError(uint32_t code) noexcept : fCode(code) {}
    ~PlanePolygonError() override = default;
    uint32_t GetCode() const noexcept { return fCode; }
    const char* what() const noexcept override;

   private:
    uint32_t fCode;
  };

  virtual void Add(Vector2 vertex) = 0;
  // Finishes the polygon; answers whether its last vertex repeats the first.
  virtual bool End() = 0;
  virtual bool IsClosed() const = 0;
  virtual bool IsPointInside(Vector2 p) const = 0;
  // Raises PathNeverFinished before End.
  virtual std::shared_ptr<IPlanePolygonIterator> GetIterator() const = 0;
  virtual ~IPlanePolygon() = default;
};

class PlanePolygon : public IPlanePolygon {
 public:
  explicit PlanePolygon(unsigned count = 0);
  void Add(Vector2 vertex) override { fVertices->push_back(vertex); }
  bool End() override;
  bool IsClosed() const override { return fClosed; }
  // The crossing rule; false when open or with fewer than two vertices.
  bool IsPointInside(Vector2 p) const override;
  std::shared_ptr<IPlanePolygonIterator> GetIterator() const override;

 private:
  std::shared_ptr<std::vector<Vector2>> fVertices;
  bool fEnded = false;
  bool fClosed = false;
};

std::shared_ptr<IPlanePolygon> NewPlanePolygon(unsigned count);

// A walk over grid cells; the factories below make empty walks.
class PolygonGrid {
 public:
  virtual ~PolygonGrid() = default;
  void Reset() { ResetImpl(); }
  void Next() { NextImpl(); }
  bool Done() const { return DoneImpl(); }
  bool Get(int& column, int& row, uint64_t& count, double& value) const { return GetImpl(column, row, count, value); }

 protected:
  virtual void ResetImpl() = 0;
  virtual void NextImpl() = 0;
  virtual bool DoneImpl() const = 0;
  virtual bool GetImpl(int& column, int& row, uint64_t& count, double& value) const = 0;
};

class PolygonGridImpl : public PolygonGrid {
 public:
  struct Cell {
    int32_t column;
    int32_t row;
    uint64_t count;
    double value;
  };

 protected:
  void ResetImpl() override { fIndex = 0; }
  void NextImpl() override {
    if (fIndex < fCells.size()) ++fIndex;
  }
  bool DoneImpl() const override { return fIndex >= fCells.size(); }
  bool GetImpl(int& column, int& row, uint64_t& count, double& value) const override;

 private:
  std::vector<Cell> fCells;
  uint64_t fIndex = 0;
};

std::shared_ptr<PolygonGrid> NewPolygonGrid(const std::array<Vector2, 3>& corners);
std::shared_ptr<PolygonGrid> NewPolygonGrid(const std::array<Vector2, 4>& corners);
