// The projection registry: its set-up from the descriptor makers, the name
// look-ups and the synonyms of a name.
#include "ProjectionManager.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "Formatting.h"
#include "ProjectionParameters.h"
#include "ThreadStuff.h"

namespace {
// The registry whose set-up runs on this thread.
thread_local ProjectionRegistry* tBuilding = nullptr;

// Codes without a case of their own fall to the default text. The name fills ^1 in the two
// messages that have that mark; the other messages leave it out.
UTF8String ManagerMessage(ProjectionManagerErrors code, const UTF8String& name) {
  switch (code) {
    case eDuplicateProjectionName:
      return Formatting::Substitute(UTF8String("ProjectionManagerError: Two projections claim the same name (^1)."),
                                    name);
    case eNoProjectionByThatName:
      return Formatting::Substitute(UTF8String("ProjectionManagerError: No projection by that name (^1)."), name);
    case eProjectionSetupReentrance: return UTF8String("ProjectionManagerError: Somehow we've got reentrance.");
    default: return UTF8String("ProjectionManagerError: unknown error");
  }
}

// A moniker of a factory as the registry keys it, with its family.
void MonikerOf(const IProjectionFactory& factory, uint64_t index, const UTF8String& descriptorFamily,
               UTF8String& name, UTF8String& family) {
  // The family starts as the descriptor's and is replaced when the moniker carries its own prefix.
  // With descriptor family "F", the moniker "G/N" gives name "N" and family "G", while plain "N"
  // keeps "F".
  name = factory.GetMoniker(index);
  family = descriptorFamily;
  ExtractFamilyAndName(name, family);
}
}  // namespace

ProjectionManagerError::ProjectionManagerError(ProjectionManagerErrors code, const UTF8String& name)
    : fCode(code), fMessage(ManagerMessage(code, name).Units()) {}

void ExtractFamilyAndName(UTF8String& name, UTF8String& family) {
  // units refers to the string inside name, so the family must be cut out before name is
  // overwritten. The split is at the first slash: "a/b/c" gives family "a" and name "b/c".
  const std::string& units = name.Units();
  const std::size_t slash = units.find('/');
  if (slash == std::string::npos) return;
  family = UTF8String(units.substr(0, slash));
  name = UTF8String(units.substr(slash + 1));
}

// ---------------------------------------------------------------- set-up

ProjectionRegistry::ProjectionRegistry(std::function<ProjectionDescriptorMakers()> makers)
    : fMakers(std::move(makers)) {}

// The list is kept inside the function and handed out as a copy. Setup can therefore move makers
// out of its own list without emptying this one.
ProjectionRegistry::ProjectionRegistry(ProjectionDescriptorMakers makers)
    : fMakers([makers = std::move(makers)] { return makers; }) {}

ProjectionRegistry& ProjectionRegistry::Instance() {
  // Lives for the whole process, beyond static destruction.
  static ProjectionRegistry* const instance =
      new ProjectionRegistry(std::function<ProjectionDescriptorMakers()>(GetProjectionDescriptorFunctions));
  return *instance;
}

// A maker that looks up a parent through the free functions lands here. It must see the
// half-filled registry that runs it, which holds the parents added so far.
ProjectionRegistry& ProjectionRegistry::Current() { return tBuilding ? *tBuilding : Instance(); }

// The acquire load pairs with the release store at the end of EnsureSetup: a thread that sees true
// also sees the filled maps. The second test lets the building thread read them before they are
// complete; other threads may not.
bool ProjectionRegistry::ReadableHere() const { return fBuilt.load(std::memory_order_acquire) || tBuilding == this; }

void ProjectionRegistry::EnsureSetup() {
  // This return also serves a maker's own look-ups during the build. Without it the building
  // thread would try to lock fSetupMutex a second time and block on itself.
  if (ReadableHere()) return;
  std::lock_guard<std::mutex> lock(fSetupMutex);
  // A thread that waited for the lock usually finds the work done. Relaxed order is enough,
  // because the mutex already orders this read after the builder's writes.
  if (fBuilt.load(std::memory_order_relaxed)) return;
  if (fFailure) std::rethrow_exception(fFailure);
  // A maker may set off the build of a second registry on the same thread. Keeping the outer
  // pointer lets look-ups go back to the first registry once the inner build ends.
  ProjectionRegistry* const outer = tBuilding;
  tBuilding = this;
  // The one build serves every thread: the caller's cancel flag must not end it, or the
  // kept failure would refuse every later look-up of the process.
  struct CancelFlagAside {
    // The member initializer runs before the constructor body, so the caller's flag address is
    // saved before it is cleared. The destructor puts it back on a normal return and on a throw
    // alike.
    volatile bool* const flag = get_current_thread_cancel_flag_address();
    CancelFlagAside() { set_current_thread_cancel_flag_address(nullptr); }
    ~CancelFlagAside() { set_current_thread_cancel_flag_address(flag); }
  } aside;
  try {
    Setup();
  } catch (...) {
    // fBuilt stays false after a failure, so later calls come back to the fFailure test and raise
    // the same error instead of running the makers over a partly filled registry.
    tBuilding = outer;
    fFailure = std::current_exception();
    throw;
  }
  tBuilding = outer;
  // This must come last. Once it is set, other threads read the maps without the lock, so nothing
  // may be added to them afterwards.
  fBuilt.store(true, std::memory_order_release);
}

void ProjectionRegistry::Setup() {
  // Makers may be listed in any order. With C needing B and B needing A, listed C, B, A: the first
  // pass adds A, the second adds B, the third adds C. The descriptor list therefore follows the
  // order of success, not the order of the makers.
  ProjectionDescriptorMakers pending = fMakers();
  while (!pending.empty()) {
    ProjectionDescriptorMakers retry;
    std::exception_ptr firstMissing;
    for (ProjectionDescriptorMaker& maker : pending) {
      ProjectionDescriptorPtr descriptor;
      try {
        descriptor = maker();
      } catch (const ProjectionManagerError& error) {
        // A parent not registered yet: try again on the next pass.
        if (error.Code() != eNoProjectionByThatName) throw;
        if (!firstMissing) firstMissing = std::current_exception();
        // The maker is moved out of pending, which is harmless to the loop because pending is
        // replaced by retry before the next pass. Their sizes still compare correctly, since
        // moving leaves the element in place.
        retry.push_back(std::move(maker));
        continue;
      }
      if (!descriptor) throw std::logic_error("a projection maker made no descriptor");
      // Add stands outside the try block, so a duplicate name ends the set-up at once and is not
      // taken for a missing parent.
      Add(descriptor);
    }
    // A pass in which every maker failed changes nothing for the next one.
    if (retry.size() == pending.size()) std::rethrow_exception(firstMissing);
    pending = std::move(retry);
  }
}

void ProjectionRegistry::Add(const ProjectionDescriptorPtr& descriptor) {
  fProjectionList.push_back(descriptor);
  const UTF8String fullName = descriptor->FullName();
  const UTF8String descriptorFamily = descriptor->FamilyName();
  const std::shared_ptr<const AspectList> aspects = descriptor->Aspects();
  std::vector<uint64_t> fullNameAspects;
  // The full name's menu name is the descriptor's, but a preset's is the menu moniker its
  // aspect gives its full name ("Hufnagel II", whose descriptor's menu name is "II").
  const bool preset = dynamic_cast<const SpecializationDescriptor*>(descriptor.get()) != nullptr;
  std::optional<UTF8String> fullNameMenu;
  UTF8String name, family;
  for (uint64_t i = 0; i < aspects->Count(); ++i) {
    const ProjectionFactoryPtr factory = aspects->Nth(i);
    for (uint64_t j = 0; j < factory->GetMonikerCount(); ++j) {
      MonikerOf(*factory, j, descriptorFamily, name, family);
      // An empty moniker and one equal to the full name both stand for the full name. Their
      // aspects are gathered here and entered once, after the loop, under a single key.
      if (name.empty() || name == fullName) {
        if (preset && !name.empty() && !fullNameMenu && !factory->GetMenuMoniker(j).empty())
          fullNameMenu = factory->GetMenuMoniker(j);
        fullNameAspects.push_back(i);
        continue;
      }
      const auto found = fNamed.find(name);
      if (found == fNamed.end()) {
        fNamed.emplace(name, std::make_shared<const NamedProjection>(
                                 NamedProjection{descriptor, {i}, name, factory->GetMenuMoniker(j), family}));
      } else if (found->second->descriptor == descriptor) {
        // Two aspects of one descriptor may share a moniker. The first keeps the entry and the
        // later one joins the full name: if aspects 0 and 1 both carry "X", then "X" stands for
        // {0} and the full name receives 1.
        fullNameAspects.push_back(i);
      } else {
        throw ProjectionManagerError(eDuplicateProjectionName, name);
      }
    }

    std::vector<IProjection::Version> versions = aspects->NthVersions(i);
    // Sorting makes the result independent of the order in which the versions are listed: when
    // several carry the same old name, the lowest version supplies the entry and the rest are
    // skipped.
    std::sort(versions.begin(), versions.end());
    for (const IProjection::Version version : versions) {
      const ProjectionFactoryPtr older = aspects->NthVersioned(i, version);
      for (uint64_t j = 0; j < older->GetMonikerCount(); ++j) {
        MonikerOf(*older, j, descriptorFamily, name, family);
        // Old names give way silently where current ones would raise a duplicate error. A
        // descriptor added later may still claim such a name as current, and Find then prefers
        // that one.
        if (name.empty() || name == fullName || fNamed.count(name) || fVersioned.count(name)) continue;
        fVersioned.emplace(name, std::make_shared<const NamedProjection>(
                                     NamedProjection{descriptor, {i}, name, older->GetMenuMoniker(j), family}));
      }
    }
  }
  // A full name that no moniker repeats still finds its descriptor, standing for the default aspect.
  if (fullNameAspects.empty()) {
    // A descriptor without aspects gets no entry by name but remains in fProjectionList.
    if (aspects->Count() == 0) return;
    fullNameAspects.push_back(0);
  }
  // The descriptor's own monikers equal to the full name were skipped above, so a hit here belongs
  // to another descriptor.
  if (fNamed.count(fullName)) throw ProjectionManagerError(eDuplicateProjectionName, fullName);
  fNamed.emplace(fullName, std::make_shared<const NamedProjection>(NamedProjection{
                               descriptor, std::move(fullNameAspects), fullName,
                               fullNameMenu ? *fullNameMenu : descriptor->MenuName(),
                               descriptorFamily}));
}

// ---------------------------------------------------------------- look-ups

NamedProjectionPtr ProjectionRegistry::Find(const UTF8String& name) const {
  auto found = fNamed.find(name);
  if (found != fNamed.end()) return found->second;
  found = fVersioned.find(name);
  if (found != fVersioned.end()) return found->second;
  throw ProjectionManagerError(eNoProjectionByThatName, name);
}

ProjectionDescriptorPtr ProjectionRegistry::GetProjectionByName(const UTF8String& name) {
  EnsureSetup();
  // During a build, the error Find raises for an absent parent is what makes Setup put the calling
  // maker off to the next pass.
  return Find(name)->descriptor;
}

NamedProjectionPtr ProjectionRegistry::GetNamedProjection(const UTF8String& name) {
  EnsureSetup();
  return Find(name);
}

std::shared_ptr<IProjection> ProjectionRegistry::GetNamedProjectionPtr(
    const UTF8String& name, std::shared_ptr<const Datum> datum, uint64_t aspectIndex,
    std::shared_ptr<const ProjectionParameterArray> parameters) {
  const ProjectionDescriptorPtr descriptor = GetProjectionByName(name);
  if (!descriptor) throw ProjectionError(ProjectionError::eMissingDependentProjection);
  // aspectIndex counts through the descriptor's whole aspect list, not through the aspects
  // recorded for this name.
  const ProjectionFactoryPtr factory = descriptor->Aspects()->Nth(aspectIndex);
  if (!parameters) parameters = factory->GetDefaultParameters();
  // The centre is computed before the parameters are moved into New. Absent defaults are treated
  // as an empty array here, while New then receives the null pointer itself.
  const ProjectionCenter centre =
      factory->ParametricCenter(parameters ? *parameters : ProjectionParameterArray());
  return factory->New(std::move(datum), centre, centre, std::move(parameters));
}

void ProjectionRegistry::GetAllNamedProjections(std::vector<NamedProjectionPtr>& list) {
  EnsureSetup();
  // The caller's list is emptied after the set-up has succeeded, so a failed set-up leaves it as
  // it was.
  list.clear();
  for (const auto& entry : fNamed) list.push_back(entry.second);
}

void ProjectionRegistry::GetAllProjectionDescriptors(std::vector<ProjectionDescriptorPtr>& list) {
  EnsureSetup();
  list = fProjectionList;
}

void ProjectionRegistry::ProjectionSynonyms(const UTF8String& name, std::vector<UTF8String>& list) {
  list.clear();
  // Never builds; and never reads a registry another thread is building.
  if (!ReadableHere()) return;
  // A name known from older versions alone gives an empty list, because fVersioned is not
  // consulted.
  const auto found = fNamed.find(name);
  if (found == fNamed.end()) return;
  const std::shared_ptr<const AspectList> aspects = found->second->descriptor->Aspects();
  UTF8String synonym, family;
  for (const uint64_t i : found->second->aspects) {
    const ProjectionFactoryPtr factory = aspects->Nth(i);
    for (uint64_t j = 0; j < factory->GetMonikerCount(); ++j) {
      MonikerOf(*factory, j, UTF8String(), synonym, family);
      // The recorded aspects may repeat, and different aspects may share a moniker, so each name
      // is checked against the list. The order of first appearance is kept.
      if (std::find(list.begin(), list.end(), synonym) == list.end()) list.push_back(synonym);
    }
  }
}

// ---------------------------------------------------------------- the current registry

void EnsureSetup() { ProjectionRegistry::Current().EnsureSetup(); }

ProjectionDescriptorPtr GetProjectionByName(const UTF8String& name) {
  return ProjectionRegistry::Current().GetProjectionByName(name);
}

NamedProjectionPtr GetNamedProjection(const UTF8String& name) {
  return ProjectionRegistry::Current().GetNamedProjection(name);
}

std::shared_ptr<IProjection> GetNamedProjectionPtr(const UTF8String& name, std::shared_ptr<const Datum> datum,
                                                   uint64_t aspectIndex,
                                                   std::shared_ptr<const ProjectionParameterArray> parameters) {
  return ProjectionRegistry::Current().GetNamedProjectionPtr(name, std::move(datum), aspectIndex,
                                                             std::move(parameters));
}

void GetAllNamedProjections(std::vector<NamedProjectionPtr>& list) {
  ProjectionRegistry::Current().GetAllNamedProjections(list);
}

void GetAllProjectionDescriptors(std::vector<ProjectionDescriptorPtr>& list) {
  ProjectionRegistry::Current().GetAllProjectionDescriptors(list);
}

void ProjectionSynonyms(const UTF8String& name, std::vector<UTF8String>& list) {
  ProjectionRegistry::Current().ProjectionSynonyms(name, list);
}
