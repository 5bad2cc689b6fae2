// Integer texts read into signed magnitudes, computed on their limbs and
// written back.
#include "xpath/values/big_integer.h"

#include "core/memory/alloc.h"
#include "xpath/values/big_magnitude.h"

namespace {

// Arithmetic works on the limbs and settles the sign separately, so zero must carry no minus or it
// would not compare as one value.
struct SignedMagnitude {
  bool negative = false;
  MagnitudeLimbs limbs;  // no high zero limbs; empty for zero
};

bool integer_text_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Sign and digits, white integer_text_space around allowed. False for another text or
// when memory runs out (*memory then false).
bool parse_integer_text(std::string_view text, SignedMagnitude *out, bool *memory) {
  *memory = true;
  size_t start = 0, end = text.size();
  while (start < end && integer_text_space(text[start])) ++start;
  while (end > start && integer_text_space(text[end - 1])) --end;
  if (start < end && (text[start] == '-' || text[start] == '+')) out->negative = text[start++] == '-';
  // Catches empty and blank texts as well as a sign with no digits.
  if (start == end) return false;
  for (size_t i = start; i < end; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  if (!magnitude_read(text.substr(start, end - start), &out->limbs)) return *memory = false;
  // "-0" and "-000" read as plain zero, since magnitude_read leaves no limbs for them.
  if (out->limbs.empty()) out->negative = false;
  return true;
}

char *write_integer_text(const SignedMagnitude &value) {
  // The two extra places are for the sign and the terminator; zero counts as one digit.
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
bool integer_signed_add(const SignedMagnitude &a, const SignedMagnitude &b, bool negate_b, SignedMagnitude *out) {
  // Subtraction is addition with b's sign turned, so one routine serves both. For 5 - 8 the signs
  // then differ, 8 is the larger magnitude, and 3 takes b's turned sign: -3. Equal magnitudes
  // leave no limbs but may keep a minus, which xpath_big_integer_arith clears.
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
  // Checked on the raw length, sign and spaces included, before the limbs are read; multiplication
  // and long division cost grows with the product of the operand sizes.
  if (a.size() > kBigIntegerMaxDigits || b.size() > kBigIntegerMaxDigits) return BigIntegerStatus::kTooLarge;
  SignedMagnitude x, y, result;
  bool memory = true;
  // The second text is not read once the first fails, so memory tells why the failing one was
  // refused.
  if (!parse_integer_text(a, &x, &memory) || !parse_integer_text(b, &y, &memory))
    return memory ? BigIntegerStatus::kNotInteger : BigIntegerStatus::kNoMemory;
  bool done = true;
  switch (op) {
    case DecimalOp::kAdd:
    case DecimalOp::kSubtract:
      done = integer_signed_add(x, y, op == DecimalOp::kSubtract, &result);
      break;
    case DecimalOp::kMultiply:
      result.negative = x.negative != y.negative;
      done = magnitude_multiply(x.limbs, y.limbs, &result.limbs);
      break;
    case DecimalOp::kIntegerDivide:
    case DecimalOp::kModulo: {
      // magnitude_divide needs a nonzero divisor, so the test has to come before the call.
      if (y.limbs.empty()) return BigIntegerStatus::kDivideByZero;
      MagnitudeLimbs quotient, remainder;
      done = magnitude_divide(x.limbs, y.limbs, &quotient, &remainder);
      const bool modulo = op == DecimalOp::kModulo;
      done = done && magnitude_copy(modulo ? remainder : quotient, &result.limbs);
      // Dividing magnitudes truncates toward zero, and the signs follow from that: -7 idiv 2 is -3
      // and -7 mod 2 is -1.
      result.negative = modulo ? x.negative : x.negative != y.negative;
      break;
    }
    case DecimalOp::kDivide:
      // An integer quotient text cannot hold the result of a true division;
      // xpath_big_decimal_arith handles that operator.
      return BigIntegerStatus::kNotInteger;
  }
  if (!done) return BigIntegerStatus::kNoMemory;
  magnitude_trim(&result.limbs);
  // -1 idiv 2 arrives here as zero with a minus, which would otherwise stay in the value.
  if (result.limbs.empty()) result.negative = false;
  *out = write_integer_text(result);
  return *out != nullptr ? BigIntegerStatus::kOk : BigIntegerStatus::kNoMemory;
}

char *xpath_big_integer_canonical(std::string_view text) {
  SignedMagnitude value;
  bool memory = true;
  if (!parse_integer_text(text, &value, &memory)) return nullptr;
  return write_integer_text(value);
}
