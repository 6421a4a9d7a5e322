// Walking the objects of a PDF with a small visitor, finding the image of the first
// page, fetching the page's content, and the object dump.
#include "PDFParserImages.h"

#include <sys/stat.h>

#include <openssl/provider.h>
#include <podofo/podofo.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "File.h"
#include "Formatting.h"
#include "PDFParserContent.h"

namespace PDFParser {

namespace {

using PoDoFo::EPdfDataType;
using PoDoFo::PdfDictionary;
using PoDoFo::PdfError;
using PoDoFo::PdfMemDocument;
using PoDoFo::PdfName;
using PoDoFo::PdfObject;
using PoDoFo::PdfVecObjects;

// ---------------------------------------------------------------------------
// Errors and opening

const char* const kPasswordProtected = "PDF file cannot be read: it is password-protected";
const char* const kUnsupportedEncryption = "PDF file cannot be read: its encryption method is not supported";

// What the library's errors that it gives no message of its own mean.
const char* Meaning(PoDoFo::EPdfError error) {
  switch (error) {
    case PoDoFo::ePdfError_InvalidTrailerSize: return "its trailer is damaged";
    case PoDoFo::ePdfError_InvalidLinearization: return "its linearization data is damaged";
    case PoDoFo::ePdfError_InvalidDataType: return "it holds a value of the wrong type";
    case PoDoFo::ePdfError_InvalidXRef:
    case PoDoFo::ePdfError_InvalidXRefStream:
    case PoDoFo::ePdfError_InvalidXRefType: return "its cross-reference table is damaged";
    case PoDoFo::ePdfError_InvalidPredictor: return "a stream's predictor is damaged or not supported";
    case PoDoFo::ePdfError_InvalidStrokeStyle: return "a stroke style is damaged";
    case PoDoFo::ePdfError_InvalidHexString: return "a hexadecimal string is damaged";
    case PoDoFo::ePdfError_InvalidStream:
    case PoDoFo::ePdfError_InvalidStreamLength: return "a stream is damaged";
    case PoDoFo::ePdfError_InvalidKey: return "a dictionary key is damaged";
    case PoDoFo::ePdfError_InvalidName: return "a name is damaged";
    case PoDoFo::ePdfError_UnsupportedFilter: return "a stream's filter is not supported";
    case PoDoFo::ePdfError_MissingEndStream: return "a stream has no end";
    case PoDoFo::ePdfError_Date: return "a date is damaged";
    default: return "the PDF library failed";
  }
}

// The library's error as the framework's exception. A file that needs a password is
// said to be password-protected, whichever way the library failed to open it.
[[noreturn]] void ThrowLibraryError(const PdfError& e) {
  if (e.GetError() == PoDoFo::ePdfError_InvalidPassword) throw Formatting::Exception(kPasswordProtected);
  std::string text = "PDF file cannot be read: ";
  const char* message = PdfError::ErrorMessage(e.GetError());
  text += message && *message ? message : Meaning(e.GetError());
  throw Formatting::Exception(text);
}

// The library checks passwords and decrypts with OpenSSL, whose RC4 and MD5 of the
// older PDF security handlers (RC4 and AES-128) live in its legacy provider: without
// it every such file fails as an internal error. Loading a provider by name ends the
// automatic loading of the default one, so both are loaded, once for the process.
// They are unloaded at exit, before OpenSSL's own clean-up.
OSSL_PROVIDER* gLegacyProvider = nullptr;
OSSL_PROVIDER* gDefaultProvider = nullptr;
void LoadDecryptionProviders() {
  gLegacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
  gDefaultProvider = OSSL_PROVIDER_load(nullptr, "default");
  std::atexit([] {
    if (gLegacyProvider) OSSL_PROVIDER_unload(gLegacyProvider);
    if (gDefaultProvider) OSSL_PROVIDER_unload(gDefaultProvider);
  });
}

// Runs fn with the library's errors translated.
template <class F>
auto Guarded(F&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const PdfError& e) {
    ThrowLibraryError(e);
  }
}

// Stream data as stored is at most the file's size, which the library holds whole.
constexpr uint64_t kMaxRawStreamBytes = uint64_t(1) << 40;

// Only regular files are opened: a FIFO or a device would block the caller.
void RequireRegularFile(const UTF8String& path) {
  struct stat st;
  if (::stat(path.Units().c_str(), &st) != 0) throw File::CreatePOSIXException(errno);
  if (!S_ISREG(st.st_mode)) throw Formatting::Exception("The file is not a recognized image format");
}

// Making and loading a document stamps a creation date through localtime, whose
// buffer the whole process shares: one thread at a time does it.
std::mutex& LoadLock() {
  static std::mutex lock;
  return lock;
}

// ---------------------------------------------------------------------------
// The encryption dictionary, checked before the library reads it

const char* const kDamagedEncryption = "PDF file cannot be read: its encryption data is damaged";

// The library makes its decryption object from the encryption dictionary reading most
// keys without looking whether they are there, and the strings for their length without
// measuring them: a file missing one crashes it, a short one has it read past the
// string. The dictionary is found as the library finds it (the trailer's /Encrypt,
// through the file's own cross-reference: sections, cross-reference streams and
// incremental updates), its values are read with the library's own accessors, and
// nothing is decrypted.
class CrossReference : public PoDoFo::PdfParser {
 public:
  CrossReference(PdfVecObjects* objects, const PoDoFo::PdfRefCountedInputDevice& device)
      : PdfParser(objects), fObjects(objects) {
    m_device = device;
    if (!IsPdfFile()) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_NoPdfFile);
    ReadDocumentStructure();
  }

  // The dictionary the library would use; null without one. Raises what the library
  // raises on the way.
  std::unique_ptr<PdfObject> EncryptionDictionary();

 private:
  PdfVecObjects* fObjects;
};

// The library keeps the offsets it read to itself; an explicit instantiation may name a
// private member, and this one hands it to EntriesOf.
PoDoFo::PdfParser::TVecOffsets& EntriesOf(PoDoFo::PdfParser& parser);
template <PoDoFo::PdfParser::TVecOffsets PoDoFo::PdfParser::*Entries>
struct CrossReferenceEntries {
  friend PoDoFo::PdfParser::TVecOffsets& EntriesOf(PoDoFo::PdfParser& parser) { return parser.*Entries; }
};
template struct CrossReferenceEntries<&PoDoFo::PdfParser::m_offsets>;

std::unique_ptr<PdfObject> CrossReference::EncryptionDictionary() {
  const PdfObject* trailer = GetTrailer();
  if (!trailer) return nullptr;
  const PdfObject* encrypt = trailer->GetDictionary().GetKey(PdfName("Encrypt"));
  if (!encrypt || encrypt->IsNull()) return nullptr;
  if (encrypt->IsDictionary()) return std::make_unique<PdfObject>(*encrypt);
  if (!encrypt->IsReference()) PODOFO_RAISE_ERROR(PoDoFo::ePdfError_InvalidEncryptionDict);
  // As the library does: the object at the entry's stored offset, whether the entry is
  // in use or not; an offset of -1 parses from where the device stands.
  const long number = static_cast<long>(encrypt->GetReference().ObjectNumber());
  const TVecOffsets& entries = EntriesOf(*this);
  if (number <= 0 || static_cast<std::size_t>(number) >= entries.size())
    PODOFO_RAISE_ERROR(PoDoFo::ePdfError_InvalidEncryptionDict);
  auto object = std::make_unique<PoDoFo::PdfParserObject>(fObjects, m_device, m_buffer, entries[number].lOffset);
  object->SetLoadOnDemand(false);
  object->ParseFile(nullptr);
  object->GetDictionary();  // raises, as the library does, for anything else
  return object;
}

// A string of at least (exactly, when exact) the length the handler reads.
bool StringOfLength(const PdfDictionary& dictionary, const char* key, PoDoFo::pdf_long length, bool exact) {
  const PdfObject* value = dictionary.GetKey(PdfName(key));
  if (!value || !(value->IsString() || value->IsHexString())) return false;
  const PoDoFo::pdf_long n = value->GetString().GetLength();
  return exact ? n == length : n >= length;
}

// The name at /CF /<StmF> /CFM, as the library looks it up; empty without one.
PdfName CryptFilterMethod(const PdfDictionary& dictionary) {
  const PdfObject* stmf = dictionary.GetKey(PdfName("StmF"));
  if (!stmf || !stmf->IsName()) return PdfName();
  const PdfObject* filters = dictionary.GetKey(PdfName("CF"));
  if (!filters || !filters->IsDictionary()) return PdfName();
  const PdfObject* filter = filters->GetDictionary().GetKey(stmf->GetName());
  if (!filter || !filter->IsDictionary()) return PdfName();
  const PdfObject* method = filter->GetDictionary().GetKey(PdfName("CFM"));
  return method && method->IsName() ? method->GetName() : PdfName();
}

// Throws kDamagedEncryption for a dictionary that would crash the library or have it
// read past a string; returns for every other, whatever the library then makes of it.
// Raises the library's errors for the values it refuses.
void CheckEncryptionValues(const PdfDictionary& dictionary) {
  const PdfObject* filter = dictionary.GetKey(PdfName("Filter"));
  if (!filter || filter->GetName() != PdfName("Standard")) return;  // refused by the library
  for (const char* key : {"V", "R", "P", "O", "U"})
    if (!dictionary.GetKey(PdfName(key))) throw Formatting::Exception(kDamagedEncryption);
  const long v = static_cast<long>(dictionary.GetKey(PdfName("V"))->GetNumber());
  const int r = static_cast<int>(dictionary.GetKey(PdfName("R"))->GetNumber());
  dictionary.GetKey(PdfName("P"))->GetNumber();
  dictionary.GetKey(PdfName("O"))->GetString();
  dictionary.GetKey(PdfName("U"))->GetString();
  const PdfObject* lengthKey = dictionary.GetKey(PdfName("Length"));
  const PoDoFo::pdf_int64 length = lengthKey ? lengthKey->GetNumber() : 0;
  const PdfName method = CryptFilterMethod(dictionary);

  // The handlers the library makes, with the lengths they copy.
  const bool rc4 = (v == 1 && (r == 2 || r == 3)) || ((v == 2 || v == 3) && r == 3) ||
                   (v == 4 && r == 4 && method == PdfName("V2"));
  const bool aes128 = v == 4 && r == 4 && method == PdfName("AESV2");
  const bool aes256 = v == 5 && (r == 5 || r == 6);
  if (!rc4 && !aes128 && !aes256) return;
  const PoDoFo::pdf_long keyBytes = aes256 ? 48 : 32;
  if (!StringOfLength(dictionary, "O", keyBytes, false) || !StringOfLength(dictionary, "U", keyBytes, false))
    throw Formatting::Exception(kDamagedEncryption);
  // A variable-length RC4 key is /Length bits: the library's key buffers hold 5 to 16 bytes.
  if (rc4 && v != 1 && !(length >= 40 && length <= 128)) throw Formatting::Exception(kDamagedEncryption);
  if (aes256 && (!StringOfLength(dictionary, "OE", 32, true) || !StringOfLength(dictionary, "UE", 32, true) ||
                 !StringOfLength(dictionary, "Perms", 16, true)))
    throw Formatting::Exception(kDamagedEncryption);
}

// Whether the file has an encryption dictionary (false also where the library raises
// for the file: it raises that again as it loads it).
bool CheckEncryptionDictionary(const UTF8String& path) {
  try {
    PdfVecObjects objects;
    CrossReference reference(&objects, PoDoFo::PdfRefCountedInputDevice(path.Units().c_str(), "rb"));
    const std::unique_ptr<PdfObject> encrypt = reference.EncryptionDictionary();
    if (encrypt) CheckEncryptionValues(encrypt->GetDictionary());
    return encrypt != nullptr;
  } catch (const PdfError&) {
    return false;  // what the library makes of the file when it loads it
  }
}

struct OpenDocument {
  explicit OpenDocument(const UTF8String& path) : owned(Load(path)), doc(*owned) {}

  static std::unique_ptr<PdfMemDocument> Load(const UTF8String& path) {
    RequireRegularFile(path);
    std::lock_guard<std::mutex> hold(LoadLock());
    // Failures leave as exceptions; the library's own messages would only repeat them.
    static const bool quiet = [] {
      PdfError::EnableDebug(false);
      PdfError::EnableLogging(false);
      LoadDecryptionProviders();
      return true;
    }();
    (void)quiet;
    const bool encrypted = CheckEncryptionDictionary(path);
    auto document = std::make_unique<PdfMemDocument>();
    try {
      document->Load(path.Units().c_str());
    } catch (const PdfError& e) {
      // The library has no handler for the dictionary's filter, version and revision.
      if (encrypted && e.GetError() == PoDoFo::ePdfError_UnsupportedFilter)
        throw Formatting::Exception(kUnsupportedEncryption);
      throw;
    }
    return document;
  }

  std::unique_ptr<PdfMemDocument> owned;
  PdfMemDocument& doc;
};

// A decoding sink that keeps at most limit bytes and counts the rest. It never throws:
// the library's filters leak their state when a sink stops them.
class BoundedOutputStream : public PoDoFo::PdfOutputStream {
 public:
  explicit BoundedOutputStream(uint64_t limit) : fLimit(limit) {}
  PoDoFo::pdf_long Write(const char* buffer, PoDoFo::pdf_long length) override {
    if (length <= 0) return 0;
    const uint64_t keep = std::min<uint64_t>(uint64_t(length), fLimit - fData.size());
    fData.append(buffer, std::size_t(keep));
    fTotal += uint64_t(length);
    return length;
  }
  void Close() override {}

  bool Over() const { return fTotal > fLimit; }
  std::string& Data() { return fData; }

 private:
  uint64_t fLimit;
  uint64_t fTotal = 0;
  std::string fData;
};

// Inflates a zlib stream into at most limit + 1 bytes, so that a stream that inflates
// past the limit is stopped there. A stream that ends early gives what it held.
std::string Inflated(const std::string& raw, uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = uInt(raw.size());
  int rc = Z_OK;
  while (rc == Z_OK && out.size() <= limit) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - z.avail_out;
    out.append(buffer, std::min<uint64_t>(produced, limit + 1 - out.size()));
    if (rc == Z_BUF_ERROR && produced == 0) break;  // input ended early
  }
  inflateEnd(&z);
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
    throw Formatting::Exception("PDF file cannot be read: a compressed stream is damaged");
  return out;
}

// Whether the stream's only filter is FlateDecode, without parameters.
bool IsPlainFlate(const PdfObject& object) {
  const PdfDictionary& d = object.GetDictionary();
  if (d.GetKey("DecodeParms") || d.GetKey("DP")) return false;
  const PdfObject* filter = d.GetKey("Filter");
  if (!filter) return false;
  if (filter->IsArray() && filter->GetArray().size() == 1) filter = &filter->GetArray()[0];
  return filter->IsName() && filter->GetName().GetName() == "FlateDecode";
}

// The stream's data with its filters applied, at most limit bytes. With truncate the
// first limit bytes are the answer, else more than limit bytes is tooLarge. Plain
// zlib streams are inflated here, so that their decoding stops at the limit.
std::string DecodedStream(const PdfObject& object, uint64_t limit, bool truncate, const char* tooLarge) {
  std::string data;
  bool over = false;
  if (object.IsDictionary() && IsPlainFlate(object)) {
    BoundedOutputStream raw(kMaxRawStreamBytes);
    object.GetStream()->GetCopy(&raw);
    data = Inflated(raw.Data(), limit);
    over = data.size() > limit;
    if (over) data.resize(std::size_t(limit));
  } else {
    BoundedOutputStream out(limit);
    object.GetStream()->GetFilteredCopy(&out);
    over = out.Over();
    data = std::move(out.Data());
  }
  if (over && !truncate) throw Formatting::Exception(tooLarge);
  return data;
}

const char* const kContentTooLarge = "The PDF page's content stream is larger than 64 MiB";
const char* const kImageTooLarge = "The PDF image is too large to load";
const char* const kNoContent = "PDF file has no content";

// The name as PDF writes it: a solidus and the escaped name.
std::string WrittenName(const PdfName& name) { return "/" + name.GetEscapedName(); }

// ---------------------------------------------------------------------------
// The walk

class EPDFTypeHandler {
 public:
  typedef std::vector<std::pair<std::string, EPdfDataType>> Entries;

  virtual bool Array(const PdfObject*, const std::vector<EPdfDataType>&) { return true; }
  virtual void ArrayPerItemPre(EPdfDataType) {}
  virtual void ArrayPerItemPost() {}
  virtual void ArrayPost() {}
  virtual void Bool(const PdfObject*, bool) {}
  virtual void Name(const PdfObject*, std::string) {}
  virtual void Null(const PdfObject*) {}
  virtual void Real(const PdfObject*, double) {}
  virtual void Empty(const PdfObject*) {}
  virtual void Number(const PdfObject*, int64_t) {}
  virtual void String(const PdfObject*, const std::string&) {}
  virtual void RawData(const PdfObject*) {}
  virtual void HexString(const PdfObject*) {}
  virtual void Reference(const PdfObject*, bool, int, int) {}
  virtual bool Dictionary(const PdfObject*, const Entries&) = 0;
  virtual void DictionaryPerItemPre(std::string, EPdfDataType) {}
  virtual void DictionaryPerItemPost() {}
  virtual void DictionaryPost() {}
  virtual bool Stream(int64_t) { return false; }
  virtual void Stream(const std::string&) {}

 protected:
  EPDFTypeHandler() = default;
  ~EPDFTypeHandler() = default;

 private:
  int32_t fUnused = -1;
};

// Streams are decoded for the walk up to the content limit; the dump shows no more.
constexpr uint64_t kWalkStreamLimit = kMaxContentStreamBytes;

std::string StringBytes(const PoDoFo::PdfString& s) {
  if (s.IsUnicode()) return s.GetStringUtf8();
  return std::string(s.GetString(), std::size_t(std::max<PoDoFo::pdf_long>(0, s.GetLength())));
}

void ParsePDFObject(const PdfObject& object, EPDFTypeHandler& handler, unsigned depth = 0);

void ParsePDFDictionary(const PdfObject& object, const PdfDictionary& dict, EPDFTypeHandler& handler,
                        unsigned depth) {
  EPDFTypeHandler::Entries entries;
  for (const auto& [key, value] : dict.GetKeys()) entries.emplace_back(WrittenName(key), value->GetDataType());
  if (!handler.Dictionary(&object, entries)) return;
  std::size_t i = 0;
  for (const auto& [key, value] : dict.GetKeys()) {
    handler.DictionaryPerItemPre(entries[i].first, entries[i].second);
    ParsePDFObject(*value, handler, depth + 1);
    handler.DictionaryPerItemPost();
    ++i;
  }
  handler.DictionaryPost();
}

void ParsePDFObject(const PdfObject& object, EPDFTypeHandler& handler, unsigned depth) {
  // Direct objects nest only as deep as the file's text; deeper than the reader's
  // nesting limit is refused rather than followed down the stack.
  if (depth > kMaxNesting) throw StackViolation(kNestingTooDeep);
  if (object.IsArray()) {
    const PoDoFo::PdfArray& array = object.GetArray();
    std::vector<EPdfDataType> types;
    for (const PdfObject& item : array) types.push_back(item.GetDataType());
    if (!handler.Array(&object, types)) return;
    for (std::size_t i = 0; i < array.size(); ++i) {
      handler.ArrayPerItemPre(types[i]);
      ParsePDFObject(array[i], handler, depth + 1);
      handler.ArrayPerItemPost();
    }
    handler.ArrayPost();
  } else if (object.IsBool()) {
    handler.Bool(&object, object.GetBool());
  } else if (object.IsName()) {
    handler.Name(&object, WrittenName(object.GetName()));
  } else if (object.IsNull()) {
    handler.Null(&object);
  } else if (object.IsReal()) {
    handler.Real(&object, object.GetReal());
  } else if (object.IsNumber()) {
    handler.Number(&object, object.GetNumber());
  } else if (object.IsString() || object.IsHexString()) {
    handler.String(&object, StringBytes(object.GetString()));
  } else if (object.IsRawData()) {
    handler.RawData(&object);
  } else if (object.IsReference()) {
    const PoDoFo::PdfReference& ref = object.GetReference();
    handler.Reference(&object, ref.ObjectNumber() != 0, int(ref.ObjectNumber()), int(ref.GenerationNumber()));
  } else if (object.IsDictionary()) {
    ParsePDFDictionary(object, object.GetDictionary(), handler, depth);
  }
  if (object.HasStream()) {
    // The length is the decoded length, capped at the walk's limit.
    const std::string data = DecodedStream(object, kWalkStreamLimit, true, "");
    if (handler.Stream(int64_t(data.size()))) handler.Stream(data);
  }
}

// ---------------------------------------------------------------------------
// The image search

// The object a dictionary or reference stands for: a reference through the list, or
// null when it is not indirect or not in the list.
const PdfObject* Resolve(const PdfObject& value, const PdfVecObjects& objects) {
  if (value.IsDictionary()) return &value;
  if (value.IsReference()) {
    const PoDoFo::PdfReference& ref = value.GetReference();
    if (ref.ObjectNumber() == 0) return nullptr;
    return objects.GetObject(ref);
  }
  return nullptr;
}

class FindImagesPDFTypeHandler : public EPDFTypeHandler {
 public:
  explicit FindImagesPDFTypeHandler(const PdfVecObjects& objects) : fObjects(objects) {}

  bool Dictionary(const PdfObject* object, const Entries&) override {
    for (const auto& [key, value] : object->GetDictionary().GetKeys()) {
      if (key.GetName() != "XObject" || !(value->IsDictionary() || value->IsReference())) continue;
      const PdfObject* xobjects = Resolve(*value, fObjects);
      if (!xobjects || !xobjects->IsDictionary()) continue;
      for (const auto& [name, entry] : xobjects->GetDictionary().GetKeys()) {
        const PdfObject* image = Resolve(*entry, fObjects);
        if (!image || !image->IsDictionary() || !image->HasStream()) continue;
        AddIfImage(name.GetName(), *image);
      }
    }
    return false;
  }

  std::vector<ImageInfo> fImages;

 private:
  void AddIfImage(const std::string& name, const PdfObject& image) {
    const PdfDictionary& d = image.GetDictionary();
    const PdfObject* bits = d.GetKey("BitsPerComponent");
    const PdfObject* space = d.GetKey("ColorSpace");
    const PdfObject* height = d.GetKey("Height");
    const PdfObject* width = d.GetKey("Width");
    const PdfObject* subtype = d.GetKey("Subtype");
    const PdfObject* type = d.GetKey("Type");
    if (!bits || !space || !height || !width || !subtype || !type) return;
    if (!bits->IsNumber() || !height->IsNumber() || !width->IsNumber()) return;
    if (!space->IsName() || !subtype->IsName() || !type->IsName()) return;
    if (subtype->GetName().GetName() != "Image" || type->GetName().GetName() != "XObject") return;
    ImageInfo info;
    info.name = name;
    info.bitsPerComponent = uint8_t(bits->GetNumber());
    info.colorSpace = space->GetName().GetName();
    info.height = uint32_t(height->GetNumber());
    info.width = uint32_t(width->GetNumber());
    info.object = &image;
    fImages.push_back(std::move(info));
  }

  const PdfVecObjects& fObjects;
};

const PoDoFo::PdfPage& FirstPage(const PdfMemDocument& doc) {
  if (doc.GetPageCount() <= 0) throw std::invalid_argument(kNoContent);
  const PoDoFo::PdfPage* page = doc.GetPage(0);
  if (!page) throw std::invalid_argument(kNoContent);
  return *page;
}

// Components of a colour space name; 4 for names the reader does not know, which
// bounds their data generously (they are refused before loading).
uint64_t ComponentsOf(const std::string& colorSpace) {
  switch (PDFColorSpaceToVrmRasterFormatColorSpace(colorSpace)) {
    case VrmRasterFormat::kGrayscaleSpace: return 1;
    case VrmRasterFormat::kRGBSpace:
    case VrmRasterFormat::kCIELABSpace: return 3;
    default: return 4;
  }
}

ImageInfo ParseForImage(const UTF8String& path, bool withData) {
  OpenDocument open(path);
  const PoDoFo::PdfPage& page = FirstPage(open.doc);
  FindImagesPDFTypeHandler handler(open.doc.GetObjects());
  if (const PdfObject* resources = page.GetResources(); resources && resources->IsDictionary()) {
    const PdfObject copy(*resources);
    ParsePDFObject(copy, handler);
  }
  if (handler.fImages.empty()) throw NoImage();
  auto chosen = handler.fImages.begin();
  for (auto it = handler.fImages.begin(); it != handler.fImages.end(); ++it)
    if (it->size > chosen->size) chosen = it;
  ImageInfo info = std::move(*chosen);
  if (withData) {
    // Decoding stops at the size the attributes promise; the reader refuses less.
    const uint64_t rowBits = uint64_t(info.width) * ComponentsOf(info.colorSpace) * info.bitsPerComponent;
    const long double expected = (long double)((rowBits + 7) / 8) * info.height;
    if (expected > (long double)kMaxImageBytes) throw Formatting::Exception(kImageTooLarge);
    info.data = DecodedStream(*info.object, uint64_t(expected), true, kImageTooLarge);
  }
  info.object = nullptr;
  return info;
}

std::string GetContent(const UTF8String& path) {
  if (!IsPDF(path)) throw std::invalid_argument("File is not PDF");
  OpenDocument open(path);
  const PdfObject* contents = FirstPage(open.doc).GetContents();
  if (!contents || !contents->HasStream()) return std::string();
  return DecodedStream(*contents, kMaxContentStreamBytes, false, kContentTooLarge);
}

ImageInfo FindOrGetLargestImage(const UTF8String& path, bool withData) {
  if (!IsPDF(path)) throw NotAPDF();
  return Guarded([&] {
    ImageInfo info = ParseForImage(path, withData);
    const auto placed = ParseForImagePointDims(GetContent(path), info.name, info.width, info.height);
    info.placedWidth = placed.first;
    info.placedHeight = placed.second;
    return info;
  });
}

// ---------------------------------------------------------------------------
// The dump

class ObjectAssociator {
 public:
  explicit ObjectAssociator(const PdfVecObjects& objects) : fObjects(objects) {}

  void ParsePDFObject(const PdfObject& object, unsigned depth = 0) {
    if (depth > kMaxNesting) throw StackViolation(kNestingTooDeep);
    if (object.IsArray()) {
      for (const PdfObject& item : object.GetArray()) ParsePDFObject(item, depth + 1);
    } else if (object.IsReference()) {
      const PoDoFo::PdfReference& ref = object.GetReference();
      if (ref.ObjectNumber() == 0) return;
      const PdfObject* target = fObjects.GetObject(ref);
      if (!target) return;
      const uint64_t key = uint64_t(ref.ObjectNumber()) << 32 | ref.GenerationNumber();
      if (fByNumber.count(key)) return;
      fByNumber.emplace(key, target);
      fByObject.emplace(target, std::make_pair(uint32_t(ref.ObjectNumber()), uint32_t(ref.GenerationNumber())));
    } else if (object.IsDictionary()) {
      for (const auto& [key, value] : object.GetDictionary().GetKeys()) ParsePDFObject(*value, depth + 1);
    }
  }

  std::unordered_map<uint64_t, const PdfObject*> fByNumber;
  std::unordered_map<const PdfObject*, std::pair<uint32_t, uint32_t>> fByObject;

 private:
  const PdfVecObjects& fObjects;
};

std::string ObjectNumber(const std::unordered_map<const PdfObject*, std::pair<uint32_t, uint32_t>>& map,
                         const PdfObject* object) {
  const auto it = map.find(object);
  if (it == map.end()) return ": ";
  return "(#" + std::to_string(it->second.first) + ", " + std::to_string(it->second.second) + "): ";
}

// Stream data of this many bytes or more is not written.
constexpr int64_t kRedactedStreamBytes = 2000000;

class LoggingEPDFTypeHandler : public EPDFTypeHandler {
 public:
  LoggingEPDFTypeHandler(std::stringstream& out, bool dumpContents, const PdfVecObjects& objects)
      : fOut(out), fIndents{std::string()}, fDumpContents(dumpContents), fAssociator(objects) {}

  bool Array(const PdfObject* o, const std::vector<EPdfDataType>&) override {
    Line("PDFArray", o, "");
    Push();
    return true;
  }
  void ArrayPost() override { Pop(); }
  void Bool(const PdfObject* o, bool v) override { Line("PDFBool", o, v ? "1" : "0"); }
  void Name(const PdfObject* o, std::string name) override { Line("PDFName", o, name); }
  void Null(const PdfObject* o) override { Line("PDFNull", o, ""); }
  void Real(const PdfObject* o, double v) override {
    std::ostringstream s;
    s << v;
    Line("PDFReal", o, s.str());
  }
  void Empty(const PdfObject* o) override { Line("PDFEmpty", o, ""); }
  void Number(const PdfObject* o, int64_t v) override { Line("PDFNumber", o, std::to_string(v)); }
  void String(const PdfObject* o, const std::string& bytes) override { Line("PDFString", o, bytes); }
  void RawData(const PdfObject* o) override { Line("PDFRawData", o, ""); }
  void HexString(const PdfObject* o) override { Line("PDFHexString", o, ""); }
  void Reference(const PdfObject* o, bool indirect, int number, int generation) override {
    std::string v = std::string("indirect? ") + (indirect ? "1" : "0") + "; object #" + std::to_string(number);
    if (generation != 0) v += "; generation #" + std::to_string(generation);
    Line("PDFReference", o, v);
  }
  bool Dictionary(const PdfObject* o, const Entries&) override {
    Line("PDFDictionary", o, "");
    Push();
    return true;
  }
  void DictionaryPerItemPre(std::string key, EPdfDataType) override {
    fOut << Indent() << "Key: " << key << '\n';
    Push();
  }
  void DictionaryPerItemPost() override { Pop(); }
  void DictionaryPost() override { Pop(); }
  bool Stream(int64_t length) override {
    fOut << Indent() << "Has stream of length " << length << '\n';
    return fInContents;
  }
  void Stream(const std::string& data) override {
    if (int64_t(data.size()) >= kRedactedStreamBytes) {
      fOut << "     Redacted because too big: " << data.size() << " bytes\n";
      return;
    }
    fOut << "Begin stream\n" << data.substr(0, data.find('\0')) << "\nEnd stream\n";
  }

  const std::string& Indent() const { return fIndents.back(); }
  void Push() { fIndents.push_back(fIndents.back() + fIndentUnit); }
  void Pop() {
    if (fIndents.size() > 1) fIndents.pop_back();
  }
  void SetInContents(bool on) { fInContents = on; }
  bool DumpContents() const { return fDumpContents; }
  ObjectAssociator& Associator() { return fAssociator; }
  std::stringstream& Out() { return fOut; }

 private:
  void Line(const char* label, const PdfObject* o, const std::string& value) {
    fOut << Indent() << label << ObjectNumber(fAssociator.fByObject, o) << value << '\n';
  }

  std::stringstream& fOut;
  std::string fIndentUnit = "    ";
  std::vector<std::string> fIndents;
  bool fDumpContents;
  bool fInContents = false;
  ObjectAssociator fAssociator;
};

}  // namespace

bool IsPDF(const UTF8String& path) {
  const std::string& p = path.Units();
  if (p.size() < 4) return false;
  const std::string tail = p.substr(p.size() - 4);
  return tail == ".pdf" || tail == ".PDF";
}

ImageInfo FindLargestImage(const UTF8String& path) { return FindOrGetLargestImage(path, false); }

ImageInfo GetLargestImage(const UTF8String& path) { return FindOrGetLargestImage(path, true); }

bool HasImage(const UTF8String& path) {
  try {
    FindLargestImage(path);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

std::string GetVectorContent(const UTF8String& path) {
  if (!IsPDF(path)) throw NotAPDF();
  Guarded([&] {
    OpenDocument open(path);
    if (open.doc.GetPageCount() <= 0 || !open.doc.GetPage(0)) return;
    const PdfObject* contents = open.doc.GetPage(0)->GetContents();
    if (contents && contents->IsDictionary() && contents->HasStream())
      DecodedStream(*contents, kMaxContentStreamBytes, false, kContentTooLarge);
  });
  return std::string();
}

void StructureToText(std::stringstream& out, const UTF8String& path, bool dumpContents) {
  if (!IsPDF(path)) return;
  Guarded([&] {
    OpenDocument open(path);
    const PdfVecObjects& objects = open.doc.GetObjects();
    LoggingEPDFTypeHandler h(out, dumpContents, objects);
    for (const PdfObject* object : objects)
      if (object) h.Associator().ParsePDFObject(*object);

    out << "Catalogue\n";
    h.Push();
    if (const PdfObject* root = open.doc.GetStructTreeRoot()) ParsePDFObject(*root, h);
    h.Pop();
    out << "End catalogue\n";

    out << "Document objects\n";
    h.Push();
    for (const PdfObject* object : objects)
      if (object) ParsePDFObject(*object, h);
    h.Pop();
    out << "End document objects\n";

    for (int i = 0; i < open.doc.GetPageCount(); ++i) {
      const PoDoFo::PdfPage* page = open.doc.GetPage(i);
      out << "Page " << i << '\n';
      h.Push();
      out << "    Contents\n";
      h.Push();
      h.SetInContents(h.DumpContents());
      if (page)
        if (const PdfObject* contents = page->GetContents()) ParsePDFObject(*contents, h);
      h.SetInContents(false);
      h.Pop();
      out << "    End contents\n";
      out << "    Resources\n";
      h.Push();
      if (page)
        if (const PdfObject* resources = page->GetResources()) {
          const PdfObject copy(*resources);
          ParsePDFObject(copy, h);
        }
      h.Pop();
      out << "    End resources\n";
      h.Pop();
      out << "End page " << i << '\n';
    }
  });
}

VrmRasterFormat::ColorSpace PDFColorSpaceToVrmRasterFormatColorSpace(const std::string& name) {
  if (name == "DeviceGray" || name == "CalGray") return VrmRasterFormat::kGrayscaleSpace;
  if (name == "DeviceRGB" || name == "CalRGB") return VrmRasterFormat::kRGBSpace;
  if (name == "DeviceCMYK") return VrmRasterFormat::kCMYKSpace;
  if (name == "Lab") return VrmRasterFormat::kCIELABSpace;
  return static_cast<VrmRasterFormat::ColorSpace>(-1);
}

}  // namespace PDFParser
