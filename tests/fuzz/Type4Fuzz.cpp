// libFuzzer entry: a Type 4 program, tokenized and run on a small stack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PDFParserHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pdf_fuzz::RunType4(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
