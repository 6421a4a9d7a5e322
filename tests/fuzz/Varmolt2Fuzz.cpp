// libFuzzer entry: previous-version documents read by Varmolt2::ReadDoc. The
// interruptions and the projection translation are left out (stand-ins below), so
// the entry exercises the reader's own byte handling.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Interruption.h"
#include "SpecialFolders.h"
#include "Varmolt2Document.h"

namespace IInterruption {
std::shared_ptr<Base> NewNil() { return nullptr; }
std::shared_ptr<Base> NewBoggs2() { return nullptr; }
std::shared_ptr<Base> NewSegmented() { return nullptr; }
std::shared_ptr<Base> NewGoodeContinental() { return nullptr; }
std::shared_ptr<Base> NewGoodeOceanic() { return nullptr; }
std::shared_ptr<Base> NewMcBryde() { return nullptr; }
std::shared_ptr<Base> NewSinoidal() { return nullptr; }
std::shared_ptr<Base> NewGore(unsigned) { return nullptr; }
}  // namespace IInterruption

namespace Varmolt2 {
void NameProjection(Map& map, unsigned short number, const double*) {
  if (number == 0) throw Error(Error::kUnknownProjection);
  map.projectionName = "fuzzed";
}
}  // namespace Varmolt2

namespace File {
UTFString<UTF8StringTraits> GetSpecialFolder(SpecialFolder) { return UTFString<UTF8StringTraits>("."); }
UTF8String Concat(const UTF8String& a, const UTF8String& b) { return UTF8String(a.Units() + "/" + b.Units()); }
}  // namespace File

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* file = bytes.empty() ? tmpfile() : fmemopen(bytes.data(), bytes.size(), "rb");
  if (!file) return 0;
  std::vector<Varmolt2::Map> maps;
  try {
    Varmolt2::ReadDoc(file, maps);
  } catch (const Varmolt2::Error&) {
  }
  fclose(file);
  return 0;
}
