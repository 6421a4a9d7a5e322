// Every segment of a polyline shapefile of 10^7 vertices in 10^4 records, read by
// the vector database reader against shapelib's object loop on the same file.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "VectorDatabaseReader.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kVerticesPerRecord = 1000;
// The total that both readers must return; Pass checks each read against it.
constexpr int64_t kVertices = int64_t(kRecords) * kVerticesPerRecord;

// Random walks in degrees, one part a record, written once with shapelib and
// removed at exit.
class PolylineFile {
 public:
  // Any early return leaves fWritten false, which Pass reports as an error instead of timing a
  // partial file.
  PolylineFile() {
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, and the process id keeps simultaneous runs from
    // writing the same files.
    fBase = std::string(dir && *dir ? dir : "/tmp") + "/varmolt-bench-" + std::to_string(getpid());
    SHPHandle h = SHPCreate(fBase.c_str(), SHPT_ARC);
    if (!h) return;
    // The fixed seed gives the same walks in every run, so timings stay comparable.
    uint64_t state = 45;
    std::vector<double> x(kVerticesPerRecord), y(kVerticesPerRecord);
    for (int r = 0; r < kRecords; ++r) {
      double lon = bench::Uniform(state, -170, 170), lat = bench::Uniform(state, -80, 80);
      // A step is at most 0.01 degrees, so 1000 of them drift at most 10 degrees: a walk starting
      // at longitude 170 ends no further than 180, and one starting at latitude 80 no further than
      // 90.
      for (int i = 0; i < kVerticesPerRecord; ++i) {
        lon += bench::Uniform(state, -0.01, 0.01);
        lat += bench::Uniform(state, -0.01, 0.01);
        x[i] = lon;
        y[i] = lat;
      }
      SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, kVerticesPerRecord, x.data(), y.data(), nullptr);
      // Index -1 appends the object as a new record. The result is kept so that the object is
      // freed on both paths before a failure is handled.
      const bool written = SHPWriteObject(h, -1, object) >= 0;
      SHPDestroyObject(object);
      if (!written) {
        SHPClose(h);
        return;
      }
    }
    SHPClose(h);
    fWritten = true;
  }
  ~PolylineFile() {
    // The base name is set even when writing fails, so partial files go too; removing a file that
    // does not exist merely returns an error, which is ignored.
    for (const char* extension : {".shp", ".shx", ".dbf"}) std::remove((fBase + extension).c_str());
  }
  bool Written() const { return fWritten; }
  std::string Shp() const { return fBase + ".shp"; }

 private:
  std::string fBase;
  bool fWritten = false;
};

const PolylineFile& File() {
  static const PolylineFile file;
  return file;
}
// Run as the benchmark's setup, this writes the file before timing starts; later calls find it
// already there.
void Prepare(const benchmark::State&) { File(); }

void Pass(benchmark::State& state, int64_t (*read)(const std::string&)) {
  const PolylineFile& file = File();
  if (!file.Written()) {
    state.SkipWithError("the shapefile could not be written");
    return;
  }
  for (auto _ : state) {
    const int64_t vertices = read(file.Shp());
    // A reader that stops early would look fast, so a wrong count fails the row. The return leaves
    // the timing loop, as the library requires after SkipWithError.
    if (vertices != kVertices) {
      state.SkipWithError("not every vertex was read");
      return;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

int64_t ReadOurs(const std::string& shp) {
  VectorDatabaseReader reader{UTF8String(shp)};
  // Without a segment source the count is 0, which Pass turns into an error.
  NextSegment* next = reader.Segment("Coverage/City");
  if (!next) return 0;
  std::vector<DBSegment> segment;
  StyleHierarchy::Path coverage;
  unsigned count = 0;
  int64_t vertices = 0;
  uint64_t sum = 0;
  for (;;) {
    const uint32_t status = next->Next(segment, &count, coverage);
    // Only this status ends the loop, and it is tested before counting, so whatever the vector
    // holds at that point is not added.
    if (status == NextSegment::kStatusNoMore) break;
    vertices += int64_t(segment.size());
    // Reading every point makes this side touch its data as the shapelib loop does, and
    // DoNotOptimize below keeps the sum from being discarded.
    for (const DBSegment& v : segment) sum += v.point.Word();
  }
  benchmark::DoNotOptimize(sum);
  return vertices;
}

int64_t ReadShapelib(const std::string& shp) {
  SHPHandle h = SHPOpen(shp.c_str(), "rb");
  if (!h) return 0;
  int records = 0, type = 0;
  SHPGetInfo(h, &records, &type, nullptr, nullptr);
  int64_t vertices = 0;
  double sum = 0;
  for (int i = 0; i < records; ++i) {
    SHPObject* object = SHPReadObject(h, i);
    // A record that cannot be read is skipped, which leaves the total short and so fails the row
    // in Pass.
    if (!object) continue;
    vertices += object->nVertices;
    for (int k = 0; k < object->nVertices; ++k) sum += object->padfX[k] + object->padfY[k];
    SHPDestroyObject(object);
  }
  SHPClose(h);
  benchmark::DoNotOptimize(sum);
  return vertices;
}

const bool sRegistered = [] {
  benchmark::RegisterBenchmark("ShapefileSegments/ours", [](benchmark::State& s) { Pass(s, &ReadOurs); })
      ->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ShapefileSegments/shapelib", [](benchmark::State& s) { Pass(s, &ReadShapelib); })
      ->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
