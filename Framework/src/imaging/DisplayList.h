#pragma once
// Recorded vector drawing as bytes in a deleted temporary file: one write stream
// or any number of read streams at a time, persisted inside documents.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "Coordinates.h"
#include "File.h"
#include "PersistIOStream.h"

class DisplayList {
 public:
  DisplayList();
  ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // A typed stream at the first recorded byte, with a position of its own.
  std::shared_ptr<PersistIStream> AcquireReadStream() const;
  void ReleaseReadStream(const std::shared_ptr<PersistIStream>& stream) const;
  // A typed stream that appends to what earlier write streams left.
  std::shared_ptr<PersistOStream> AcquireWriteStream();
  // Flushes the stream's buffer to the file.
  void ReleaseWriteStream(const std::shared_ptr<PersistOStream>& stream);

  // Tag 26 (typed streams only), version 0x03000000, the byte count N as a uint64, the N bytes.
  void PersistTo(PersistOStream& os) const;
  // What InitializeFrom accepts: recorded operations that replay can carry out
  // (GraphicsPortRecorder::CheckRecording), or any bytes.
  enum Contents { kOperations, kAnyBytes };
  // Reads what PersistTo writes. The list is unchanged when the input is refused.
  void InitializeFrom(PersistIStream& is, Contents contents = kOperations);

  // Copies n untyped bytes in 64 KiB pieces.
  static void StreamCopyRawBytes(PersistIStream& is, PersistOStream& os, uint64_t n);

  class ReadStreamGetter {
   public:
    explicit ReadStreamGetter(const DisplayList& list) : fList(list), fStream(list.AcquireReadStream()) {}
    ~ReadStreamGetter() { fList.ReleaseReadStream(fStream); }
    ReadStreamGetter(const ReadStreamGetter&) = delete;
    ReadStreamGetter& operator=(const ReadStreamGetter&) = delete;
    PersistIStream& get() const { return *fStream; }

   private:
    const DisplayList& fList;
    std::shared_ptr<PersistIStream> fStream;
  };

  class WriteStreamGetter {
   public:
    explicit WriteStreamGetter(DisplayList& list) : fList(list), fStream(list.AcquireWriteStream()) {}
    // A failed flush is posted to the user's error messages.
    ~WriteStreamGetter();
    WriteStreamGetter(const WriteStreamGetter&) = delete;
    WriteStreamGetter& operator=(const WriteStreamGetter&) = delete;
    PersistOStream& get() const { return *fStream; }

   private:
    DisplayList& fList;
    std::shared_ptr<PersistOStream> fStream;
  };

 private:
  class ReadStream;

  mutable std::mutex fMutex;
  std::shared_ptr<File::IFileAccess> fFile;
  std::shared_ptr<PersistFileOStream> fWriteStream;
  mutable std::set<const PersistIStream*> fReadStreams;
  mutable std::shared_ptr<const PersistMemIOBuffer> fCopy;
};

// A display list with the rectangle it was drawn for, from the origin corner to the
// opposite corner in the list's own coordinates (a negative height mirrors y).
class AnchoredDisplayList {
 public:
  AnchoredDisplayList(std::shared_ptr<DisplayList> list, const Vector2& origin, const Vector2& opposite)
      : fList(std::move(list)), fOrigin(origin), fOpposite(opposite) {}
  explicit AnchoredDisplayList(PersistIStream& is);
  void PersistTo(PersistOStream& os) const;

  const std::shared_ptr<DisplayList>& GetList() const { return fList; }
  const Vector2& GetOrigin() const { return fOrigin; }
  const Vector2& GetOpposite() const { return fOpposite; }

  // The most pixels a side an export draws an item at.
  static constexpr double kLargestSide = 4294967295.0;
  // Whether the corners are finite and the rectangle from (0, 0) to their difference
  // maps finitely and invertibly onto target's size, and onto every size from one
  // pixel to kLargestSide pixels a side.
  bool MapsOnto(const Rect2& target) const;

 private:
  std::shared_ptr<DisplayList> fList;
  Vector2 fOrigin, fOpposite;
};
