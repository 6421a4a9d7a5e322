#pragma once
// The tagged little-endian binary persistence stream: the abstract output and
// input streams, the stream operators of the value types, the standard
// containers, and the file and memory streams.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Coordinates.h"
#include "File.h"
#include "GraphicsMatrix.h"
#include "PersistTypeID.h"
#include "UTFString.h"
#include "VrmBase.h"

// ---------------------------------------------------------------------------
// Version words and class identifiers

// A 32-bit version word a.b.c.d, most significant byte first.
class PersistObjectVersion {
 public:
  constexpr PersistObjectVersion(uint32_t value = 0) : fValue(value) {}
  constexpr uint32_t Value() const { return fValue; }
  constexpr bool operator==(const PersistObjectVersion& o) const { return fValue == o.fValue; }
  constexpr bool operator!=(const PersistObjectVersion& o) const { return fValue != o.fValue; }
  // "Found unexpected object version a.b.c.d.  ..."
  [[noreturn]] void ThrowUnexpected() const;

 private:
  uint32_t fValue;
};

// The version of the current major release, 3.0.0.0.
constexpr uint32_t kPersistVersion3 = 0x03000000;

// The name under which a persistable class is stored and registered; at most 255 bytes.
class ClassID {
 public:
  ClassID() = default;
  ClassID(const char* name) : fName(name ? name : "") {}
  explicit ClassID(const std::string& name) : fName(name) {}
  const std::string& Units() const { return fName; }
  const char* c_str() const { return fName.c_str(); }
  std::size_t size() const { return fName.size(); }
  bool empty() const { return fName.empty(); }
  void Assign(std::string name) { fName = std::move(name); }
  bool operator==(const ClassID& o) const { return fName == o.fName; }
  bool operator!=(const ClassID& o) const { return fName != o.fName; }
  bool operator<(const ClassID& o) const { return fName < o.fName; }  // byte-wise

 private:
  std::string fName;
};

// ---------------------------------------------------------------------------
// The abstract streams

class PersistOStream {
 public:
  PersistOStream() = default;
  virtual ~PersistOStream() = default;
  PersistOStream(const PersistOStream&) = delete;
  PersistOStream& operator=(const PersistOStream&) = delete;

  // Appends count raw bytes.
  virtual void Write(const void* bytes, std::size_t count) = 0;
  virtual bool IsCompressing() const { return false; }
  virtual void SetPolicy(const std::string& name, const std::string& value) { fPolicies[name] = value; }
  // The stored value, or "" for a name never set.
  virtual std::string GetPolicy(const std::string& name) const;
  // On only when the value is exactly "true".
  bool IsPolicyOn(const std::string& name) const { return GetPolicy(name) == "true"; }

  bool IsTyped() const { return fTyped; }
  void SetTyped(bool typed) { fTyped = typed; }
  // Writes the tag when the stream is typed.
  void WriteTypeTag(uint16_t tag);

 private:
  bool fTyped = true;
  std::map<std::string, std::string> fPolicies;
};

class PersistIStream {
 public:
  PersistIStream() = default;
  virtual ~PersistIStream() = default;
  PersistIStream(const PersistIStream&) = delete;
  PersistIStream& operator=(const PersistIStream&) = delete;

  // Fills exactly count bytes or throws.
  virtual void Read(void* bytes, std::size_t count) = 0;
  virtual bool AtEnd() = 0;
  virtual void SetPolicy(const std::string& name, const std::string& value) { fPolicies[name] = value; }
  virtual std::string GetPolicy(const std::string& name) const;
  bool IsPolicyOn(const std::string& name) const { return GetPolicy(name) == "true"; }
  // "Error reading object stream.  Found type(^1) but expected type(^2)."
  [[noreturn]] virtual void ThrowTypeMismatch(PersistTypeID found, PersistTypeID expected);
  // The bytes still to be read, when the stream knows them.
  virtual bool GetRemainingBytes(uint64_t& remaining) const;
  // The stream's own error for data that ends too soon.
  [[noreturn]] virtual void ThrowReadPastEnd();

  bool IsTyped() const { return fTyped; }
  void SetTyped(bool typed) { fTyped = typed; }
  // When typed, reads a tag and throws the mismatch unless it is the expected one.
  void ReadTypeTag(uint16_t expected);
  // Refuses a stored count of items before anything is allocated for them: the items
  // need at least minBytesEach bytes of the stream and memoryBytesEach bytes of memory.
  // Answers how many may be allocated at once: all of them when the stream knows what
  // remains, else what kPersistPreallocationBytes holds (a compressed stream cannot
  // tell, so what is read from it grows as the data arrives).
  uint64_t CheckStoredCount(uint64_t count, uint64_t minBytesEach, uint64_t memoryBytesEach);

 private:
  bool fTyped = true;
  std::map<std::string, std::string> fPolicies;
};

// The most memory one stored string, buffer or container may claim.
constexpr uint64_t kPersistMaxStoredBytes = uint64_t(1) << 32;
// What is allocated at once for stored items when the stream cannot tell what remains.
constexpr uint64_t kPersistPreallocationBytes = uint64_t(1) << 20;

// The size to grow a list of filled items to, of count in all, allocating at least
// atOnce items at a time and doubling after that.
inline uint64_t PersistGrowth(uint64_t filled, uint64_t count, uint64_t atOnce) {
  return filled + std::min(count - filled, std::max(atOnce, filled));
}

// Sets a stream's typed flag for a scope and restores it on every exit path.
template <class Stream>
class PersistTypedScope {
 public:
  PersistTypedScope(Stream& stream, bool typed) : fStream(stream), fSaved(stream.IsTyped()) {
    stream.SetTyped(typed);
  }
  ~PersistTypedScope() { fStream.SetTyped(fSaved); }
  PersistTypedScope(const PersistTypedScope&) = delete;
  PersistTypedScope& operator=(const PersistTypedScope&) = delete;

 private:
  Stream& fStream;
  bool fSaved;
};

// ---------------------------------------------------------------------------
// Raw little-endian values, never tagged

namespace PersistRaw {
template <class T>
inline T ToLittleEndian(T value) {
  static_assert(std::is_arithmetic_v<T> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>);
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&value, bytes, sizeof(T));
  }
  return value;
}
template <class T>
inline void Write(PersistOStream& os, T value) {
  value = ToLittleEndian(value);
  os.Write(&value, sizeof(T));
}
template <class T>
inline T Read(PersistIStream& is) {
  T value;
  is.Read(&value, sizeof(T));
  return ToLittleEndian(value);
}
}  // namespace PersistRaw

// ---------------------------------------------------------------------------
// Stream operators

// No implicit conversion of a C text to bool or to a string type.
void operator<<(PersistOStream&, const char*) = delete;

#define VRM_PERSIST_SCALAR(TYPE)                          \
  PersistOStream& operator<<(PersistOStream& os, TYPE v); \
  PersistIStream& operator>>(PersistIStream& is, TYPE& v);
VRM_PERSIST_SCALAR(char)
VRM_PERSIST_SCALAR(unsigned char)
VRM_PERSIST_SCALAR(short)
VRM_PERSIST_SCALAR(unsigned short)
VRM_PERSIST_SCALAR(int)
VRM_PERSIST_SCALAR(unsigned int)
VRM_PERSIST_SCALAR(long)
VRM_PERSIST_SCALAR(unsigned long)
VRM_PERSIST_SCALAR(long long)
VRM_PERSIST_SCALAR(unsigned long long)
VRM_PERSIST_SCALAR(float)
VRM_PERSIST_SCALAR(double)
VRM_PERSIST_SCALAR(bool)
#undef VRM_PERSIST_SCALAR

PersistOStream& operator<<(PersistOStream& os, const PersistObjectVersion& v);
PersistIStream& operator>>(PersistIStream& is, PersistObjectVersion& v);
PersistOStream& operator<<(PersistOStream& os, const PersistTypeID& v);
PersistIStream& operator>>(PersistIStream& is, PersistTypeID& v);
// Refuses an identifier longer than 255 bytes before writing anything.
PersistOStream& operator<<(PersistOStream& os, const ClassID& v);
PersistIStream& operator>>(PersistIStream& is, ClassID& v);

PersistOStream& operator<<(PersistOStream& os, const UTF8String& v);
PersistIStream& operator>>(PersistIStream& is, UTF8String& v);
PersistOStream& operator<<(PersistOStream& os, const UTF16String& v);
PersistIStream& operator>>(PersistIStream& is, UTF16String& v);
PersistOStream& operator<<(PersistOStream& os, const UTF32String& v);
PersistIStream& operator>>(PersistIStream& is, UTF32String& v);

// Angles: their own tag, then the value as an untagged double.
PersistOStream& operator<<(PersistOStream& os, const vrm::Latitude& v);
PersistIStream& operator>>(PersistIStream& is, vrm::Latitude& v);
PersistOStream& operator<<(PersistOStream& os, const vrm::Longitude& v);
PersistIStream& operator>>(PersistIStream& is, vrm::Longitude& v);
PersistOStream& operator<<(PersistOStream& os, const vrm::DegreesLatitude& v);
PersistIStream& operator>>(PersistIStream& is, vrm::DegreesLatitude& v);
PersistOStream& operator<<(PersistOStream& os, const vrm::DegreesLongitude& v);
PersistIStream& operator>>(PersistIStream& is, vrm::DegreesLongitude& v);

// Geometry values: their own tag, then the components as untagged values. A
// SphericalCycle carries tag 0, the three doubles and the cycle.
#define VRM_PERSIST_COMPOUND(TYPE)                                  \
  PersistOStream& operator<<(PersistOStream& os, const TYPE& v);    \
  PersistIStream& operator>>(PersistIStream& is, TYPE& v);
VRM_PERSIST_COMPOUND(Vector2)
VRM_PERSIST_COMPOUND(Vector3)
VRM_PERSIST_COMPOUND(Rect2)
VRM_PERSIST_COMPOUND(Spherical)
VRM_PERSIST_COMPOUND(SphericalDegrees)
VRM_PERSIST_COMPOUND(SphericalCycle)
VRM_PERSIST_COMPOUND(GraphicsMatrix)
#undef VRM_PERSIST_COMPOUND

// Reads a version word and throws ThrowUnexpected unless it is the expected one.
void ReadAndCheckVersion(PersistIStream& is, uint32_t expected = kPersistVersion3);

// ---------------------------------------------------------------------------
// Element types of the standard containers: their tag, whether they are written
// in their full form (flag 1) or as a dense run of raw values (flag 0), and the
// least number of stream bytes one of them takes.

template <class T, class Enable = void>
struct PersistElement {
  static constexpr uint16_t kTag = PersistTypes::kNone;
  static constexpr bool kTagged = true;
  static constexpr uint64_t kMinBytes = 1;
};

#define VRM_PERSIST_ELEMENT(TYPE, TAG, TAGGED, MINBYTES)   \
  template <>                                              \
  struct PersistElement<TYPE> {                            \
    static constexpr uint16_t kTag = TAG;                  \
    static constexpr bool kTagged = TAGGED;                \
    static constexpr uint64_t kMinBytes = MINBYTES;        \
  };
VRM_PERSIST_ELEMENT(char, PersistTypes::kChar, false, 1)
VRM_PERSIST_ELEMENT(unsigned char, PersistTypes::kUnsignedChar, false, 1)
VRM_PERSIST_ELEMENT(short, PersistTypes::kInt16, false, 2)
VRM_PERSIST_ELEMENT(unsigned short, PersistTypes::kUInt16, false, 2)
VRM_PERSIST_ELEMENT(int, PersistTypes::kInt32, false, 4)
VRM_PERSIST_ELEMENT(unsigned int, PersistTypes::kUInt32, false, 4)
VRM_PERSIST_ELEMENT(long, PersistTypes::kInt64, false, 8)
VRM_PERSIST_ELEMENT(unsigned long, PersistTypes::kUInt64, false, 8)
VRM_PERSIST_ELEMENT(long long, PersistTypes::kInt64, false, 8)
VRM_PERSIST_ELEMENT(unsigned long long, PersistTypes::kUInt64, false, 8)
VRM_PERSIST_ELEMENT(float, PersistTypes::kFloat, false, 4)
VRM_PERSIST_ELEMENT(double, PersistTypes::kDouble, false, 8)
VRM_PERSIST_ELEMENT(bool, PersistTypes::kBool, false, 1)
// A string is at least its version, tag word and count.
VRM_PERSIST_ELEMENT(UTF8String, PersistTypes::kUTF8String, true, 16)
VRM_PERSIST_ELEMENT(UTF16String, PersistTypes::kUTF16String, true, 16)
VRM_PERSIST_ELEMENT(UTF32String, PersistTypes::kUTF32String, true, 16)

VRM_PERSIST_ELEMENT(vrm::Latitude, PersistTypes::kLatitude, true, 8)
VRM_PERSIST_ELEMENT(vrm::Longitude, PersistTypes::kLongitude, true, 8)
VRM_PERSIST_ELEMENT(vrm::DegreesLatitude, PersistTypes::kDegreesLatitude, true, 8)
VRM_PERSIST_ELEMENT(vrm::DegreesLongitude, PersistTypes::kDegreesLongitude, true, 8)
VRM_PERSIST_ELEMENT(Vector2, PersistTypes::kVector2, true, 16)
VRM_PERSIST_ELEMENT(Vector3, PersistTypes::kVector3, true, 24)
VRM_PERSIST_ELEMENT(Rect2, PersistTypes::kRect2, true, 32)
VRM_PERSIST_ELEMENT(Spherical, PersistTypes::kSpherical, true, 24)
VRM_PERSIST_ELEMENT(SphericalDegrees, PersistTypes::kSphericalDegrees, true, 24)
VRM_PERSIST_ELEMENT(SphericalCycle, PersistTypes::kNone, true, 28)
VRM_PERSIST_ELEMENT(GraphicsMatrix, PersistTypes::kGraphicsMatrix, true, 48)

// ---------------------------------------------------------------------------
// Standard containers

namespace PersistIOHelpers {

namespace Detail {
template <class C>
constexpr bool kDenseVector = requires(C c) { c.data(); } && std::is_arithmetic_v<typename C::value_type> &&
                              !std::is_same_v<typename C::value_type, bool> &&
                              (sizeof(typename C::value_type) == 1 || std::endian::native == std::endian::little);

inline void WriteHead(PersistOStream& os, const PersistTypeID& kind) {
  os.WriteTypeTag(kind.Number());
  os << PersistObjectVersion(kPersistVersion3);
}
inline void ReadHead(PersistIStream& is, const PersistTypeID& kind) {
  is.ReadTypeTag(kind.Number());
  ReadAndCheckVersion(is);
}
// The element count and whether the elements carry their tags. The reader
// refuses a count the stream cannot hold before anything is allocated.
inline void WriteCount(PersistOStream& os, uint64_t count, bool tagged) {
  PersistRaw::Write<uint64_t>(os, count);
  PersistRaw::Write<uint8_t>(os, tagged ? 1 : 0);
}
inline uint64_t ReadCount(PersistIStream& is, bool& tagged, uint64_t minBytesEach, uint64_t memoryBytesEach,
                          uint64_t* atOnce = nullptr) {
  const uint64_t count = PersistRaw::Read<uint64_t>(is);
  tagged = PersistRaw::Read<uint8_t>(is) != 0;
  const uint64_t n = is.CheckStoredCount(count, minBytesEach, memoryBytesEach);
  if (atOnce) *atOnce = n;
  return count;
}
}  // namespace Detail

template <class C>
void SaveStandardContainer(PersistOStream& os, const C& c, const PersistTypeID& kind) {
  using E = PersistElement<typename C::value_type>;
  Detail::WriteHead(os, kind);
  os.WriteTypeTag(E::kTag);
  Detail::WriteCount(os, c.size(), E::kTagged);
  PersistTypedScope<PersistOStream> scope(os, E::kTagged && os.IsTyped());
  if constexpr (Detail::kDenseVector<C>) {
    if (!c.empty()) os.Write(c.data(), c.size() * sizeof(typename C::value_type));
  } else {
    for (const auto& element : c) os << element;
  }
}

template <class C>
void LoadStandardRandomAccessContainer(PersistIStream& is, C& c, const PersistTypeID& kind) {
  using T = typename C::value_type;
  using E = PersistElement<T>;
  Detail::ReadHead(is, kind);
  is.ReadTypeTag(E::kTag);
  bool flag = false;
  uint64_t atOnce = 0;
  const uint64_t count = Detail::ReadCount(is, flag, E::kMinBytes, sizeof(T), &atOnce);
  PersistTypedScope<PersistIStream> scope(is, flag && is.IsTyped());
  c.clear();
  if constexpr (Detail::kDenseVector<C>) {
    if (!flag) {
      while (c.size() < count) {
        const std::size_t filled = c.size();
        c.resize(static_cast<std::size_t>(PersistGrowth(filled, count, atOnce)));
        is.Read(c.data() + filled, (c.size() - filled) * sizeof(T));
      }
      return;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (i == c.size()) c.resize(static_cast<std::size_t>(PersistGrowth(i, count, atOnce)));
    if constexpr (std::is_same_v<T, bool>) {
      bool b;
      is >> b;
      c[i] = b;
    } else {
      is >> c[i];
    }
  }
}

template <class C>
void LoadStandardContainerViaInsert(PersistIStream& is, C& c, const PersistTypeID& kind) {
  using T = typename C::value_type;
  using E = PersistElement<T>;
  Detail::ReadHead(is, kind);
  is.ReadTypeTag(E::kTag);
  bool flag = false;
  const uint64_t count = Detail::ReadCount(is, flag, E::kMinBytes, sizeof(T) + 32);
  PersistTypedScope<PersistIStream> scope(is, flag && is.IsTyped());
  c.clear();
  for (uint64_t i = 0; i < count; ++i) {
    T element{};
    is >> element;
    c.insert(std::move(element));  // a repeated element keeps the first
  }
}

template <class C>
void SaveStandardAssociativeContainer(PersistOStream& os, const C& c, const PersistTypeID& kind) {
  using K = PersistElement<typename C::key_type>;
  using V = PersistElement<typename C::mapped_type>;
  constexpr bool kTagged = K::kTagged || V::kTagged;
  Detail::WriteHead(os, kind);
  os.WriteTypeTag(K::kTag);
  os.WriteTypeTag(V::kTag);
  Detail::WriteCount(os, c.size(), kTagged);
  PersistTypedScope<PersistOStream> scope(os, kTagged && os.IsTyped());
  for (const auto& entry : c) {
    os << entry.first;
    os << entry.second;
  }
}

template <class C>
void LoadStandardAssociativeContainer(PersistIStream& is, C& c, const PersistTypeID& kind) {
  using Key = typename C::key_type;
  using Value = typename C::mapped_type;
  using K = PersistElement<Key>;
  using V = PersistElement<Value>;
  Detail::ReadHead(is, kind);
  is.ReadTypeTag(K::kTag);
  is.ReadTypeTag(V::kTag);
  bool flag = false;
  const uint64_t count = Detail::ReadCount(is, flag, K::kMinBytes + V::kMinBytes, sizeof(Key) + sizeof(Value) + 32);
  PersistTypedScope<PersistIStream> scope(is, flag && is.IsTyped());
  c.clear();
  for (uint64_t i = 0; i < count; ++i) {
    Key key{};
    Value value{};
    is >> key;
    is >> value;
    c.emplace(std::move(key), std::move(value));  // a repeated key keeps the first value
  }
}

}  // namespace PersistIOHelpers

// ---------------------------------------------------------------------------
// The byte buffer value

class PersistMemIOBuffer {
 public:
  PersistMemIOBuffer() = default;
  PersistMemIOBuffer(const PersistMemIOBuffer& o) : fBuffer(o.fBuffer) { UpdateBufferVariables(); }
  PersistMemIOBuffer(PersistMemIOBuffer&& o) noexcept : fBuffer(std::move(o.fBuffer)) {
    UpdateBufferVariables();
    o.UpdateBufferVariables();
  }
  PersistMemIOBuffer& operator=(const PersistMemIOBuffer& o) {
    fBuffer = o.fBuffer;
    UpdateBufferVariables();
    return *this;
  }
  PersistMemIOBuffer& operator=(PersistMemIOBuffer&& o) noexcept {
    fBuffer.swap(o.fBuffer);
    o.fBuffer.clear();
    UpdateBufferVariables();
    o.UpdateBufferVariables();
    return *this;
  }
  void swap(PersistMemIOBuffer& o) {
    fBuffer.swap(o.fBuffer);
    UpdateBufferVariables();
    o.UpdateBufferVariables();
  }
  void reserve(std::size_t bytes) {
    fBuffer.reserve(bytes);
    UpdateBufferVariables();
  }
  // Refreshes the cached pointer and count after the vector was changed directly.
  void UpdateBufferVariables() {
    fBytes = fBuffer.empty() ? nullptr : fBuffer.data();
    fByteCount = fBuffer.size();
  }
  const char* GetBytes() const { return fBytes; }
  std::size_t GetByteCount() const { return fByteCount; }
  // 0 when empty, else hashlittle2 with both seeds 0: primary result low, secondary high.
  uint64_t GetContentHash64() const;
  bool operator==(const PersistMemIOBuffer& o) const { return fBuffer == o.fBuffer; }
  bool operator!=(const PersistMemIOBuffer& o) const { return fBuffer != o.fBuffer; }

  std::vector<char> fBuffer;

 private:
  const char* fBytes = nullptr;
  std::size_t fByteCount = 0;
};

PersistOStream& operator<<(PersistOStream& os, const PersistMemIOBuffer& v);
PersistIStream& operator>>(PersistIStream& is, PersistMemIOBuffer& v);
VRM_PERSIST_ELEMENT(PersistMemIOBuffer, PersistTypes::kPersistMemIOBuffer, true, 13)

// ---------------------------------------------------------------------------
// Memory streams

// Appends to a buffer that outlives the stream.
class PersistMemOStream : public PersistOStream {
 public:
  explicit PersistMemOStream(PersistMemIOBuffer& target) : fTarget(target) {}
  ~PersistMemOStream() override;
  void Write(const void* bytes, std::size_t count) override;

 private:
  PersistMemIOBuffer& fTarget;
};

// Reads a buffer that outlives the stream and does not change meanwhile.
class PersistMemIStream : public PersistIStream {
 public:
  explicit PersistMemIStream(const PersistMemIOBuffer& source);
  // "Read past end of memory stream" when fewer bytes remain; nothing is read then.
  void Read(void* bytes, std::size_t count) override;
  bool AtEnd() override { return fNext == fEnd; }
  bool GetRemainingBytes(uint64_t& remaining) const override;
  [[noreturn]] void ThrowReadPastEnd() override;

 private:
  const char* fNext;
  const char* fEnd;
};

// ---------------------------------------------------------------------------
// File streams

class PersistFileOStream : public PersistOStream {
 public:
  // With truncate the file is cut to 0 bytes first; else writing continues at its position.
  PersistFileOStream(std::shared_ptr<File::IFileAccess> file, bool truncate, std::size_t bufferCapacity);
  // Flushes; a failure is posted to the pending error messages, not thrown.
  ~PersistFileOStream() override;
  void Write(const void* bytes, std::size_t count) override;
  void Flush();

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  std::vector<char> fBuffer;
  std::size_t fFill = 0;
};

class PersistFileIStream : public PersistIStream {
 public:
  // Reads the file from its start; with trackProgress a progress context over the
  // file's bytes is open for the stream's lifetime, on the thread that makes the
  // stream, and follows the reading from whichever thread reads.
  PersistFileIStream(std::shared_ptr<File::IFileAccess> file, bool trackProgress, std::size_t bufferCapacity);
  ~PersistFileIStream() override;
  // More bytes than the file has left: ThrowReadPastEnd, and nothing is read.
  void Read(void* bytes, std::size_t count) override;
  // True when the file and the buffer are both exhausted.
  bool AtEnd() override { return fRemainder == 0 && fPosition == fValid; }
  bool GetRemainingBytes(uint64_t& remaining) const override;
  // "The file ends early and may have been damaged."
  [[noreturn]] void ThrowReadPastEnd() override;

 private:
  std::shared_ptr<File::IFileAccess> fFile;
  std::vector<char> fBuffer;
  std::size_t fValid = 0;
  std::size_t fPosition = 0;
  uint64_t fTotal = 0;
  uint64_t fRemainder = 0;
  bool fTracking = false;
  unsigned int fProgressId = 0;
  // Bytes consumed from the file, for the progress level; read by the thread that made
  // the stream while another thread may read through it.
  std::atomic<double> fConsumed{0};
  std::thread::id fOwner;
};
