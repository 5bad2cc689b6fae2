// Rounding a double by its exact decimal expansion (exact_double_rounding.h).
#include "functions/numbers/exact_double_rounding.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Room for the exact expansion of any double: 309 integer digits, the
// point and 1074 fraction digits.
constexpr int kFractionDigits = 1074;
constexpr size_t kExpansionRoom = 1400;

// From 2^52 up every double is a whole number.
constexpr double kNoFraction = 4503599627370496.0;

// A value under 2^52 rounded to a whole number: its fraction (value minus
// its floor) is exact, so no expansion is needed.
double round_to_whole(double value, DoubleTie tie) {
  const double below = std::floor(value);
  const double fraction = value - below;
  const bool odd = std::fmod(below, 2.0) != 0;
  const bool up = fraction > 0.5 || (fraction == 0.5 && (tie == DoubleTie::kTowardPositive || odd));
  const double rounded = up ? below + 1 : below;
  return rounded == 0 ? std::copysign(0.0, value) : rounded;
}

}  // namespace

double xpath_round_double_exact(double value, int digits, DoubleTie tie) {
  if (!std::isfinite(value) || value == 0) return value;
  // The common cases: whole numbers need no fraction digits.
  if (digits >= 0 && std::fabs(value) >= kNoFraction) return value;
  if (digits == 0) return round_to_whole(value, tie);
  const bool negative = std::signbit(value);
  char expansion[kExpansionRoom];
  std::to_chars_result written =
      std::to_chars(expansion, expansion + sizeof expansion, std::fabs(value), std::chars_format::fixed, kFractionDigits);
  if (written.ec != std::errc()) return value;
  // The digits without the point, and how many stand before it.
  std::string_view text(expansion, static_cast<size_t>(written.ptr - expansion));
  size_t point = text.find('.');
  char all[kExpansionRoom];
  size_t count = 0;
  for (char c : text)
    if (c != '.') all[count++] = c;
  const long integer_digits = static_cast<long>(point == std::string_view::npos ? text.size() : point);
  const long keep = integer_digits + digits;  // digits kept, counted from the first
  if (keep >= static_cast<long>(count)) return value;
  if (keep < 0) return std::copysign(0.0, value);
  // Above, below or at the midpoint of the two candidates.
  const char first_dropped = all[keep];
  bool rest_nonzero = false;
  for (size_t i = static_cast<size_t>(keep) + 1; i < count && !rest_nonzero; ++i) rest_nonzero = all[i] != '0';
  const bool above = first_dropped > '5' || (first_dropped == '5' && rest_nonzero);
  const bool midpoint = first_dropped == '5' && !rest_nonzero;
  const bool last_odd = keep > 0 && (all[keep - 1] - '0') % 2 == 1;
  const bool up = above || (midpoint && (tie == DoubleTie::kToEven ? last_odd : !negative));
  // The kept digits as an integer, raised by one when rounding away from
  // zero, times the power of ten of the last kept place.
  char number[kExpansionRoom + 16];
  size_t length = 0;
  number[length++] = '0';  // room for a carry out of the first digit
  for (long i = 0; i < keep; ++i) number[length++] = all[i];
  for (size_t i = length; up && i-- > 0;) {
    if (number[i] == '9') {
      number[i] = '0';
      continue;
    }
    ++number[i];
    break;
  }
  number[length++] = 'e';
  length = static_cast<size_t>(std::to_chars(number + length, number + sizeof number, integer_digits - keep).ptr - number);
  double magnitude = 0;
  std::from_chars(number, number + length, magnitude, std::chars_format::general);
  if (magnitude == 0) return std::copysign(0.0, value);
  return negative ? -magnitude : magnitude;
}
