// The registry of persistable classes.
#include "IPersistable.h"

#include <map>

#include "Formatting.h"
#include "TestStuff.h"

namespace {

// Created on the first registration and never destroyed.
std::map<ClassID, IPersistable::Factory>* gRegistry = nullptr;

}  // namespace

// The map is made on first use because static initialisers in different source files run in no
// fixed order. The null pointer is set before any of them, so whichever registers first finds it
// ready.
void IPersistable::RegisterPersistableObjectClass(const ClassID& id, Factory factory) {
  if (!gRegistry) gRegistry = new std::map<ClassID, Factory>;
  (*gRegistry)[id] = factory;
}

bool IPersistable::IsClassRegistered(const ClassID& id) { return gRegistry && gRegistry->count(id) != 0; }

std::size_t IPersistable::RegisteredClassCount() { return gRegistry ? gRegistry->size() : 0; }

std::vector<ClassID> IPersistable::RegisteredClassIDs() {
  std::vector<ClassID> ids;
  if (gRegistry)
    for (const auto& entry : *gRegistry) ids.push_back(entry.first);
  return ids;
}

// The identifier is consumed before the lookup, so the factory starts at the object's own data.
// With no registry at all, the outcome is the same Error as for an unknown identifier.
IPersistable* IPersistable::InitializeFrom(PersistIStream& is) {
  ClassID id;
  is >> id;
  if (gRegistry) {
    const auto it = gRegistry->find(id);
    if (it != gRegistry->end()) return it->second(is);
  }
  ThrowCannotConstruct(id);
}

void IPersistable::ThrowCannotConstruct(const ClassID& id) {
  throw Error(Formatting::Substitute(UTF8String("Cannot construct class ^1.  Varmolt may be missing a plug-in."),
                                     UTF8String(id.Units())));
}

// The identifier is consumed even when it does not match. A mismatch raises Formatting::Exception,
// not the Error that InitializeFrom uses.
void ReadAndVerifyClassID(const ClassID& expected, PersistIStream& is) {
  ClassID found;
  is >> found;
  if (found != expected)
    throw Formatting::Exception(
        UTF8String("Error reading object stream.  Found ClassID(^1) but expected ClassID(^2)."),
        UTF8String(found.Units()), UTF8String(expected.Units()));
}

// ---------------------------------------------------------------------------
// Self-test

namespace {

// Has no data, so its persisted form is the identifier alone and its factory can ignore the
// stream.
class A : public IPersistable {
 public:
  A() = default;
  ClassID GetClassID() const override { return "A"; }
  void PersistToImpl(PersistOStream&) const override {}
};

class B : public IPersistable {
 public:
  B() = default;
  ClassID GetClassID() const override { return "B"; }
  void PersistToImpl(PersistOStream&) const override {}
};

class RPOC_A {
 public:
  RPOC_A() { IPersistable::RegisterPersistableObjectClass(ClassID("A"), &Factory); }
  static IPersistable* Factory(PersistIStream&) { return new A; }
};

class RPOC_B {
 public:
  RPOC_B() { IPersistable::RegisterPersistableObjectClass(ClassID("B"), &Factory); }
  static IPersistable* Factory(PersistIStream&) { return new B; }
};

// Writes A through PersistTo and B as its two separate halves, which must read back alike, then
// the identifier "C", which has no factory.
void TestIPersistable() {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    A().PersistTo(os);
    B b;
    os << b.GetClassID();
    b.PersistToImpl(os);
    os << ClassID("C");
  }
  PersistMemIStream is(buffer);
  IPersistable* object = IPersistable::InitializeFrom(is);
  // The answer is kept in a flag so that the object is already deleted when the expectation is
  // evaluated.
  const bool isA = object->GetClassID() == ClassID("A");
  delete object;
  TEST_EXPECT(isA);
  object = IPersistable::InitializeFrom(is);
  const bool isB = object->GetClassID() == ClassID("B");
  delete object;
  TEST_EXPECT(isB);
  bool caught = false;
  try {
    // The call throws for "C", so no object exists and the delete is not reached.
    delete IPersistable::InitializeFrom(is);
  } catch (const IPersistable::Error&) {
    caught = true;
  }
  TEST_EXPECT(caught);
}

// Constructing these two objects is what registers A and B.
RPOC_A sRPOC_A;
RPOC_B sRPOC_B;
TestCollector::Registrar sRegTestIPersistable("TestIPersistable", &TestIPersistable);

}  // namespace
