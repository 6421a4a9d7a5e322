/*
 * Combines enumeration members by bit operations that also work in constant expressions. Bit turns
 * a member into its mask, and the operations build on it; unions and intersections pass through
 * FromBits, which keeps bits outside the first N members out.
 */
#pragma once
// A set over the first N members of an enumeration, held as the bits of one
// unsigned value: member n is bit n.
#include <cstddef>

template <class E, class Storage, std::size_t N, bool kUnused = false>
class Set {
  static_assert(N <= sizeof(Storage) * 8, "too many members for the storage");

 public:
  // Shifting by the full width would be undefined, so that case inverts zero instead. With N = 3
  // the mask is (1 << 3) - 1 = 7.
  static constexpr Storage kAll = static_cast<Storage>(N == sizeof(Storage) * 8 ? Storage(~Storage(0))
                                                                                : Storage((Storage(1) << N) - 1));

  constexpr Set() = default;
  // Implicit, so a single member can stand where a set is expected, as in set | member.
  constexpr Set(E member) : fBits(Bit(member)) {}
  static constexpr Set FromBits(Storage bits) {
    Set s;
    s.fBits = static_cast<Storage>(bits & kAll);
    return s;
  }
  static constexpr Set All() { return FromBits(kAll); }

  constexpr Storage Bits() const { return fBits; }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr bool Contains(E member) const { return (fBits & Bit(member)) != 0; }
  constexpr Set& Add(E member) {
    fBits = static_cast<Storage>(fBits | Bit(member));
    return *this;
  }
  constexpr Set& Remove(E member) {
    // Small storage types are widened to int by ~, hence the cast back.
    fBits = static_cast<Storage>(fBits & ~Bit(member));
    return *this;
  }

  constexpr Set operator|(Set o) const { return FromBits(static_cast<Storage>(fBits | o.fBits)); }
  constexpr Set operator&(Set o) const { return FromBits(static_cast<Storage>(fBits & o.fBits)); }
  constexpr Set& operator|=(Set o) { return *this = *this | o; }
  constexpr Set& operator&=(Set o) { return *this = *this & o; }
  constexpr bool operator==(const Set& o) const { return fBits == o.fBits; }
  constexpr bool operator!=(const Set& o) const { return fBits != o.fBits; }

 private:
  // The member's value must be below N; it is not checked here.
  static constexpr Storage Bit(E member) { return static_cast<Storage>(Storage(1) << static_cast<unsigned>(member)); }
  Storage fBits = 0;
};
