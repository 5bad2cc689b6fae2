// Schoolbook arithmetic on limbs of nine decimal digits, least significant
// first.
#include "xpath/values/big_integer.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"

namespace {

constexpr uint32_t kBase = 1000000000u;
constexpr size_t kLimbDigits = 9;

using Limbs = qv::GrowableArray<uint32_t, 8>;

struct Big {
  bool negative = false;
  Limbs limbs;  // no high zero limbs; empty for zero
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void trim_high(Limbs *limbs) {
  while (!limbs->empty() && limbs->back() == 0) limbs->pop();
}

// Sign and digits, white space around allowed. False for another text or
// when memory runs out (*memory then false).
bool parse(std::string_view text, Big *out, bool *memory) {
  *memory = true;
  size_t start = 0, end = text.size();
  while (start < end && space(text[start])) ++start;
  while (end > start && space(text[end - 1])) --end;
  if (start < end && (text[start] == '-' || text[start] == '+')) out->negative = text[start++] == '-';
  if (start == end) return false;
  for (size_t i = start; i < end; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // Limbs from the last digit backwards.
  for (size_t stop = end; stop > start;) {
    const size_t from = stop > start + kLimbDigits ? stop - kLimbDigits : start;
    uint32_t limb = 0;
    for (size_t i = from; i < stop; ++i) limb = limb * 10 + static_cast<uint32_t>(text[i] - '0');
    if (!out->limbs.push(limb)) return *memory = false;
    stop = from;
  }
  trim_high(&out->limbs);
  if (out->limbs.empty()) out->negative = false;
  return true;
}

int compare_magnitude(const Limbs &a, const Limbs &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

bool add_magnitude(const Limbs &a, const Limbs &b, Limbs *out) {
  uint32_t carry = 0;
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t sum = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    carry = sum >= kBase ? 1 : 0;
    if (!out->push(sum - carry * kBase)) return false;
  }
  return carry == 0 || out->push(carry);
}

// a - b for |a| >= |b|.
bool subtract_magnitude(const Limbs &a, const Limbs &b, Limbs *out) {
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t difference = static_cast<int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
    borrow = difference < 0 ? 1 : 0;
    if (!out->push(static_cast<uint32_t>(difference + borrow * kBase))) return false;
  }
  trim_high(out);
  return true;
}

bool multiply_magnitude(const Limbs &a, const Limbs &b, Limbs *out) {
  if (a.empty() || b.empty()) return true;
  for (size_t i = 0; i < a.size() + b.size(); ++i)
    if (!out->push(0)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      uint64_t cell = (*out)[i + j] + static_cast<uint64_t>(a[i]) * b[j] + carry;
      (*out)[i + j] = static_cast<uint32_t>(cell % kBase);
      carry = cell / kBase;
    }
    for (size_t k = i + b.size(); carry != 0; ++k) {
      uint64_t cell = (*out)[k] + carry;
      (*out)[k] = static_cast<uint32_t>(cell % kBase);
      carry = cell / kBase;
    }
  }
  trim_high(out);
  return true;
}

// out = a * digit (digit below the base).
bool multiply_small(const Limbs &a, uint32_t digit, Limbs *out) {
  out->clear();
  uint64_t carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t cell = static_cast<uint64_t>(a[i]) * digit + carry;
    if (!out->push(static_cast<uint32_t>(cell % kBase))) return false;
    carry = cell / kBase;
  }
  if (carry != 0 && !out->push(static_cast<uint32_t>(carry))) return false;
  trim_high(out);
  return true;
}

// Long division of magnitudes, one quotient limb at a time, each found by
// bisection against the divisor's multiples. The divisor is not zero.
bool divide_magnitude(const Limbs &a, const Limbs &b, Limbs *quotient, Limbs *remainder) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!quotient->push(0)) return false;
  Limbs shifted, product, next;
  for (size_t i = a.size(); i-- > 0;) {
    // remainder = remainder * base + a[i]
    shifted.clear();
    if (!shifted.push(a[i])) return false;
    for (size_t k = 0; k < remainder->size(); ++k)
      if (!shifted.push((*remainder)[k])) return false;
    trim_high(&shifted);
    uint32_t low = 0, high = kBase - 1;
    while (low < high) {
      const uint32_t middle = low + (high - low + 1) / 2;
      if (!multiply_small(b, middle, &product)) return false;
      if (compare_magnitude(product, shifted) <= 0)
        low = middle;
      else
        high = middle - 1;
    }
    (*quotient)[i] = low;
    if (!multiply_small(b, low, &product)) return false;
    next.clear();
    if (!subtract_magnitude(shifted, product, &next)) return false;
    remainder->clear();
    for (size_t k = 0; k < next.size(); ++k)
      if (!remainder->push(next[k])) return false;
  }
  trim_high(quotient);
  return true;
}

char *format(const Big &value) {
  const size_t room = value.limbs.size() * kLimbDigits + 3;
  char *text = static_cast<char *>(qv::rt_alloc(room));
  if (text == nullptr) return nullptr;
  size_t at = 0;
  if (value.limbs.empty()) {
    text[at++] = '0';
  } else {
    if (value.negative) text[at++] = '-';
    for (size_t i = value.limbs.size(); i-- > 0;) {
      char group[kLimbDigits];
      uint32_t limb = value.limbs[i];
      for (size_t d = kLimbDigits; d-- > 0; limb /= 10) group[d] = static_cast<char>('0' + limb % 10);
      size_t first = 0;
      if (i + 1 == value.limbs.size())
        while (first + 1 < kLimbDigits && group[first] == '0') ++first;
      std::memcpy(text + at, group + first, kLimbDigits - first);
      at += kLimbDigits - first;
    }
  }
  text[at] = '\0';
  return text;
}

// a + b with signs, into out.
bool signed_add(const Big &a, const Big &b, bool negate_b, Big *out) {
  const bool b_negative = negate_b ? !b.negative : b.negative;
  if (a.negative == b_negative) {
    out->negative = a.negative;
    return add_magnitude(a.limbs, b.limbs, &out->limbs);
  }
  if (compare_magnitude(a.limbs, b.limbs) >= 0) {
    out->negative = a.negative;
    return subtract_magnitude(a.limbs, b.limbs, &out->limbs);
  }
  out->negative = b_negative;
  return subtract_magnitude(b.limbs, a.limbs, &out->limbs);
}

}  // namespace

BigIntegerStatus xpath_big_integer_arith(DecimalOp op, std::string_view a, std::string_view b, char **out) {
  *out = nullptr;
  if (a.size() > kBigIntegerMaxDigits || b.size() > kBigIntegerMaxDigits) return BigIntegerStatus::kTooLarge;
  Big x, y, result;
  bool memory = true;
  if (!parse(a, &x, &memory) || !parse(b, &y, &memory))
    return memory ? BigIntegerStatus::kNotInteger : BigIntegerStatus::kNoMemory;
  bool done = true;
  switch (op) {
    case DecimalOp::kAdd:
    case DecimalOp::kSubtract:
      done = signed_add(x, y, op == DecimalOp::kSubtract, &result);
      break;
    case DecimalOp::kMultiply:
      result.negative = x.negative != y.negative;
      done = multiply_magnitude(x.limbs, y.limbs, &result.limbs);
      break;
    case DecimalOp::kIntegerDivide:
    case DecimalOp::kModulo: {
      if (y.limbs.empty()) return BigIntegerStatus::kDivideByZero;
      Limbs remainder;
      done = divide_magnitude(x.limbs, y.limbs, &result.limbs, &remainder);
      if (op == DecimalOp::kIntegerDivide) {
        result.negative = x.negative != y.negative;
      } else {
        result.limbs.clear();
        for (size_t i = 0; done && i < remainder.size(); ++i) done = result.limbs.push(remainder[i]);
        result.negative = x.negative;
      }
      break;
    }
    case DecimalOp::kDivide:
      return BigIntegerStatus::kNotInteger;
  }
  if (!done) return BigIntegerStatus::kNoMemory;
  trim_high(&result.limbs);
  if (result.limbs.empty()) result.negative = false;
  *out = format(result);
  return *out != nullptr ? BigIntegerStatus::kOk : BigIntegerStatus::kNoMemory;
}

char *xpath_big_integer_canonical(std::string_view text) {
  Big value;
  bool memory = true;
  if (!parse(text, &value, &memory)) return nullptr;
  return format(value);
}
