#pragma once
// Object trees and persist histories in persistence streams.
//
// An object record is the object's class identifier, its own data (PersistTo) and a
// uint32 count of child records that follow, child 0 first; an object list is a uint32
// count and that many records. Documents, clipboard selections and the document part
// of a reprojection database are stored this way.
//
// A document's persist history is a list of (time, details) entries, one per operation
// that produced its file. Its block is version 0x03000000, a uint32 count and each
// entry's time and details as UTF-8 strings whose bytes are scrambled with a fixed
// 16-byte mask (byte i of each text with mask byte i mod 16).
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Model.h"
#include "PersistIOStream.h"

namespace VrmDocumentUtils {

// Records nest at most this deep; the writer and the reader refuse deeper trees.
constexpr unsigned kMaxObjectNesting = 256;

// Writes one object record. A cancellation point per record.
void DeepPersistObject(PersistOStream& os, const std::shared_ptr<ModelObject>& object);
// Writes an object list.
void DeepPersistObjects(PersistOStream& os, const std::vector<std::shared_ptr<ModelObject>>& objects);

// Reads one object record and returns the rebuilt object, detached, with its children
// in order; a transaction of the model must be open (std::logic_error otherwise). A
// class that is not registered raises IPersistable::Error "Cannot construct class X.
// Varmolt may be missing a plug-in." (a record stores no length, so nothing after it
// could be read); a group holding an object that is not a page item, a child count the
// stream cannot hold and nesting deeper than kMaxObjectNesting raise the stream's
// error. On any error, cancellation included, the open transaction is marked to roll
// back, so that nothing read stays in the model or in its undo history.
std::shared_ptr<ModelObject> DeepReconstituteObject(const std::shared_ptr<Model>& model, PersistIStream& is);
// Reads an object list and appends the rebuilt objects to out, in order; out is left
// as it was on an error.
void DeepReconstituteObjects(const std::shared_ptr<Model>& model, PersistIStream& is,
                             std::vector<std::shared_ptr<ModelObject>>& out);

// The model's persist history as a block.
void WritePersistHistoryToStream(const std::shared_ptr<Model>& model, PersistOStream& os);
// Replaces the model's persist history with a stored block, keeping every entry. The
// history is unchanged when reading fails (the unexpected-version error for a version
// other than 0x03000000, the stream's errors).
void ReadPersistHistoryFromStream(const std::shared_ptr<Model>& model, PersistIStream& is);

// Adds an entry for an operation ("New", "Save", "Save As", "Save A Copy", "Convert")
// at the current local time; fileType ("Document", "General Reprojection Database",
// "Varmolt 2 Document") may be null. An entry whose details equal the last entry's
// renews that entry's time instead.
void AppendPersistHistory(const std::shared_ptr<Model>& model, const char* operation, const char* fileType);
void AppendPersistHistory(const std::shared_ptr<Model>& model, const char* operation, const char* fileType,
                          std::time_t when);

// The local time as asctime prints it, without the surrounding whitespace.
std::string PersistHistoryTime(std::time_t when);
// "Operation:", "File Type:" (only with a file type), "Build:", "Config:", "Platform:"
// and "Cores:" lines, separated by carriage returns, none after the last.
std::string PersistHistoryDetails(const char* operation, const char* fileType);

}  // namespace VrmDocumentUtils
