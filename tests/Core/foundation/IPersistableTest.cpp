/*
 * Exercises writing objects to a memory buffer and rebuilding them through a registry of factories
 * keyed by class ID. PersistTo puts an object into the stream, and InitializeFrom reads the class
 * ID, picks the matching factory and lets it consume the rest. Each test fills the buffer in an
 * inner scope, so the output stream is gone before an input stream opens on the same buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "IPersistable.h"
#include "TestStuff.h"
#include "MessageOf.h"

namespace {

// Persists one number after its version word.
class Counter : public IPersistable {
 public:
  explicit Counter(int n) : fN(n) {}
  // Must read in the order PersistToImpl writes: first the version word, then the number.
  explicit Counter(PersistIStream& is) {
    ReadAndCheckVersion(is);
    is >> fN;
  }
  ClassID GetClassID() const override { return "TestCounter"; }
  void PersistToImpl(PersistOStream& os) const override { os << PersistObjectVersion(kPersistVersion3) << fN; }
  int fN = 0;
};
// The name has to equal what GetClassID returns, since that is how InitializeFrom finds this class
// again.
VRM_REGISTER_PERSISTABLE_CLASS(Counter, "TestCounter");

// Reads and writes no data. It serves only to show which of two factories ran.
class Other : public IPersistable {
 public:
  explicit Other(PersistIStream&) {}
  ClassID GetClassID() const override { return "TestOther"; }
  void PersistToImpl(PersistOStream&) const override {}
};

}  // namespace

TEST(IPersistable, RegisteredSelfTestPasses) {
  EXPECT_EQ(TestCollector::RunTestsCounting(nullptr, "TestIPersistable"), 0u);
  EXPECT_TRUE(IPersistable::IsClassRegistered("A"));
  EXPECT_TRUE(IPersistable::IsClassRegistered("B"));
  EXPECT_FALSE(IPersistable::IsClassRegistered("C"));
}

TEST(IPersistable, ObjectsComeBackThroughTheRegistry) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    Counter(41).PersistTo(os);
    Counter(-3).PersistTo(os);
    // Writes an ID by hand that has no factory, to reach the error path after two good objects.
    os << ClassID("NoSuchClass") << 1;
  }
  PersistMemIStream is(buffer);
  for (int expected : {41, -3}) {
    // The caller owns the returned object, hence the unique_ptr here and the delete further down.
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
    auto* counter = dynamic_cast<Counter*>(object.get());
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->fN, expected);
  }
  try {
    delete IPersistable::InitializeFrom(is);
    FAIL() << "no exception";
  } catch (const IPersistable::Error& e) {
    EXPECT_STREQ(e.what(), "Cannot construct class NoSuchClass.  Varmolt may be missing a plug-in.");
  }
}

TEST(IPersistable, SecondRegistrationReplacesTheFirst) {
  // The registry is shared by the whole program, so the count is compared with its earlier value
  // and not with a fixed number.
  const size_t before = IPersistable::RegisteredClassCount();
  IPersistable::RegisterPersistableObjectClass("TestReplaced", [](PersistIStream& is) -> IPersistable* { return new Counter(is); });
  IPersistable::RegisterPersistableObjectClass("TestReplaced", [](PersistIStream& is) -> IPersistable* { return new Other(is); });
  EXPECT_EQ(IPersistable::RegisteredClassCount(), before + 1);
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    // The ID alone is enough for Other. Counter's constructor would look for a version word that
    // is not there.
    os << ClassID("TestReplaced");
  }
  PersistMemIStream is(buffer);
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
  EXPECT_NE(dynamic_cast<Other*>(object.get()), nullptr);
}

TEST(IPersistable, ReadAndVerifyClassIDWantsTheExactBytes) {
  struct Row {
    const char* stored;
    const char* message;
  };
  // One differing letter case and one longer name: neither a case-blind comparison nor a prefix
  // match would pass.
  const Row rows[] = {
      {"Datum", ""},
      {"datum", "Error reading object stream.  Found ClassID(datum) but expected ClassID(Datum)."},
      {"Datum2", "Error reading object stream.  Found ClassID(Datum2) but expected ClassID(Datum)."},
  };
  for (const Row& r : rows) {
    PersistMemIOBuffer buffer;
    {
      PersistMemOStream os(buffer);
      os << ClassID(r.stored);
    }
    PersistMemIStream is(buffer);
    const std::string got = MessageOf([&] { ReadAndVerifyClassID("Datum", is); });
    // An empty message in the table stands for success, which MessageOf reports as "(no
    // exception)".
    EXPECT_EQ(got, *r.message ? r.message : "(no exception)") << r.stored;
  }
}

TEST(IPersistable, FailingFactoryPassesTheStreamError) {
  PersistMemIOBuffer buffer;
  {
    PersistMemOStream os(buffer);
    os << ClassID("TestCounter") << PersistObjectVersion(kPersistVersion3);  // the number is missing
  }
  PersistMemIStream is(buffer);
  // The version is read successfully and the number fails. The stream's own message must come
  // through InitializeFrom unchanged.
  EXPECT_EQ(MessageOf([&] { delete IPersistable::InitializeFrom(is); }), "Read past end of memory stream");
}
