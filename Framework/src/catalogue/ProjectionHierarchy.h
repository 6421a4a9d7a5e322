#pragma once
// The projection catalogue: every named projection of the registry arranged under
// the six projection classes and their families, each level sorted in the order
// users read names in (embedded decimal and Roman numbers compare by value). A
// catalogue is built afresh on every call and belongs to the caller; it has no
// locks and serves one thread.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ProjectionManager.h"
#include "UTFString.h"

namespace ProjectionHierarchy {

class Root;
class Class;
class Family;
class Projection;

// What a catalogue is built from: the named projections and the synonym lists.
// The tree keeps its source for the synonym look-ups of its listings and menus.
struct Source {
  std::function<void(std::vector<NamedProjectionPtr>&)> namedProjections;
  std::function<void(const UTF8String&, std::vector<UTF8String>&)> synonyms;
};
// The current projection registry.
Source RegistrySource();

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(const UTF8String& localizedName) : fLocalizedName(localizedName) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual UTF8String GetCanonicalName() const = 0;
  const UTF8String& GetLocalizedName() const { return fLocalizedName; }

  // True when a's localized name sorts strictly before b's.
  static bool UIOrder(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  // The same order on two names.
  static bool UIOrder(const UTF8String& a, const UTF8String& b);

  // This node as its type; null for another type. std::bad_weak_ptr when no shared
  // pointer owns the node.
  std::shared_ptr<ProjectionHierarchy::Root> Root();
  std::shared_ptr<ProjectionHierarchy::Class> Class();
  std::shared_ptr<ProjectionHierarchy::Family> Family();
  std::shared_ptr<ProjectionHierarchy::Projection> Projection();

 private:
  UTF8String fLocalizedName;
};

// The children of a node in display order, and by localized and by canonical name
// (byte order). A duplicate name is an assertion: the child stays in the vector and
// the earlier one in that map.
template <class T>
class ContainerOf {
 public:
  virtual ~ContainerOf() = default;
  void Add(const std::shared_ptr<T>& child);

  std::vector<std::shared_ptr<T>> fChildren;
  std::map<UTF8String, std::shared_ptr<T>> fByLocalizedName;
  std::map<UTF8String, std::shared_ptr<T>> fByCanonicalName;
};

class FamilyOrProjection : public Object {
 public:
  using Object::Object;
};

class Projection : public FamilyOrProjection {
 public:
  Projection(NamedProjectionPtr named, std::shared_ptr<const Source> source)
      : FamilyOrProjection(named->menuName), fNamedProjection(std::move(named)), fSource(std::move(source)) {}
  UTF8String GetCanonicalName() const override { return fNamedProjection->name; }
  const NamedProjectionPtr& GetNamedProjection() const { return fNamedProjection; }
  // The synonyms of the projection's name in the registry the tree was built from.
  void Synonyms(std::vector<UTF8String>& list) const { fSource->synonyms(fNamedProjection->name, list); }

 private:
  NamedProjectionPtr fNamedProjection;
  std::shared_ptr<const Source> fSource;
};

class Family : public FamilyOrProjection, public ContainerOf<ProjectionHierarchy::Projection> {
 public:
  explicit Family(const UTF8String& name) : FamilyOrProjection(name), fCanonicalName(name) {}
  UTF8String GetCanonicalName() const override { return fCanonicalName; }

 private:
  UTF8String fCanonicalName;
};

class Class : public Object, public ContainerOf<FamilyOrProjection> {
 public:
  explicit Class(std::shared_ptr<const IProjectionClass> projectionClass)
      : Object(projectionClass->Name()), fProjectionClass(std::move(projectionClass)) {}
  UTF8String GetCanonicalName() const override { return fProjectionClass->Name(); }
  const std::shared_ptr<const IProjectionClass>& GetProjectionClass() const { return fProjectionClass; }

 private:
  std::shared_ptr<const IProjectionClass> fProjectionClass;
};

class Root : public Object, public ContainerOf<ProjectionHierarchy::Class> {
 public:
  explicit Root(std::shared_ptr<const Source> source) : Object("All projections"), fSource(std::move(source)) {}
  UTF8String GetCanonicalName() const override { return "All Projections"; }
  // The synonyms of a name in the registry the tree was built from.
  void Synonyms(const UTF8String& name, std::vector<UTF8String>& list) const { fSource->synonyms(name, list); }
  const std::shared_ptr<const Source>& GetSource() const { return fSource; }

 private:
  std::shared_ptr<const Source> fSource;
};

// A new catalogue of the current registry; inconsistent synonym lists are shown to
// the user and the build goes on.
std::shared_ptr<Root> ConstructCurrent();
std::shared_ptr<Root> ConstructFrom(const Source& source);

// Appends one name per synonym group (its first synonym) in catalogue order, leaving
// out the groups of the excluded names (exclude may be null).
void GetOrderedUniqueFullNames(const std::shared_ptr<Root>& root, std::vector<UTF8String>& out,
                               const std::vector<UTF8String>* exclude);
void GetClassOrderedUniqueFullnames(const std::shared_ptr<Class>& cls, std::vector<UTF8String>& out,
                                    std::set<UTF8String>& seen);
void GetFamilyOrProjectionOrderedUniqueFullNames(const std::shared_ptr<FamilyOrProjection>& node,
                                                 std::vector<UTF8String>& out, std::set<UTF8String>& seen);

// The catalogued projection of that canonical name (synonyms are not consulted), or
// null. On success stores its class and family (null directly under the class)
// through the out-pointers that are given; otherwise leaves them alone.
std::shared_ptr<Projection> FindByFullName(const std::shared_ptr<Root>& root, const UTF8String& name,
                                           std::shared_ptr<Class>* cls, std::shared_ptr<Family>* family);

}  // namespace ProjectionHierarchy
