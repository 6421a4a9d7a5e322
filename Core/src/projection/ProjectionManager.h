#pragma once
// The registry of projections by name. It is built once, on the first look-up,
// by running the registered descriptor makers, and indexes each descriptor
// under its full name and the monikers of its aspects.
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ProjectionDescriptor.h"

class Datum;

enum ProjectionManagerErrors : uint32_t {
  eDuplicateProjectionName = 0,
  eNoProjectionByThatName = 1,
  eProjectionSetupReentrance = 2,
};

class ProjectionManagerError : public std::exception {
 public:
  ProjectionManagerError(ProjectionManagerErrors code, const UTF8String& name);
  ProjectionManagerErrors Code() const noexcept { return fCode; }
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  ProjectionManagerErrors fCode;
  std::string fMessage;
};

// A registry entry: the descriptor and the aspects a name stands for.
struct NamedProjection {
  ProjectionDescriptorPtr descriptor;
  // Indices into the descriptor's aspects, in the order found; one may repeat.
  std::vector<uint64_t> aspects;
  // The key, without a family prefix.
  UTF8String name;
  UTF8String menuName;
  UTF8String family;
};
typedef std::shared_ptr<const NamedProjection> NamedProjectionPtr;

class ProjectionRegistry {
 public:
  // The makers are read when the registry is first built.
  explicit ProjectionRegistry(std::function<ProjectionDescriptorMakers()> makers);
  explicit ProjectionRegistry(ProjectionDescriptorMakers makers);
  ProjectionRegistry(const ProjectionRegistry&) = delete;
  ProjectionRegistry& operator=(const ProjectionRegistry&) = delete;

  // The process-wide registry of the registered makers.
  static ProjectionRegistry& Instance();
  // The registry being built on this thread, else the process-wide one: a
  // maker's look-ups go to the registry that runs it.
  static ProjectionRegistry& Current();

  // Builds the registry unless it is built. On the building thread a maker's
  // call returns at once; other threads wait for the set-up to end. A failed
  // set-up raises its first error again on every later call.
  void EnsureSetup();

  // Current names first, then names only older versions carry; code 1 when neither has it.
  ProjectionDescriptorPtr GetProjectionByName(const UTF8String& name);
  NamedProjectionPtr GetNamedProjection(const UTF8String& name);
  // A projection of the aspect at that index, with the defaults when no
  // parameters are given, centred at the factory's parametric centre.
  std::shared_ptr<IProjection> GetNamedProjectionPtr(const UTF8String& name, std::shared_ptr<const Datum> datum,
                                                     uint64_t aspectIndex,
                                                     std::shared_ptr<const ProjectionParameterArray> parameters);
  // The current names in name order.
  void GetAllNamedProjections(std::vector<NamedProjectionPtr>& list);
  // Every descriptor, in the order made.
  void GetAllProjectionDescriptors(std::vector<ProjectionDescriptorPtr>& list);
  // The monikers of the aspects a current name stands for, without family and
  // repeats. Does not build the registry: nothing is found before it is built.
  void ProjectionSynonyms(const UTF8String& name, std::vector<UTF8String>& list);

 private:
  typedef std::map<UTF8String, NamedProjectionPtr> NameMap;

  bool ReadableHere() const;
  void Setup();
  void Add(const ProjectionDescriptorPtr& descriptor);
  NamedProjectionPtr Find(const UTF8String& name) const;

  std::function<ProjectionDescriptorMakers()> fMakers;
  std::mutex fSetupMutex;
  std::atomic<bool> fBuilt{false};
  // The first error of a failed set-up; written and read under the mutex.
  std::exception_ptr fFailure;
  std::vector<ProjectionDescriptorPtr> fProjectionList;
  NameMap fNamed;
  NameMap fVersioned;
};

// Look-ups in the current registry.
void EnsureSetup();
ProjectionDescriptorPtr GetProjectionByName(const UTF8String& name);
NamedProjectionPtr GetNamedProjection(const UTF8String& name);
std::shared_ptr<IProjection> GetNamedProjectionPtr(const UTF8String& name, std::shared_ptr<const Datum> datum,
                                                   uint64_t aspectIndex,
                                                   std::shared_ptr<const ProjectionParameterArray> parameters);
void GetAllNamedProjections(std::vector<NamedProjectionPtr>& list);
void GetAllProjectionDescriptors(std::vector<ProjectionDescriptorPtr>& list);
void ProjectionSynonyms(const UTF8String& name, std::vector<UTF8String>& list);

// "family/name" gives the family and the name (tag word 0); a name without "/"
// leaves both as they are.
void ExtractFamilyAndName(UTF8String& name, UTF8String& family);
