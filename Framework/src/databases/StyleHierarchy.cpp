// Style paths, file-name patterns, coverage definitions and the style outline.
#include "StyleHierarchy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "ErrorMessages.h"
#include "File.h"
#include "FileFailures.h"
#include "Formatting.h"
#include "Hash.h"
#include "Parsing.h"
#include "PersistIOStream.h"
#include "SpecialFolders.h"
#include "TestStuff.h"
#include "VectorDatabaseReader.h"

namespace StyleHierarchy {

namespace {

// Maps database file names to style paths and arranges the paths as a tree. Path text is interned
// once in a locked table, so equal tokens settle a comparison at once; different tokens are
// compared by text, ignoring ASCII case. Definition files are parsed one by one, files found to
// contradict each other are dropped, and the rest are merged into the shared system and user
// definitions. A lookup reverses and lower-cases the file name just as the patterns were, then
// takes the longest pattern that matches. The self-tests and the coverage report at the end use
// the same matching.
inline unsigned char LowerASCII(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// strcasecmp over the whole texts, in the C locale's sense of case.
int CompareIgnoringASCIICase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Only A to Z are folded, so the bytes of multi-byte UTF-8 characters are left alone.
    const unsigned char x = LowerASCII(static_cast<unsigned char>(a[i]));
    const unsigned char y = LowerASCII(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Hashes the bytes without the tag. Equal tokens still hash alike, as TokenEqual demands equal
// bytes; texts that differ only in their tag share a bucket and stay separate entries.
struct TokenHash {
  std::size_t operator()(PathStringManager::Token t) const {
    return Jenkins::hashlittle(t->Units().data(), t->Units().size(), 0);
  }
};
// Compares bytes exactly, unlike Path::Compare, so "Foo" and "foo" keep tokens and spellings of
// their own.
struct TokenEqual {
  bool operator()(PathStringManager::Token a, PathStringManager::Token b) const {
    return a->Tag() == b->Tag() && a->Units() == b->Units();
  }
};

struct InternTable {
  std::mutex lock;
  std::unordered_set<PathStringManager::Token, TokenHash, TokenEqual> entries;
};

InternTable& Table() {
  // Built on first use, so Path constants in other source files can intern their text during
  // static initialisation, whatever the order.
  static InternTable* table = new InternTable;  // never destroyed: tokens outlive every static
  return *table;
}

Path InternedWithTag(const std::string& units, uint32_t tag) {
  UTF8String text(units);
  text.SetTag(tag);
  return Path(text);
}

}  // namespace

PathStringManager::Token PathStringManager::StringToToken(const UTF8String& text) {
  InternTable& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  // The caller's text serves as the probe by its address, because hash and equality look through
  // the pointer; no copy is made when the text is already known.
  const auto found = table.entries.find(&text);
  if (found != table.entries.end()) return *found;
  // The table needs its own copy, since text may go away after the call. The search and the
  // insertion share one lock, so two threads cannot add the same text twice.
  const Token copy = new UTF8String(text);
  table.entries.insert(copy);
  return copy;
}

// ---------------------------------------------------------------------------
// Paths

Path::Path() : token(PathStringManager::StringToToken(UTF8String())) {}
Path::Path(const UTF8String& text) : token(PathStringManager::StringToToken(text)) {}
Path::Path(const char* text) : token(PathStringManager::StringToToken(UTF8String(text))) {}

int Path::Compare(const Path& o) const {
  // One token means one text. Different tokens prove nothing, as spellings that differ only in
  // case or tag still compare equal below.
  if (token == o.token) return 0;
  return CompareIgnoringASCIICase(GetString().Units(), o.GetString().Units());
}

bool Path::GetParent(Path& parent) const {
  const std::string& text = GetString().Units();
  // "Foo/Bar/Zoo" gives "Foo/Bar"; "Foo" has no slash, so the result is false and parent stays
  // untouched. The parent is built without passing on the tag.
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  parent = Path(UTF8String(text.substr(0, slash)));
  return true;
}

bool Path::StartsWith(const Path& prefix) const {
  const std::string& text = GetString().Units();
  const std::string& start = prefix.GetString().Units();
  if (start.size() > text.size()) return false;
  if (CompareIgnoringASCIICase(text.substr(0, start.size()), start) != 0) return false;
  // The match has to end at a component boundary: "Foo/Bar" starts with "Foo", "Foobar" does not.
  // An empty prefix fits only an empty text or one beginning with a slash.
  return text.size() == start.size() || text[start.size()] == '/';
}

// Lists the ancestors from the shortest down and then the path itself: "Foo/Bar/Zoo" gives "Foo",
// "Foo/Bar", "Foo/Bar/Zoo". StyleForPath and AddChildrenForPath rely on that order. A path without
// a slash gives just itself. The prefixes take over the full path's tag.
void Path::GetRootToLeafPaths(std::vector<Path>& paths) const {
  const UTF8String& text = GetString();
  const std::string& units = text.Units();
  paths.clear();
  std::size_t slashes = 0;
  for (const char c : units) slashes += c == '/';
  paths.reserve(slashes + 1);
  for (std::size_t i = 0; i < units.size(); ++i)
    if (units[i] == '/') paths.push_back(InternedWithTag(units.substr(0, i), text.Tag()));
  paths.push_back(*this);
}

namespace {
constexpr PersistObjectVersion kPathVersion(0x03000000);
}

// Writes the text and not the token, which is an address valid only in this process; reading
// interns the text again.
PersistOStream& operator<<(PersistOStream& os, const Path& path) {
  os << kPathVersion;
  os << path.GetString();
  return os;
}

PersistIStream& operator>>(PersistIStream& is, Path& path) {
  PersistObjectVersion version;
  is >> version;
  if (version != kPathVersion) version.ThrowUnexpected();
  UTF8String text;
  is >> text;
  path = Path(text);
  return is;
}

// ---------------------------------------------------------------------------
// Patterns

Pattern::Pattern(const UTF8String& text) : patternText(text) {
  ReverseAndCanonicalizeForMatching(text, canonicalForm);
  RewriteBadWildcardSequences(canonicalForm);
}

void Pattern::ReverseAndCanonicalizeForMatching(const UTF8String& text, UTF8String& out) {
  const std::string& in = text.Units();
  // Appends to out, so out has to be empty on entry.
  std::string& units = out.MutableUnits();
  units.reserve(units.size() + in.size());
  for (auto it = in.rbegin(); it != in.rend(); ++it) {
    // Bytes, not characters, are reversed, so a multi-byte character comes out backwards. Names
    // and patterns get the same treatment and still compare; each ? stands for one byte.
    const unsigned char c = static_cast<unsigned char>(*it);
    units += static_cast<char>(c == '\\' ? '/' : LowerASCII(c));
  }
}

void Pattern::RewriteBadWildcardSequences(UTF8String& text) {
  // NameMatchesPattern looks for the character after a wildcard literally, so no wildcard may
  // directly follow * or three dots. The rows move each ? in front and collapse runs into one
  // wildcard.
  static const std::pair<const char*, const char*> kRewrites[] = {
      {"...?", "?..."}, {"*?", "?*"}, {"**", "*"}, {"*...", "..."}, {"...*", "..."}, {"......", "..."},
  };
  std::string& units = text.MutableUnits();
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [sequence, replacement] : kRewrites) {
      const std::size_t at = units.find(sequence);
      if (at == std::string::npos) continue;
      units.replace(at, std::strlen(sequence), replacement);
      changed = true;
    }
  }
}

// Tries alternatives from an explicit stack instead of recursion. Each entry is a name offset and
// a pattern offset from which the rest could still match; a wildcard pushes its candidates, and a
// mismatch drops only the current entry.
bool Pattern::NameMatchesPattern(const char* name, const char* pattern) {
  constexpr int kBudget = 1000;
  std::vector<std::pair<std::size_t, std::size_t>> pending{{0, 0}};
  int examined = 0;
  while (!pending.empty()) {
    // Limits the stack entries tried, not the characters read, since several wildcards can
    // multiply the alternatives. Running out counts as no match.
    if (examined == kBudget) {
      std::printf("Exceeded match limit: NameMatchesPattern(\"%s\", \"%s\")", name, pattern);
      return false;
    }
    ++examined;
    auto [n, p] = pending.back();
    pending.pop_back();
    for (;;) {
      const char pc = pattern[p];
      if (pc == 0) {
        if (name[n] == 0) return true;
        break;
      }
      // Tested before the literal case so that three dots are a wildcard while a single one stays
      // a plain dot, as in "big.db".
      if (pc == '.' && pattern[p + 1] == '.' && pattern[p + 2] == '.') {
        const std::size_t next = p + 3;
        if (pattern[next] == 0) return true;
        // Starts at n, so the wildcard may cover nothing, and slashes are passed over. For "a/b"
        // and ".../..." the only candidate is the slash at 1, giving entry (1, 3); from there the
        // slash matches and the final three dots take the rest.
        for (std::size_t k = n; name[k] != 0; ++k)
          if (name[k] == pattern[next]) pending.emplace_back(k, next);
        break;
      }
      if (pc == '*') {
        const std::size_t next = p + 1;
        if (pattern[next] == 0) {
          if (std::strchr(name + n, '/') == nullptr) return true;
          break;
        }
        for (std::size_t k = n; name[k] != 0; ++k) {
          if (name[k] == pattern[next]) pending.emplace_back(k, next);
          if (name[k] == '/') break;
        }
        break;
      }
      // ? needs one byte that is neither the end nor a slash. In the literal case below, the end
      // of the name fails as well, because pc is not 0 here.
      if (pc == '?') {
        if (name[n] == 0 || name[n] == '/') break;
      } else if (name[n] != pc) {
        break;
      }
      ++n;
      ++p;
    }
  }
  return false;
}

Pattern::FilenameForMatching::FilenameForMatching(const UTF8String& fileName) {
  ReverseAndCanonicalizeForMatching(fileName, canonicalForm);
}

// ---------------------------------------------------------------------------
// Coverage definitions

bool CoverageDefinition::AddMapping(const Pattern& pattern, const Path& path, Pattern& conflictPattern,
                                    Path& conflictPath) {
  // emplace keeps an existing entry. Adding the same pattern with an equal path is accepted and
  // another path is refused; only then are the two conflict arguments written, and the refused
  // path is not added to coveragePaths.
  const auto [where, inserted] = patternMappings.emplace(pattern, path);
  if (!inserted && where->second != path) {
    conflictPattern = where->first;
    conflictPath = where->second;
    return false;
  }
  coveragePaths.insert(path);
  return true;
}

CoverageDefinition::PatternMap::const_iterator CoverageDefinition::FindBestMapping(PatternMap::const_iterator first,
                                                                                   PatternMap::const_iterator end,
                                                                                   const UTF8String& fileName) {
  const Pattern::FilenameForMatching name(fileName);
  auto best = end;
  for (auto it = first; it != end; ++it) {
    const std::string& canonical = it->first.GetCanonicalForm().Units();
    if (best != end && canonical.size() <= best->first.GetCanonicalForm().size()) continue;
    if (Pattern::NameMatchesPattern(name.canonicalForm.c_str(), canonical.c_str())) best = it;
  }
  return best;
}

bool CoverageDefinition::MapFilenameToCoverage(const UTF8String& fileName, Path& coverage) const {
  const auto best = FindBestMapping(patternMappings.begin(), patternMappings.end(), fileName);
  if (best == patternMappings.end()) return false;
  coverage = best->second;
  return true;
}

void CoverageDefinition::MergeFrom(const CoverageDefinition& other) {
  coveragePaths.insert(other.coveragePaths.begin(), other.coveragePaths.end());
  for (const auto& [pattern, path] : other.patternMappings) {
    const auto [where, inserted] = patternMappings.emplace(pattern, path);
    // Here the other side wins a conflict, unlike in AddMapping. The key already present keeps its
    // spelling, and the path it used to map to is not taken out of coveragePaths.
    if (!inserted) where->second = path;
  }
}

CoverageDefinition& CoverageDefinition::GetSystemDefinitions() {
  static CoverageDefinition definitions;
  return definitions;
}

CoverageDefinition& CoverageDefinition::GetUserDefinitions() {
  static CoverageDefinition definitions;
  return definitions;
}

namespace {
constexpr uint64_t kMaxDefinitionFileBytes = 16u << 20;

// Touched at static initialisation, so both exist before any other thread.
const bool sDefinitionsMade = (CoverageDefinition::GetSystemDefinitions(), CoverageDefinition::GetUserDefinitions(), true);

[[noreturn]] void ThrowSyntaxError(const UTF8String& line) {
  throw Formatting::Exception(UTF8String("Syntax error: ^1"), line);
}
}  // namespace

void ParseCoverageDefinitionFromFileContents(const UTF8String& text, CoverageDefinition& definition) {
  std::vector<UTF8String> lines;
  Parsing::Split(text, lines, UTF8String("\n\r"));
  for (const UTF8String& piece : lines) {
    const UTF8String line = Parsing::RemoveWhitespace(piece);
    const std::string& units = line.Units();
    if (units.empty() || units[0] == ':') continue;
    std::vector<std::size_t> quotes;
    for (std::size_t i = 0; i < units.size(); ++i)
      if (units[i] == '"') quotes.push_back(i);
    if (quotes.empty() || quotes.back() != units.size() - 1) ThrowSyntaxError(line);
    auto between = [&units](std::size_t open, std::size_t close) {
      return UTF8String(units.substr(open + 1, close - open - 1));
    };
    if (quotes.size() == 2) {
      definition.coveragePaths.insert(Path(between(quotes[0], quotes[1])));
    } else if (quotes.size() == 4 && Parsing::RemoveWhitespace(between(quotes[1], quotes[2])).Units() == ",") {
      // Path first, pattern second, as in "Coverage/Water", ".../Water/..."; the text between the
      // middle quotes has to reduce to a comma.
      const Path path(between(quotes[0], quotes[1]));
      const Pattern pattern(between(quotes[2], quotes[3]));
      Pattern earlierPattern;
      Path earlierPath;
      // The exception leaves the earlier lines in definition. LoadCoverageDefinitionFromFiles
      // parses each file into a fresh object, so a bad file contributes nothing there.
      if (!definition.AddMapping(pattern, path, earlierPattern, earlierPath))
        throw Formatting::Exception(
            UTF8String("Pattern conflict: \"^1\" defined to be \"^2\", and then \"^3\" defined to be \"^4\""),
            earlierPattern.GetString(), earlierPath.GetString(), pattern.GetString(), path.GetString());
    } else {
      ThrowSyntaxError(line);
    }
  }
}

void LoadCoverageDefinitionFromFiles(const std::vector<UTF8String>& files, CoverageDefinition& definition) {
  // Files in byte-wise order of their full names.
  std::map<UTF8String, CoverageDefinition> loaded;
  for (const UTF8String& file : files) {
    try {
      std::string bytes;
      File::ReadToString(file, bytes, kMaxDefinitionFileBytes);
      MakeUTF8BasedOnBOM(bytes);
      CoverageDefinition parsed;
      ParseCoverageDefinitionFromFileContents(UTF8String(bytes), parsed);
      loaded[file] = std::move(parsed);
    } catch (const std::exception& e) {
      ErrorMessages::Pending::Post(
          Formatting::Substitute(UTF8String("Cannot read ^1: ^2"), File::NameWithoutPath(file), UTF8String(e.what())));
    }
  }

  // The pointers lead into loaded, whose nodes do not move and which is not changed from here on.
  struct FirstDefinition {
    Path path;
    const UTF8String* file;
    const Pattern* pattern;
  };
  std::map<UTF8String, FirstDefinition> table;  // canonical pattern -> its first definition
  std::set<const UTF8String*> rejected;
  for (const auto& [file, parsed] : loaded) {
    for (const auto& [pattern, path] : parsed.patternMappings) {
      // Keyed by canonical form, so spellings that differ in case or slash direction meet in one
      // entry. Files that agree on the path pass.
      const auto [where, inserted] = table.emplace(pattern.GetCanonicalForm(), FirstDefinition{path, &file, &pattern});
      if (inserted || where->second.path == path) continue;
      const FirstDefinition& other = where->second;
      if (rejected.count(&file) || rejected.count(other.file)) continue;
      ErrorMessages::Pending::Post(Formatting::Substitute(
          UTF8String("Cannot read both ^1 and ^2: \"^3\" defined to be \"^4\" in the first file, and \"^5\" is "
                     "defined to be \"^6\" in the second"),
          File::NameWithoutPath(file), File::NameWithoutPath(*other.file), pattern.GetString(), path.GetString(),
          other.pattern->GetString(), other.path.GetString()));
      // Neither side of a reported clash is taken: if two files map one pattern to different
      // paths, both are left out whole, including their other mappings.
      rejected.insert(&file);
      rejected.insert(other.file);
    }
  }

  // Merging waits until the comparison is finished, because a file may be rejected only when a
  // later one is reached.
  for (const auto& [file, parsed] : loaded)
    if (!rejected.count(&file)) definition.MergeFrom(parsed);
}

void LoadCoverageFiles(const UTF8String& folder, CoverageDefinition& definition) {
  std::vector<UTF8String> files;
  File::FindMatchingFiles(files, folder, UTF8String("*.coverages.txt"), File::kFindFiles);
  LoadCoverageDefinitionFromFiles(files, definition);
}

// Both sets are loaded into locals first, so an exception on the way leaves the shared ones
// unchanged. Then the system set is replaced, while the user set is added to and keeps entries
// that are not redefined.
void InitializeCoverageDefinitions() {
  const UTF8String coverages("Coverages");
  CoverageDefinition system, user;
  LoadCoverageFiles(File::Concat(File::GetSpecialFolder(File::kSystemDatabasesFolder), coverages), system);
  LoadCoverageFiles(File::Concat(File::GetSpecialFolder(File::kUserDatabasesFolder), coverages), user);
  CoverageDefinition::GetSystemDefinitions() = std::move(system);
  CoverageDefinition::GetUserDefinitions().MergeFrom(user);
}

// ---------------------------------------------------------------------------
// The outline

UITreeNode* UITreeNode::FindOrAddChildWithPath(const Path& path) {
  // Paths compare ignoring case, so "map" finds a node "Map". The returned node is owned by
  // childNodes and stays put when that vector grows, since only the unique_ptrs move.
  for (const auto& child : childNodes)
    if (child->nodePath == path) return child.get();
  childNodes.push_back(std::make_unique<UITreeNode>(path));
  return childNodes.back().get();
}

void UITreeNode::AddChildrenForPath(const Path& path) {
  std::vector<Path> steps;
  path.GetRootToLeafPaths(steps);
  // The steps start at the first path component, so the node called on acts as the root:
  // "Map/Boundary" puts "Map" under it and "Map/Boundary" under that. Nodes already there are
  // reused.
  UITreeNode* node = this;
  for (const Path& step : steps) node = node->FindOrAddChildWithPath(step);
}

UTF8String UITreeNode::GetDisplayName() const {
  const UTF8String& text = nodePath.GetString();
  const std::size_t slash = text.Units().rfind('/');
  UTF8String name(slash == std::string::npos ? text.Units() : text.Units().substr(slash + 1));
  name.SetTag(text.Tag());
  return name;
}

void UITreeNode::MakeFirstChild(const Path& path) {
  for (std::size_t i = 0; i < childNodes.size(); ++i) {
    if (childNodes[i]->nodePath != path) continue;
    // Rotating keeps the other children in order: A, B, C with C chosen become C, A, B. A path
    // that is no direct child changes nothing.
    if (i > 0) std::rotate(childNodes.begin(), childNodes.begin() + i, childNodes.begin() + i + 1);
    return;
  }
}

}  // namespace StyleHierarchy

// ---------------------------------------------------------------------------
// Self-tests

namespace StyleHierarchyTesting {

using StyleHierarchy::CoverageDefinition;
using StyleHierarchy::Path;
using StyleHierarchy::PathStringManager;
using StyleHierarchy::Pattern;

void TestPathStringManager() {
  const PathStringManager::Token tfoo1 = PathStringManager::StringToToken(UTF8String("foo"));
  const PathStringManager::Token tfoobar = PathStringManager::StringToToken(UTF8String("foo/bar"));
  const PathStringManager::Token tfoo2 = PathStringManager::StringToToken(UTF8String("foo"));
  const PathStringManager::Token tfoobarcopy = tfoobar;
  TEST_EXPECT(PathStringManager::TokenToString(tfoo1).Units() == "foo");
  TEST_EXPECT(PathStringManager::TokenToString(tfoo2).Units() == "foo");
  TEST_EXPECT(PathStringManager::TokenToString(tfoobar).Units() == "foo/bar");
  TEST_EXPECT(PathStringManager::TokenToString(tfoobarcopy).Units() == "foo/bar");
  // Compares the tokens themselves, since equal texts could also come from two separate entries.
  TEST_EXPECT(std::memcmp(&tfoo1, &tfoo2, sizeof tfoo1) == 0);
}

void TestPath() {
  Path parent("");
  TEST_EXPECT(Path("Foo") == Path("foo"));
  TEST_EXPECT(Path("Foo") != Path("bar"));
  TEST_EXPECT(Path("abc") < Path("DEF"));
  TEST_EXPECT(!(Path("DEF") < Path("abc")));
  TEST_EXPECT(!(Path("abc") < Path("abc")));
  TEST_EXPECT(Path("Foo/Bar/Zoo").GetParent(parent) && parent == Path("Foo/Bar"));
  TEST_EXPECT(!Path("Foo").GetParent(parent));
  std::vector<Path> paths;
  Path("Foo/Bar/Zoo").GetRootToLeafPaths(paths);
  TEST_EXPECT(paths.size() == 3 && paths[0] == Path("Foo") && paths[1] == Path("Foo/Bar") &&
              paths[2] == Path("Foo/Bar/Zoo"));
}

void TestCoverageDefinitionSimple() {
  CoverageDefinition m;
  Pattern cpattern;
  Path cpath, p;
  m.coveragePaths.insert(Path("Coverage/Unrelated"));
  m.coveragePaths.insert(Path("Coverage/Water/River"));
  TEST_EXPECT(m.AddMapping(Pattern(UTF8String(".../Water/...")), Path("Coverage/Water"), cpattern, cpath));
  TEST_EXPECT(m.AddMapping(Pattern(UTF8String(".../Water/...")), Path("Coverage/Water"), cpattern, cpath));
  TEST_EXPECT(!m.AddMapping(Pattern(UTF8String(".../Water/...")), Path("Coverage/Drowning"), cpattern, cpath));
  TEST_EXPECT(cpattern.GetString().Units() == ".../Water/...");
  TEST_EXPECT(cpath.GetString().Units() == "Coverage/Water");
  TEST_EXPECT(m.AddMapping(Pattern(UTF8String(".../Water/River*/...")), Path("Coverage/Water/River"), cpattern, cpath));
  const std::vector<Path> coverages(m.coveragePaths.begin(), m.coveragePaths.end());
  TEST_EXPECT(coverages.size() == 3 && coverages[0].GetString().Units() == "Coverage/Unrelated" &&
              coverages[1].GetString().Units() == "Coverage/Water" &&
              coverages[2].GetString().Units() == "Coverage/Water/River");
  struct Lookup {
    const char* fileName;
    const char* coverage;  // null: no mapping
  };
  const Lookup lookups[] = {
      {"c:\\documents and settings\\all users\\application support\\orvelstrande\\databases\\mountains\\big.db",
       nullptr},
      {"/Library/Application Support/Orvelstrande/Databases/Mountains/big.db", nullptr},
      {"c:\\documents and settings\\all users\\application support\\orvelstrande\\databases\\water\\biblical_flood.db",
       "Coverage/Water"},
      {"/Library/Application Support/Orvelstrande/Databases/Water/BiblicalFlood.db", "Coverage/Water"},
      {"c:\\documents and settings\\all users\\application support\\orvelstrande\\databases\\water\\rivers\\mississippi",
       "Coverage/Water/River"},
      {"/Library/Application Support/Orvelstrande/Databases/Water/River/Mississippi", "Coverage/Water/River"},
  };
  for (const Lookup& l : lookups) {
    // Reset so that a result left by the previous row cannot pass.
    p = Path("");
    const bool found = m.MapFilenameToCoverage(UTF8String(l.fileName), p);
    TEST_EXPECT(found == (l.coverage != nullptr));
    if (l.coverage) TEST_EXPECT(p == Path(l.coverage));
  }
}

// Uses unreversed text, which the matcher accepts as well; it only needs name and pattern to run
// the same way.
void TestNameMatchesPattern() {
  const char* compstr = "file-?\?-of-?\?";  // escaped: not a trigraph
  TEST_EXPECT(Pattern::NameMatchesPattern("abc", "abc"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("ab", "abc"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("abcd", "abc"));
  TEST_EXPECT(Pattern::NameMatchesPattern("", "*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("a", "*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("ab", "*"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("a/b", "*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("a/b", "*/*"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("", "??"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("a", "??"));
  TEST_EXPECT(Pattern::NameMatchesPattern("ab", "??"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("abc", "??"));
  TEST_EXPECT(Pattern::NameMatchesPattern("", "..."));
  TEST_EXPECT(Pattern::NameMatchesPattern("a", "..."));
  TEST_EXPECT(Pattern::NameMatchesPattern("ab", "..."));
  TEST_EXPECT(Pattern::NameMatchesPattern("a/b", "..."));
  TEST_EXPECT(Pattern::NameMatchesPattern("a/b", ".../..."));
  TEST_EXPECT(Pattern::NameMatchesPattern("file-23-of-99", "file-*-of-*"));
  TEST_EXPECT(!Pattern::NameMatchesPattern("file-23", "file-*-of-*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("file-23-of-99-of-1234", "file-*-of-*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("file-23-of-99-of-1234", "file-*-of-99*"));
  // The first * has to cover "23-of-99", so this passes only if later occurrences of "-of-" are
  // tried too.
  TEST_EXPECT(Pattern::NameMatchesPattern("file-23-of-99-of-1234", "file-*-of-123*"));
  TEST_EXPECT(Pattern::NameMatchesPattern("file-23-of-99", compstr));
  TEST_EXPECT(!Pattern::NameMatchesPattern("file-3-of-99", compstr));
}

void TestRewriteBadWildcardSequences() {
  const std::pair<const char*, const char*> rows[] = {
      {"a**b/....../d", "a*b/.../d"},
      {"a/...?.../b*?*?c", "a/?.../b??*c"},
      {"a/...*...**/*.../b", "a/.../.../b"},
  };
  for (const auto& [input, result] : rows) {
    UTF8String text(input);
    Pattern::RewriteBadWildcardSequences(text);
    TEST_EXPECT(text.Units() == result);
  }
}

TestCollector::Registrar sPathStringManager("TestPathStringManager", &TestPathStringManager);
TestCollector::Registrar sPath("TestPath", &TestPath);
TestCollector::Registrar sCoverageDefinitionSimple("TestCoverageDefinitionSimple", &TestCoverageDefinitionSimple);
TestCollector::Registrar sNameMatchesPattern("TestNameMatchesPattern", &TestNameMatchesPattern);
TestCollector::Registrar sRewriteBadWildcardSequences("TestRewriteBadWildcardSequences",
                                                      &TestRewriteBadWildcardSequences);

}  // namespace StyleHierarchyTesting

// ---------------------------------------------------------------------------
// The coverage report

namespace StyleHierarchyTesting {

UTF8String DefaultCoverageReportBase() {
  const UTF8String user = File::GetSpecialFolder(File::kUserDatabasesFolder);
  return File::Exist(user) ? user : File::GetSpecialFolder(File::kSystemDatabasesFolder);
}

UTF8String DefaultCoverageReportOutput() {
  return File::Concat(File::Concat(File::GetSpecialFolder(File::kHomeFolder), UTF8String("Desktop")),
                      UTF8String("CoveragesReport.txt"));
}

void CreateDatabaseCoverageReport(const UTF8String& base, const UTF8String& output) {
  std::vector<UTF8String> folders{base}, files;
  const UTF8String all("*");
  while (!folders.empty()) {
    const UTF8String folder = folders.back();
    folders.pop_back();
    File::FindMatchingFiles(files, folder, all, File::kFindFiles);
    std::vector<UTF8String> subfolders;
    File::FindMatchingFiles(subfolders, folder, all, File::kFindFolders);
    // A link to a folder is not entered: a cyclic one would never end the walk.
    std::error_code ec;
    for (const UTF8String& sub : subfolders)
      if (!std::filesystem::is_symlink(std::filesystem::path(sub.Units()), ec)) folders.push_back(sub);
  }
  std::sort(files.begin(), files.end(),
            [](const UTF8String& a, const UTF8String& b) { return a.Units() < b.Units(); });

  typedef CoverageDefinition::PatternMap PatternMap;
  // A copy of the system definitions alone; user mappings play no part. uses and order refer to
  // entries of this copy, so the search below must run over it too.
  const PatternMap mappings = CoverageDefinition::GetSystemDefinitions().patternMappings;
  std::map<const Pattern*, uint32_t> uses;
  for (const auto& mapping : mappings) uses[&mapping.first] = 0;
  std::vector<UTF8String> unmatched;
  std::vector<std::pair<UTF8String, Path>> results;
  for (const UTF8String& file : files) {
    if (VectorDatabaseReader(file).GetDatabaseType() == VectorDatabaseReader::kUnrecognized) continue;
    const auto best = CoverageDefinition::FindBestMapping(mappings.begin(), mappings.end(), file);
    if (best == mappings.end()) {
      unmatched.push_back(file);
    } else {
      ++uses[&best->first];
      results.emplace_back(file, best->second);
    }
  }
  std::vector<PatternMap::const_iterator> order;
  for (auto it = mappings.begin(); it != mappings.end(); ++it) order.push_back(it);
  std::stable_sort(order.begin(), order.end(), [&uses](PatternMap::const_iterator a, PatternMap::const_iterator b) {
    // Ascending, so unused patterns come first; equal counts are ordered by canonical form, which
    // is reversed text and so groups patterns by their endings.
    const uint32_t ua = uses[&a->first], ub = uses[&b->first];
    if (ua != ub) return ua < ub;
    return a->first.GetCanonicalForm().Units() < b->first.GetCanonicalForm().Units();
  });

  std::FILE* out = std::fopen(output.c_str(), "w");
  if (!out) {
    FileFailures::Collector::Note(File::CreatePOSIXException(errno).what());  // the cause, for the line of the write
    throw Formatting::Exception("Can't write result file?");
  }
  std::fputs("Files that matched no pattern:\n\n", out);
  for (const UTF8String& file : unmatched) std::fprintf(out, "%s\n", file.c_str());
  std::fputs("\n\n\n\nPatterns by usage frequency:\n\n", out);
  for (const auto& it : order)
    std::fprintf(out, "%u matches: \"%s\", \"%s\"\n", static_cast<unsigned>(uses[&it->first]),
                 it->second.GetString().c_str(), it->first.GetString().c_str());
  std::fputs("\n\n\n\nFile match results:\n\n", out);
  for (const auto& [file, path] : results) std::fprintf(out, "%s -----> %s\n", file.c_str(), path.GetString().c_str());
  // Stream errors stick, so one test covers all the writes. errno is saved right after it because
  // fclose may change it.
  const bool written = !std::ferror(out);
  const int error = errno;
  // fclose flushes the buffer and can be the first to report a full disk. It stands first in the
  // condition so that the file is closed even after a failed write.
  if (std::fclose(out) != 0 || !written) throw File::CreatePOSIXException(written ? errno : error);
}

void CreateDatabaseCoverageReport() {
  CreateDatabaseCoverageReport(DefaultCoverageReportBase(), DefaultCoverageReportOutput());
}

}  // namespace StyleHierarchyTesting
