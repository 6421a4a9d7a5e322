// libFuzzer entry: a PDF file placed as the program places one, through the encryption
// pre-check and then PoDoFo's load of the same bytes, and its images looked for. Every
// crash is a finding; the readers' errors, and PoDoFo's leaks, are not. Seeds: tests/fuzz/seeds/PDFEncryptionFuzz
// (qpdf's AES-256, AES-128 and RC4 files, one with object streams, and damaged AES-256
// dictionaries).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "PDFParserImages.h"

// PoDoFo leaks what it had made when it raises an error: leaks are not findings here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("varmolt-pdf-fuzz-" + std::to_string(getpid()) + ".pdf")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  try {
    PDFParser::HasImage(UTF8String(path));
  } catch (const std::exception&) {
  }
  return 0;
}
