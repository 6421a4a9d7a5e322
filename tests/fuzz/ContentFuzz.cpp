// libFuzzer entry: the content tokenizer, the interpreter and the image scan.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PDFParserHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pdf_fuzz::RunContent(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
