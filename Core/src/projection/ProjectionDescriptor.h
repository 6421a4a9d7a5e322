#pragma once
// Descriptors of registered projections (names, version, class and one factory
// per aspect), the descriptors of presets, which wrap one re-initialised
// factory of a parent, and the list of descriptor makers that families fill
// from their static initialisers.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "AspectList.h"
#include "IPersistable.h"
#include "ProjectionClass.h"
#include "ProjectionFactory.h"
#include "UTFString.h"

// Immutable once built; shared between threads.
class IProjectionDescriptor {
 public:
  typedef uint16_t Version;

  virtual ~IProjectionDescriptor() = default;

  // Empty for a projection that is not a preset.
  UTF8String ParentName() const { return ParentNameImpl(); }
  Version GetVersion() const { return GetVersionImpl(); }
  // The projection's key in the registry.
  UTF8String FullName() const { return FullNameImpl(); }
  UTF8String MenuName() const { return MenuNameImpl(); }
  UTF8String FamilyName() const { return FamilyNameImpl(); }
  std::shared_ptr<const IProjectionClass> ProjectionClass() const { return ProjectionClassImpl(); }
  std::shared_ptr<const AspectList> Aspects() const { return AspectsImpl(); }
  ProjectionFactoryPtr DefaultAspect() const { return DefaultAspectImpl(); }

 protected:
  virtual UTF8String ParentNameImpl() const = 0;
  virtual Version GetVersionImpl() const = 0;
  virtual UTF8String FullNameImpl() const = 0;
  virtual UTF8String MenuNameImpl() const = 0;
  virtual UTF8String FamilyNameImpl() const = 0;
  virtual std::shared_ptr<const IProjectionClass> ProjectionClassImpl() const = 0;
  virtual std::shared_ptr<const AspectList> AspectsImpl() const = 0;
  virtual ProjectionFactoryPtr DefaultAspectImpl() const = 0;
};
typedef std::shared_ptr<const IProjectionDescriptor> ProjectionDescriptorPtr;

// A family's descriptor class fills the aspect list in its constructor.
class ProjectionDescriptor : public IProjectionDescriptor {
 public:
  ProjectionDescriptor(Version version, const UTF8String& fullName, const UTF8String& menuName,
                       const UTF8String& familyName, std::shared_ptr<const IProjectionClass> projectionClass,
                       std::shared_ptr<AspectList> aspects);
  ~ProjectionDescriptor() override = default;

 protected:
  UTF8String ParentNameImpl() const override { return UTF8String(); }
  Version GetVersionImpl() const override { return fVersion; }
  UTF8String FullNameImpl() const override { return fFullName; }
  UTF8String MenuNameImpl() const override { return fMenuName; }
  UTF8String FamilyNameImpl() const override { return fFamilyName; }
  std::shared_ptr<const IProjectionClass> ProjectionClassImpl() const override { return fClass; }
  std::shared_ptr<const AspectList> AspectsImpl() const override { return fAspects; }
  // Aspect 0; a range error for an empty list. The list's cursor is not touched.
  ProjectionFactoryPtr DefaultAspectImpl() const override;

  // For the constructor of the derived descriptor only.
  const std::shared_ptr<AspectList>& AspectsToFill() const { return fAspects; }

 private:
  Version fVersion;
  UTF8String fFullName, fMenuName, fFamilyName;
  std::shared_ptr<const IProjectionClass> fClass;
  std::shared_ptr<AspectList> fAspects;
};

// A preset: one factory, with the parent's full name and class taken when made.
class SpecializationDescriptor : public IProjectionDescriptor {
 public:
  SpecializationDescriptor(Version version, const UTF8String& fullName, const UTF8String& menuName,
                           const UTF8String& familyName, const ProjectionDescriptorPtr& parent,
                           ProjectionFactoryPtr factory);
  ~SpecializationDescriptor() override = default;

 protected:
  UTF8String ParentNameImpl() const override { return fParentName; }
  Version GetVersionImpl() const override { return fVersion; }
  UTF8String FullNameImpl() const override { return fFullName; }
  UTF8String MenuNameImpl() const override { return fMenuName; }
  UTF8String FamilyNameImpl() const override { return fFamilyName; }
  std::shared_ptr<const IProjectionClass> ProjectionClassImpl() const override { return fClass; }
  // A new list of the one factory on every call.
  std::shared_ptr<const AspectList> AspectsImpl() const override;
  ProjectionFactoryPtr DefaultAspectImpl() const override { return fFactory; }

 private:
  Version fVersion;
  UTF8String fFullName, fMenuName, fFamilyName, fParentName;
  ProjectionFactoryPtr fFactory;
  std::shared_ptr<const IProjectionClass> fClass;
};

// The names up to the first null argument, with tag word 0.
ProjectionNameListPtr AltNames(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr,
                               const char* n4 = nullptr, const char* n5 = nullptr, const char* n6 = nullptr,
                               const char* n7 = nullptr, const char* n8 = nullptr, const char* n9 = nullptr,
                               const char* n10 = nullptr, const char* n11 = nullptr, const char* n12 = nullptr);

typedef std::function<ProjectionDescriptorPtr()> ProjectionDescriptorMaker;
typedef std::vector<ProjectionDescriptorMaker> ProjectionDescriptorMakers;

namespace ProjectionDescriptors {
// Appends a maker to the process-wide list; for static initialisers only, as a
// registry already built does not see later makers. Returns true.
bool Register(ProjectionDescriptorMaker maker);

// A persistable class of a family: its identifier and the reader that rebuilds it.
struct PersistableClass {
  const char* id;
  IPersistable::Factory reader;
};

// Registers a family's makers in table order, then its persistable classes in
// order; for static initialisers only. Returns true.
bool RegisterFamily(const ProjectionDescriptorMakers& makers, std::span<const PersistableClass> classes = {});
}  // namespace ProjectionDescriptors

// The registered makers, in registration order.
const ProjectionDescriptorMakers& GetProjectionDescriptorFunctions();
