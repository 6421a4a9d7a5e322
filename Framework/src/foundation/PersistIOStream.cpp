// The persistence stream, its value operators and its file and memory streams.
#include "PersistIOStream.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <set>

#include "ErrorMessages.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "Hash.h"
#include "Progress.h"
#include "TestStuff.h"
#include "ThreadStuff.h"

// ---------------------------------------------------------------------------
// Version words

void PersistObjectVersion::ThrowUnexpected() const {
  // Each byte of the word becomes one decimal part, highest first, so 0x03010002 is reported as
  // 3.1.0.2. The top part needs no mask because the shift leaves nothing above it.
  throw Formatting::Exception(
      UTF8String("Found unexpected object version ^1.^2.^3.^4.  You may need a newer version of Varmolt to read "
                 "this data."),
      Formatting::Unsigned(fValue >> 24), Formatting::Unsigned((fValue >> 16) & 0xFF),
      Formatting::Unsigned((fValue >> 8) & 0xFF), Formatting::Unsigned(fValue & 0xFF));
}

// In a typed stream the version word has a tag of its own, so a wrong tag is reported as a type
// mismatch before the value is looked at. The version must match exactly: a lower one is refused
// just as a higher one is.
void ReadAndCheckVersion(PersistIStream& is, uint32_t expected) {
  PersistObjectVersion version;
  is >> version;
  if (version.Value() != expected) version.ThrowUnexpected();
}

// ---------------------------------------------------------------------------
// The abstract streams

std::string PersistOStream::GetPolicy(const std::string& name) const {
  // Uses find because the method is const and asking for an unset name must not add an entry.
  const auto it = fPolicies.find(name);
  return it == fPolicies.end() ? std::string() : it->second;
}

void PersistOStream::WriteTypeTag(uint16_t tag) {
  if (fTyped) PersistRaw::Write<uint16_t>(*this, tag);
}

std::string PersistIStream::GetPolicy(const std::string& name) const {
  const auto it = fPolicies.find(name);
  return it == fPolicies.end() ? std::string() : it->second;
}

void PersistIStream::ThrowTypeMismatch(PersistTypeID found, PersistTypeID expected) {
  throw Formatting::Exception(UTF8String("Error reading object stream.  Found type(^1) but expected type(^2)."),
                              found.Name(), expected.Name());
}

// A stream that cannot tell its length leaves the argument unset, so callers must test the result
// before using the number.
bool PersistIStream::GetRemainingBytes(uint64_t&) const { return false; }

void PersistIStream::ThrowReadPastEnd() {
  throw Formatting::Exception("Error reading object stream.  A stored size exceeds the data.");
}

// The tag is already consumed when a mismatch is thrown, so the stream cannot go on to try another
// type at the same place.
void PersistIStream::ReadTypeTag(uint16_t expected) {
  if (!fTyped) return;
  const uint16_t found = PersistRaw::Read<uint16_t>(*this);
  if (found != expected) ThrowTypeMismatch(PersistTypeID(found), PersistTypeID(expected));
}

// Dividing the limits, rather than multiplying the count, keeps a huge stored count from
// overflowing the test. With 8-byte items the memory limit is 2^32 / 8 = 536870912 items. If the
// stream cannot tell what remains, the answer for 4-byte items is at most 2^20 / 4 = 262144, and
// at least 1 even for an item larger than the preallocation. Callers must therefore loop until
// they reach the stored count and not take the answer for it.
uint64_t PersistIStream::CheckStoredCount(uint64_t count, uint64_t minBytesEach, uint64_t memoryBytesEach) {
  if (count == 0) return 0;
  uint64_t remaining;
  const bool known = GetRemainingBytes(remaining);
  if (known && minBytesEach > 0 && count > remaining / minBytesEach) ThrowReadPastEnd();
  if (memoryBytesEach > 0 && count > kPersistMaxStoredBytes / memoryBytesEach) ThrowReadPastEnd();
  if (known || memoryBytesEach == 0) return count;
  return std::min(count, std::max<uint64_t>(1, kPersistPreallocationBytes / memoryBytesEach));
}

// ---------------------------------------------------------------------------
// Scalars

#define VRM_PERSIST_SCALAR_IMPL(TYPE, RAW, TAG)               \
  PersistOStream& operator<<(PersistOStream& os, TYPE v) {    \
    os.WriteTypeTag(TAG);                                     \
    PersistRaw::Write<RAW>(os, static_cast<RAW>(v));          \
    return os;                                                \
  }                                                           \
  PersistIStream& operator>>(PersistIStream& is, TYPE& v) {   \
    is.ReadTypeTag(TAG);                                      \
    v = static_cast<TYPE>(PersistRaw::Read<RAW>(is));         \
    return is;                                                \
  }
// The second argument fixes the stored width and the third the tag, and both belong to the data
// format. long is stored as 64 bits with the same tag as long long, so the format does not depend
// on how wide long is on the platform.
VRM_PERSIST_SCALAR_IMPL(char, char, PersistTypes::kChar)
VRM_PERSIST_SCALAR_IMPL(unsigned char, unsigned char, PersistTypes::kUnsignedChar)
VRM_PERSIST_SCALAR_IMPL(short, int16_t, PersistTypes::kInt16)
VRM_PERSIST_SCALAR_IMPL(unsigned short, uint16_t, PersistTypes::kUInt16)
VRM_PERSIST_SCALAR_IMPL(int, int32_t, PersistTypes::kInt32)
VRM_PERSIST_SCALAR_IMPL(unsigned int, uint32_t, PersistTypes::kUInt32)
VRM_PERSIST_SCALAR_IMPL(long, int64_t, PersistTypes::kInt64)
VRM_PERSIST_SCALAR_IMPL(unsigned long, uint64_t, PersistTypes::kUInt64)
VRM_PERSIST_SCALAR_IMPL(long long, int64_t, PersistTypes::kInt64)
VRM_PERSIST_SCALAR_IMPL(unsigned long long, uint64_t, PersistTypes::kUInt64)
VRM_PERSIST_SCALAR_IMPL(float, float, PersistTypes::kFloat)
VRM_PERSIST_SCALAR_IMPL(double, double, PersistTypes::kDouble)
#undef VRM_PERSIST_SCALAR_IMPL

PersistOStream& operator<<(PersistOStream& os, bool v) {
  os.WriteTypeTag(PersistTypes::kBool);
  // Stored as one byte of 0 or 1, whatever size bool has in memory. The reader takes any nonzero
  // byte as true.
  PersistRaw::Write<uint8_t>(os, v ? 1 : 0);
  return os;
}

PersistIStream& operator>>(PersistIStream& is, bool& v) {
  is.ReadTypeTag(PersistTypes::kBool);
  v = PersistRaw::Read<uint8_t>(is) != 0;
  return is;
}

// ---------------------------------------------------------------------------
// Version words, type tags and class identifiers

PersistOStream& operator<<(PersistOStream& os, const PersistObjectVersion& v) {
  os.WriteTypeTag(PersistTypes::kPersistObjectVersion);
  PersistRaw::Write<uint32_t>(os, v.Value());
  return os;
}

PersistIStream& operator>>(PersistIStream& is, PersistObjectVersion& v) {
  is.ReadTypeTag(PersistTypes::kPersistObjectVersion);
  v = PersistObjectVersion(PersistRaw::Read<uint32_t>(is));
  return is;
}

PersistOStream& operator<<(PersistOStream& os, const PersistTypeID& v) {
  os.WriteTypeTag(PersistTypes::kPersistTypeID);
  // The number takes 32 bits here, unlike the 16-bit tags that WriteTypeTag puts in front of
  // values.
  PersistRaw::Write<uint32_t>(os, v.Number());
  return os;
}

PersistIStream& operator>>(PersistIStream& is, PersistTypeID& v) {
  is.ReadTypeTag(PersistTypes::kPersistTypeID);
  // Only the low 16 bits are kept, so a stored 0x00010005 is read as 5.
  v = PersistTypeID(PersistRaw::Read<uint32_t>(is) & 0xFFFF);
  return is;
}

PersistOStream& operator<<(PersistOStream& os, const ClassID& v) {
  if (v.size() > 255)
    throw Formatting::Exception(UTF8String("Cannot write class identifier ^1: it is longer than 255 bytes."),
                                UTF8String(v.Units()));
  os.WriteTypeTag(PersistTypes::kClassID);
  os << PersistObjectVersion(kPersistVersion3);
  // The length is a raw byte with no tag. In a typed stream the name "abc" takes 2 bytes of tag, 6
  // of tagged version, 1 of length and 3 of text, 12 in all; in an untyped one it takes 8.
  PersistRaw::Write<uint8_t>(os, static_cast<uint8_t>(v.size()));
  if (!v.empty()) os.Write(v.c_str(), v.size());
  return os;
}

PersistIStream& operator>>(PersistIStream& is, ClassID& v) {
  is.ReadTypeTag(PersistTypes::kClassID);
  ReadAndCheckVersion(is);
  // One byte of length limits the allocation to 255 characters, so this needs no CheckStoredCount.
  // The name goes to a local string first, and a read that throws leaves v as it was.
  const uint8_t length = PersistRaw::Read<uint8_t>(is);
  std::string name(length, '\0');
  if (length > 0) is.Read(name.data(), length);
  v.Assign(std::move(name));
  return is;
}

// ---------------------------------------------------------------------------
// Compound values: one tag, then untagged components

namespace {

template <class Angle>
void WriteAngle(PersistOStream& os, const Angle& v, uint16_t tag) {
  // The tag has to be written before the scope below turns typing off, or it would be left out.
  // The double then follows without a tag of its own, giving 10 bytes in a typed stream and 8 in
  // an untyped one.
  os.WriteTypeTag(tag);
  PersistTypedScope<PersistOStream> untyped(os, false);
  os << v.Value();
}

template <class Angle>
void ReadAngle(PersistIStream& is, Angle& v, uint16_t tag) {
  // The order mirrors WriteAngle: the tag is checked under the caller's typed flag, then the value
  // is read untagged. The scope restores the flag even if the read throws.
  is.ReadTypeTag(tag);
  PersistTypedScope<PersistIStream> untyped(is, false);
  double value;
  is >> value;
  v = Angle(value);
}

}  // namespace

PersistOStream& operator<<(PersistOStream& os, const vrm::Latitude& v) {
  WriteAngle(os, v, PersistTypes::kLatitude);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, vrm::Latitude& v) {
  ReadAngle(is, v, PersistTypes::kLatitude);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const vrm::Longitude& v) {
  WriteAngle(os, v, PersistTypes::kLongitude);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, vrm::Longitude& v) {
  ReadAngle(is, v, PersistTypes::kLongitude);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const vrm::DegreesLatitude& v) {
  WriteAngle(os, v, PersistTypes::kDegreesLatitude);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, vrm::DegreesLatitude& v) {
  ReadAngle(is, v, PersistTypes::kDegreesLatitude);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const vrm::DegreesLongitude& v) {
  WriteAngle(os, v, PersistTypes::kDegreesLongitude);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, vrm::DegreesLongitude& v) {
  ReadAngle(is, v, PersistTypes::kDegreesLongitude);
  return is;
}

namespace {

// N comes from the braced list at the call, so the number of components is fixed at compile time
// and is not stored. Adding a component to a caller changes the format for that type.
template <std::size_t N>
void WriteDoubles(PersistOStream& os, uint16_t tag, const double (&values)[N]) {
  os.WriteTypeTag(tag);
  PersistTypedScope<PersistOStream> untyped(os, false);
  for (double v : values) os << v;
}

// The size of the caller's array decides how many doubles are consumed, so it must equal the
// number the matching writer lists. Callers read into a local array and assign the value
// afterwards, so a failed read leaves their target unchanged.
template <std::size_t N>
void ReadDoubles(PersistIStream& is, uint16_t tag, double (&values)[N]) {
  is.ReadTypeTag(tag);
  PersistTypedScope<PersistIStream> untyped(is, false);
  for (double& v : values) is >> v;
}

}  // namespace

PersistOStream& operator<<(PersistOStream& os, const Vector2& v) {
  WriteDoubles(os, PersistTypes::kVector2, {v.x, v.y});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, Vector2& v) {
  double d[2];
  ReadDoubles(is, PersistTypes::kVector2, d);
  v = Vector2(d[0], d[1]);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const Vector3& v) {
  WriteDoubles(os, PersistTypes::kVector3, {v.x, v.y, v.z});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, Vector3& v) {
  double d[3];
  ReadDoubles(is, PersistTypes::kVector3, d);
  v = Vector3(d[0], d[1], d[2]);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const Rect2& v) {
  // The order of this list is the stored order, and the reader hands the doubles to the
  // constructor by position. Swapping two entries on one side only would still read without an
  // error, but with wrong values.
  WriteDoubles(os, PersistTypes::kRect2, {v.x0, v.y0, v.x1, v.y1});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, Rect2& v) {
  double d[4];
  ReadDoubles(is, PersistTypes::kRect2, d);
  v = Rect2(d[0], d[1], d[2], d[3]);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const Spherical& v) {
  WriteDoubles(os, PersistTypes::kSpherical, {v.phi, v.lambda, v.height});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, Spherical& v) {
  double d[3];
  ReadDoubles(is, PersistTypes::kSpherical, d);
  v = Spherical(d[0], d[1], d[2]);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const SphericalDegrees& v) {
  WriteDoubles(os, PersistTypes::kSphericalDegrees, {v.latitude, v.longitude, v.height});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, SphericalDegrees& v) {
  double d[3];
  ReadDoubles(is, PersistTypes::kSphericalDegrees, d);
  v = SphericalDegrees(d[0], d[1], d[2]);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const SphericalCycle& v) {
  WriteDoubles(os, PersistTypes::kNone, {v.phi, v.lambda, v.height});
  // The scope inside WriteDoubles ended when it returned, so typing is back to the caller's
  // setting and must be turned off again, or the cycle would get an int tag. A typed stream holds
  // 2 + 24 + 4 = 30 bytes for one value.
  PersistTypedScope<PersistOStream> untyped(os, false);
  os << static_cast<int>(v.cycle);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, SphericalCycle& v) {
  double d[3];
  ReadDoubles(is, PersistTypes::kNone, d);
  // Needed for the same reason as in the writer: ReadDoubles has already restored the typed flag,
  // and the cycle was stored without a tag.
  PersistTypedScope<PersistIStream> untyped(is, false);
  int cycle;
  is >> cycle;
  v = SphericalCycle(Spherical(d[0], d[1], d[2]), cycle);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const GraphicsMatrix& v) {
  WriteDoubles(os, PersistTypes::kGraphicsMatrix, {v.a, v.b, v.c, v.d, v.tx, v.ty});
  return os;
}
PersistIStream& operator>>(PersistIStream& is, GraphicsMatrix& v) {
  double d[6];
  ReadDoubles(is, PersistTypes::kGraphicsMatrix, d);
  v = GraphicsMatrix(d[0], d[1], d[2], d[3], d[4], d[5]);
  return is;
}

// ---------------------------------------------------------------------------
// Strings

namespace {

// The version and the tag word go through the stream operators and so carry tags in a typed
// stream, while the count is always raw. The count is in units, not bytes: "hello" as UTF-16
// stores 5 and then 10 bytes, which makes 2 + 6 + 6 + 8 + 10 = 32 bytes typed, or 26 untyped.
template <class Traits>
void WriteString(PersistOStream& os, const UTFString<Traits>& s, uint16_t tag) {
  using Unit = typename Traits::unit_type;
  os.WriteTypeTag(tag);
  os << PersistObjectVersion(kPersistVersion3);
  os << static_cast<unsigned int>(s.Tag());
  PersistRaw::Write<uint64_t>(os, s.size());
  if (s.empty()) return;
  // The units can go out as one block when memory already has the stored byte order, which single
  // bytes have on every host. Otherwise each unit is swapped as it is written.
  if constexpr (sizeof(Unit) == 1 || std::endian::native == std::endian::little) {
    os.Write(s.c_str(), s.size() * sizeof(Unit));
  } else {
    for (Unit u : s.Units()) PersistRaw::Write<Unit>(os, u);
  }
}

template <class Traits>
void ReadString(PersistIStream& is, UTFString<Traits>& s, uint16_t tag) {
  using Unit = typename Traits::unit_type;
  is.ReadTypeTag(tag);
  ReadAndCheckVersion(is);
  unsigned int tagWord;
  is >> tagWord;
  s.SetTag(tagWord);
  const uint64_t count = PersistRaw::Read<uint64_t>(is);
  // One unit takes the same room in the stream and in memory, so both sizes are equal. A count the
  // stream cannot hold throws here, before the string is allocated.
  const uint64_t atOnce = is.CheckStoredCount(count, sizeof(Unit), sizeof(Unit));
  std::basic_string<Unit> units;
  // When the remaining size is known, atOnce equals count and one pass is enough. Otherwise the
  // string grows with the data: 5000000 single-byte units are reached through sizes 1048576,
  // 2097152, 4194304 and 5000000. A false count then runs out of data before its full size is
  // allocated.
  while (units.size() < count) {
    const std::size_t filled = units.size();
    units.resize(static_cast<std::size_t>(PersistGrowth(filled, count, atOnce)));
    // Only the part added by this pass is filled; the units before it came from earlier passes.
    is.Read(units.data() + filled, (units.size() - filled) * sizeof(Unit));
  }
  // The block was read as stored, so a big-endian host swaps each unit now. ToLittleEndian serves
  // both directions because swapping twice gives back the value.
  if constexpr (sizeof(Unit) > 1 && std::endian::native != std::endian::little) {
    for (Unit& u : units) u = PersistRaw::ToLittleEndian(u);
  }
  s.MutableUnits() = std::move(units);
}

}  // namespace

PersistOStream& operator<<(PersistOStream& os, const UTF8String& v) {
  WriteString(os, v, PersistTypes::kUTF8String);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, UTF8String& v) {
  ReadString(is, v, PersistTypes::kUTF8String);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const UTF16String& v) {
  WriteString(os, v, PersistTypes::kUTF16String);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, UTF16String& v) {
  ReadString(is, v, PersistTypes::kUTF16String);
  return is;
}
PersistOStream& operator<<(PersistOStream& os, const UTF32String& v) {
  WriteString(os, v, PersistTypes::kUTF32String);
  return os;
}
PersistIStream& operator>>(PersistIStream& is, UTF32String& v) {
  ReadString(is, v, PersistTypes::kUTF32String);
  return is;
}

// ---------------------------------------------------------------------------
// The byte buffer

uint64_t PersistMemIOBuffer::GetContentHash64() const {
  if (fBuffer.empty()) return 0;
  // hashlittle2 takes its two seeds from these variables and puts its results back in them, so
  // they must be set before the call.
  uint32_t primary = 0, secondary = 0;
  Jenkins::hashlittle2(fBuffer.data(), fBuffer.size(), &primary, &secondary);
  // The cast comes before the shift because a 32-bit value cannot be shifted by 32. A secondary
  // result of 1 and a primary of 2 give 0x0000000100000002.
  return (static_cast<uint64_t>(secondary) << 32) | primary;
}

PersistOStream& operator<<(PersistOStream& os, const PersistMemIOBuffer& v) {
  os.WriteTypeTag(PersistTypes::kPersistMemIOBuffer);
  os << PersistObjectVersion(kPersistVersion3);
  // The bytes are stored as a complete vector of char, with its own tag, version, element tag,
  // count and flag, inside the buffer's own tag and version. The two version words are therefore
  // both part of the format.
  PersistIOHelpers::SaveStandardContainer(os, v.fBuffer, PersistTypeID(PersistTypes::kVector));
  return os;
}

PersistIStream& operator>>(PersistIStream& is, PersistMemIOBuffer& v) {
  is.ReadTypeTag(PersistTypes::kPersistMemIOBuffer);
  ReadAndCheckVersion(is);
  // A failed load may already have cleared or resized the vector, so the cached pointer and count
  // must be refreshed before the exception goes on. Otherwise GetBytes could point at released
  // memory.
  try {
    PersistIOHelpers::LoadStandardRandomAccessContainer(is, v.fBuffer, PersistTypeID(PersistTypes::kVector));
  } catch (...) {
    v.UpdateBufferVariables();
    throw;
  }
  v.UpdateBufferVariables();
  return is;
}

// ---------------------------------------------------------------------------
// Memory streams

PersistMemOStream::~PersistMemOStream() {
  // Shrinking may move the bytes to a new block, so the cached pointer is refreshed after it. A
  // pointer taken from GetBytes while the stream was open must not be kept past this.
  fTarget.fBuffer.shrink_to_fit();
  fTarget.UpdateBufferVariables();
}

void PersistMemOStream::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  const char* p = static_cast<const char*>(bytes);
  // The insert may reallocate, so the cached pointer and count are refreshed after each write and
  // the buffer can be looked at while the stream is still open.
  fTarget.fBuffer.insert(fTarget.fBuffer.end(), p, p + count);
  fTarget.UpdateBufferVariables();
}

// An empty buffer has a null pointer, and then both ends are null. Their difference is 0, so such
// a stream is at its end from the start.
PersistMemIStream::PersistMemIStream(const PersistMemIOBuffer& source)
    : fNext(source.GetBytes()), fEnd(source.GetBytes() ? source.GetBytes() + source.GetByteCount() : nullptr) {}

void PersistMemIStream::Read(void* bytes, std::size_t count) {
  // Leaving early keeps memcpy from being called with null pointers on an empty source, which is
  // not allowed even for 0 bytes.
  if (count == 0) return;
  // Compares with what is left instead of advancing the pointer first, so a very large count
  // cannot take the pointer out of range.
  if (count > static_cast<std::size_t>(fEnd - fNext)) ThrowReadPastEnd();
  std::memcpy(bytes, fNext, count);
  fNext += count;
}

bool PersistMemIStream::GetRemainingBytes(uint64_t& remaining) const {
  remaining = static_cast<uint64_t>(fEnd - fNext);
  return true;
}

void PersistMemIStream::ThrowReadPastEnd() { throw Formatting::Exception("Read past end of memory stream"); }

// ---------------------------------------------------------------------------
// File streams

PersistFileOStream::PersistFileOStream(std::shared_ptr<File::IFileAccess> file, bool truncate,
                                       std::size_t bufferCapacity)
    : fFile(std::move(file)), fBuffer(bufferCapacity) {
  // The seek makes writing begin at byte 0, whatever position the file had when it was handed
  // over.
  if (truncate) {
    fFile->SetSize(0);
    fFile->Seek(File::kFromStart, 0);
  }
}

// An exception that left a destructor would end the program, so everything is caught here. A
// cancellation is dropped without a message and other failures are posted. A caller that must know
// whether the last bytes arrived has to call Flush itself before the stream goes.
PersistFileOStream::~PersistFileOStream() {
  try {
    Flush();
  } catch (const cancel_exception&) {
  } catch (const std::exception& e) {
    ErrorMessages::Pending::PostException(e);
  } catch (...) {
    ErrorMessages::Pending::PostUnknownException();
  }
}

void PersistFileOStream::Write(const void* bytes, std::size_t count) {
  const char* p = static_cast<const char*>(bytes);
  const std::size_t capacity = fBuffer.size();
  while (count > 0) {
    // Large data skips the buffer, but only while the buffer is empty, because bytes still waiting
    // in it must reach the file first. With a capacity of 8 and 3 bytes waiting, a write of 20
    // copies 5, writes the full 8, and then writes the other 15 directly.
    if (fFill == 0 && count >= capacity) {
      fFile->Write(p, count);
      return;
    }
    const std::size_t n = std::min(capacity - fFill, count);
    std::memcpy(fBuffer.data() + fFill, p, n);
    fFill += n;
    if (fFill == capacity) {
      fFile->Write(fBuffer.data(), capacity);
      fFill = 0;
    }
    p += n;
    count -= n;
  }
}

void PersistFileOStream::Flush() {
  if (fFill == 0) return;
  // A failed write is not tried again by a later flush.
  const std::size_t fill = fFill;
  fFill = 0;
  fFile->Write(fBuffer.data(), fill);
}

PersistFileIStream::PersistFileIStream(std::shared_ptr<File::IFileAccess> file, bool trackProgress,
                                       std::size_t bufferCapacity)
    : fFile(std::move(file)), fBuffer(bufferCapacity) {
  // The size is taken once, so bytes added to the file later are not read. fRemainder counts what
  // has not been fetched from the file yet; bytes waiting in the buffer are no longer in it.
  fTotal = fRemainder = fFile->GetSize();
  fFile->Seek(File::kFromStart, 0);
  if (trackProgress) {
    // Remembers the constructing thread, because the progress context is opened on it and Read may
    // run on another one.
    fOwner = std::this_thread::get_id();
    fProgressId = Progress::Tracking::PushLiveContext(0, static_cast<double>(fTotal), UTF8String(), &fConsumed);
    fTracking = true;
  }
}

PersistFileIStream::~PersistFileIStream() {
  // The context was given the address of fConsumed, so it is closed here, in the destructor body,
  // while the members still exist.
  if (fTracking) Progress::Tracking::PopContext(fProgressId);
}

// The check covers the unfetched and the buffered bytes together and comes before any copying. For
// a 20-byte file and a capacity of 8, Read(3) fetches 8 and leaves 5 buffered. Read(10) then takes
// those 5, fetches 8 more and uses 5 of them, leaving 4 in the file and 3 in the buffer, 7 in all.
void PersistFileIStream::Read(void* bytes, std::size_t count) {
  // A stored length that runs past the end is the file's fault, not the device's.
  if (count > fRemainder + (fValid - fPosition)) ThrowReadPastEnd();
  char* out = static_cast<char*>(bytes);
  const std::size_t capacity = fBuffer.size();
  while (count > 0) {
    if (fPosition == fValid) {
      if (fTracking) {
        // The buffer is used up at this point, so everything fetched has also been handed out and
        // the difference is the exact number of bytes consumed. Relaxed order is enough because
        // the number stands alone and no other data is published with it.
        fConsumed.store(static_cast<double>(fTotal - fRemainder), std::memory_order_relaxed);
        // Other threads only store the level; the update call is left to the thread that opened
        // the context.
        if (std::this_thread::get_id() == fOwner) Progress::Tracking::UpdateSharedInfo(false);
      }
      // With the buffer empty, a request of at least its size goes straight to the caller's
      // memory. This also handles a capacity of 0, which could never be served by the refill
      // below.
      if (count >= capacity) {
        fFile->Read(out, count);
        fRemainder -= count;
        return;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(fRemainder, capacity));
      // The buffer is marked empty before the read, and fValid is set only after it succeeds. If
      // the read throws, no old or half-read bytes can be handed out later.
      fValid = fPosition = 0;
      fFile->Read(fBuffer.data(), n);
      fRemainder -= n;
      fValid = n;
    }
    const std::size_t k = std::min(fValid - fPosition, count);
    std::memcpy(out, fBuffer.data() + fPosition, k);
    fPosition += k;
    out += k;
    count -= k;
  }
}

bool PersistFileIStream::GetRemainingBytes(uint64_t& remaining) const {
  // Buffered bytes count as remaining since the caller has not had them yet. Leaving them out
  // would make CheckStoredCount refuse valid counts near the end of the file.
  remaining = fRemainder + (fValid - fPosition);
  return true;
}

// CheckStoredCount throws through this override too, so an excessive stored count gives the same
// message as a read that runs out of data.
void PersistFileIStream::ThrowReadPastEnd() {
  throw Formatting::Exception(FileFailures::kEndsEarly);
}

// ---------------------------------------------------------------------------
// Self-tests

namespace PersistIOStreamTesting {

namespace {

// The container overloads below are more specialised and win for their types; everything else goes
// to the stream operator. The header declares no operators for standard containers, so RoundTrip
// needs this one name for both.
template <class T>
void Save(PersistOStream& os, const T& v) {
  os << v;
}
template <class T>
void Save(PersistOStream& os, const std::vector<T>& v) {
  PersistIOHelpers::SaveStandardContainer(os, v, PersistTypeID(PersistTypes::kVector));
}
template <class T>
void Save(PersistOStream& os, const std::deque<T>& v) {
  // A deque has no data(), so its elements are written one by one. For int the bytes after the
  // kind tag are still the same as for a vector, since the element scope turns tags off.
  PersistIOHelpers::SaveStandardContainer(os, v, PersistTypeID(PersistTypes::kDeque));
}
template <class T>
void Save(PersistOStream& os, const std::set<T>& v) {
  PersistIOHelpers::SaveStandardContainer(os, v, PersistTypeID(PersistTypes::kSet));
}
template <class K, class V>
void Save(PersistOStream& os, const std::map<K, V>& v) {
  PersistIOHelpers::SaveStandardAssociativeContainer(os, v, PersistTypeID(PersistTypes::kMap));
}

template <class T>
void Load(PersistIStream& is, T& v) {
  is >> v;
}
template <class T>
void Load(PersistIStream& is, std::vector<T>& v) {
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(PersistTypes::kVector));
}
template <class T>
void Load(PersistIStream& is, std::deque<T>& v) {
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, v, PersistTypeID(PersistTypes::kDeque));
}
template <class T>
void Load(PersistIStream& is, std::set<T>& v) {
  // The elements of a set are const and cannot be read in place, so each is read into a local and
  // inserted.
  PersistIOHelpers::LoadStandardContainerViaInsert(is, v, PersistTypeID(PersistTypes::kSet));
}
template <class K, class V>
void Load(PersistIStream& is, std::map<K, V>& v) {
  PersistIOHelpers::LoadStandardAssociativeContainer(is, v, PersistTypeID(PersistTypes::kMap));
}

}  // namespace

template <class T>
void RoundTrip(const T& source) {
  PersistMemIOBuffer buffer;
  // Written right after the value and read right after it, so a reader that takes too many or too
  // few bytes is caught even when the value itself compares equal.
  const char trailer = 't';
  {
    PersistMemOStream os(buffer);
    Save(os, source);
    os << trailer;
  }
  T dest{};
  char dtrailer = 0;
  {
    PersistMemIStream is(buffer);
    Load(is, dest);
    is >> dtrailer;
  }
  TEST_EXPECT(source == dest);
  TEST_EXPECT(trailer == dtrailer);
}

void TestPersistIsLittleEndian() {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // Typing must be off on both sides here, since a tag would put two more bytes in front of the
    // value and the chars would be checked against tags. The scope is declared after the stream
    // and so ends before it.
    PersistTypedScope<PersistOStream> untyped(os, false);
    os << static_cast<unsigned short>(0x1234);
  }
  PersistMemIStream is(buffer);
  is.SetTyped(false);
  // The two bytes of 0x1234 are read back singly to check the stored order itself. A round trip of
  // the short alone would also pass if both directions used the wrong order.
  char c1, c2;
  is >> c1 >> c2;
  TEST_EXPECT(c1 == 0x34);
  TEST_EXPECT(c2 == 0x12);
}

void TestPersistScalarsAsDoubles() {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os << 1.0 << 2.0;
  }
  PersistMemIStream is(buffer);
  // Both streams are typed by default, so each double is stored with its own tag and the second
  // read also shows that the first consumed exactly its 10 bytes.
  double a, b;
  is >> a >> b;
  TEST_EXPECT(a == 1.0);
  TEST_EXPECT(b == 2.0);
}

void TestRoundTripPersistTypes() {
  // The argument's type selects the operator pair under test, which is why the literals are cast.
  RoundTrip('a');
  RoundTrip(static_cast<unsigned char>('b'));
  RoundTrip(static_cast<short>(-1234));
  RoundTrip(static_cast<unsigned short>(1234));
  RoundTrip(static_cast<int>(-12345678));
  RoundTrip(static_cast<unsigned int>(12345678));
  RoundTrip(static_cast<long long>(-152415765279684LL));
  RoundTrip(static_cast<unsigned long long>(152415765279684ULL));
  RoundTrip(1.23456789f);
  RoundTrip(1.2345678912345678);
  RoundTrip(false);
  RoundTrip(true);
  RoundTrip(ClassID("SomeRatherVeryLongClassIDNameForTestingPurposes"));
  RoundTrip(Vector2(1.23, 4.56));
  RoundTrip(Vector3(1.23, 4.56, 7.89));
  RoundTrip(vrm::Latitude(1.0));
  RoundTrip(vrm::Longitude(1.0));
  RoundTrip(vrm::DegreesLatitude(1.0));
  RoundTrip(vrm::DegreesLongitude(1.0));
  RoundTrip(Spherical(1.23, 4.56, 0));
  RoundTrip(SphericalDegrees(1.23, 4.56, 0));
  RoundTrip(Rect2(1.23, 4.56, 7.89, 1.23));
  RoundTrip(GraphicsMatrix(1, 2, 3, 4, 5, 6));

  const UTF8String hello("hello");
  UTF16String hello16;
  UTF32String hello32;
  hello16.ConvertFrom(hello);
  hello32.ConvertFrom(hello);
  RoundTrip(UTF8String());
  RoundTrip(hello);
  RoundTrip(hello16);
  RoundTrip(hello32);

  const std::vector<UTF8String> words{UTF8String("hello"), UTF8String("there")};
  // The empty containers test a stored count of 0, where the load loops do not run and the trailer
  // must follow at once.
  RoundTrip(std::vector<int>());
  RoundTrip(std::vector<int>{12, 34});
  RoundTrip(words);
  RoundTrip(std::deque<int>());
  RoundTrip(std::deque<int>{12, 34});
  RoundTrip(std::deque<UTF8String>(words.begin(), words.end()));
  RoundTrip(std::set<int>());
  RoundTrip(std::set<int>{5, 7});
  RoundTrip(std::set<UTF8String>(words.begin(), words.end()));
  RoundTrip(std::map<int, float>());
  RoundTrip(std::map<int, float>{{3, 0.3f}, {4, 0.4f}});
  RoundTrip(std::map<UTF8String, UTF8String>{
      {UTF8String("Maps are drawn by hand"), UTF8String("with care and paper")},
      {UTF8String("Foxes run across the field"), UTF8String("in the night")}});
}

static TestCollector::Registrar sReg1("TestPersistIsLittleEndian", &TestPersistIsLittleEndian);
static TestCollector::Registrar sReg2("TestPersistScalarsAsDoubles", &TestPersistScalarsAsDoubles);
static TestCollector::Registrar sReg3("TestRoundTripPersistTypes", &TestRoundTripPersistTypes);

}  // namespace PersistIOStreamTesting
