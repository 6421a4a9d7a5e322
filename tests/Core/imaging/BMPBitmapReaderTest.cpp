/*
 * Takes one stream through a temporary file: refused calls before and while opening, then reads,
 * writes and seeks over six bytes of content. Each step starts from the position the previous one
 * left, so the order matters. A second stream then opens the same file read-only.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BMPBitmapReader.h"
#include "MessageOf.h"

TEST(StdioRandomAccessStream, SeekReadWriteAndErrors) {
  const std::string path = (std::filesystem::temp_directory_path() / "stdio-stream.bin").string();
  // A file left by an earlier run would let the "rb" open succeed, and that open has to fail.
  std::remove(path.c_str());
  StdioRandomAccessStream stream;
  EXPECT_EQ(MessageOf([&] { stream.GetStreamPosition(); }), "IOError - this class should be gotten rid of");
  EXPECT_THROW(stream.Open(path.c_str(), "rb"), IRandomAccessStream::IOError);
  stream.Open(path.c_str(), "w+b");
  EXPECT_THROW(stream.Open(path.c_str(), "w+b"), IRandomAccessStream::IOError);
  EXPECT_FALSE(stream.IsReadOnly());
  stream.Write("abcdef", 6);
  EXPECT_EQ(stream.GetEndOfStream(), 6u);
  EXPECT_EQ(stream.GetStreamPosition(), 6u);

  char bytes[4] = {};
  // Four back from the end of six bytes is offset 2, so the read gives "cd" and ends at 4. The
  // write then replaces "ef", and the content becomes "abcdXY".
  stream.Seek(-4, IRandomAccessStream::kSeekFromEnd);
  stream.Read(bytes, 2);
  EXPECT_EQ(std::string(bytes, 2), "cd");
  stream.Write("XY", 2);
  stream.Seek(1, IRandomAccessStream::kSeekFromStart);
  stream.Seek(1, IRandomAccessStream::kSeekFromCurrent);
  stream.Read(bytes, 4);
  EXPECT_EQ(std::string(bytes, 4), "cdXY");
  // Exactly the length is a position; one beyond, or backwards from here, is not.
  stream.Seek(6, IRandomAccessStream::kSeekFromStart);
  EXPECT_THROW(stream.Seek(7, IRandomAccessStream::kSeekFromStart), IRandomAccessStream::IOError);
  EXPECT_THROW(stream.Seek(-1, IRandomAccessStream::kSeekFromCurrent), IRandomAccessStream::IOError);
  EXPECT_THROW(stream.Seek(1, IRandomAccessStream::kSeekFromEnd), IRandomAccessStream::IOError);
  EXPECT_THROW(stream.Seek(-7, IRandomAccessStream::kSeekFromEnd), IRandomAccessStream::IOError);
  // An origin made from 3 does not throw and leaves the position at 6.
  stream.Seek(0, static_cast<IRandomAccessStream::SeekOrigin>(3));
  EXPECT_EQ(stream.GetStreamPosition(), 6u);
  EXPECT_THROW(stream.Read(bytes, 1), IRandomAccessStream::IOError);
  EXPECT_THROW(stream.Write(bytes, 0), IRandomAccessStream::IOError);
  EXPECT_THROW(stream.SetEndOfStream(2), IRandomAccessStream::IOError);

  StdioRandomAccessStream reader;
  reader.Open(path.c_str(), "rb");
  EXPECT_TRUE(reader.IsReadOnly());
}
