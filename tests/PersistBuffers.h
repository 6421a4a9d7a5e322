#pragma once
// Memory buffers of the persistence stream for tests: what a function writes, the
// bytes of a buffer, and a buffer of given bytes.
#include <cstdint>
#include <functional>
#include <vector>

#include "PersistIOStream.h"

// What write puts into a typed memory stream.
inline PersistMemIOBuffer Written(const std::function<void(PersistOStream&)>& write) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    write(os);
  }
  return buffer;
}

inline std::vector<uint8_t> BytesOf(const PersistMemIOBuffer& buffer) {
  return std::vector<uint8_t>(buffer.fBuffer.begin(), buffer.fBuffer.end());
}

inline PersistMemIOBuffer BufferOf(const std::vector<uint8_t>& bytes) {
  PersistMemIOBuffer buffer;
  buffer.fBuffer.assign(bytes.begin(), bytes.end());
  buffer.UpdateBufferVariables();
  return buffer;
}
