#pragma once
// A small stand-in registry for the catalogue and menu tests: named projections of
// chosen classes and families, and synonym lists set by hand.
#include <map>
#include <memory>
#include <vector>

#include "ProjectionHierarchy.h"

class StubDescriptor : public IProjectionDescriptor {
 public:
  explicit StubDescriptor(std::shared_ptr<const IProjectionClass> cls) : fClass(std::move(cls)) {}

 protected:
  UTF8String ParentNameImpl() const override { return UTF8String(); }
  Version GetVersionImpl() const override { return 0; }
  UTF8String FullNameImpl() const override { return UTF8String(); }
  UTF8String MenuNameImpl() const override { return UTF8String(); }
  UTF8String FamilyNameImpl() const override { return UTF8String(); }
  std::shared_ptr<const IProjectionClass> ProjectionClassImpl() const override { return fClass; }
  std::shared_ptr<const AspectList> AspectsImpl() const override { return nullptr; }
  ProjectionFactoryPtr DefaultAspectImpl() const override { return nullptr; }

 private:
  std::shared_ptr<const IProjectionClass> fClass;
};

// A class that is none of the six.
class OtherClass : public IProjectionClass {
 public:
  const UTF8String& Name() const override {
    static const UTF8String name("Other");
    return name;
  }
  bool operator==(const IProjectionClass& other) const override { return &other == this; }
};

struct StubRegistry {
  std::vector<NamedProjectionPtr> named;
  // A name missing here has itself as its one synonym; an empty list stays empty.
  std::map<UTF8String, std::vector<UTF8String>> synonyms;

  StubRegistry& Add(std::shared_ptr<const IProjectionClass> cls, const UTF8String& name, const UTF8String& family = {},
                    const UTF8String& menuName = {}) {
    named.push_back(std::make_shared<const NamedProjection>(NamedProjection{
        std::make_shared<StubDescriptor>(std::move(cls)), {0}, name, menuName.empty() ? name : menuName, family}));
    return *this;
  }
  // Every member of the group gets the same list.
  StubRegistry& Group(const std::vector<UTF8String>& names) {
    for (const UTF8String& name : names) synonyms[name] = names;
    return *this;
  }
  ProjectionHierarchy::Source AsSource() const {
    ProjectionHierarchy::Source source;
    source.namedProjections = [n = named](std::vector<NamedProjectionPtr>& list) { list = n; };
    source.synonyms = [s = synonyms, n = named](const UTF8String& name, std::vector<UTF8String>& list) {
      list.clear();
      const auto found = s.find(name);
      if (found != s.end()) {
        list = found->second;
        return;
      }
      for (const auto& p : n)
        if (p->name == name) list.push_back(name);
    };
    return source;
  }
  std::shared_ptr<ProjectionHierarchy::Root> Build() const { return ProjectionHierarchy::ConstructFrom(AsSource()); }
};
