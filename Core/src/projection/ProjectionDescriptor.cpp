// Projection descriptors, preset descriptors and the list of descriptor makers.
#include "ProjectionDescriptor.h"

#include <stdexcept>

// Describes registered projections and presets, and gathers the makers that build such
// descriptors. A projection's descriptor keeps the aspect list it is given, which the derived
// constructor fills, and takes its default aspect from the front of that list. A preset instead
// holds one factory and wraps it in a list on request. Registration stores makers without running
// them, and the list they go into is the one handed out for reading.
ProjectionDescriptor::ProjectionDescriptor(Version version, const UTF8String& fullName, const UTF8String& menuName,
                                           const UTF8String& familyName,
                                           std::shared_ptr<const IProjectionClass> projectionClass,
                                           std::shared_ptr<AspectList> aspects)
    : fVersion(version),
      fFullName(fullName),
      fMenuName(menuName),
      fFamilyName(familyName),
      fClass(std::move(projectionClass)),
      fAspects(std::move(aspects)) {}

ProjectionFactoryPtr ProjectionDescriptor::DefaultAspectImpl() const {
  // A null list is reported like an empty one, before Nth could be reached through a null pointer.
  if (!fAspects || fAspects->Count() == 0)
    throw std::range_error("aspect list is empty; cannot retrieve first element");
  return fAspects->Nth(0);
}

// The parent must not be null. Its name and class are read here and the parent itself is not kept,
// so a preset does not extend its parent's life.
SpecializationDescriptor::SpecializationDescriptor(Version version, const UTF8String& fullName,
                                                   const UTF8String& menuName, const UTF8String& familyName,
                                                   const ProjectionDescriptorPtr& parent, ProjectionFactoryPtr factory)
    : fVersion(version),
      fFullName(fullName),
      fMenuName(menuName),
      fFamilyName(familyName),
      fParentName(parent->FullName()),
      fFactory(std::move(factory)),
      fClass(parent->ProjectionClass()) {}

std::shared_ptr<const AspectList> SpecializationDescriptor::AspectsImpl() const {
  auto aspects = std::make_shared<AspectList>();
  aspects->Add(fFactory);
  return aspects;
}

ProjectionNameListPtr AltNames(const char* n1, const char* n2, const char* n3, const char* n4, const char* n5,
                               const char* n6, const char* n7, const char* n8, const char* n9, const char* n10,
                               const char* n11, const char* n12) {
  auto names = std::make_shared<ProjectionNameList>();
  // A gap ends the list: "A", null, "B" gives just "A". A null first argument gives an empty list,
  // not a null pointer.
  for (const char* name : {n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12}) {
    if (!name) break;
    names->push_back(UTF8String(name));
  }
  return names;
}

namespace {
// Created on first use, so that registration works in any order of static initialisation.
ProjectionDescriptorMakers& Makers() {
  static ProjectionDescriptorMakers makers;
  return makers;
}
}  // namespace

bool ProjectionDescriptors::Register(ProjectionDescriptorMaker maker) {
  Makers().push_back(std::move(maker));
  return true;
}

bool ProjectionDescriptors::RegisterFamily(const ProjectionDescriptorMakers& makers,
                                           std::span<const PersistableClass> classes) {
  // Register takes its argument by value, so the list gets copies and the caller's table may go
  // away afterwards.
  for (const ProjectionDescriptorMaker& maker : makers) Register(maker);
  for (const PersistableClass& c : classes) IPersistable::RegisterPersistableObjectClass(ClassID(c.id), c.reader);
  return true;
}

// This is the live list, not a snapshot: a later Register may reallocate it and invalidate
// iterators and element references taken from it.
const ProjectionDescriptorMakers& GetProjectionDescriptorFunctions() { return Makers(); }
