// Object trees and persist histories in persistence streams.
#include "VrmDocumentPersist.h"

#include <stdexcept>

#include "Formatting.h"
#include "FrameworkUtils.h"
#include "IPersistable.h"
#include "ModelTransaction.h"
#include "Parsing.h"
#include "ThreadStuff.h"
#include "VrmAssert.h"
#include "VrmPageItem.h"

namespace VrmDocumentUtils {

namespace {

// ---------------------------------------------------------------------------
// Object trees

// The least a stored record takes: its class identifier (version and length) and its
// child count, untagged; a typed record adds the three tags.
uint64_t LeastRecordBytes(const PersistIStream& is) { return is.IsTyped() ? 15 : 9; }

// Declared ahead because WriteRecord and WriteList call each other, one level deeper for each
// generation of children.
void WriteRecord(PersistOStream& os, const ModelObject& object, unsigned depth);

// The count goes out before the records, so an empty object found later throws with part of the
// list already in the stream; what was written is then not a usable list.
void WriteList(PersistOStream& os, const std::vector<std::shared_ptr<ModelObject>>& objects, unsigned depth) {
  os << static_cast<uint32_t>(objects.size());
  for (const std::shared_ptr<ModelObject>& object : objects) {
    if (!object) throw std::logic_error("VrmDocumentUtils::DeepPersistObjects: an empty object");
    WriteRecord(os, *object, depth);
  }
}

// Depth starts at 1 for a top object. A chain of 256 nested objects is written whole, while a
// 257th throws after the 256 above it have written their class and data.
void WriteRecord(PersistOStream& os, const ModelObject& object, unsigned depth) {
  // A tree the reader would refuse is never written.
  if (depth > kMaxObjectNesting) throw Formatting::Exception("Cannot write objects nested more than 256 deep.");
  check_current_thread_cancel_flag();
  // The class comes before the data because the reader must create the object before it can call
  // InitializeFrom on it.
  os << object.GetClassID();
  object.PersistTo(os);
  std::vector<std::shared_ptr<ModelObject>> children;
  object.GetAllChildren(children);
  WriteList(os, children, depth + 1);
}

std::shared_ptr<ModelObject> ReadRecord(const std::shared_ptr<Model>& model, PersistIStream& is, unsigned depth);

// With pageItemsOnly (the children of a group) an object that is not a page item is refused.
void ReadList(const std::shared_ptr<Model>& model, PersistIStream& is, std::vector<std::shared_ptr<ModelObject>>& out,
              unsigned depth, bool pageItemsOnly) {
  uint32_t count = 0;
  is >> count;
  // Checks the count against the least space the records could take before reading any. A count of
  // 1000 needs at least 9000 bytes in an untyped stream and 15000 in a typed one.
  is.CheckStoredCount(count, LeastRecordBytes(is), 0);
  for (uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<ModelObject> object = ReadRecord(model, is, depth);
    if (pageItemsOnly && !QueryInterface<IVrmPageItem>(object))
      throw Formatting::Exception(
          UTF8String("Error reading object stream.  A group holds an object of class ^1, which is not a page item."),
          UTF8String(object->GetClassID().Units()));
    out.push_back(std::move(object));
  }
}

std::shared_ptr<ModelObject> ReadRecord(const std::shared_ptr<Model>& model, PersistIStream& is, unsigned depth) {
  // Tested before anything is read, so a damaged stream cannot drive the recursion further than
  // the limit the writer keeps.
  if (depth > kMaxObjectNesting)
    throw Formatting::Exception("Error reading object stream.  Objects are nested more than 256 deep.");
  check_current_thread_cancel_flag();
  ClassID id;
  is >> id;
  // A record has no length: what follows an unknown class cannot be stepped over.
  std::shared_ptr<ModelObject> object = ModelObject::CreateObject(model, id);
  if (!object) IPersistable::ThrowCannotConstruct(id);
  object->InitializeFrom(is);
  // The children are all read before any is attached, so a bad child or count throws while this
  // object still has none. Appending them in stored order then makes the first record child 0.
  std::vector<std::shared_ptr<ModelObject>> children;
  ReadList(model, is, children, depth + 1, dynamic_cast<const VrmPageItemGroup*>(object.get()) != nullptr);
  for (const std::shared_ptr<ModelObject>& child : children) child->MoveObjectInto(object, ModelObject::kAppend);
  return object;
}

// Runs a read; an error marks the open transaction to roll back.
template <class Fn>
auto RollingBackOnError(const std::shared_ptr<Model>& model, Fn&& read) {
  // A missing model or a closed transaction is refused before the first byte is read, since there
  // would be nothing to roll back the created objects.
  const std::shared_ptr<ModelTransactionManager> transactions = model ? model->GetTransactionManager() : nullptr;
  if (!transactions || transactions->GetTransactionDepth() == 0)
    throw std::logic_error("VrmDocumentUtils: an object tree is read inside a transaction of its model");
  try {
    return read();
  } catch (...) {
    // Only marks the transaction; the rollback comes when the caller ends it. The original
    // exception goes on unchanged, cancellations included.
    transactions->RollBackTransactionAfterEnd();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Persist history

// A stored format: it never changes.
constexpr unsigned char kHistoryMask[16] = {0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15,
                                            0xF3, 0x9C, 0xC0, 0x60, 0x5C, 0xED, 0xC8, 0x34};

// Scrambles a text, or unscrambles a scrambled one.
std::string Scramble(std::string text) {
  // XOR with the same mask byte twice gives the byte back, so one function serves writing and
  // reading. The mask starts again with each text and repeats every 16 bytes: byte 20 uses mask
  // byte 4.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ kHistoryMask[i % 16]);
  return text;
}

constexpr uint32_t kHistoryVersion = 0x03000000;
// Two strings of at least their version, tag word and length.
constexpr uint64_t kLeastEntryBytes = 2 * 16;

}  // namespace

void DeepPersistObject(PersistOStream& os, const std::shared_ptr<ModelObject>& object) {
  if (!object) throw std::logic_error("VrmDocumentUtils::DeepPersistObject: an empty object");
  WriteRecord(os, *object, 1);
}

void DeepPersistObjects(PersistOStream& os, const std::vector<std::shared_ptr<ModelObject>>& objects) {
  WriteList(os, objects, 1);
}

std::shared_ptr<ModelObject> DeepReconstituteObject(const std::shared_ptr<Model>& model, PersistIStream& is) {
  // The top record is depth 1, as in DeepPersistObject, so both directions reach the limit at the
  // same tree.
  return RollingBackOnError(model, [&] { return ReadRecord(model, is, 1); });
}

void DeepReconstituteObjects(const std::shared_ptr<Model>& model, PersistIStream& is,
                             std::vector<std::shared_ptr<ModelObject>>& out) {
  // Collected apart from out and appended only once the whole list has been read; an error halfway
  // leaves out untouched.
  std::vector<std::shared_ptr<ModelObject>> objects;
  RollingBackOnError(model, [&] { ReadList(model, is, objects, 1, false); });
  out.insert(out.end(), objects.begin(), objects.end());
}

void WritePersistHistoryToStream(const std::shared_ptr<Model>& model, PersistOStream& os) {
  const std::vector<Model::PersistHistoryEntry>& history = model->GetPersistHistory();
  const std::size_t persistHistorySize = history.size();
  os << PersistObjectVersion(kHistoryVersion) << static_cast<uint32_t>(persistHistorySize);
  std::size_t persistHistorySaved = 0;
  for (const Model::PersistHistoryEntry& entry : history) {
    os << UTF8String(Scramble(entry.first)) << UTF8String(Scramble(entry.second));
    ++persistHistorySaved;
  }
  // The reader trusts the stored count to find the end of the block, so the number of entries
  // written has to equal it.
  VRM_ASSERT(persistHistorySize == persistHistorySaved);
}

void ReadPersistHistoryFromStream(const std::shared_ptr<Model>& model, PersistIStream& is) {
  ReadAndCheckVersion(is, kHistoryVersion);
  uint32_t count = 0;
  is >> count;
  std::vector<Model::PersistHistoryEntry> entries;
  // The count is checked before it sizes the vector, so a damaged count cannot ask for a huge
  // allocation. At 32 bytes an entry, 1000 entries need at least 32000 bytes in the stream.
  entries.reserve(is.CheckStoredCount(count, kLeastEntryBytes, sizeof(Model::PersistHistoryEntry)));
  for (uint32_t i = 0; i < count; ++i) {
    UTF8String time, details;
    is >> time >> details;
    entries.emplace_back(Scramble(time.Units()), Scramble(details.Units()));
  }
  // Everything has been read by now, so the old history is dropped only when its replacement is
  // complete.
  model->ClearPersistHistory();
  // With false, neighbouring entries with equal details stay separate; true, as
  // AppendPersistHistory below passes, would merge them and lose times.
  for (const Model::PersistHistoryEntry& entry : entries) model->AppendPersistHistory(entry, false);
}

std::string PersistHistoryTime(std::time_t when) {
  std::tm local{};
  char text[64] = "";
  // Either call returns null for a time it cannot express, and the result is then an empty string.
  // The text asctime_r writes ends in a newline, which the trimming below removes.
  if (!localtime_r(&when, &local) || !asctime_r(&local, text)) return std::string();
  return Parsing::RemoveWhitespace(UTF8String(text), true, true).Units();
}

// For "Save" and "Document" the text starts "Operation:Save\rFile Type:Document\rBuild:". A null
// operation leaves its label with nothing after it, while a null file type drops the whole line.
// Since build, platform and core count are part of the details, the same operation on another
// machine can add an entry instead of renewing the last.
std::string PersistHistoryDetails(const char* operation, const char* fileType) {
  std::string details = std::string("Operation:") + (operation ? operation : "");
  if (fileType) details += std::string("\rFile Type:") + fileType;
  details += "\rBuild:" + FrameworkUtils::GetBuildID().Units();
  details += "\rConfig:" + FrameworkUtils::GetConfigurationID().Units();
  details += "\rPlatform:" + FrameworkUtils::GetPlatformID().Units();
  details += "\rCores:" + Formatting::Unsigned(get_number_of_cores()).Units();
  return details;
}

void AppendPersistHistory(const std::shared_ptr<Model>& model, const char* operation, const char* fileType,
                          std::time_t when) {
  // True lets a repeated operation renew the last entry, so saving many times in a row does not
  // lengthen the history.
  model->AppendPersistHistory(
      Model::PersistHistoryEntry(PersistHistoryTime(when), PersistHistoryDetails(operation, fileType)), true);
}

void AppendPersistHistory(const std::shared_ptr<Model>& model, const char* operation, const char* fileType) {
  AppendPersistHistory(model, operation, fileType, std::time(nullptr));
}

}  // namespace VrmDocumentUtils
