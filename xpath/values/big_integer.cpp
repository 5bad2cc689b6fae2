// Integer texts read into signed magnitudes, computed on their limbs and
// written back.
#include "xpath/values/big_integer.h"

#include "core/memory/alloc.h"
#include "xpath/values/big_magnitude.h"

namespace {

struct Big {
  bool negative = false;
  MagnitudeLimbs limbs;  // no high zero limbs; empty for zero
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
  if (!magnitude_read(text.substr(start, end - start), &out->limbs)) return *memory = false;
  if (out->limbs.empty()) out->negative = false;
  return true;
}

char *format(const Big &value) {
  const size_t room = magnitude_digit_count(value.limbs) + 2;
  char *text = static_cast<char *>(qv::rt_alloc(room));
  if (text == nullptr) return nullptr;
  size_t at = 0;
  if (value.negative && !value.limbs.empty()) text[at++] = '-';
  at += magnitude_write(value.limbs, 1, text + at);
  text[at] = '\0';
  return text;
}

// a + b (or a - b) with signs, into out.
bool signed_add(const Big &a, const Big &b, bool negate_b, Big *out) {
  const bool b_negative = negate_b ? !b.negative : b.negative;
  if (a.negative == b_negative) {
    out->negative = a.negative;
    return magnitude_add(a.limbs, b.limbs, &out->limbs);
  }
  if (magnitude_compare(a.limbs, b.limbs) >= 0) {
    out->negative = a.negative;
    return magnitude_subtract(a.limbs, b.limbs, &out->limbs);
  }
  out->negative = b_negative;
  return magnitude_subtract(b.limbs, a.limbs, &out->limbs);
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
      done = magnitude_multiply(x.limbs, y.limbs, &result.limbs);
      break;
    case DecimalOp::kIntegerDivide:
    case DecimalOp::kModulo: {
      if (y.limbs.empty()) return BigIntegerStatus::kDivideByZero;
      MagnitudeLimbs quotient, remainder;
      done = magnitude_divide(x.limbs, y.limbs, &quotient, &remainder);
      const bool modulo = op == DecimalOp::kModulo;
      done = done && magnitude_copy(modulo ? remainder : quotient, &result.limbs);
      result.negative = modulo ? x.negative : x.negative != y.negative;
      break;
    }
    case DecimalOp::kDivide:
      return BigIntegerStatus::kNotInteger;
  }
  if (!done) return BigIntegerStatus::kNoMemory;
  magnitude_trim(&result.limbs);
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
