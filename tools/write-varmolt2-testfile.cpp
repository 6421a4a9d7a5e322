// Writes the previous-version document that the self-test reads from the test-files
// folder: two world maps, one with databases, blocks and metric lines.
#include <cstdio>
#include <string>

#include "Varmolt2Writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  Varmolt2Writer::OldMap world;
  world.projection = 19;  // Mollweide
  world.databases = {"Disk:Maps:Coastlines", ""};
  world.blockLengths = {0, 16};
  world.metricLines = {{1, {10, 20, 30, 40}}};
  Varmolt2Writer::OldMap conic;
  conic.projection = 38;
  conic.p[0] = 30;
  conic.p[1] = 60;
  conic.north = 80;
  conic.south = 0;
  const std::string bytes = Varmolt2Writer::Document({world, conic}, 2, 1);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
