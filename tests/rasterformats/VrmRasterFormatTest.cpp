/*
 * Checks the stream adapters over memory and files, the color space table, and the disposal of
 * readers. Counting fills the data so that each byte equals its offset, which lets a value read
 * back show where a read took place. The adapters share Read, Write and Seek but treat bad
 * positions differently, and the cases keep moving one position, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RasterFiles.h"
#include "ThreadStuff.h"
#include "VrmRasterFormat.h"

using namespace VrmRasterFormat;

namespace {

std::vector<uint8_t> Counting(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::string MakeFile(const char* name, std::size_t n) {
  const std::string path = RasterScratchPath(name);
  const auto bytes = Counting(n);
  // Built from iterators, because the data starts with a zero byte that would end a C string at
  // once.
  File::WriteFromString(UTF8String(path.c_str()), std::string(bytes.begin(), bytes.end()));
  return path;
}

}  // namespace

TEST(RasterFormatStreams, MemoryAdapter) {
  const auto bytes = Counting(100);
  VrmRasterFormatIOMemAdapter io(bytes.data(), bytes.size());
  EXPECT_EQ(io.GetSize(), 100u);
  EXPECT_EQ(io.Write(bytes.data(), 10), 0u);
  // Whence 2 counts from the end and 1 from the current position, so 100 - 10 = 90. The read of 20
  // that follows is cut to the 10 bytes left.
  EXPECT_EQ(io.Seek(-10, 2), 90);
  uint8_t buffer[20] = {};
  EXPECT_EQ(io.Read(buffer, 20), 10u);
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(buffer[9], 99);
  EXPECT_EQ(io.Read(buffer, 20), 0u);
  EXPECT_EQ(io.Seek(5, 1), 105);
  EXPECT_EQ(io.Read(buffer, 1), 0u);
  // Positions outside the data are accepted, even 105 - 200 = -95; reads there return 0 bytes.
  EXPECT_EQ(io.Seek(-200, 1), -95);
  EXPECT_EQ(io.Read(buffer, 1), 0u);
  EXPECT_EQ(io.Seek(3, 9), 3);  // any other whence is from the start
  EXPECT_EQ(io.Read(buffer, 2), 2u);
  EXPECT_EQ(buffer[1], 4);
  // A position that does not fit is a failed seek, not a wrapped one.
  io.Seek(INT64_MAX, 0);
  EXPECT_EQ(io.Seek(10, 1), INT64_MAX);
}

TEST(RasterFormatStreams, FileAdapterReadsAndSeeks) {
  FileStream s(MakeFile("adapter-read", 100), File::kReadOnly);
  uint8_t buffer[32] = {};
  EXPECT_EQ(s.io.GetSize(), 100u);
  EXPECT_EQ(s.io.Seek(0, 2), 100);
  EXPECT_EQ(s.io.Read(buffer, 1), 0u);
  EXPECT_EQ(s.io.Seek(90, 0), 90);
  EXPECT_EQ(s.io.Read(buffer, 20), 10u);
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(buffer[9], 99);
  EXPECT_EQ(s.io.Seek(50, 0), 50);
  EXPECT_EQ(s.io.Seek(5, 7), 5);
  EXPECT_EQ(s.io.Seek(10, 1), 15);
  // position + count beyond 64 bits is shortened, not wrapped.
  EXPECT_EQ(s.io.Seek(95, 0), 95);
  // Five bytes remain from 95, so the position becomes 100. The failed seek below reports that
  // 100, whereas the memory adapter moves to a negative position.
  EXPECT_EQ(s.io.Read(buffer, UINT64_MAX), 5u);
  EXPECT_EQ(buffer[4], 99);
  // A failed seek leaves the position.
  EXPECT_EQ(s.io.Seek(-500, 0), 100);
  EXPECT_EQ(s.io.Write(buffer, 4), 0u);  // read-only file
  EXPECT_EQ(s.io.GetFile(), s.file);
}

TEST(RasterFormatStreams, FileAdapterWriteGrowsAndHonoursCancel) {
  const std::string path = MakeFile("adapter-write", 100);
  FileStream s(path, File::kReadWrite);
  const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(s.io.GetSize(), 100u);
  EXPECT_EQ(s.io.Seek(0, 2), 100);
  // Written at the end, so the file grows from 100 to 110 bytes.
  EXPECT_EQ(s.io.Write(bytes, 10), 10u);
  EXPECT_EQ(s.io.GetSize(), 110u);
  {
    volatile bool cancelled = true;
    // Limited to the inner scope, so the checks after it run with the flag no longer installed.
    scoped_thread_cancel_flag install(&cancelled);
    EXPECT_EQ(s.io.Write(bytes, 10), 0u);
    EXPECT_TRUE(read_cancel_flag(&cancelled));  // polled, not cleared
  }
  EXPECT_EQ(s.io.GetSize(), 110u);
  EXPECT_EQ(s.file->GetSize(), 110u);
  // A seek by 0 from the current position reports it: the cancelled write did not move it.
  EXPECT_EQ(s.io.Seek(0, 1), 110);
}

TEST(RasterFormat, ColorSpaceTable) {
  // Values are plain ints so that 8 and -1, outside the named spaces, can be tried; they give
  // Unknown and 0 channels.
  const struct {
    int value;
    const char* name;
    unsigned channels;
  } rows[] = {{0, "Grayscale", 1}, {1, "RGB", 3},    {2, "CMYK", 4},   {3, "YCrCb", 3},  {4, "YCCK", 4},
              {5, "CIELAB", 3},    {6, "ICCLAB", 3}, {7, "ITULAB", 3}, {8, "Unknown", 0}, {-1, "Unknown", 0}};
  for (const auto& row : rows) {
    EXPECT_STREQ(ColorSpaceName(static_cast<ColorSpace>(row.value)), row.name) << row.value;
    EXPECT_EQ(ColorSpaceChannels(static_cast<ColorSpace>(row.value)), row.channels) << row.value;
  }
}

TEST(RasterFormat, DisposalOfNullAndScopedPointers) {
  DisposeReaderWriter(nullptr);
  const std::vector<uint8_t> bytes(6, 7);
  // Declared before the reader that uses it, so it is destroyed later.
  VrmRasterFormatIOMemAdapter io(bytes.data(), bytes.size());
  scoped_image_readerwriter_ptr<IVrmRawReader> reader(VrmRawReaderFactory(&io));
  ASSERT_TRUE(reader);
  EXPECT_STREQ(reader->GetReaderName(), "VrmRaw");
  reader.reset();
  EXPECT_FALSE(reader);
}
