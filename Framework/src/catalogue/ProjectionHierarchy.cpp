/*
 * Builds a tree of classes, families and projections from a Source, then lists and searches it.
 * ConstructFrom first checks the synonym lists, then creates the classes, lets AddProjection hang
 * the projections under their class or family, and sorts the child vectors last. ContainerOf::Add
 * fills the maps used for look-ups by name, while the listings walk the sorted vectors. The
 * listing functions hand one set of seen names down the tree, so a synonym group met in one class
 * is not listed again in another. UIOrder supplies the display order and reads embedded numbers
 * through get_numeric.
 */
#include "ProjectionHierarchy.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "CoreUIAlerts.h"
#include "ErrorMessages.h"
#include "VrmAssert.h"

namespace ProjectionHierarchy {

namespace {

// With kNone the cursor has not moved and the value has not been written.
enum NumericKind { kNone = 0, kDecimal = 1, kRoman = 2 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsRomanLetter(char c) {
  switch (ToUpper(c)) {
    case 'C':
    case 'D':
    case 'I':
    case 'L':
    case 'M':
    case 'V':
    case 'X':
      return true;
    default:
      return false;
  }
}

// Callers test the letter with IsRomanLetter first, whose set must match the cases here; other
// input throws. Both cases of a letter give the same value.
uint32_t translate_roman_letter(int letter) {
  switch (ToUpper(static_cast<char>(letter))) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      throw std::invalid_argument("Only letters composing Roman numerals were supposed to be sent in here");
  }
}

// Reads a decimal run or a Roman numeral standing on its own at the cursor, which
// moves past it; the cursor stays for anything else.
NumericKind get_numeric(const char** cursor, uint32_t& value) {
  const char* p = *cursor;
  if (*p == 0) return kNone;
  if (IsDigit(*p)) {
    uint32_t v = 0;
    for (; IsDigit(*p); ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    *cursor = p;
    value = v;
    return kDecimal;
  }
  if (!IsRomanLetter(*p)) return kNone;
  const char* end = p;
  while (*end && IsRomanLetter(*end)) ++end;
  if (IsUpper(*end) || IsLower(*end) || IsDigit(*end)) return kNone;  // part of a word
  // A numeral must be of one case throughout: "IV" and "iv" are both read as 4, but "Iv" is left
  // to the character comparison.
  const bool upper = std::all_of(p, end, IsUpper);
  const bool lower = std::all_of(p, end, IsLower);
  if (!upper && !lower) return kNone;
  uint32_t v = 0;
  for (const char* q = p; q < end;) {
    const uint32_t current = translate_roman_letter(*q);
    const uint32_t next = q + 1 < end ? translate_roman_letter(q[1]) : 0;
    if (current < next) {
      v += next - current;
      q += 2;
    } else {
      v += current;
      ++q;
    }
  }
  *cursor = end;
  value = v;
  return kRoman;
}

UTF8String Joined(const std::vector<UTF8String>& list) {
  UTF8String out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += list[i];
  }
  return out;
}

UTF8String Quoted(const UTF8String& name) { return UTF8String("\"") + name + "\""; }

// Every name must be among its own synonyms, and all synonyms of a group must give
// the same list.
void CheckSynonyms(const Source& source, const std::vector<NamedProjectionPtr>& named) {
  for (const NamedProjectionPtr& projection : named) {
    const UTF8String& name = projection->name;
    std::vector<UTF8String> list;
    source.synonyms(name, list);
    if (std::find(list.begin(), list.end(), name) == list.end())
      CoreUI::Fail("ProjectionSynonyms(" + Quoted(name) + ") didn't return argument.  Returned:\n" + Joined(list));
    for (const UTF8String& synonym : list) {
      if (synonym == name) continue;
      std::vector<UTF8String> other;
      source.synonyms(synonym, other);
      // Comparing vectors compares the order as well as the names. The order matters because the
      // listings take the first synonym as the name of the whole group.
      if (other != list)
        CoreUI::Fail("ProjectionSynonyms output differs between synonyms:\nProjectionSynonyms(" + Quoted(name) +
                     ") returns: " + Joined(list) + "\nBut ProjectionSynonyms(" + Quoted(synonym) +
                     ") returns: " + Joined(other));
    }
  }
}

// Finds the class by name, so the classes must already be in the root. A projection of an unknown
// class is asserted and left out; one without a family name goes directly under the class, and the
// others go under a family that the first of them creates.
void AddProjection(const NamedProjectionPtr& named, const std::shared_ptr<ProjectionHierarchy::Root>& root) {
  const auto found = root->fByCanonicalName.find(named->descriptor->ProjectionClass()->Name());
  if (found == root->fByCanonicalName.end()) {
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Projection with unrecognized class");
    return;
  }
  const std::shared_ptr<ProjectionHierarchy::Class>& cls = found->second;
  auto node = std::make_shared<ProjectionHierarchy::Projection>(named, root->GetSource());
  if (named->family.empty()) {
    cls->Add(node);
    return;
  }
  std::shared_ptr<ProjectionHierarchy::Family> family;
  const auto existing = cls->fByCanonicalName.find(named->family);
  // The class map holds families and projections together, so the child found may be a projection,
  // for which Family() gives null.
  if (existing != cls->fByCanonicalName.end()) family = existing->second->Family();
  if (!family) {
    family = std::make_shared<ProjectionHierarchy::Family>(named->family);
    cls->Add(family);
  }
  family->Add(node);
}

// Reorders the vector only; the maps keep their byte order and go on pointing to the same nodes.
template <class T>
void SortChildren(ContainerOf<T>& container) {
  // Stable, so that a comparison that is not a strict order cannot upset the sort.
  std::stable_sort(container.fChildren.begin(), container.fChildren.end(),
                   [](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return Object::UIOrder(a, b); });
}

// The result shares ownership with the pointers that already hold the node, so it keeps the node
// alive on its own.
template <class Node>
std::shared_ptr<Node> Cast(Object* object) {
  return std::dynamic_pointer_cast<Node>(object->shared_from_this());
}

}  // namespace

Source RegistrySource() {
  Source source;
  source.namedProjections = [](std::vector<NamedProjectionPtr>& list) { GetAllNamedProjections(list); };
  source.synonyms = [](const UTF8String& name, std::vector<UTF8String>& list) { ProjectionSynonyms(name, list); };
  return source;
}

bool Object::UIOrder(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) {
  return UIOrder(a->GetLocalizedName(), b->GetLocalizedName());
}

bool Object::UIOrder(const UTF8String& aName, const UTF8String& bName) {
  const char* a = aName.c_str();
  const char* b = bName.c_str();
  // An empty name sorts before any other, and two empty names are equal. The loop below can then
  // rely on a not being at its end when a round starts.
  if (*a == 0) return *b != 0;
  for (;;) {
    if (*b == 0) return false;
    uint32_t va = 0, vb = 0;
    const NumericKind ka = get_numeric(&a, va);
    const NumericKind kb = get_numeric(&b, vb);
    // Where only one name has a number at this place, that name comes first.
    if ((ka != kNone) != (kb != kNone)) return ka != kNone;
    if (ka != kNone) {
      if (va != vb) return va < vb;
    } else {
      // As signed values the bytes from 0x80 up are negative, so non-ASCII characters sort before
      // ASCII ones, whatever the signedness of plain char on the platform.
      const auto ca = static_cast<signed char>(ToUpper(*a));
      const auto cb = static_cast<signed char>(ToUpper(*b));
      if (ca != cb) return ca < cb;
      ++a;
      ++b;
    }
    // A name that is the beginning of the other comes first. If both end here the answer is false
    // in both directions, which a sort takes as equal.
    if (*a == 0) return *b != 0;
  }
}

std::shared_ptr<ProjectionHierarchy::Root> Object::Root() { return Cast<ProjectionHierarchy::Root>(this); }
std::shared_ptr<ProjectionHierarchy::Class> Object::Class() { return Cast<ProjectionHierarchy::Class>(this); }
std::shared_ptr<ProjectionHierarchy::Family> Object::Family() { return Cast<ProjectionHierarchy::Family>(this); }
std::shared_ptr<ProjectionHierarchy::Projection> Object::Projection() {
  return Cast<ProjectionHierarchy::Projection>(this);
}

template <class T>
void ContainerOf<T>::Add(const std::shared_ptr<T>& child) {
  fChildren.push_back(child);
  if (!fByLocalizedName.emplace(child->GetLocalizedName(), child).second)
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Projection hierarchy items with duplicate localized names");
  if (!fByCanonicalName.emplace(child->GetCanonicalName(), child).second)
    ASSERTION_FAILED(VrmSourcePath(__FILE__), __LINE__, "Projection hierarchy items with duplicate canonical names");
}

// The body of Add is in this source file, so its instantiations have to be made here; a container
// of another child type needs its own line.
template class ContainerOf<ProjectionHierarchy::Class>;
template class ContainerOf<FamilyOrProjection>;
template class ContainerOf<ProjectionHierarchy::Projection>;

std::shared_ptr<ProjectionHierarchy::Root> ConstructCurrent() { return ConstructFrom(RegistrySource()); }

std::shared_ptr<ProjectionHierarchy::Root> ConstructFrom(const Source& source) {
  try {
    std::vector<NamedProjectionPtr> named;
    // This list serves the check only. The tree is built from a second reading below, outside the
    // try block, so an error thrown there goes to the caller.
    source.namedProjections(named);
    CheckSynonyms(source, named);
  } catch (const ProjectionManagerError& e) {
    ErrorMessages::FatalErrorExit(ErrorMessages::StringFromException(e));
  }

  // The root and every projection share this one copy of the source, so synonym look-ups work
  // after the caller's Source is gone.
  auto root = std::make_shared<ProjectionHierarchy::Root>(std::make_shared<const Source>(source));
  // The classes must exist before AddProjection looks them up by name. The root's children are not
  // sorted afterwards, so this list fixes the order of the classes.
  for (auto make : {NewCylindric, NewPseudocylindric, NewConic, NewAzimuthal, NewLenticular, NewMiscellaneous})
    root->Add(std::make_shared<ProjectionHierarchy::Class>(make()));

  std::vector<NamedProjectionPtr> named;
  source.namedProjections(named);
  for (const NamedProjectionPtr& projection : named) AddProjection(projection, root);

  // Sorting waits until all children are in, because Add appends at the end of the vector. Family
  // members are sorted separately from the class's own children.
  for (const auto& cls : root->fChildren) {
    SortChildren(*cls);
    for (const auto& child : cls->fChildren)
      if (auto family = child->Family()) SortChildren(*family);
  }
  return root;
}

// A family is expanded in place, member by member, through a recursive call, so its projections
// appear at the family's position in the class.
void GetFamilyOrProjectionOrderedUniqueFullNames(const std::shared_ptr<FamilyOrProjection>& node,
                                                 std::vector<UTF8String>& out, std::set<UTF8String>& seen) {
  if (auto family = node->Family()) {
    for (const auto& projection : family->fChildren) GetFamilyOrProjectionOrderedUniqueFullNames(projection, out, seen);
    return;
  }
  auto projection = node->Projection();
  if (!projection) return;
  std::vector<UTF8String> list;
  projection->Synonyms(list);
  // A name without synonyms stands for itself.
  if (list.empty()) list.push_back(projection->GetCanonicalName());
  // For a group A, B with B met first, A is written and both names are marked as seen; when A is
  // met later it is skipped.
  if (!seen.count(list.front())) out.push_back(list.front());
  seen.insert(list.begin(), list.end());
}

void GetClassOrderedUniqueFullnames(const std::shared_ptr<ProjectionHierarchy::Class>& cls,
                                    std::vector<UTF8String>& out, std::set<UTF8String>& seen) {
  for (const auto& child : cls->fChildren) GetFamilyOrProjectionOrderedUniqueFullNames(child, out, seen);
}

void GetOrderedUniqueFullNames(const std::shared_ptr<ProjectionHierarchy::Root>& root, std::vector<UTF8String>& out,
                               const std::vector<UTF8String>* exclude) {
  std::set<UTF8String> seen;
  // Marking the whole group of each excluded name as seen beforehand keeps the group out,
  // whichever of its synonyms was given.
  if (exclude)
    for (const UTF8String& name : *exclude) {
      std::vector<UTF8String> list;
      root->Synonyms(name, list);
      seen.insert(list.begin(), list.end());
    }
  for (const auto& cls : root->fChildren) GetClassOrderedUniqueFullnames(cls, out, seen);
}

std::shared_ptr<ProjectionHierarchy::Projection> FindByFullName(const std::shared_ptr<ProjectionHierarchy::Root>& root,
                                                                const UTF8String& name,
                                                                std::shared_ptr<ProjectionHierarchy::Class>* cls,
                                                                std::shared_ptr<ProjectionHierarchy::Family>* family) {
  for (const auto& c : root->fChildren)
    for (const auto& child : c->fChildren) {
      std::shared_ptr<ProjectionHierarchy::Projection> hit;
      std::shared_ptr<ProjectionHierarchy::Family> inFamily = child->Family();
      // Only the members of a family are compared; a family whose own name equals the wanted one
      // is not a hit.
      if (inFamily) {
        const auto found = inFamily->fByCanonicalName.find(name);
        if (found != inFamily->fByCanonicalName.end()) hit = found->second;
      } else if (child->GetCanonicalName().Units() == name.Units()) {
        hit = child->Projection();
      }
      if (!hit) continue;
      // The out-pointers are written only after a hit, and the first one in catalogue order ends
      // the search.
      if (cls) *cls = c;
      if (family) *family = inFamily;
      return hit;
    }
  return nullptr;
}

}  // namespace ProjectionHierarchy
