// The vector character check shared by the SSE and AVX2 kernels: UTF-8
// validated by nibble lookup tables (after Keiser and Lemire, "Validating
// UTF-8 in less than one instruction per byte", 2021), together with the
// two rules XML 1.0 adds for its Char production: no control byte other
// than tab, line feed and carriage return, and no U+FFFE or U+FFFF.
//
// Include it only from a kernel file, after every other header and inside
// the file's target region: everything here has internal linkage, so each
// kernel file gets its own copy compiled for its own instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

// Bits of the lookup tables, one per kind of error a pair of bytes shows.
constexpr uint8_t kTooShort = 1 << 0;   // a lead byte, then no continuation
constexpr uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
constexpr uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6;
constexpr uint8_t kOverlong4 = 1 << 6;  // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;   // two continuations in a row
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// Indexed by the high nibble of the first byte of a pair.
constexpr uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

// Indexed by the low nibble of the first byte of a pair.
constexpr uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};

// Indexed by the high nibble of the second byte of a pair.
constexpr uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};

// The check over one register of input, given the register before it. V
// supplies the register type and its operations.
template <class V>
struct CharCheck {
  using Vec = typename V::Vec;

  static Vec utf8_errors(Vec input, Vec previous) {
    const Vec first_high = V::table(kFirstHigh);
    const Vec first_low = V::table(kFirstLow);
    const Vec second_high = V::table(kSecondHigh);
    const Vec low_nibble = V::splat(0x0F);
    const Vec prev1 = V::template before<1>(input, previous);
    const Vec special = V::and_(V::and_(V::lookup(first_high, V::and_(V::shift4(prev1), low_nibble)),
                                        V::lookup(first_low, V::and_(prev1, low_nibble))),
                                V::lookup(second_high, V::and_(V::shift4(input), low_nibble)));
    // A byte two after a three- or four-byte lead, or three after a
    // four-byte lead, must be a continuation: exactly where the tables
    // flag two continuations in a row.
    const Vec prev2 = V::template before<2>(input, previous);
    const Vec prev3 = V::template before<3>(input, previous);
    const Vec third = V::subs(prev2, V::splat(0xE0 - 0x80));
    const Vec fourth = V::subs(prev3, V::splat(0xF0 - 0x80));
    const Vec must_continue = V::and_(V::or_(third, fourth), V::splat(0x80));
    return V::xor_(must_continue, special);
  }

  // Control bytes XML does not allow.
  static Vec control_errors(Vec input) {
    const Vec below_space = V::eq(V::min(input, V::splat(0x1F)), input);
    const Vec allowed = V::or_(V::or_(V::eq(input, V::splat('\t')), V::eq(input, V::splat('\n'))),
                               V::eq(input, V::splat('\r')));
    return V::andnot(allowed, below_space);
  }

  // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
  static Vec noncharacter_errors(Vec input, Vec previous) {
    const Vec prev1 = V::template before<1>(input, previous);
    const Vec prev2 = V::template before<2>(input, previous);
    return V::and_(V::and_(V::eq(prev2, V::splat(0xEF)), V::eq(prev1, V::splat(0xBF))),
                   V::eq(V::or_(input, V::splat(1)), V::splat(0xBF)));
  }

  // Non-zero where the register ends inside a sequence that the next
  // register must finish.
  static Vec incomplete(Vec input) { return V::subs(input, V::incomplete_limits()); }
};

// Where the character holding the byte before `at` starts, when that byte
// may belong to a sequence the check has not seen to its end.
size_t character_start(const unsigned char *u, size_t at) {
  size_t start = at;
  while (start > 0 && at - start < 3 && (u[start - 1] & 0xC0) == 0x80) --start;
  if (start > 0 && u[start - 1] >= 0xC0) --start;
  return start;
}

// Offset of the first byte that does not begin a legal XML character, as
// `scalar` computes it (len when there is none). The vector check runs over
// 64-byte blocks; from the first block it finds at fault (or from the last
// bytes, short of a block) `scalar` takes over at a character boundary, so
// the offset is exactly the scalar one.
template <class V, class Scalar>
size_t first_illegal_char_blocks(const char *buf, size_t len, Scalar scalar) {
  using Vec = typename V::Vec;
  constexpr size_t kWidth = sizeof(Vec);
  constexpr size_t kCount = 64 / kWidth;
  const auto *u = reinterpret_cast<const unsigned char *>(buf);
  using check = CharCheck<V>;
  Vec previous = V::splat(0);
  Vec pending = V::splat(0);  // a sequence left open by the block before
  size_t pos = 0;
  for (; len - pos >= 64; pos += 64) {
    Vec in[kCount];
    Vec any = V::splat(0);
    for (size_t i = 0; i < kCount; ++i) {
      in[i] = V::load(u + pos + i * kWidth);
      any = V::or_(any, in[i]);
    }
    // A sequence left open is an error only where no continuation follows:
    // in a block of ASCII (the checks of a block past ASCII see it through
    // the bytes before the block).
    Vec errors = V::splat(0);
    if (!V::any_high_bit(any)) {
      errors = pending;
      for (size_t i = 0; i < kCount; ++i) errors = V::or_(errors, check::control_errors(in[i]));
      pending = V::splat(0);
    } else {
      for (size_t i = 0; i < kCount; ++i) {
        const Vec before = i ? in[i - 1] : previous;
        errors = V::or_(errors, V::or_(check::utf8_errors(in[i], before),
                                       V::or_(check::control_errors(in[i]), check::noncharacter_errors(in[i], before))));
      }
      pending = check::incomplete(in[kCount - 1]);
    }
    previous = in[kCount - 1];
    if (V::any_set(errors)) break;
  }
  const size_t start = character_start(u, pos);
  return start + scalar(buf + start, len - start);
}

}  // namespace
