#pragma once
// Style paths ("Coverage/Drainage/River"), interned once for the whole run and
// compared ignoring ASCII letter case; file-name patterns and the coverage
// definitions that map database files to coverage paths; the outline tree of
// style paths.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "UTFString.h"

class PersistOStream;
class PersistIStream;

namespace StyleHierarchy {

// The process-wide intern table of style-path texts. Tokens are never freed.
class PathStringManager {
 public:
  typedef const UTF8String* Token;
  // The one shared copy of the text (letter case and tag word significant).
  static Token StringToToken(const UTF8String& text);
  static const UTF8String& TokenToString(Token token) { return *token; }
};

class Path {
 public:
  Path();  // the empty path
  Path(const UTF8String& text);
  Path(const char* text);

  const UTF8String& GetString() const { return PathStringManager::TokenToString(token); }
  PathStringManager::Token GetToken() const { return token; }

  // The text before the last '/'; false (and parent unchanged) without one.
  bool GetParent(Path& parent) const;
  // True when this path is prefix itself or lies below it.
  bool StartsWith(const Path& prefix) const;
  // Every prefix ending before a '/', from the root, then the path itself.
  void GetRootToLeafPaths(std::vector<Path>& paths) const;

  // ASCII letter case ignored, whatever the process locale.
  bool operator==(const Path& o) const { return Compare(o) == 0; }
  bool operator!=(const Path& o) const { return Compare(o) != 0; }
  bool operator<(const Path& o) const { return Compare(o) < 0; }

 private:
  int Compare(const Path& o) const;

  PathStringManager::Token token;
};

PersistOStream& operator<<(PersistOStream& os, const Path& path);
PersistIStream& operator>>(PersistIStream& is, Path& path);

// A wildcard pattern over database file names: '*' within one component, '?'
// one character other than '/', "..." across components; letters match in any
// case and backslash is the same separator as '/'.
class Pattern {
 public:
  Pattern() = default;
  explicit Pattern(const UTF8String& text);

  const UTF8String& GetString() const { return patternText; }
  const UTF8String& GetCanonicalForm() const { return canonicalForm; }
  bool operator<(const Pattern& o) const { return canonicalForm < o.canonicalForm; }

  // Appends the bytes of text last to first, backslash as '/', ASCII capitals lowered.
  static void ReverseAndCanonicalizeForMatching(const UTF8String& text, UTF8String& out);
  static void RewriteBadWildcardSequences(UTF8String& text);
  // Both arguments in canonical form. Past 1000 examined states the matcher
  // prints a line and answers false.
  static bool NameMatchesPattern(const char* name, const char* pattern);

  // The canonical form of a file name, folders included.
  struct FilenameForMatching {
    explicit FilenameForMatching(const UTF8String& fileName);
    UTF8String canonicalForm;
  };

 private:
  UTF8String patternText;
  UTF8String canonicalForm;
};

class CoverageDefinition {
 public:
  typedef std::map<Pattern, Path> PatternMap;

  // False, with the mapping in the way copied out, when the pattern is mapped to another path.
  bool AddMapping(const Pattern& pattern, const Path& path, Pattern& conflictPattern, Path& conflictPath);
  bool MapFilenameToCoverage(const UTF8String& fileName, Path& coverage) const;
  static PatternMap::const_iterator FindBestMapping(PatternMap::const_iterator first, PatternMap::const_iterator end,
                                                    const UTF8String& fileName);
  void MergeFrom(const CoverageDefinition& other);

  static CoverageDefinition& GetSystemDefinitions();
  static CoverageDefinition& GetUserDefinitions();

  std::set<Path> coveragePaths;
  PatternMap patternMappings;
};

// Raises Formatting::Exception at the first bad line; the lines before it stay added.
void ParseCoverageDefinitionFromFileContents(const UTF8String& text, CoverageDefinition& definition);
// Posts what cannot be read or conflicts, and merges the rest; raises nothing for bad files.
void LoadCoverageDefinitionFromFiles(const std::vector<UTF8String>& files, CoverageDefinition& definition);
// The "*.coverages.txt" files of the folder; a missing folder gives nothing.
void LoadCoverageFiles(const UTF8String& folder, CoverageDefinition& definition);
// Once at launch: the system and user definitions from their "Coverages" folders.
void InitializeCoverageDefinitions();

// The outline of style paths behind the databases and line-styles dialogs.
class UITreeNode {
 public:
  explicit UITreeNode(const Path& path = Path()) : nodePath(path) {}
  UITreeNode(const UITreeNode&) = delete;
  UITreeNode& operator=(const UITreeNode&) = delete;

  UITreeNode* FindOrAddChildWithPath(const Path& path);
  void AddChildrenForPath(const Path& path);
  UTF8String GetDisplayName() const;
  void MakeFirstChild(const Path& path);

  Path nodePath;
  std::vector<std::unique_ptr<UITreeNode>> childNodes;
};

}  // namespace StyleHierarchy

// Developer reports of the Test menu.
namespace StyleHierarchyTesting {

// The folder the report walks by default: the user's databases folder when it
// exists, else the local one.
UTF8String DefaultCoverageReportBase();
// "<home>/Desktop/CoveragesReport.txt".
UTF8String DefaultCoverageReportOutput();
// How the system coverage definitions classify the vector databases under base:
// unmatched files, patterns by use, and each matched file's coverage. Symbolic
// links to folders are not entered. Throws "Can't write result file?" when the
// output cannot be opened; nothing is written when a database cannot be read.
void CreateDatabaseCoverageReport(const UTF8String& base, const UTF8String& output);
// The report with the defaults above, as the Test menu's dialog offers them.
void CreateDatabaseCoverageReport();

}  // namespace StyleHierarchyTesting
