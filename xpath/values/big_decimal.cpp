// Decimal texts read into a signed magnitude and a scale (digits after the
// point), computed on the limbs and written back.
#include "xpath/values/big_decimal.h"

#include "core/memory/alloc.h"
#include "xpath/values/big_magnitude.h"

namespace {

// The value is coefficient / 10^scale with the sign apart: -1.25 is negative, 125 and scale 2.
// Zero is the empty coefficient, and it must not be left negative in a finished result.
struct WideDecimal {
  bool negative = false;
  MagnitudeLimbs coefficient;  // the digits without the point
  size_t scale = 0;
};

bool decimal_text_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The digits of a decimal text and its parts; false for another text.
struct WideDecimalText {
  // Set only when a sign is read, so the struct has to be fresh for each text. The two views point
  // into the caller's text and live no longer than it does.
  bool negative = false;
  std::string_view integer, fraction;
};

// Either side of the point may be missing but not both: "5." and ".5" are taken, "." and "" are
// not. Exponents are refused, since after the integer digits only a point may follow.
bool split_decimal_text(std::string_view text, WideDecimalText *out) {
  size_t start = 0, end = text.size();
  while (start < end && decimal_text_space(text[start])) ++start;
  while (end > start && decimal_text_space(text[end - 1])) --end;
  if (start < end && (text[start] == '-' || text[start] == '+')) out->negative = text[start++] == '-';
  size_t point = start;
  while (point < end && text[point] >= '0' && text[point] <= '9') ++point;
  out->integer = text.substr(start, point - start);
  if (point < end) {
    if (text[point] != '.') return false;
    for (size_t i = point + 1; i < end; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    out->fraction = text.substr(point + 1, end - point - 1);
  }
  return !out->integer.empty() || !out->fraction.empty();
}

// Reads the text; kNotInteger for another text, kTooLarge for an operand
// of more characters than computations take.
BigIntegerStatus parse_wide_decimal(std::string_view text, WideDecimal *out, bool bounded = true) {
  // The length counts signs, spaces and leading zeros too, and is checked before any limb is
  // allocated. xpath_big_decimal_canonical turns the bound off, as it only rewrites the text.
  if (bounded && text.size() > kBigIntegerMaxDigits) return BigIntegerStatus::kTooLarge;
  WideDecimalText parts;
  if (!split_decimal_text(text, &parts)) return BigIntegerStatus::kNotInteger;
  while (!parts.fraction.empty() && parts.fraction.back() == '0') parts.fraction.remove_suffix(1);
  MagnitudeLimbs fraction;
  // The integer part is moved left to make room for the fraction, which is then added: "12.50"
  // loses its last zero, gives 12 * 10 + 5 = 125 and scale 1. An empty part reads as zero.
  if (!magnitude_read(parts.integer, &out->coefficient) || !magnitude_read(parts.fraction, &fraction) ||
      !magnitude_scale_up(&out->coefficient, parts.fraction.size()))
    return BigIntegerStatus::kNoMemory;
  MagnitudeLimbs sum;
  if (!magnitude_add(out->coefficient, fraction, &sum) || !magnitude_copy(sum, &out->coefficient))
    return BigIntegerStatus::kNoMemory;
  magnitude_trim(&out->coefficient);
  out->scale = parts.fraction.size();
  out->negative = parts.negative && !out->coefficient.empty();
  return BigIntegerStatus::kOk;
}

// The canonical text: trailing fraction zeros and a bare point dropped.
BigIntegerStatus format_wide_decimal(const WideDecimal &value, char **out) {
  const size_t digits = magnitude_digit_count(value.coefficient);
  // Room for the digits, or for the scale plus one leading zero when that is longer, and three
  // more for sign, point and terminator.
  const size_t room = (digits > value.scale ? digits : value.scale + 1) + 3;
  char *text = static_cast<char *>(qv::rt_alloc(room));
  if (text == nullptr) return BigIntegerStatus::kNoMemory;
  size_t at = value.negative && !value.coefficient.empty() ? 1 : 0;
  if (at == 1) text[0] = '-';
  // Every digit, with zeros in front up to one integer digit.
  const size_t written = magnitude_write(value.coefficient, value.scale + 1, text + at);
  size_t end = at + written;
  if (value.scale > 0) {
    const size_t point = end - value.scale;
    // The fraction moves one place right to open a gap for the point. For coefficient 5 and scale
    // 2 the digits are written as "005", the point goes to index 1, and the text becomes "0.05".
    for (size_t i = end; i > point; --i) text[i] = text[i - 1];
    text[point] = '.';
    ++end;
    while (text[end - 1] == '0') --end;
    // With all fraction zeros gone the point itself is last, so "3.00" ends as "3". The point also
    // stops the zero loop before it can eat integer digits, as in "100.0".
    if (text[end - 1] == '.') --end;
  }
  text[end] = '\0';
  *out = text;
  return BigIntegerStatus::kOk;
}

// The coefficient at a finer scale.
bool wide_rescale(WideDecimal *value, size_t scale) {
  // A coarser scale is ignored, because reaching it would mean dropping digits.
  if (scale <= value->scale) return true;
  if (!magnitude_scale_up(&value->coefficient, scale - value->scale)) return false;
  value->scale = scale;
  return true;
}

// Both operands may be rescaled in place, so the caller must not need their old form. For 1.5 -
// 2.25 they become 150 and 225 at scale 2; the signs differ once b is negated, the smaller is
// taken from the larger, and 75 with b's turned sign gives -0.75.
bool wide_signed_add(WideDecimal *a, WideDecimal *b, bool negate_b, WideDecimal *out) {
  const size_t scale = a->scale > b->scale ? a->scale : b->scale;
  if (!wide_rescale(a, scale) || !wide_rescale(b, scale)) return false;
  out->scale = scale;
  const bool b_negative = negate_b ? !b->negative : b->negative;
  if (a->negative == b_negative) {
    out->negative = a->negative;
    return magnitude_add(a->coefficient, b->coefficient, &out->coefficient);
  }
  const bool a_larger = magnitude_compare(a->coefficient, b->coefficient) >= 0;
  out->negative = a_larger ? a->negative : b_negative;
  return a_larger ? magnitude_subtract(a->coefficient, b->coefficient, &out->coefficient)
                  : magnitude_subtract(b->coefficient, a->coefficient, &out->coefficient);
}

// Whether the remainder is below, at or above half the divisor.
int wide_half_order(const MagnitudeLimbs &remainder, const MagnitudeLimbs &divisor) {
  // Doubling the remainder avoids halving the divisor, which could be odd. The answers are -1, 0
  // and 1, so -2 is free to mean that memory ran out and must be tested before the order is used.
  MagnitudeLimbs twice;
  if (!magnitude_add(remainder, remainder, &twice)) return -2;
  return magnitude_compare(twice, divisor);
}

bool wide_rounds_up(DecimalRounding mode, bool negative, const MagnitudeLimbs &wide_quotient, const MagnitudeLimbs &remainder,
               int half) {
  // Answers whether the magnitude grows by one, so the sign decides the direction: floor enlarges
  // only negative values, ceiling only positive ones. A tie under kHalfUp goes towards positive
  // infinity (2.5 to 3, -2.5 to -2), under kHalfEven to the even neighbour (2.5 to 2, 3.5 to 4).
  // The lowest limb alone shows whether the quotient is odd, as the limb base is even.
  const bool inexact = !remainder.empty();
  switch (mode) {
    case DecimalRounding::kFloor: return negative && inexact;
    case DecimalRounding::kCeiling: return !negative && inexact;
    case DecimalRounding::kHalfUp: return half > 0 || (half == 0 && !negative);
    case DecimalRounding::kHalfEven: return half > 0 || (half == 0 && !wide_quotient.empty() && wide_quotient[0] % 2 == 1);
  }
  return false;
}

// a / b to `digits` fraction digits: truncated, or rounded half away from
// zero.
BigIntegerStatus wide_quotient(const WideDecimal &a, const WideDecimal &b, size_t digits, bool round, WideDecimal *out) {
  if (b.coefficient.empty()) return BigIntegerStatus::kDivideByZero;
  // a / b * 10^digits = (A * 10^(digits + sb)) / (B * 10^sa)
  MagnitudeLimbs numerator, denominator, remainder;
  if (!magnitude_copy(a.coefficient, &numerator) || !magnitude_copy(b.coefficient, &denominator))
    return BigIntegerStatus::kNoMemory;
  const size_t up = digits + b.scale;
  // Powers of ten common to both sides are cancelled to keep the numbers short. For 1.5 / 0.25
  // with no fraction digits, up is 2 and a.scale 1, so 15 is scaled by one place and 25 not at
  // all: 150 / 25 = 6.
  const size_t common = up < a.scale ? up : a.scale;
  // Stops a large difference in scales from building huge operands before the division.
  if (up - common > 2 * kBigIntegerMaxDigits || a.scale - common > 2 * kBigIntegerMaxDigits)
    return BigIntegerStatus::kTooLarge;
  if (!magnitude_scale_up(&numerator, up - common) || !magnitude_scale_up(&denominator, a.scale - common) ||
      !magnitude_divide(numerator, denominator, &out->coefficient, &remainder))
    return BigIntegerStatus::kNoMemory;
  out->negative = a.negative != b.negative;
  out->scale = digits;
  if (round) {
    const int half = wide_half_order(remainder, denominator);
    if (half == -2) return BigIntegerStatus::kNoMemory;
    // The increment works on the magnitude, so a tie moves away from zero for either sign.
    if (half >= 0 && !magnitude_increment(&out->coefficient)) return BigIntegerStatus::kNoMemory;
  }
  return BigIntegerStatus::kOk;
}

BigIntegerStatus wide_modulo(WideDecimal *a, WideDecimal *b, WideDecimal *out) {
  if (b->coefficient.empty()) return BigIntegerStatus::kDivideByZero;
  // At one common scale the remainder of the coefficients is the remainder of the values: 1.25 mod
  // 0.5 is 125 mod 50 = 25 at scale 2, so 0.25.
  const size_t scale = a->scale > b->scale ? a->scale : b->scale;
  MagnitudeLimbs ignored;
  if (!wide_rescale(a, scale) || !wide_rescale(b, scale) ||
      !magnitude_divide(a->coefficient, b->coefficient, &ignored, &out->coefficient))
    return BigIntegerStatus::kNoMemory;
  out->negative = a->negative;
  out->scale = scale;
  return BigIntegerStatus::kOk;
}

// Clears the sign of a zero result, such as -0.4 rounded to an integer, before it is written.
BigIntegerStatus wide_finish(WideDecimal *value, char **out) {
  magnitude_trim(&value->coefficient);
  if (value->coefficient.empty()) value->negative = false;
  return format_wide_decimal(*value, out);
}

}  // namespace

BigIntegerStatus xpath_big_decimal_arith(DecimalOp op, std::string_view a, std::string_view b, char **out) {
  *out = nullptr;
  WideDecimal x, y, result;
  BigIntegerStatus status = parse_wide_decimal(a, &x);
  if (status == BigIntegerStatus::kOk) status = parse_wide_decimal(b, &y);
  if (status != BigIntegerStatus::kOk) return status;
  // Two kinds of failure are kept apart: done turns false when the limb routines run out of
  // memory, while status carries the answers of the division helpers.
  bool done = true;
  switch (op) {
    case DecimalOp::kAdd:
    case DecimalOp::kSubtract:
      done = wide_signed_add(&x, &y, op == DecimalOp::kSubtract, &result);
      break;
    case DecimalOp::kMultiply:
      result.negative = x.negative != y.negative;
      // Scales add up under multiplication: 1.5 * 0.2 is 15 * 2 = 30 at scale 2, written as "0.3".
      result.scale = x.scale + y.scale;
      done = magnitude_multiply(x.coefficient, y.coefficient, &result.coefficient);
      break;
    case DecimalOp::kDivide: {
      size_t digits = x.scale > y.scale ? x.scale : y.scale;
      status = wide_quotient(x, y, digits > 18 ? digits : 18, true, &result);
      break;
    }
    case DecimalOp::kIntegerDivide:
      status = wide_quotient(x, y, 0, false, &result);
      break;
    case DecimalOp::kModulo:
      status = wide_modulo(&x, &y, &result);
      break;
  }
  if (!done) return BigIntegerStatus::kNoMemory;
  if (status != BigIntegerStatus::kOk) return status;
  return wide_finish(&result, out);
}

BigIntegerStatus xpath_big_decimal_round(std::string_view a, int64_t digits, DecimalRounding mode, char **out) {
  *out = nullptr;
  WideDecimal value;
  BigIntegerStatus status = parse_wide_decimal(a, &value);
  if (status != BigIntegerStatus::kOk) return status;
  // Nothing would be dropped, so the value is only put in canonical form. The sign test comes
  // first because a negative count would turn into a huge size_t.
  if (digits >= 0 && static_cast<size_t>(digits) >= value.scale) return wide_finish(&value, out);
  // The dropped digits: the scale less the kept fraction digits.
  const size_t kept = digits > 0 ? static_cast<size_t>(digits) : 0;
  // Adding one before negating keeps the smallest int64_t from overflowing.
  const size_t whole = digits < 0 ? static_cast<size_t>(-(digits + 1)) + 1 : 0;
  // For 1234.5 rounded to -2 digits, kept is 0, whole 2 and drop 1 + 2 = 3: 12345 / 1000 gives 12,
  // remainder 345, below half. Scaling back by whole gives 1200.
  const size_t drop = value.scale - kept + whole;
  WideDecimal rounded;
  rounded.negative = value.negative;
  MagnitudeLimbs unit, remainder;
  int half = -1;
  // This also keeps a huge drop from building a huge power of ten. The remainder is still needed,
  // as floor and ceiling round any nonzero rest; half stays -1.
  if (drop > magnitude_digit_count(value.coefficient) + 1) {
    // Less than half a unit: the wide_quotient is zero.
    if (!magnitude_copy(value.coefficient, &remainder)) return BigIntegerStatus::kNoMemory;
  } else {
    if (!unit.push(1) || !magnitude_scale_up(&unit, drop) ||
        !magnitude_divide(value.coefficient, unit, &rounded.coefficient, &remainder))
      return BigIntegerStatus::kNoMemory;
    half = wide_half_order(remainder, unit);
    if (half == -2) return BigIntegerStatus::kNoMemory;
  }
  if (wide_rounds_up(mode, value.negative, rounded.coefficient, remainder, half) &&
      !magnitude_increment(&rounded.coefficient))
    return BigIntegerStatus::kNoMemory;
  // Back to the kept fraction digits, or to tens, hundreds... as an integer.
  if (whole > 0 && !rounded.coefficient.empty()) {
    // Tested only for a nonzero result, so 5 rounded to far more places than this is plainly 0
    // unless the mode rounds it up.
    if (whole > kBigIntegerMaxDigits) return BigIntegerStatus::kTooLarge;
    if (!magnitude_scale_up(&rounded.coefficient, whole)) return BigIntegerStatus::kNoMemory;
  }
  rounded.scale = kept;
  return wide_finish(&rounded, out);
}

bool xpath_decimal_text_is_wide(std::string_view text) {
  WideDecimalText parts;
  if (!split_decimal_text(text, &parts)) return false;
  while (!parts.integer.empty() && parts.integer.front() == '0') parts.integer.remove_prefix(1);
  while (!parts.fraction.empty() && parts.fraction.back() == '0') parts.fraction.remove_suffix(1);
  // Fraction zeros after the point count as digits: "0.05" has two, "0012.500" has three.
  return parts.integer.size() + parts.fraction.size() > 18;
}

char *xpath_big_decimal_canonical(std::string_view text) {
  WideDecimal value;
  char *out = nullptr;
  if (parse_wide_decimal(text, &value, false) != BigIntegerStatus::kOk) return nullptr;
  // The status can be dropped because out stays NULL when the text cannot be allocated.
  wide_finish(&value, &out);
  return out;
}
