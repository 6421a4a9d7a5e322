/*
 * Checks how trees of model objects and the persist history are written to a stream and rebuilt
 * from it, down to the bytes. The helpers spell records out in hex, and ReadBack reads a buffer
 * under a transaction guard that commits only when the read succeeds. TouchedObjects watches the
 * model during a read, so a test can tell whether a refused or cancelled read left any object
 * behind. Reading a tree needs an open transaction. The history tests work on their own block of
 * the stream, whose texts are scrambled with a repeating mask.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Formatting.h"
#include "FrameworkUtils.h"
#include "HexBytes.h"
#include "IPersistable.h"
#include "MessageOf.h"
#include "ModelFixtures.h"
#include "PersistBuffers.h"
#include "ScopedEnv.h"
#include "ThreadStuff.h"
#include "VrmDocument.h"
#include "VrmDocumentPersist.h"

using namespace VrmDocumentUtils;

namespace {

// The reader constructs objects by looking their class identifier up in the registry, so a
// TestItem record can be read back only because of this line.
VRM_REGISTER_MODEL_OBJECT_CLASS(TestItem, "TestItem");

// A typed class identifier, written out by hand.
std::string ClassHex(const std::string& id) {
  // The identifier is a tag of two bytes, a typed version of six, then one byte of length and the
  // characters, so the length lies at offset 8. "Group" ends in 05 47 72 6F 75 70. One length byte
  // limits an identifier to 255 characters.
  std::string hex = "10 00 11 00 00 00 00 03 " + Formatting::StringPrintf("%02X", unsigned(id.size())).Units();
  for (unsigned char c : id) hex += Formatting::StringPrintf(" %02X", c).Units();
  return hex + " ";
}

const std::string kVersion3 = "11 00 00 00 00 03 ";
std::string CountHex(uint32_t n) {
  // Written low byte first: 258 is 0x102 and gives 0A 00 02 01 00 00.
  return Formatting::StringPrintf("0A 00 %02X %02X %02X %02X ", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24)
      .Units();
}

// A record of an empty group whose child is the given record (none when empty).
std::string NestedGroupsHex(unsigned depth) {
  std::string hex;
  // Builds depth groups, each inside the one before. A child's record follows directly on its
  // parent's count, so the comparison supplies the count: 1 for each group but the innermost,
  // which gets 0. A depth of 2 gives the counts 1 and 0.
  for (unsigned i = 0; i < depth; ++i) hex += ClassHex("Group") + kVersion3 + "0F 00 00 " + CountHex(i + 1 < depth);
  return hex;
}

// Makes the object directly and not through the registry, so a test can give it an identifier that
// no class is registered for and still write its record.
std::shared_ptr<TestItem> NewItem(const std::shared_ptr<Model>& model, int value, const char* id = "TestItem") {
  auto item = MakeObject<TestItem>(model, id);
  item->fValue = value;
  return item;
}

// Records, weakly, every object a model's transactions touched.
class TouchedObjects : public IModelToModelObserver {
 public:
  explicit TouchedObjects(const std::shared_ptr<Model>& model) {
    model->GetObserverManager()->RegisterModelToModelObserver(this);
  }
  // Runs before a change, so an object is remembered even when the transaction that touched it is
  // rolled back afterwards. An object changed twice is listed twice, which does no harm where the
  // tests compare with zero.
  void NotifyObjectPreChange(std::shared_ptr<ModelObject> object) override { fObjects.push_back(object); }
  void NotifyObjectPostChange(std::shared_ptr<ModelObject>) override {}
  // Weak pointers don't keep their objects alive, so zero means that neither the model nor its
  // undo records still hold one of them.
  std::size_t Alive() const {
    std::size_t n = 0;
    for (const auto& o : fObjects) n += !o.expired();
    return n;
  }
  std::vector<std::weak_ptr<ModelObject>> fObjects;
};

// Reads a record (or a list) under a transaction guard that commits only on success;
// the error text, or "" when it read.
struct ReadResult {
  std::string error;
  std::shared_ptr<ModelObject> object;
  std::vector<std::shared_ptr<ModelObject>> objects;
};
ReadResult ReadBack(const std::shared_ptr<Model>& model, const PersistMemIOBuffer& buffer, bool list) {
  ReadResult result;
  PersistMemIStream is(buffer);
  // Declared outside the try block, so after a caught error it is destroyed uncommitted when the
  // function returns, and the caller sees the model already rolled back.
  ExceptionSafeModelTransaction guard(model);
  try {
    if (list)
      DeepReconstituteObjects(model, is, result.objects);
    else
      result.object = DeepReconstituteObject(model, is);
    guard.Commit();
  } catch (const Formatting::Exception& e) {
    // Only these two kinds of error become text. Others, such as cancel_exception or logic_error,
    // pass through to the test, which keeps an unexpected kind of failure from counting as an
    // ordinary refusal.
    result.error = e.what();
  } catch (const IPersistable::Error& e) {
    result.error = e.what();
  }
  return result;
}

// Class identifiers and item values of a tree, depth first, with its shape in brackets.
std::string Describe(const std::shared_ptr<ModelObject>& object) {
  // A leaf is its name and value alone, as in "TestItem7"; the brackets appear only around
  // children, so an empty group reads "Group".
  std::string text = object->GetClassID().Units();
  if (const auto item = std::dynamic_pointer_cast<TestItem>(object)) text += std::to_string(item->fValue);
  if (object->Children() == 0) return text;
  text += "{";
  for (const auto& child : ChildrenOf(object))
    text += Describe(child) + (child == ChildrenOf(object).back() ? "" : " ");
  return text + "}";
}

// Whether every group of the tree holds page items only.
bool GroupsHoldPageItems(const std::shared_ptr<ModelObject>& object) {
  // Only the children of a group are restricted. Other parents, such as the document, are just
  // walked through so that groups further down are checked too.
  const bool group = std::dynamic_pointer_cast<VrmPageItemGroup>(object) != nullptr;
  for (const auto& child : ChildrenOf(object))
    if ((group && !QueryInterface<IVrmPageItem>(child)) || !GroupsHoldPageItems(child)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Trees

TEST(ObjectTree, NewDocumentByteForByte) {
  const auto model = MakeNewDocument(Vector2(10, 10));
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { DeepPersistObject(os, model->GetRootObject()); });
  // A record is the class identifier, a version and the object's own data with its child count.
  // The document's count of 2 announces the Group and DocPrefs records that follow it directly,
  // with no end marker between them.
  const std::string expected =
      ClassHex("Document") + kVersion3 + "13 00 00 00 00 00 00 EC 93 40 00 00 00 00 00 EC 93 40 " + CountHex(2) +
      ClassHex("Group") + kVersion3 + "0F 00 00 " + CountHex(0) +  // valid flag false, no rectangles
      ClassHex("DocPrefs") + kVersion3 + "11 00 01 00 00 03 " +    // the store's version
      "04 00 " + kVersion3 + "15 00 18 00 00 00 00 00 00 00 00 00 01 " + CountHex(0);  // an empty map
  EXPECT_EQ(BytesOf(buffer), Hex(expected));

  const auto other = MakeModel();
  const ReadResult back = ReadBack(other, buffer, false);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(Describe(back.object), "Document{Group DocPrefs}");
  // The reader returns the root without a parent, and placing it in the model is left to the
  // caller.
  EXPECT_FALSE(back.object->GetParent());
}

TEST(ObjectTree, NestedGroupsAndListsKeepTheirOrder) {
  const auto model = MakeNewDocument(Vector2(10, 10));
  const auto outer = ModelObject::CreateObject(model, "Group");
  InTransaction(model, [&] {
    const auto middle = ModelObject::CreateObject(model, "Group");
    const auto inner = ModelObject::CreateObject(model, "Group");
    // The numbers give the order in which a depth-first walk must meet the items, while the moves
    // are made in another order. A reader that followed the order of the moves would not produce
    // the same shape.
    NewItem(model, 1)->MoveObjectInto(outer, ModelObject::kAppend);
    middle->MoveObjectInto(outer, ModelObject::kAppend);
    NewItem(model, 6)->MoveObjectInto(outer, ModelObject::kAppend);
    NewItem(model, 2)->MoveObjectInto(middle, ModelObject::kAppend);
    inner->MoveObjectInto(middle, ModelObject::kAppend);
    NewItem(model, 5)->MoveObjectInto(middle, ModelObject::kAppend);
    NewItem(model, 3)->MoveObjectInto(inner, ModelObject::kAppend);
    NewItem(model, 4)->MoveObjectInto(inner, ModelObject::kAppend);
  });
  const std::string shape = "Group{TestItem1 Group{TestItem2 Group{TestItem3 TestItem4} TestItem5} TestItem6}";
  ASSERT_EQ(Describe(outer), shape);

  const auto other = MakeModel();
  const ReadResult one = ReadBack(other, Written([&](PersistOStream& os) { DeepPersistObject(os, outer); }), false);
  ASSERT_EQ(one.error, "");
  EXPECT_EQ(Describe(one.object), shape);

  // A list: a count, then the records; an empty list is its count alone.
  std::vector<std::shared_ptr<ModelObject>> none;
  EXPECT_EQ(BytesOf(Written([&](PersistOStream& os) { DeepPersistObjects(os, none); })), Hex(CountHex(0)));
  // The list mixes a single item with a whole tree, so the second record is found only if reading
  // the first stops exactly at its end.
  std::vector<std::shared_ptr<ModelObject>> two = {NewItem(model, 7), outer};
  const ReadResult list = ReadBack(other, Written([&](PersistOStream& os) { DeepPersistObjects(os, two); }), true);
  ASSERT_EQ(list.error, "");
  ASSERT_EQ(list.objects.size(), 2u);
  EXPECT_EQ(Describe(list.objects[0]), "TestItem7");
  EXPECT_EQ(Describe(list.objects[1]), shape);
  EXPECT_TRUE(other->GetTransactionManager()->CanUndo());  // the moves were recorded
}

TEST(ObjectTree, UnknownClassRefusedAndNothingKept) {
  const auto model = MakeModel();
  const auto group = ModelObject::CreateObject(model, "Group");
  InTransaction(model, [&] { NewItem(model, 1)->MoveObjectInto(group, ModelObject::kAppend); });
  // The writer stores the identifier without asking the registry, which is how a stream with an
  // unknown class comes about here.
  const auto unknown = NewItem(model, 2, "NoSuchClass");
  const auto item = NewItem(model, 3);
  const auto holder = ModelObject::CreateObject(model, "Group");
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<ModelObject>> records;  // one record when not a list
    bool list;
    const char* name;
  } cases[] = {
      {"between two records", {group, unknown, item}, true, "NoSuchClass"},
      {"alone", {unknown}, false, "NoSuchClass"},
      {"as the last record", {group, unknown}, true, "NoSuchClass"},
      {"as a child", {holder}, false, "NoSuchClass"},
  };
  // The table holds pointers, so the holder can be filled after it and its record still contains
  // both children when the loop writes it. The group precedes the unknown object, so there is
  // something to take back when the read fails.
  InTransaction(model, [&] {
    group->MoveObjectInto(holder, ModelObject::kAppend);
    unknown->MoveObjectInto(holder, ModelObject::kAppend);
  });
  EXPECT_FALSE(ModelObject::CreateObject(model, "NoSuchClass"));  // the registry itself still answers empty

  for (const Case& c : cases) {
    const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) {
      if (c.list)
        DeepPersistObjects(os, c.records);
      else
        DeepPersistObject(os, c.records[0]);
    });
    const auto other = MakeModel();
    // Has to be registered before the read, since it only sees changes made from then on.
    TouchedObjects touched(other);
    const ReadResult result = ReadBack(other, buffer, c.list);
    EXPECT_EQ(result.error, std::string("Cannot construct class ") + c.name + ".  Varmolt may be missing a plug-in.")
        << c.what;
    EXPECT_TRUE(result.objects.empty() && !result.object) << c.what;
    EXPECT_EQ(touched.Alive(), 0u) << c.what;
    EXPECT_FALSE(other->GetTransactionManager()->CanUndo()) << c.what;  // rolled back
  }

  // A plain transaction pair without a guard is rolled back as well.
  const auto other = MakeModel();
  TouchedObjects touched(other);
  // The first record of this list reads completely before the second is refused, so the
  // transaction already holds moves that have to be undone.
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { DeepPersistObjects(os, cases[2].records); });
  PersistMemIStream is(buffer);
  // Starts with an entry that doesn't come from the stream, to show that a failed read leaves the
  // caller's list as it was and doesn't append the part already read.
  std::vector<std::shared_ptr<ModelObject>> out = {item};
  other->GetTransactionManager()->BeginTransaction();
  EXPECT_THROW(DeepReconstituteObjects(other, is, out), IPersistable::Error);
  other->GetTransactionManager()->EndTransaction();
  EXPECT_EQ(out, (std::vector<std::shared_ptr<ModelObject>>{item}));
  EXPECT_EQ(touched.Alive(), 0u);
  EXPECT_FALSE(other->GetTransactionManager()->CanUndo());
}

TEST(ObjectTree, RefusedShapes) {
  const auto model = MakeModel();
  // A group may hold page items only.
  const auto group = ModelObject::CreateObject(model, "Group");
  const auto document = ModelObject::CreateObject(model, "Document");
  // The model itself lets a group take a document; the rule is kept by the reader, which names the
  // offending class in its message.
  InTransaction(model, [&] { document->MoveObjectInto(group, ModelObject::kAppend); });
  const PersistMemIOBuffer groupBuffer = Written([&](PersistOStream& os) { DeepPersistObject(os, group); });
  EXPECT_EQ(ReadBack(MakeModel(), groupBuffer, false).error,
            "Error reading object stream.  A group holds an object of class Document, which is not a page item.");

  // Nesting: 256 records deep read, 257 are refused; the writer refuses them too.
  const auto deepModel = MakeModel();
  const ReadResult deepest = ReadBack(deepModel, BufferOf(Hex(NestedGroupsHex(256))), false);
  EXPECT_EQ(deepest.error, "");
  EXPECT_EQ(ReadBack(MakeModel(), BufferOf(Hex(NestedGroupsHex(257))), false).error,
            "Error reading object stream.  Objects are nested more than 256 deep.");
  const std::shared_ptr<ModelObject> top = deepest.object;
  const auto holder = ModelObject::CreateObject(deepModel, "Group");
  // The tree read above is at the limit of 256, so one more group around it makes 257 and the
  // writer has to refuse. Without that check it could write files that the reader rejects.
  InTransaction(deepModel, [&] { top->MoveObjectInto(holder, 0); });
  EXPECT_EQ(MessageOf([&] { Written([&](PersistOStream& os) { DeepPersistObject(os, holder); }); }),
            "Cannot write objects nested more than 256 deep.");

  // A child count beyond what the stream holds fails at once.
  EXPECT_EQ(
      ReadBack(MakeModel(), BufferOf(Hex(ClassHex("Group") + kVersion3 + "0F 00 00 " + CountHex(2))), false).error,
      "Read past end of memory stream");

  // Outside a transaction nothing is read.
  PersistMemIStream is(groupBuffer);
  EXPECT_THROW(DeepReconstituteObject(MakeModel(), is), std::logic_error);
}

TEST(ObjectTree, CancellationPointPerRecord) {
  const auto model = MakeNewDocument(Vector2(10, 10));
  volatile bool cancel = true;
  // The address belongs to the thread and outlives this test, so it is saved here and put back
  // before the local flag goes out of scope.
  volatile bool* saved = get_current_thread_cancel_flag_address();
  set_current_thread_cancel_flag_address(&cancel);
  EXPECT_THROW(Written([&](PersistOStream& os) { DeepPersistObject(os, model->GetRootObject()); }), cancel_exception);
  // Raising the exception resets the flag. The same write can therefore run to its end just below,
  // and the flag must be set again for the read.
  EXPECT_FALSE(cancel);
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { DeepPersistObject(os, model->GetRootObject()); });
  cancel = true;
  const auto other = MakeModel();
  TouchedObjects touched(other);
  {
    // The inner scope ends the guard, and with it the rollback, before the surviving objects are
    // counted.
    ExceptionSafeModelTransaction guard(other);
    PersistMemIStream is(buffer);
    EXPECT_THROW(DeepReconstituteObject(other, is), cancel_exception);
  }
  set_current_thread_cancel_flag_address(saved);
  EXPECT_EQ(touched.Alive(), 0u);
}

// Saved trees cut short, with flipped bytes, changed counts and changed class
// identifiers: each read ends in a tree or in the stream's error, and an error leaves
// nothing in the model.
TEST(ObjectTree, DamagedTreesEndInATreeOrTheStreamError) {
  const auto model = MakeNewDocument(Vector2(10, 10));
  // Gives the preferences store an entry, so that the damage also falls on the contents of its map
  // and not only on an empty one.
  VrmDocumentUtils::GetDocumentPreferencesOf(model)->GetStore()->Set<unsigned int>("zoom", 3);
  InTransaction(model, [&] {
    const auto enclosing = GetEnclosingGroupOf(model);
    const auto group = ModelObject::CreateObject(model, "Group");
    const auto inner = ModelObject::CreateObject(model, "Group");
    NewItem(model, 1)->MoveObjectInto(enclosing, ModelObject::kAppend);
    group->MoveObjectInto(enclosing, ModelObject::kAppend);
    NewItem(model, 2)->MoveObjectInto(group, ModelObject::kAppend);
    inner->MoveObjectInto(group, ModelObject::kAppend);
    NewItem(model, 3)->MoveObjectInto(inner, ModelObject::kAppend);
  });
  const std::vector<uint8_t> saved =
      BytesOf(Written([&](PersistOStream& os) { DeepPersistObject(os, model->GetRootObject()); }));

  std::vector<std::vector<uint8_t>> cases;
  // Takes each proper prefix, from no bytes at all to one byte short of the whole.
  for (std::size_t n = 0; n < saved.size(); ++n) cases.emplace_back(saved.begin(), saved.begin() + n);
  // The fixed seed makes the cases the same on each run, so the case number in a failure message
  // leads back to the same bytes.
  std::mt19937 random(66);
  for (int i = 0; i < 1500; ++i) {
    std::vector<uint8_t> bytes = saved;
    // One, two or three flips in turn. The value xored in lies between 1 and 255 and is never 0,
    // so a single flip does change its byte.
    for (int flips = 1 + i % 3; flips > 0; --flips) bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
    cases.push_back(bytes);
  }
  const uint32_t counts[] = {0, 1, 3, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
  const std::vector<std::string> names = {"Document", "Group", "DocPrefs", "TestItem", "Nope", ""};
  for (std::size_t at = 0; at + 6 <= saved.size(); ++at) {
    // A match may also lie inside other data. That is harmless, because the altered bytes are then
    // just another kind of damage.
    if (saved[at] == 0x0A && saved[at + 1] == 0) {  // what may be a uint32, as a child count is
      for (uint32_t count : counts) {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(&bytes[at + 2], &count, 4);
        cases.push_back(bytes);
      }
    }
    // The extra test on the size makes sure that the length byte at offset 8 can be read.
    if (saved[at] == 0x10 && saved[at + 1] == 0 && at + 9 <= saved.size()) {  // a class identifier
      const std::size_t length = saved[at + 8];
      for (const std::string& name : names) {
        // Keeps the bytes before the length, puts in the new length and name, then goes on after
        // the old name, so the stream stays aligned and only the class changes.
        std::vector<uint8_t> bytes(saved.begin(), saved.begin() + at + 8);
        bytes.push_back(uint8_t(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        // When the bytes only look like an identifier, the supposed length can point beyond the
        // end, so the position is capped at the size and nothing more is copied.
        bytes.insert(bytes.end(), saved.begin() + std::min(saved.size(), at + 9 + length), saved.end());
        cases.push_back(bytes);
      }
      std::vector<uint8_t> longer = saved;
      // Leaves the name as it is but claims one character more, so the name swallows the first
      // byte of the next field and what follows is read one byte off.
      longer[at + 8] = uint8_t(length + 1);
      cases.push_back(longer);
    }
  }

  std::size_t trees = 0, errors = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto other = MakeModel();
    TouchedObjects touched(other);
    const ReadResult result = ReadBack(other, BufferOf(cases[i]), false);
    if (result.error.empty()) {
      ++trees;
      ASSERT_TRUE(result.object) << "case " << i;
      // Damage may still yield a readable tree, but the rule on what a group holds must not be
      // broken even then.
      EXPECT_TRUE(GroupsHoldPageItems(result.object)) << "case " << i;
    } else {
      ++errors;
      EXPECT_EQ(touched.Alive(), 0u) << "case " << i << ": " << result.error;
      EXPECT_FALSE(other->GetTransactionManager()->CanUndo()) << "case " << i;
    }
  }
  // Both outcomes must occur, otherwise one branch of the loop would have checked nothing.
  EXPECT_GT(trees, 0u);
  EXPECT_GT(errors, 0u);
}

// ---------------------------------------------------------------------------
// Persist history

namespace {

// The scramble mask of stored histories.
const uint8_t kMask[16] = {0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15,
                           0xF3, 0x9C, 0xC0, 0x60, 0x5C, 0xED, 0xC8, 0x34};

std::vector<std::string> Lines(const std::string& details) {
  // Starts with one line, so an empty text gives a single empty string, and a return at the very
  // end would show up as an extra empty line.
  std::vector<std::string> lines(1);
  for (char c : details) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// Sets TZ for the scope and puts the time conversion back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : fEnv(std::make_unique<ScopedEnv>("TZ", zone)) { tzset(); }
  ~ScopedTimeZone() {
    // tzset reads TZ, so the old value has to be back before it runs. A plain member would be
    // destroyed only after this body, which is why the variable is held through a pointer that can
    // be reset here.
    fEnv.reset();
    tzset();
  }

 private:
  std::unique_ptr<ScopedEnv> fEnv;
};

}  // namespace

TEST(PersistHistory, EntriesCoalesceOnlyWhenAdded) {
  ScopedTimeZone utc("UTC");
  const auto model = MakeModel();
  AppendPersistHistory(model, "New", nullptr, 1000);
  AppendPersistHistory(model, "Save", "Document", 1700000000);
  AppendPersistHistory(model, "Save", "Document", 1234567890);
  AppendPersistHistory(model, "Save As", "Document", 0);
  const auto& history = model->GetPersistHistory();
  // Four additions leave three entries: the two saves have the same details and follow each other,
  // so the second replaces the time of the first, although its time is the earlier one. "Save As"
  // differs and gets its own entry.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[1].first, "Fri Feb 13 23:31:30 2009");  // the second save's time
  EXPECT_EQ(Lines(history[1].second)[0], "Operation:Save");
  EXPECT_EQ(history[2].first, "Thu Jan  1 00:00:00 1970");  // asctime's space before a one-digit day stays
  EXPECT_EQ(Lines(history[2].second)[0], "Operation:Save As");

  // Read back, equal consecutive entries are all kept, and the history is replaced.
  model->AppendPersistHistory(history.back(), false);
  const PersistMemIOBuffer buffer = Written([&](PersistOStream& os) { WritePersistHistoryToStream(model, os); });
  const auto other = MakeModel();
  // An entry of its own shows that reading replaces the old history and doesn't add to it.
  AppendPersistHistory(other, "Convert", "Varmolt 2 Document");
  PersistMemIStream is(buffer);
  ReadPersistHistoryFromStream(other, is);
  EXPECT_EQ(other->GetPersistHistory(), model->GetPersistHistory());
  // The block must be consumed exactly, because in a document body other data follows it.
  EXPECT_TRUE(is.AtEnd());
}

TEST(PersistHistory, DetailLines) {
  const std::string build = FrameworkUtils::GetBuildID().Units(), config = FrameworkUtils::GetConfigurationID().Units(),
                    platform = FrameworkUtils::GetPlatformID().Units(), cores = std::to_string(get_number_of_cores());
  // Without a file type its whole line is left out, not written empty.
  EXPECT_EQ(Lines(PersistHistoryDetails("New", nullptr)),
            (std::vector<std::string>{"Operation:New", "Build:" + build, "Config:" + config, "Platform:" + platform,
                                      "Cores:" + cores}));
  EXPECT_EQ(Lines(PersistHistoryDetails("Save A Copy", "General Reprojection Database")),
            (std::vector<std::string>{"Operation:Save A Copy", "File Type:General Reprojection Database",
                                      "Build:" + build, "Config:" + config, "Platform:" + platform, "Cores:" + cores}));
  // The build is spelled out here, so this line has to change together with the program's build
  // number.
  EXPECT_EQ(build, "3.3.12");
}

TEST(PersistHistory, StoredTextsAreScrambled) {
  const auto model = MakeModel();
  const std::string twenty = "Twenty bytes of text";
  // Twenty bytes are more than the mask has, so the last four use its first four bytes again.
  ASSERT_EQ(twenty.size(), 20u);
  model->AppendPersistHistory({twenty, "d"}, false);
  const std::vector<uint8_t> bytes =
      BytesOf(Written([&](PersistOStream& os) { WritePersistHistoryToStream(model, os); }));
  // Version, count 1, then the time as a UTF-8 string (tag word 0) of scrambled bytes.
  std::string hex = kVersion3 + CountHex(1) + "15 00 " + kVersion3 + "0A 00 00 00 00 00 14 00 00 00 00 00 00 00";
  // The first letter T, 0x54, becomes 0xCA with 0x9E, and the t at index 16 meets 0x9E again and
  // becomes 0xEA.
  for (std::size_t i = 0; i < 20; ++i)
    hex += Formatting::StringPrintf(" %02X", uint8_t(twenty[i]) ^ kMask[i % 16]).Units();
  // The mask starts anew for each text: the d, 0x64, is combined with the first mask byte and
  // gives 0xFA.
  hex += " 15 00 " + kVersion3 + "0A 00 00 00 00 00 01 00 00 00 00 00 00 00" +
         Formatting::StringPrintf(" %02X", uint8_t('d') ^ kMask[0]).Units();
  EXPECT_EQ(bytes, Hex(hex));

  const auto other = MakeModel();
  const PersistMemIOBuffer buffer = BufferOf(bytes);
  PersistMemIStream is(buffer);
  ReadPersistHistoryFromStream(other, is);
  EXPECT_EQ(other->GetPersistHistory(), model->GetPersistHistory());
}

TEST(PersistHistory, RefusedBlockLeavesTheHistory) {
  const auto model = MakeModel();
  model->AppendPersistHistory({"t", "d"}, false);
  // A copy and not a reference, so it can't change along with the model.
  const std::vector<Model::PersistHistoryEntry> before = model->GetPersistHistory();
  const std::string damaged[] = {
      "11 00 01 00 00 03 " + CountHex(0),                                          // another version
      kVersion3 + CountHex(1) + "15 00 " + kVersion3 + "0A 00 00 00 00 00 01 00",  // cut short
      kVersion3 + CountHex(0xFFFFFFFF),                                            // a count the data cannot hold
  };
  for (const std::string& hex : damaged) {
    const PersistMemIOBuffer buffer = BufferOf(Hex(hex));
    PersistMemIStream is(buffer);
    EXPECT_THROW(ReadPersistHistoryFromStream(model, is), Formatting::Exception) << hex;
    // Entries must reach the model only once the whole block has been read, or the block that is
    // cut short would leave it with a partial history.
    EXPECT_EQ(model->GetPersistHistory(), before) << hex;
  }
  // A new stream is needed, because the streams in the loop ended with their passes.
  const PersistMemIOBuffer versionBuffer = BufferOf(Hex(damaged[0]));
  PersistMemIStream is(versionBuffer);
  EXPECT_EQ(MessageOf([&] { ReadPersistHistoryFromStream(model, is); }),
            "Found unexpected object version 3.0.0.1.  You may need a newer version of Varmolt to read this data.");
}

TEST(PersistHistory, TimeTextIsAsctimeWithoutItsNewline) {
  // The text is in local time, so the expected strings hold only with the zone fixed.
  ScopedTimeZone utc("UTC");
  EXPECT_EQ(PersistHistoryTime(0), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(PersistHistoryTime(1700000000), "Tue Nov 14 22:13:20 2023");
}
