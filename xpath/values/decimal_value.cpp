// Exact decimal arithmetic on a 128-bit coefficient and a scale. Every
// coefficient stays below 10^37, so that a remainder times ten never leaves
// the 128 bits during long division.
#include "xpath/front/decimal_value.h"

#include <charconv>
#include <cmath>

namespace {

using U128 = unsigned __int128;

// Long division multiplies a remainder below a divisor by ten: below 10^37 that gives less than
// 10^38, and 128 bits reach about 3.4 * 10^38.
constexpr int kMaxDigits = 37;
constexpr int kMaxScale = 36;

// The result fits 128 bits up to n = 38; 10^39 would wrap, so callers bound n first. An n of zero
// or less gives 1.
constexpr U128 power_of_ten(int n) {
  U128 value = 1;
  for (int i = 0; i < n; ++i) value *= 10;
  return value;
}

constexpr U128 kLimit = power_of_ten(kMaxDigits);

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Divides by 10^n, rounding half away from zero.
U128 shift_right_rounded(U128 value, int n) {
  if (n <= 0) return value;
  // 10^39 does not fit the type, and a coefficient below 10^37 is far less than half of it, so the
  // rounded result is 0.
  if (n > kMaxDigits + 1) return 0;
  U128 divisor = power_of_ten(n);
  U128 quotient = value / divisor, remainder = value % divisor;
  // The coefficient carries no sign, so rounding it up moves away from zero: 125 with n = 1 gives
  // quotient 12 and remainder 5, and 5 * 2 >= 10 makes it 13.
  if (remainder * 2 >= divisor) ++quotient;
  return quotient;
}

// The value at another scale: rounded when the scale drops, multiplied out
// when it grows; false when the coefficient would reach 10^37.
bool at_scale(const XPathDecimal &d, int scale, XPathDecimal *out) {
  *out = d;
  out->scale = scale;
  if (scale <= d.scale) {
    out->coefficient = shift_right_rounded(d.coefficient, d.scale - scale);
    return out->coefficient < kLimit;
  }
  int grow = scale - d.scale;
  // Zero fits at any scale, and its coefficient was already copied to *out. Any other coefficient
  // would pass the limit.
  if (grow > kMaxDigits) return d.coefficient == 0;
  U128 product = 0;
  // The overflow test has to come along with the limit test, because a wrapped product could look
  // small enough. Going from scale 0 to scale 2 turns 5 into 500.
  if (__builtin_mul_overflow(d.coefficient, power_of_ten(grow), &product) || product >= kLimit) return false;
  out->coefficient = product;
  return true;
}

// Gives a value its shortest form without changing it: 1500 at scale 2 becomes 15 at scale 0.
// Zeros of a whole number stay, since the scale never drops below 0 here. Zero ends with scale 0
// and no sign, so there is no negative zero.
void strip_zeros(XPathDecimal *d) {
  while (d->scale > 0 && d->coefficient % 10 == 0) {
    d->coefficient /= 10;
    --d->scale;
  }
  if (d->coefficient == 0) {
    d->negative = false;
    d->scale = 0;
  }
}

// Brings the scale down to the largest one kept, and to zero or more.
DecimalStatus settle(XPathDecimal *d) {
  // Extra fraction digits are rounded away before the limit is tested, so a coefficient that is
  // too long only because of them can still pass. A negative scale is multiplied out instead: 5 at
  // scale -2 becomes 500 at scale 0.
  if (d->scale > kMaxScale) d->coefficient = shift_right_rounded(d->coefficient, d->scale - kMaxScale), d->scale = kMaxScale;
  if (d->scale < 0) {
    XPathDecimal whole;
    if (!at_scale(*d, 0, &whole)) return DecimalStatus::kOverflow;
    *d = whole;
  }
  strip_zeros(d);
  return d->coefficient < kLimit ? DecimalStatus::kOk : DecimalStatus::kOverflow;
}

// Two operands at one common scale, the finest both hold.
bool aligned(const XPathDecimal &a, const XPathDecimal &b, XPathDecimal *x, XPathDecimal *y, bool exact) {
  // Starts at the finer scale and gives up one fraction digit at a time until both coefficients
  // stay below half the limit, which keeps their sum below the limit. Each try rounds the original
  // operands again, so rounding errors do not pile up. With `exact` set, a scale that lost digits
  // of either operand counts as failure.
  int scale = a.scale > b.scale ? a.scale : b.scale;
  for (; scale >= 0; --scale) {
    if (at_scale(a, scale, x) && at_scale(b, scale, y) && x->coefficient < kLimit / 2 && y->coefficient < kLimit / 2)
      return !exact || (scale >= a.scale && scale >= b.scale);
  }
  return false;
}

// Works on the aligned copies x and y, so `out` may be one of the operands. With unlike signs the
// smaller magnitude is taken from the larger, whose sign wins: 3 + -5 keeps 2 and turns negative.
// For 5 + -5 the sign is cleared in settle.
DecimalStatus add(const XPathDecimal &a, const XPathDecimal &b, XPathDecimal *out) {
  XPathDecimal x, y;
  if (!aligned(a, b, &x, &y, false)) return DecimalStatus::kOverflow;
  *out = x;
  if (x.negative == y.negative) {
    out->coefficient = x.coefficient + y.coefficient;
  } else if (x.coefficient >= y.coefficient) {
    out->coefficient = x.coefficient - y.coefficient;
  } else {
    out->coefficient = y.coefficient - x.coefficient;
    out->negative = y.negative;
  }
  return settle(out);
}

// Trailing zeros go first so that they do not use up room in the product: 1.50 * 2.0 is computed
// as 15 * 2 = 30 at scale 1, which settle turns into 3.
DecimalStatus multiply(XPathDecimal a, XPathDecimal b, XPathDecimal *out) {
  strip_zeros(&a);
  strip_zeros(&b);
  U128 product = 0;
  while (__builtin_mul_overflow(a.coefficient, b.coefficient, &product) || product >= kLimit) {
    // Give up the least significant fraction digit of the finer operand.
    XPathDecimal &finer = a.scale >= b.scale ? a : b;
    if (finer.scale == 0) return DecimalStatus::kOverflow;
    at_scale(finer, finer.scale - 1, &finer);
  }
  out->negative = a.negative != b.negative;
  out->coefficient = product;
  out->scale = a.scale + b.scale;
  return settle(out);
}

// a / b with `digits` fraction digits, truncated or rounded half up.
DecimalStatus quotient(const XPathDecimal &a, const XPathDecimal &b, int digits, bool round, XPathDecimal *out) {
  if (b.coefficient == 0) return DecimalStatus::kDivideByZero;
  // a / b = (A / B) * 10^(sb - sa): the quotient of the coefficients needs
  // `wanted` fraction digits of its own.
  int wanted = digits - a.scale + b.scale;
  U128 q = a.coefficient / b.coefficient, r = a.coefficient % b.coefficient;
  int produced = 0;
  // Schoolbook long division, one digit a turn. The bound on q leaves room for one more digit
  // below 10^37. For 1 / 8 the remainders 1, 2, 4 yield the digits 1, 2, 5, then zeros, which
  // settle strips to 0.125.
  for (; produced < wanted && q < kLimit / 10; ++produced) {
    r *= 10;
    q = q * 10 + r / b.coefficient;
    r %= b.coefficient;
  }
  // A division that stopped early has not reached the digit to be rounded, so it stays truncated.
  // The test works on magnitudes, so a half moves away from zero.
  if (round && produced == wanted && r * 2 >= b.coefficient) ++q;
  out->negative = a.negative != b.negative;
  out->coefficient = q;
  // When an integer division stops early this scale is negative while q is at least 10^36, so
  // multiplying it out in settle reports kOverflow.
  out->scale = produced + a.scale - b.scale;
  if (out->scale > produced && wanted < 0) {
    // The coefficients' quotient has more digits than asked for.
    XPathDecimal whole = *out;
    // For 7.25 idiv 2, wanted is -2 and 725 / 2 gives 362 at scale 2; dropping two digits leaves
    // 3.
    whole.coefficient = round ? shift_right_rounded(q, -wanted) : q / power_of_ten(-wanted < kMaxDigits ? -wanted : kMaxDigits);
    whole.scale = digits;
    *out = whole;
  }
  return settle(out);
}

DecimalStatus modulo(const XPathDecimal &a, const XPathDecimal &b, XPathDecimal *out) {
  if (b.coefficient == 0) return DecimalStatus::kDivideByZero;
  XPathDecimal x, y;
  // Alignment must be exact here, since rounding either operand would change the remainder. The
  // result takes the sign of the dividend: -7.5 mod 2 is 75 % 20 = 15 at scale 1, so -1.5.
  if (!aligned(a, b, &x, &y, true)) return DecimalStatus::kOverflow;
  *out = x;
  out->coefficient = x.coefficient % y.coefficient;
  return settle(out);
}

}  // namespace

namespace {

bool parse_decimal(std::string_view text, XPathDecimal *out, bool *rounded_off) {
  size_t i = 0, n = text.size();
  while (i < n && is_space(text[i])) ++i;
  while (n > i && is_space(text[n - 1])) --n;
  XPathDecimal d;
  if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  bool any_digit = false, point = false, rounded = false;
  int digits = 0;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any_digit = true;
    // Leading zeros do not count towards the 37 digits, but after the point they still move the
    // scale: 0.05 is read as 5 at scale 2.
    if (digits == 0 && c == '0') {
      if (point) ++d.scale;
      continue;
    }
    // Digits that find no room can be dropped only after the point; in the whole part they make
    // the text unreadable as a decimal. The first dropped digit alone decides the rounding, and
    // `rounded` is set even when that digit is 0.
    if (digits >= kMaxDigits || (point && d.scale >= kMaxScale)) {
      if (!point) return false;
      if (!rounded && c >= '5') ++d.coefficient;
      rounded = true;
      continue;
    }
    d.coefficient = d.coefficient * 10 + static_cast<unsigned>(c - '0');
    ++digits;
    if (point) ++d.scale;
  }
  if (!any_digit) return false;
  if (d.coefficient == 0) d.scale = 0;
  *out = d;
  *rounded_off = rounded;
  // The increment above can bring the coefficient to 10^37, which settle reduces if the scale
  // allows. On an overflow *out has already been written, while malformed text leaves it
  // untouched.
  return settle(out) == DecimalStatus::kOk;
}

}  // namespace

bool xpath_decimal_parse(std::string_view text, XPathDecimal *out) {
  bool rounded_off = false;
  return parse_decimal(text, out, &rounded_off);
}

bool xpath_decimal_parse_exact(std::string_view text, XPathDecimal *out) {
  bool rounded_off = false;
  return parse_decimal(text, out, &rounded_off) && !rounded_off;
}

namespace {

// The double's shortest form written without an exponent, read as a
// decimal; *rounded_off tells whether digits were dropped on the way.
bool decimal_of_double(double value, XPathDecimal *out, bool *rounded_off) {
  *rounded_off = false;
  if (!std::isfinite(value) || std::fabs(value) >= 1e37) return false;
  // Fixed notation of tiny doubles is long: 5e-324 takes 326 characters.
  char text[400];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return false;
  return parse_decimal(std::string_view(text, static_cast<size_t>(r.ptr - text)), out, rounded_off);
}

}  // namespace

bool xpath_decimal_from_double(double value, XPathDecimal *out) {
  bool rounded_off = false;
  return decimal_of_double(value, out, &rounded_off);
}

// Unlike xpath_decimal_from_double, this refuses a value that lost digits: 1e-40 becomes 0 there
// and false here.
bool xpath_decimal_from_double_whole(double value, XPathDecimal *out) {
  bool rounded_off = false;
  return decimal_of_double(value, out, &rounded_off) && !rounded_off;
}

// For a settled value, `out` needs 40 bytes: a sign, 37 digits and a point, or a sign, "0." and 36
// digits, plus the terminator.
size_t xpath_decimal_format(const XPathDecimal &value, char *out) {
  XPathDecimal d = value;
  strip_zeros(&d);
  char digits[48];
  int count = 0;
  U128 c = d.coefficient;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(c % 10));
    c /= 10;
  } while (c != 0);
  size_t length = 0;
  if (d.negative) out[length++] = '-';
  // Pads a pure fraction: 5 at scale 3 has one digit, so "0." and two zeros precede it, giving
  // 0.005.
  if (count <= d.scale) {
    out[length++] = '0';
    out[length++] = '.';
    for (int i = count; i < d.scale; ++i) out[length++] = '0';
  }
  for (int i = count - 1; i >= 0; --i) {
    out[length++] = digits[i];
    if (i == d.scale && d.scale > 0 && count > d.scale) out[length++] = '.';
  }
  out[length] = '\0';
  return length;
}

DecimalStatus xpath_decimal_arith(DecimalOp op, const XPathDecimal &a, const XPathDecimal &b, XPathDecimal *out) {
  switch (op) {
    case DecimalOp::kAdd:
      return add(a, b, out);
    case DecimalOp::kSubtract: {
      XPathDecimal negated = b;
      negated.negative = !b.negative;
      return add(a, negated, out);
    }
    case DecimalOp::kMultiply:
      return multiply(a, b, out);
    case DecimalOp::kDivide: {
      int digits = a.scale > b.scale ? a.scale : b.scale;
      // A quotient keeps 18 fraction digits, or as many as the finer operand has if that is more.
      return quotient(a, b, digits > 18 ? digits : 18, true, out);
    }
    case DecimalOp::kIntegerDivide:
      return quotient(a, b, 0, false, out);
    case DecimalOp::kModulo:
      return modulo(a, b, out);
  }
  return DecimalStatus::kOverflow;
}

// Going through the text lets from_chars round once to the nearest double; dividing the
// coefficient by a power of ten in floating point could round several times.
double xpath_decimal_to_double(const XPathDecimal &value) {
  char text[48];
  size_t length = xpath_decimal_format(value, text);
  double result = 0;
  std::from_chars(text, text + length, result);
  return result;
}

// `digits` may be negative to round whole places: 1250 to -2 digits gives q = 12 and r = 50, a
// tie, so kHalfEven yields 1200 and kHalfUp 1300.
DecimalStatus xpath_decimal_round(const XPathDecimal &value, int digits, DecimalRounding mode, XPathDecimal *out) {
  *out = value;
  if (digits >= value.scale) return DecimalStatus::kOk;
  int drop = value.scale - digits;
  U128 q = 0, r = value.coefficient;
  int comparison = -1;  // the dropped part against one half
  // When more digits are dropped than a coefficient can have, q stays 0 and the dropped part is
  // below one half, yet r still tells floor and ceiling whether it is nonzero.
  if (drop <= kMaxDigits) {
    U128 unit = power_of_ten(drop);
    q = value.coefficient / unit;
    r = value.coefficient % unit;
    comparison = r * 2 < unit ? -1 : (r * 2 == unit ? 0 : 1);
  }
  bool up = false;
  switch (mode) {
    case DecimalRounding::kFloor: up = value.negative && r != 0; break;
    case DecimalRounding::kCeiling: up = !value.negative && r != 0; break;
    // Ties go towards positive infinity: 2.5 becomes 3, and -2.5 becomes -2.
    case DecimalRounding::kHalfUp: up = comparison > 0 || (comparison == 0 && !value.negative); break;
    case DecimalRounding::kHalfEven: up = comparison > 0 || (comparison == 0 && q % 2 == 1); break;
  }
  out->coefficient = q + (up ? 1 : 0);
  out->scale = digits;
  return settle(out);
}
