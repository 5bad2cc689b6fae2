// Magnitudes of any size on limbs of nine decimal digits, least
// significant first: the digit arithmetic beneath the integers and
// decimals that leave the 128-bit values. Every limb array lives in the
// allocation hooks; nothing recurses; every step is O(n*m) at worst.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/memory/growable_array.h"

inline constexpr uint32_t kMagnitudeBase = 1000000000u;
inline constexpr size_t kMagnitudeLimbDigits = 9;

using MagnitudeLimbs = qv::GrowableArray<uint32_t, 8>;

// Drops the high zero limbs (zero is the empty array).
void magnitude_trim(MagnitudeLimbs *limbs);
// Reads a run of decimal digits (nothing else) into *out, which is
// cleared first; false when memory runs out.
bool magnitude_read(std::string_view digits, MagnitudeLimbs *out);
// The digit count of a magnitude (1 for zero).
size_t magnitude_digit_count(const MagnitudeLimbs &value);
// Writes the digits, most significant first, without leading zeros but at
// least `minimum` of them (zeros in front): room for
// max(magnitude_digit_count, minimum) bytes; returns the count written.
size_t magnitude_write(const MagnitudeLimbs &value, size_t minimum, char *out);
int magnitude_compare(const MagnitudeLimbs &a, const MagnitudeLimbs &b);
bool magnitude_copy(const MagnitudeLimbs &from, MagnitudeLimbs *to);
// out = a + b, a - b (|a| >= |b|), a * b; out is cleared first and is
// neither operand.
bool magnitude_add(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out);
bool magnitude_subtract(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out);
bool magnitude_multiply(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out);
// value *= 10^n in place.
bool magnitude_scale_up(MagnitudeLimbs *value, size_t n);
// value += 1 in place.
bool magnitude_increment(MagnitudeLimbs *value);
// Long division (Knuth's algorithm D on the limbs): quotient and remainder
// of a by a non-zero b, each cleared first and neither an operand.
bool magnitude_divide(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *quotient,
                      MagnitudeLimbs *remainder);
