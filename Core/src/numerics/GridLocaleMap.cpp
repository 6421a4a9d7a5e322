/*
 * Keeps a set of grid cells in three places: a 256 by 256 bit window around an origin, two flags
 * for the keys the hash table reserves, and a hash table for the rest. Lookups, insertions and
 * removals try them in that order, so a given cell has just one home. Floodwalk uses such a set,
 * centred on its seed, to remember visited cells, and the tests at the end compare the set with
 * std::set and probe its borders.
 */
#include "GridLocaleMap.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "Hash.h"
#include "TestStuff.h"
#include "VrmRandom.h"

namespace GridLocale {

namespace {

// Each step can be undone modulo 2^32 (a -= a << 6, for one, multiplies by the odd number -63), so
// different inputs give different results.
uint32_t JenkinsShiftHash(uint32_t a) {
  a -= a << 6;
  a ^= a >> 17;
  a -= a << 9;
  a ^= a << 4;
  a -= a << 3;
  a ^= a << 10;
  a ^= a >> 15;
  return a;
}

// Differences wrap around in 32 bits.
int WrapSub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

const std::size_t kOverflowBuckets = 131072;

}  // namespace

// Mixing both coordinates with the same function would make the sum symmetric, and (3, 8) would
// always collide with (8, 3).
std::size_t HashObj::operator()(const Cell& cell) const {
  return static_cast<uint32_t>(Jenkins::IntHash(static_cast<uint32_t>(cell.first)) +
                               JenkinsShiftHash(static_cast<uint32_t>(cell.second)));
}

bool CellFromCoordinates(double x, double y, Cell* cell) {
  // Floor, not truncation, keeps cells equally wide across zero: -0.5 falls in cell -1, where a
  // cast would give 0.
  const double fx = std::floor(x), fy = std::floor(y);
  // Comparisons with NaN fail, so NaN is refused with the out-of-range values.
  if (!(fx >= INT_MIN && fx <= INT_MAX && fy >= INT_MIN && fy <= INT_MAX)) return false;
  *cell = Cell(static_cast<int>(fx), static_cast<int>(fy));
  return true;
}

Set::Set(const Cell& origin)
    : fOrigin(origin), fSize(0), fOverflow(nullptr), fOwnsOverflow(false), fHasEmptyKey(false),
      fHasDeletedKey(false) {
  std::memset(fWindow, 0, sizeof fWindow);
}

// The caller's table must already have its empty and deleted keys, as HashTypeFactory sets them.
// Cells left from an earlier use would read as members, hence the clearing. fOwnsOverflow stays
// false.
Set::Set(const Cell& origin, HashType* overflow) : Set(origin) {
  fOverflow = overflow;
  if (fOverflow) {
    // An empty set keeps its table, so that repeated walks allocate nothing.
    if (!fOverflow->empty()) fOverflow->clear();
    fOverflow->resize(128);
  }
}

Set::~Set() {
  if (fOwnsOverflow) delete fOverflow;
}

HashType* Set::HashTypeFactory() {
  // The table holds at most half its buckets.
  std::unique_ptr<HashType> h(new HashType(kOverflowBuckets / 2 - 1));
  // The table needs its empty key before any insertion or lookup, and its deleted key before any
  // erase.
  h->set_empty_key(kEmptyKey);
  h->set_deleted_key(kDeletedKey);
  return h.release();
}

// Offsets -128 to 127 become 0 to 255, with eight 32-bit words to a row. For origin (5, -7), cell
// (6, -7) gives ux = 129 and uy = 128, so word 1028 and bit 1; the last cell, (132, 120), falls in
// word 2047. On false, word and bit are left unset.
bool Set::WindowIndex(const Cell& cell, int* word, uint32_t* bit) const {
  const int dx = WrapSub(cell.first, fOrigin.first), dy = WrapSub(cell.second, fOrigin.second);
  if (dx < -128 || dx > 127 || dy < -128 || dy > 127) return false;
  const int ux = dx + 128, uy = dy + 128;
  *word = uy * 8 + ux / 32;
  *bit = uint32_t(1) << (ux % 32);
  return true;
}

// Ask only after WindowIndex has failed: with an origin near INT_MIN the reserved cells lie in the
// window and are kept as bits.
bool* Set::ReservedFlag(const Cell& cell) {
  if (cell == kEmptyKey) return &fHasEmptyKey;
  if (cell == kDeletedKey) return &fHasDeletedKey;
  return nullptr;
}

const bool* Set::ReservedFlag(const Cell& cell) const { return const_cast<Set*>(this)->ReservedFlag(cell); }

// Made on the first insertion that needs it, so a set that stays within the window allocates
// nothing. If the factory throws, the pointer is still null.
HashType& Set::Overflow() {
  if (!fOverflow) {
    fOverflow = HashTypeFactory();
    fOwnsOverflow = true;
  }
  return *fOverflow;
}

bool Set::test(const Cell& cell) const {
  int word;
  uint32_t bit;
  if (WindowIndex(cell, &word, &bit)) return (fWindow[word] & bit) != 0;
  if (const bool* flag = ReservedFlag(cell)) return *flag;
  return fOverflow && fOverflow->find(cell) != fOverflow->end();
}

bool Set::test_and_set(const Cell& cell) {
  int word;
  uint32_t bit;
  if (WindowIndex(cell, &word, &bit)) {
    const bool was = (fWindow[word] & bit) != 0;
    fWindow[word] |= bit;
    if (!was) ++fSize;
    return was;
  }
  if (bool* flag = ReservedFlag(cell)) {
    const bool was = *flag;
    *flag = true;
    if (!was) ++fSize;
    return was;
  }
  // One insert both looks up and adds; second is true only for a new cell.
  const bool inserted = Overflow().insert(cell).second;
  if (inserted) ++fSize;
  return !inserted;
}

void Set::set(const Cell& cell) { test_and_set(cell); }

void Set::reset(const Cell& cell) {
  int word;
  uint32_t bit;
  if (WindowIndex(cell, &word, &bit)) {
    if (fWindow[word] & bit) {
      fWindow[word] &= ~bit;
      --fSize;
    }
    return;
  }
  if (bool* flag = ReservedFlag(cell)) {
    if (*flag) {
      *flag = false;
      --fSize;
    }
    return;
  }
  if (fOverflow && fOverflow->erase(cell) != 0) --fSize;
}

void Set::flip(const Cell& cell) {
  if (test(cell))
    reset(cell);
  else
    set(cell);
}

// Reads the storage rather than fSize, so the tests can check one against the other.
bool Set::empty() const {
  if (fOverflow && !fOverflow->empty()) return false;
  if (fHasEmptyKey || fHasDeletedKey) return false;
  for (int i = 0; i < kWindowWords; ++i)
    if (fWindow[i] != 0) return false;
  return true;
}

void Floodwalk(const Cell& seed, const HitFilter& filter, std::vector<Cell>* stack, HashType* overflow) {
  // Declared at function level because stack may point to it for the whole walk.
  std::vector<Cell> ownStack;
  if (!stack) {
    ownStack.reserve(100);
    stack = &ownStack;
  }
  Set visited(seed, overflow);
  FloodwalkWith(seed, filter, *stack, [&visited](const Cell& cell) { return visited.test_and_set(cell); });
}

// Membership, counting and emptiness inside the window (edges included), beyond
// it and at the two cells the hash set reserves.
// Random cells around a random centre against an ordered reference set: near cells land
// in the window, about one in ten thousand far outside it in the hash part.
void TestsetAgainstReference() {
  const std::shared_ptr<VrmRandom::Context> random = VrmRandom::Initialize(134.7);
  auto number = [&] { return VrmRandom::Number(*random); };
  auto truncated = [](double v) { return static_cast<int>(v); };
  for (int pass = 0; pass < 10; ++pass) {
    const int cx = truncated((number() - 0.5) * 10000);
    const int cy = truncated((number() - 0.5) * 10000);
    Set set(Cell(cx, cy));
    std::set<Cell> reference;
    uint64_t count = 0;
    for (int draw = 0; draw < 52400; ++draw) {
      Cell cell;
      if (number() > 0.9999) {
        // x is drawn in its own statement because C++ does not fix the order in which arguments
        // are evaluated; two draws in one call could swap between compilers.
        const int x = truncated((number() - 0.5) * 100000);
        cell = Cell(x, truncated((number() - 0.5) * 100000));
      } else {
        const int x = truncated(number() * 255 - 128) + cx;
        cell = Cell(x, truncated(number() * 255 - 128) + cy);
      }
      // Repeated draws are skipped, so count is the number of distinct cells.
      if (reference.insert(cell).second) {
        set.set(cell);
        ++count;
      }
    }
    TEST_EXPECT(set.size() == count);
    for (const Cell& cell : reference) {
      TEST_EXPECT(set.test(cell));
      set.reset(cell);
    }
    TEST_EXPECT(set.empty());
    TEST_EXPECT(set.size() == 0);
  }
}

void Testset() {
  TestsetAgainstReference();
  const Cell origin(5, -7);
  // With this origin, (-123, -135) and (132, 120) are opposite corners of the window, and (133,
  // 120) below is one column beyond it.
  const Cell inside[] = {{5, -7}, {-123, -135}, {132, 120}, {6, -7}};
  const Cell outside[] = {{133, 120}, {5, 200}, {-100000, 3}, kEmptyKey, kDeletedKey};
  for (int withOwnOverflow = 0; withOwnOverflow < 2; ++withOwnOverflow) {
    std::unique_ptr<HashType> callers(withOwnOverflow ? Set::HashTypeFactory() : nullptr);
    // A leftover cell, to show that the constructor empties the caller's table.
    if (callers) callers->insert(Cell(1000, 1000));
    Set s(origin, callers.get());
    TEST_EXPECT(s.empty());
    TEST_EXPECT(!s.test(Cell(1000, 1000)));
    uint64_t n = 0;
    for (const Cell& c : inside) {
      TEST_EXPECT(!s.test_and_set(c));
      TEST_EXPECT(s.test_and_set(c));
      TEST_EXPECT(s.size() == ++n);
    }
    // Cells in the window must not have touched the overflow, which in the first round is still
    // null.
    TEST_EXPECT(s.fOverflow == callers.get());
    for (const Cell& c : outside) {
      TEST_EXPECT(!s.test(c));
      s.set(c);
      s.set(c);
      TEST_EXPECT(s.test(c));
      TEST_EXPECT(s.size() == ++n);
    }
    TEST_EXPECT(s.fOverflow != nullptr && s.fOwnsOverflow == !callers);
    // Five cells lie outside, but the two reserved ones are flags, so the table holds three.
    TEST_EXPECT(s.fOverflow->size() == 3);
    TEST_EXPECT(!s.test(Cell(134, 120)) && !s.test(Cell(-124, -7)));
    s.flip(Cell(7, 7));
    TEST_EXPECT(s.test(Cell(7, 7)) && s.size() == n + 1);
    s.flip(Cell(7, 7));
    TEST_EXPECT(!s.test(Cell(7, 7)) && s.size() == n);
    // Removing absent cells, one inside the window and one beyond it, must not lower the count.
    s.reset(Cell(8, 8));
    s.reset(Cell(8, 800));
    TEST_EXPECT(s.size() == n);
    for (const Cell& c : inside) s.reset(c);
    TEST_EXPECT(!s.empty());
    for (const Cell& c : outside) s.reset(c);
    TEST_EXPECT(s.empty() && s.size() == 0);
  }
}

static TestCollector::Registrar sReg1("Testset", &Testset);

}  // namespace GridLocale
