// Equality of atomic items by type family and by value.
#include <gtest/gtest.h>

#include "xpath/values/atomic_equal.h"

namespace {

TEST(AtomicEquality, ByFamilyAndValue) {
  struct Case {
    const char *a, *b;
    int equal;
  } cases[] = {
      // untyped texts
      {"abc", "abc", 1}, {"abc", "abd", 0}, {"12:00:00Z", "13:00:00+01:00", 1},
      // xs:untypedAtomic compares as a string, xs:anyURI is promoted to one
      {"x", "\x03Ux", 1}, {"x", "\x03Rx", 1}, {"\x03Rx", "\x03Ux", 1}, {"x", "\x03Ry", 0},
      {"\x03" "Aid\x01v", "v", 1},
      // booleans by value, whichever written form
      {"\x03" "Btrue", "\x03" "Bt", 1}, {"\x03" "Bfalse", "\x03" "Bf", 1}, {"\x03" "Btrue", "\x03" "Bfalse", 0},
      {"\x03" "Btrue", "true", 0},
      // numbers
      {"\x03O1", "\x03N1.0", 1}, {"\x03" "D1.0", "\x03" "D1", 1}, {"\x03" "D-0.0", "\x03" "D0", 1},
      {"\x03" "D0.10", "\x03" "D.1", 1}, {"\x03" "D1.5", "\x03" "D1.50000000000000000001", 0},
      {"\x03" "D12345678901234567890.1", "\x03" "D12345678901234567890.10", 1},
      {"\x03" "F0.1", "\x03O0.1", 0}, {"\x03" "F0.1", "\x03" "F0.1", 1}, {"\x03" "F0.1", "\x03" "D0.1", 1},
      {"\x03N2", "\x03" "D2", 1}, {"\x03N2", "\x03UX2", 0},
      // times in UTC, durations by months and seconds
      {"\x03t12:00:00Z", "\x03t13:00:00+01:00", 1}, {"\x03t12:00:00Z", "\x03t12:00:01Z", 0},
      {"\x03" "dP1Y", "\x03" "dP12M", 1}, {"\x03" "dP1D", "\x03" "dPT24H", 1}, {"\x03" "dP1Y", "\x03" "dPT12S", 0},
      {"\x03" "dP1Y1D", "\x03" "dP2Y", 0}, {"\x03" "dP0M", "\x03" "dPT0S", 1},
      // other families compare their texts, never across families
      {"\x03" "E2024-01-01", "\x03" "E2024-01-01", 1}, {"\x03" "E2024-01-01", "\x03T2024-01-01", 0},
      {"\x03Z" "a:b", "\x03Z" "a:b", 1},
      // dates and times are instants; a QName is its namespace and local name
      {"\x03T2001-01-01T00:00:00Z", "\x03T2001-01-01T01:00:00+01:00", 1},
      {"\x03T2001-01-01T00:00:00Z", "\x03T2001-01-01T00:00:00+01:00", 0},
      {"\x03" "E2001-01-01Z", "\x03" "E2001-01-01+00:00", 1}, {"\x03Y2001", "\x03Y2001Z", 1},
      {"\x03Zu\x01" "a:x", "\x03Zu\x01x", 1}, {"\x03Zu\x01" "a:x", "\x03Zv\x01" "a:x", 0},
      {"\x03Zu\x01x", "\x03Zx", 0}, {"\x03Z" "a:x", "\x03Z" "b:x", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(quorvel_atom_seq_eq_n(c.a, c.b, 0), c.equal) << c.a << " | " << c.b;
    EXPECT_EQ(quorvel_atom_seq_eq_n(c.b, c.a, 0), c.equal) << c.b << " | " << c.a;
  }
}

TEST(AtomicEquality, NaNOnlyEqualWithTheFlag) {
  EXPECT_EQ(quorvel_atom_seq_eq_n("\x03ONaN", "\x03" "FNaN", 0), 0);
  EXPECT_EQ(quorvel_atom_seq_eq_n("\x03ONaN", "\x03" "FNaN", 1), 1);
  EXPECT_EQ(quorvel_atom_seq_eq_n("\x03ONaN", "\x03O1", 1), 0);
  EXPECT_EQ(quorvel_atom_seq_eq_n(nullptr, "x", 1), 0);
}

}  // namespace
