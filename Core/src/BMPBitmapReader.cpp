/*
 * Wraps one stdio file as a byte stream whose positions and sizes must fit in 32 bits, turning
 * failures into IOError. Open must come first, since the operations reach the file through
 * OpenFile, which throws without one; the destructor closes it. fLastDirection is 0 after a
 * positioning call, 1 after a read and 2 after a write, and Switch uses it to decide when stdio
 * needs a seek between the two.
 */
#include "BMPBitmapReader.h"

#include <cstring>

StdioRandomAccessStream::~StdioRandomAccessStream() {
  if (fFile) fclose(fFile);
}

void StdioRandomAccessStream::Open(const char* path, const char* mode) {
  if (fFile || !path || !mode) throw IOError();
  fFile = fopen(path, mode);
  if (!fFile) throw IOError();
  fReadOnly = !std::strchr(mode, 'w') && !std::strchr(mode, 'a');
  fLastDirection = 0;
}

FILE* StdioRandomAccessStream::OpenFile() {
  if (!fFile) throw IOError();
  return fFile;
}

bool StdioRandomAccessStream::IsReadOnly() {
  OpenFile();
  return fReadOnly;
}

unsigned StdioRandomAccessStream::GetStreamPosition() {
  const off_t position = ftello(OpenFile());
  if (position < 0 || position > static_cast<off_t>(UINT32_MAX)) throw IOError();
  return static_cast<unsigned>(position);
}

// Measures by seeking to the end and back, so the caller's position is kept; that seek also lets
// either direction follow.
unsigned StdioRandomAccessStream::GetEndOfStream() {
  FILE* f = OpenFile();
  const off_t position = ftello(f);
  if (position < 0 || fseeko(f, 0, SEEK_END) != 0) throw IOError();
  const off_t end = ftello(f);
  if (fseeko(f, position, SEEK_SET) != 0 || end < 0 || end > static_cast<off_t>(UINT32_MAX)) throw IOError();
  fLastDirection = 0;
  return static_cast<unsigned>(end);
}

void StdioRandomAccessStream::SetEndOfStream(unsigned) { throw IOError(); }

void StdioRandomAccessStream::Seek(int32_t offset, SeekOrigin origin) {
  FILE* f = OpenFile();
  const int64_t length = GetEndOfStream();
  // 64 bits keep position plus offset from overflowing before the range check.
  int64_t target;
  switch (origin) {
    case kSeekFromStart:
      target = offset;
      break;
    case kSeekFromCurrent:
      if (offset < 0) throw IOError();
      target = int64_t{GetStreamPosition()} + offset;
      break;
    case kSeekFromEnd:
      if (offset > 0) throw IOError();
      target = length + offset;
      break;
    default:
      return;
  }
  if (target < 0 || target > length || fseeko(f, static_cast<off_t>(target), SEEK_SET) != 0) throw IOError();
  fLastDirection = 0;
}

void StdioRandomAccessStream::Switch(int direction) {
  if (fLastDirection != 0 && fLastDirection != direction && fseeko(fFile, 0, SEEK_CUR) != 0) throw IOError();
  fLastDirection = direction;
}

void StdioRandomAccessStream::Read(void* buffer, unsigned count) {
  OpenFile();
  if (count == 0) throw IOError();
  Switch(1);
  // One item of count bytes makes a short read return 0, hence an IOError.
  if (fread(buffer, count, 1, fFile) != 1) throw IOError();
}

void StdioRandomAccessStream::Write(const void* buffer, unsigned count) {
  OpenFile();
  if (count == 0) throw IOError();
  Switch(2);
  if (fwrite(buffer, count, 1, fFile) != 1) throw IOError();
}
