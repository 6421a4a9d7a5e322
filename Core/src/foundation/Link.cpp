/*
 * Remembers a file by its absolute path and, where possible, by its path below one of two
 * databases folders, so that it can be found again elsewhere. Relink fills both forms, and Resolve
 * tries them from the most to the least exact, asking a caller-supplied function whether each
 * candidate exists. The stream operators save and load the same four fields behind a version
 * number. TestLink drives Resolve with a mock set of existing files instead of the disk.
 */
#include "Link.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "File.h"
#include "Parsing.h"
#include "PersistIOStream.h"
#include "TestStuff.h"

namespace File {

namespace {

using Path = UTFString<UTF8StringTraits>;

const uint32_t kLinkVersion = 0x03000002;

// path lies inside folder: a byte prefix that ends at a path separator.
bool IsInsideFolder(const Path& path, const Path& folder, Path* rest) {
  // The first call only tests; rest is passed in the last one, after the separator check, so a
  // rejected path leaves it alone.
  if (folder.empty() || !IsRelativeTo(path, folder, nullptr)) return false;
  const std::string& p = path.Units();
  const std::string& f = folder.Units();
  // Without this check "/a/Database/x" would count as inside "/a/Data". A folder equal to the
  // path, or one already ending in a slash, needs no further separator.
  if (p.size() != f.size() && f.back() != '/' && p[f.size()] != '/') return false;
  return IsRelativeTo(path, folder, rest);
}

}  // namespace

Link::Link() : fKind('M'), fRelativeTo(static_cast<char>(kNoFolder)) {}

Link::Link(const UTFString<UTF8StringTraits>& path) : Link() { Relink(path); }

Link::Link(const Link& other) = default;

// Copies first and swaps after, so an exception while copying leaves this link unchanged, and
// self-assignment works.
Link& Link::operator=(const Link& other) {
  Link copy(other);
  swap(copy);
  return *this;
}

void Link::swap(Link& other) {
  std::swap(fKind, other.fKind);
  std::swap(fAbsolutePath, other.fAbsolutePath);
  std::swap(fRelativeTo, other.fRelativeTo);
  std::swap(fRelativePath, other.fRelativePath);
}

void Link::Relink(const UTFString<UTF8StringTraits>& path) {
  fKind = 'M';
  fAbsolutePath = path;
  fRelativePath = Path();
  fRelativePath.SetTag(path.Tag());
  fRelativeTo = static_cast<char>(kNoFolder);
  // The user folder comes first and the first match wins, which decides the case where both
  // folders contain the path.
  for (SpecialFolder folder : {kUserDatabasesFolder, kSystemDatabasesFolder}) {
    if (IsInsideFolder(path, GetSpecialFolder(folder), &fRelativePath)) {
      fRelativeTo = static_cast<char>(folder);
      break;
    }
  }
}

// A link without an absolute path never resolves, even if it has a relative one.
bool Link::Resolve(UTFString<UTF8StringTraits>* out, const ExistsFunction& exists) const {
  if (fAbsolutePath.empty()) return false;
  auto found = [out](const Path& path) {
    if (out) *out = path;
    return true;
  };
  // A link of another kind, which can come from a stream, skips its absolute path but still goes
  // through the later searches.
  if (fKind == 'M' && exists(fAbsolutePath)) return found(fAbsolutePath);

  const SpecialFolder relativeTo = GetRelativeTo();
  if (relativeTo != kNoFolder && !fRelativePath.empty()) {
    Path relative = fRelativePath;
    // The stored path may use backslashes; they become slashes before it is joined to this
    // machine's folder.
    for (char& c : relative.MutableUnits())
      if (c == '\\') c = '/';
    const Path candidate = Concat(GetSpecialFolder(relativeTo), relative);
    if (exists(candidate)) return found(candidate);
  }

  const Path folders[] = {GetSpecialFolder(kUserDatabasesFolder), GetSpecialFolder(kSystemDatabasesFolder),
                          GetSpecialFolder(kSystemSampleDocumentsFolder)};
  std::vector<Path> components;
  Parsing::Split(fAbsolutePath, components, Path("/\\"));
  Path tail;
  // Tries ever longer tails, each in all three folders before the next. For "C:\Data\a\b" these
  // are "b", "a/b" and "Data/a/b", so a "b" directly in a folder beats a deeper "a/b". The first
  // component is never part of a tail, and a path of one component gets no search here.
  for (std::size_t k = 1; k < components.size(); ++k) {
    const Path& component = components[components.size() - k];
    tail = tail.empty() ? component : Concat(component, tail);
    for (const Path& folder : folders) {
      const Path candidate = Concat(folder, tail);
      if (exists(candidate)) return found(candidate);
    }
  }
  return false;
}

bool Link::Resolve(UTFString<UTF8StringTraits>* out) const {
  return Resolve(out, [](const Path& path) { return Exist(path); });
}

// "C:\a\b.txt" gives "b.txt"; a path that ends in a separator gives an empty name.
UTFString<UTF8StringTraits> Link::GetDisplayName(const UTFString<UTF8StringTraits>& path) {
  const std::size_t separator = path.Units().find_last_of("/\\");
  if (separator == std::string::npos) return path;
  return Path(path.Units().substr(separator + 1));
}

// Compares the recorded fields, not the files: two links that resolve to the same file can still
// differ.
bool Link::operator==(const Link& other) const {
  return fKind == other.fKind && fAbsolutePath == other.fAbsolutePath && fRelativeTo == other.fRelativeTo &&
         fRelativePath == other.fRelativePath;
}

// The field order is the stored format and must match the reading operator below.
PersistOStream& operator<<(PersistOStream& stream, const Link& link) {
  stream << PersistObjectVersion(kLinkVersion);
  stream << link.fKind;
  stream << link.fAbsolutePath;
  stream << link.fRelativeTo;
  stream << link.fRelativePath;
  return stream;
}

PersistIStream& operator>>(PersistIStream& stream, Link& link) {
  PersistObjectVersion version;
  stream >> version;
  if (version != PersistObjectVersion(kLinkVersion)) version.ThrowUnexpected();
  // Reads into a temporary, so an exception partway through leaves the caller's link as it was.
  Link read;
  stream >> read.fKind;
  stream >> read.fAbsolutePath;
  stream >> read.fRelativeTo;
  stream >> read.fRelativePath;
  link.swap(read);
  return stream;
}

}  // namespace File

namespace LinkTesting {

std::set<UTFString<UTF8StringTraits>>* gMockExists = nullptr;

bool MockExists(const UTFString<UTF8StringTraits>& path) {
  if (!gMockExists) return false;
  // Compares the bytes of each path rather than relying on the set's own ordering. Without a set,
  // nothing exists.
  for (const auto& existing : *gMockExists)
    if (existing.Units() == path.Units()) return true;
  return false;
}

void TestLink() {
  using Path = UTFString<UTF8StringTraits>;
  delete gMockExists;
  gMockExists = new std::set<Path>;

  const Path T = File::GetSpecialFolder(File::kTemporaryFolder);
  const Path S = File::GetSpecialFolder(File::kSystemDatabasesFolder);
  const Path U = File::GetSpecialFolder(File::kUserDatabasesFolder);
  const Path tempFile = File::Concat(File::Concat(T, "a"), "b");
  const Path sysFile = File::Concat(File::Concat(S, "a"), "b");
  const Path userFile = File::Concat(File::Concat(U, "a"), "b");
  const Path sysBFile = File::Concat(S, "b");
  const Path userBFile = File::Concat(U, "b");

  File::Link tempLink, sysLink, userLink;
  tempLink.Relink(tempFile);
  sysLink.Relink(sysFile);
  userLink.Relink(userFile);
  // This holds only while the temporary folder lies outside both databases folders.
  TEST_EXPECT(tempLink.GetRelativeTo() == File::kNoFolder);
  TEST_EXPECT(sysLink.GetRelativeTo() == File::kSystemDatabasesFolder);
  TEST_EXPECT(userLink.GetRelativeTo() == File::kUserDatabasesFolder);

  struct Row {
    const Path* add;
    bool removeFull;
    const Path* temp;
    const Path* sys;
    const Path* user;
  };
  // The rows build on each other: each of the middle four adds one file to those before it. The
  // last removes both full paths, leaving "b" in the two folders, and all links then find the user
  // one because that folder is searched first.
  const Row rows[] = {
      {nullptr, false, nullptr, nullptr, nullptr},
      {&sysFile, false, &sysFile, &sysFile, &sysFile},
      {&userFile, false, &userFile, &sysFile, &userFile},
      {&sysBFile, false, &sysBFile, &sysFile, &userFile},
      {&userBFile, false, &userBFile, &sysFile, &userFile},
      {nullptr, true, &userBFile, &userBFile, &userBFile},
  };
  for (const Row& row : rows) {
    if (row.add) gMockExists->insert(*row.add);
    if (row.removeFull) {
      gMockExists->erase(sysFile);
      gMockExists->erase(userFile);
    }
    const std::pair<const File::Link*, const Path*> checks[] = {
        {&tempLink, row.temp}, {&sysLink, row.sys}, {&userLink, row.user}};
    for (const auto& check : checks) {
      Path result;
      const bool resolved = check.first->Resolve(&result, &MockExists);
      if (check.second) {
        TEST_EXPECT(resolved);
        TEST_EXPECT(result.Units() == check.second->Units());
      } else {
        TEST_EXPECT(!resolved);
      }
    }
  }

  delete gMockExists;
  gMockExists = nullptr;
}

static TestCollector::Registrar sRegisterTestLink("TestLink", &TestLink);

}  // namespace LinkTesting
