// Schoolbook arithmetic on limbs of nine decimal digits.
#include "xpath/values/big_magnitude.h"

namespace {

// Held in 64 bits so that limb products and carries are computed without overflow in 32.
constexpr uint64_t kLimbBase = kMagnitudeBase;

// Indexed by the places left over after whole limbs, 0 to 8.
constexpr uint32_t kLimbPowersOfTen[kMagnitudeLimbDigits] = {1,      10,      100,      1000,     10000,
                                                         100000, 1000000, 10000000, 100000000};

bool limbs_fill_zeros(MagnitudeLimbs *out, size_t count) {
  out->clear();
  for (size_t i = 0; i < count; ++i)
    if (!out->push(0)) return false;
  return true;
}

// out = a * factor (factor below the base).
bool limbs_multiply_small(const MagnitudeLimbs &a, uint32_t factor, MagnitudeLimbs *out) {
  // The output is emptied before the input is read, so the two must be different objects. The same
  // holds for the add, subtract, multiply and copy routines below.
  out->clear();
  uint64_t carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint64_t cell = static_cast<uint64_t>(a[i]) * factor + carry;
    if (!out->push(static_cast<uint32_t>(cell % kLimbBase))) return false;
    carry = cell / kLimbBase;
  }
  if (carry != 0 && !out->push(static_cast<uint32_t>(carry))) return false;
  magnitude_trim(out);
  return true;
}

// value / divisor in place (divisor below the base and not zero); the
// remainder is returned.
uint32_t limbs_divide_small(MagnitudeLimbs *value, uint32_t divisor) {
  uint64_t remainder = 0;
  // Goes from the top limb down, carrying the remainder into the next: limbs {5, 1}, which is
  // 1000000005, divided by 2 give {500000002, 0} with remainder 1, and the zero on top is trimmed.
  for (size_t i = value->size(); i-- > 0;) {
    const uint64_t cell = remainder * kLimbBase + (*value)[i];
    (*value)[i] = static_cast<uint32_t>(cell / divisor);
    remainder = cell % divisor;
  }
  magnitude_trim(value);
  return static_cast<uint32_t>(remainder);
}

// u[j .. j+m] -= q * v; true when the difference went below zero, which
// then is corrected by adding v back once.
bool limbs_multiply_subtract(MagnitudeLimbs *u, const MagnitudeLimbs &v, size_t j, uint64_t q) {
  const size_t m = v.size();
  uint64_t carry = 0;
  int64_t borrow = 0;
  for (size_t i = 0; i < m; ++i) {
    const uint64_t product = q * v[i] + carry;
    carry = product / kLimbBase;
    int64_t cell = static_cast<int64_t>((*u)[i + j]) - static_cast<int64_t>(product % kLimbBase) - borrow;
    borrow = cell < 0 ? 1 : 0;
    (*u)[i + j] = static_cast<uint32_t>(cell + borrow * static_cast<int64_t>(kLimbBase));
  }
  // The limb above v's length takes the last carry and borrow, and its sign shows whether q was
  // one too large.
  int64_t top = static_cast<int64_t>((*u)[j + m]) - static_cast<int64_t>(carry) - borrow;
  if (top >= 0) {
    (*u)[j + m] = static_cast<uint32_t>(top);
    return false;
  }
  uint64_t add_carry = 0;
  for (size_t i = 0; i < m; ++i) {
    const uint64_t sum = static_cast<uint64_t>((*u)[i + j]) + v[i] + add_carry;
    add_carry = sum >= kLimbBase ? 1 : 0;
    (*u)[i + j] = static_cast<uint32_t>(sum - add_carry * kLimbBase);
  }
  // The carry from adding v back cancels the -1 in the top limb, leaving it zero.
  top += static_cast<int64_t>(add_carry);
  (*u)[j + m] = static_cast<uint32_t>(top);
  return true;
}

}  // namespace

// Values are kept without high zero limbs, with zero as the empty array. magnitude_compare and
// magnitude_digit_count go by the size and would be wrong otherwise.
void magnitude_trim(MagnitudeLimbs *limbs) {
  while (!limbs->empty() && limbs->back() == 0) limbs->pop();
}

// Cuts the text into groups of nine from its end, lowest limb first: "1234567890123" becomes
// {567890123, 1234}. The characters are not checked here; callers pass digits only.
bool magnitude_read(std::string_view digits, MagnitudeLimbs *out) {
  out->clear();
  for (size_t stop = digits.size(); stop > 0;) {
    const size_t from = stop > kMagnitudeLimbDigits ? stop - kMagnitudeLimbDigits : 0;
    uint32_t limb = 0;
    for (size_t i = from; i < stop; ++i) limb = limb * 10 + static_cast<uint32_t>(digits[i] - '0');
    if (!out->push(limb)) return false;
    stop = from;
  }
  magnitude_trim(out);
  return true;
}

size_t magnitude_digit_count(const MagnitudeLimbs &value) {
  if (value.empty()) return 1;
  size_t count = (value.size() - 1) * kMagnitudeLimbDigits;
  for (uint32_t top = value[value.size() - 1]; top != 0; top /= 10) ++count;
  return count;
}

size_t magnitude_write(const MagnitudeLimbs &value, size_t minimum, char *out) {
  // Writes exactly the larger of count and minimum characters and no terminator; the caller
  // provides the room. Value 5 with minimum 3 gives "005".
  const size_t count = magnitude_digit_count(value);
  const size_t total = count > minimum ? count : minimum;
  for (size_t at = 0; at < total; ++at) out[at] = '0';
  // Digits from the last one backwards; the top limb stops at its highest.
  size_t written = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    uint32_t limb = value[i];
    // Lower limbs give all nine digits, zeros included, so {5, 1} becomes "1000000005"; the limit
    // on written drops the top limb's leading zeros.
    for (size_t d = 0; d < kMagnitudeLimbDigits && written < count; ++d, ++written, limb /= 10)
      out[total - 1 - written] = static_cast<char>('0' + limb % 10);
  }
  return total;
}

int magnitude_compare(const MagnitudeLimbs &a, const MagnitudeLimbs &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

bool magnitude_copy(const MagnitudeLimbs &from, MagnitudeLimbs *to) {
  to->clear();
  for (size_t i = 0; i < from.size(); ++i)
    if (!to->push(from[i])) return false;
  return true;
}

bool magnitude_add(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out) {
  out->clear();
  uint32_t carry = 0;
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // At most twice the largest limb plus one, 1999999999, which fits in 32 bits.
    const uint32_t sum = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    carry = sum >= kLimbBase ? 1 : 0;
    if (!out->push(sum - carry * static_cast<uint32_t>(kLimbBase))) return false;
  }
  return carry == 0 || out->push(carry);
}

// a must not be smaller than b, since a borrow left after the top limb is dropped; callers compare
// first and swap if needed.
bool magnitude_subtract(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out) {
  out->clear();
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int64_t difference = static_cast<int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
    borrow = difference < 0 ? 1 : 0;
    if (!out->push(static_cast<uint32_t>(difference + borrow * static_cast<int64_t>(kLimbBase)))) return false;
  }
  magnitude_trim(out);
  return true;
}

bool magnitude_multiply(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *out) {
  out->clear();
  // Besides being the quick answer for zero, this keeps n - 1 and m - 1 below from wrapping
  // around.
  if (a.empty() || b.empty()) return true;
  const size_t n = a.size(), m = b.size();
  if (!limbs_fill_zeros(out, n + m)) return false;
  // Column by column: each column's products summed in 128 bits (at most
  // min(n, m) products below 10^18 each), one carry step per column.
  unsigned __int128 carry = 0;
  for (size_t k = 0; k + 1 < n + m; ++k) {
    unsigned __int128 column = carry;
    // Limits i so that both a[i] and b[k - i] exist: with two and three limbs, column 3 has only
    // a[1] * b[2].
    const size_t low = k >= m - 1 ? k - (m - 1) : 0, high = k < n - 1 ? k : n - 1;
    for (size_t i = low; i <= high; ++i) column += static_cast<uint64_t>(a[i]) * b[k - i];
    (*out)[k] = static_cast<uint32_t>(column % kLimbBase);
    carry = column / kLimbBase;
  }
  (*out)[n + m - 1] = static_cast<uint32_t>(carry);
  magnitude_trim(out);
  return true;
}

bool magnitude_scale_up(MagnitudeLimbs *value, size_t n) {
  // Zero must stay empty; adding low limbs to it would break the trimmed form.
  if (value->empty() || n == 0) return true;
  const size_t whole = n / kMagnitudeLimbDigits;
  MagnitudeLimbs scaled;
  // The multiplied copy is made before value is cleared and refilled with zero limbs. For 5 and n
  // = 11 there is one whole limb and a factor of 100, giving {0, 500}.
  if (!limbs_multiply_small(*value, kLimbPowersOfTen[n % kMagnitudeLimbDigits], &scaled) || !limbs_fill_zeros(value, whole))
    return false;
  for (size_t i = 0; i < scaled.size(); ++i)
    if (!value->push(scaled[i])) return false;
  return true;
}

bool magnitude_increment(MagnitudeLimbs *value) {
  for (size_t i = 0; i < value->size(); ++i) {
    // A limb that reaches the base becomes zero and the loop carries on: 999999999 becomes {0, 1}.
    // An empty value simply gets a limb of 1.
    if (++(*value)[i] < kLimbBase) return true;
    (*value)[i] = 0;
  }
  return value->push(1);
}

// The divisor must not be zero, and the outputs must not be the inputs, as they are cleared first.
// When a is smaller the quotient stays empty and a is the remainder.
bool magnitude_divide(const MagnitudeLimbs &a, const MagnitudeLimbs &b, MagnitudeLimbs *quotient,
                      MagnitudeLimbs *remainder) {
  quotient->clear();
  remainder->clear();
  if (magnitude_compare(a, b) < 0) return magnitude_copy(a, remainder);
  // The general method reads the divisor's two top limbs, so a single limb needs its own path.
  if (b.size() == 1) {
    if (!magnitude_copy(a, quotient)) return false;
    const uint32_t rest = limbs_divide_small(quotient, b[0]);
    return rest == 0 || remainder->push(rest);
  }
  // Scale both so that the divisor's top limb is at least half the base:
  // then each quotient limb estimated from the top limbs is at most two
  // too large (Knuth, TAOCP vol. 2, 4.3.1).
  const uint32_t factor = static_cast<uint32_t>(kLimbBase / (static_cast<uint64_t>(b[b.size() - 1]) + 1));
  MagnitudeLimbs u, v;
  if (!limbs_multiply_small(a, factor, &u) || !limbs_multiply_small(b, factor, &v)) return false;
  // One extra limb on top lets the first round read u[j + m].
  while (u.size() < a.size() + 1)
    if (!u.push(0)) return false;
  const size_t m = v.size(), n = u.size() - 1;
  if (!limbs_fill_zeros(quotient, n - m + 1)) return false;
  const uint64_t top = v[m - 1], next = v[m - 2];
  for (size_t j = n - m + 1; j-- > 0;) {
    const uint64_t numerator = static_cast<uint64_t>(u[j + m]) * kLimbBase + u[j + m - 1];
    uint64_t estimate = numerator / top, rest = numerator % top;
    // The divisor's second limb corrects the estimate before the costly subtraction. Once rest
    // reaches the base the test can no longer hold, so the loop stops.
    while (estimate >= kLimbBase || estimate * next > rest * kLimbBase + u[j + m - 2]) {
      --estimate;
      rest += top;
      if (rest >= kLimbBase) break;
    }
    if (limbs_multiply_subtract(&u, v, j, estimate)) --estimate;
    (*quotient)[j] = static_cast<uint32_t>(estimate);
  }
  magnitude_trim(quotient);
  // What is left in the low m limbs is the scaled remainder, so dividing by factor is exact and
  // gives the true one.
  u.truncate(m);
  magnitude_trim(&u);
  limbs_divide_small(&u, factor);
  return magnitude_copy(u, remainder);
}
