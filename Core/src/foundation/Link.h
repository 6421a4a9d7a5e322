#pragma once
// A reference to a file that survives moving a document to another machine: the
// absolute path, and the path below the databases folder the file lay in.
#include <functional>

#include "SpecialFolders.h"
#include "UTFString.h"

class PersistOStream;
class PersistIStream;

namespace File {

class Link {
 public:
  typedef std::function<bool(const UTFString<UTF8StringTraits>&)> ExistsFunction;

  Link();
  explicit Link(const UTFString<UTF8StringTraits>& path);
  Link(const Link& other);
  Link& operator=(const Link& other);
  void swap(Link& other);

  // Points the link at a new file, recording the databases folder that holds it.
  void Relink(const UTFString<UTF8StringTraits>& path);

  // Finds the file: the absolute path, then the path below the recorded folder on this
  // machine, then the trailing parts of the path in the databases and sample folders.
  // On success writes the path found to out (when given); on failure leaves out alone.
  bool Resolve(UTFString<UTF8StringTraits>* out, const ExistsFunction& exists) const;
  bool Resolve(UTFString<UTF8StringTraits>* out) const;

  UTFString<UTF8StringTraits> GetAbsolutePath() const { return fAbsolutePath; }
  UTFString<UTF8StringTraits> GetRelativePath() const { return fRelativePath; }
  SpecialFolder GetRelativeTo() const { return static_cast<SpecialFolder>(static_cast<unsigned char>(fRelativeTo)); }
  char GetKind() const { return fKind; }

  // The text after the last "/" or backslash, or the whole path without either.
  static UTFString<UTF8StringTraits> GetDisplayName(const UTFString<UTF8StringTraits>& path);
  UTFString<UTF8StringTraits> GetDisplayName() const { return GetDisplayName(fAbsolutePath); }

  bool operator==(const Link& other) const;
  bool operator!=(const Link& other) const { return !(*this == other); }

  friend PersistOStream& operator<<(PersistOStream& stream, const Link& link);
  friend PersistIStream& operator>>(PersistIStream& stream, Link& link);

 private:
  char fKind;
  UTFString<UTF8StringTraits> fAbsolutePath;
  char fRelativeTo;
  UTFString<UTF8StringTraits> fRelativePath;
};

PersistOStream& operator<<(PersistOStream& stream, const Link& link);
PersistIStream& operator>>(PersistIStream& stream, Link& link);

}  // namespace File
