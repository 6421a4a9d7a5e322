#pragma once
// A small random-access byte stream of 32-bit sizes and its stdio implementation.
#include <cstdint>
#include <cstdio>
#include <exception>

class IRandomAccessStream {
 public:
  enum SeekOrigin : int { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

  // Every failing operation raises this.
  class IOError : public std::exception {
   public:
    const char* what() const noexcept override { return "IOError - this class should be gotten rid of"; }
  };

  virtual ~IRandomAccessStream() = default;
  virtual bool IsReadOnly() = 0;
  virtual unsigned GetEndOfStream() = 0;
  virtual void SetEndOfStream(unsigned size) = 0;
  virtual unsigned GetStreamPosition() = 0;
  // From the start 0 <= offset <= length; from the current position 0 <= offset and
  // position + offset <= length; from the end offset <= 0 and -offset <= length.
  // Another origin does nothing.
  virtual void Seek(int32_t offset, SeekOrigin origin) = 0;
  // Exactly count bytes, count > 0, or IOError.
  virtual void Read(void* buffer, unsigned count) = 0;
  virtual void Write(const void* buffer, unsigned count) = 0;
};

class StdioRandomAccessStream : public IRandomAccessStream {
 public:
  StdioRandomAccessStream() = default;
  ~StdioRandomAccessStream() override;
  StdioRandomAccessStream(const StdioRandomAccessStream&) = delete;
  StdioRandomAccessStream& operator=(const StdioRandomAccessStream&) = delete;

  // Read-only unless the stdio mode contains 'w' or 'a'. IOError when a file is
  // already open or the open fails.
  void Open(const char* path, const char* mode);

  bool IsReadOnly() override;
  unsigned GetEndOfStream() override;
  // Not supported: always IOError.
  void SetEndOfStream(unsigned size) override;
  unsigned GetStreamPosition() override;
  void Seek(int32_t offset, SeekOrigin origin) override;
  void Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;

 private:
  FILE* OpenFile();
  // stdio needs a positioning call between a read and a write.
  void Switch(int direction);

  FILE* fFile = nullptr;
  bool fReadOnly = true;
  int fLastDirection = 0;
};
