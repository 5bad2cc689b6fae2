// format-number (always the default decimal format) and format-integer.
// format-integer answers values that are not finite signed 64-bit
// integers explicitly: NaN as "NaN", infinities as "Infinity" or
// "-Infinity", larger magnitudes in decimal digits; roman numerals and
// letters fall back to decimal digits where their text would be unbounded.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "functions/format_functions.h"
#include "functions/handler_support.h"
#include "functions/number_format.h"
#include "functions/text_buffer.h"

namespace {

// Indexed by the number itself, 0 to 19; from 20 on, words999 combines kTens with the units 1 to
// 9.
constexpr const char *kUnits[] = {"zero",    "one",     "two",       "three",    "four",
                                  "five",    "six",     "seven",     "eight",    "nine",
                                  "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char *kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Largest magnitude written in roman numerals (3,999 'm's at most).
constexpr double kRomanLimit = 4000000;
// 2^63: magnitudes from here on are not signed 64-bit integers.
constexpr double kInt64Limit = 9223372036854775808.0;

// Copies the terminating NUL too and returns its offset, so the next put overwrites it and the
// buffer is a complete string after each call. There is no bounds check: the caller's buffer must
// have the room.
size_t put(char *buffer, size_t offset, const char *text) {
  size_t length = std::strlen(text);
  std::memcpy(buffer + offset, text, length + 1);
  return offset + length;
}

// Decimal digits of an integral magnitude (any size).
void put_magnitude(TextBuffer *out, double magnitude, size_t min_digits) {
  // The largest finite double has 309 digits before the point, so 400 bytes hold any finite
  // magnitude. Infinities are answered earlier, in format_integer_text.
  char digits[400];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0);
  size_t length = r.ec == std::errc() ? static_cast<size_t>(r.ptr - digits) : 0;
  // The zeros go in front of the digits: 7 with min_digits 3 becomes "007", while 1234 is written
  // unchanged.
  for (size_t i = length; i < min_digits; ++i) text_buffer_put_char(out, '0');
  text_buffer_put(out, digits, length);
}

void put_letters(TextBuffer *out, uint64_t n, char base) {
  // Fourteen letters are enough for any 64-bit value.
  char letters[16];
  size_t count = 0;
  if (n == 0) letters[count++] = base;
  while (n > 0) {
    // Letters count from 1 and have no zero digit, hence the decrement before each division. For
    // 28, n becomes 27, which gives 'b' and leaves 1; that becomes 0, which gives 'a' and ends the
    // loop. The letters come out last first and are written in reverse, as "ab".
    --n;
    letters[count++] = static_cast<char>(base + n % 26);
    n /= 26;
  }
  while (count > 0) text_buffer_put_char(out, letters[--count]);
}

void put_roman(TextBuffer *out, uint64_t n, bool upper) {
  struct Step {
    unsigned value;
    const char *lower;
    const char *upper;
  };
  // The steps must stay in descending order, with pairs such as "cm" in their place, because each
  // is subtracted as often as it fits. 1994 becomes m, cm, xc, iv.
  static constexpr Step kSteps[] = {{1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"}, {400, "cd", "CD"},
                                    {100, "c", "C"},  {90, "xc", "XC"},  {50, "l", "L"},  {40, "xl", "XL"},
                                    {10, "x", "X"},   {9, "ix", "IX"},   {5, "v", "V"},   {4, "iv", "IV"},
                                    {1, "i", "I"}};
  for (const Step &s : kSteps)
    while (n >= s.value) {
      text_buffer_put(out, upper ? s.upper : s.lower);
      n -= s.value;
    }
}

void put_words(TextBuffer *out, uint64_t n, bool upper) {
  // The longest text made here has two groups of at most 27 characters around " thousand " and
  // fits easily.
  char buffer[160];
  size_t length = 0;
  buffer[0] = '\0';
  if (n == 0) {
    length = put(buffer, 0, "zero");
  } else if (n >= 1000000) {
    length = put(buffer, 0, "over");
  } else if (n < 1000) {
    length = words999(buffer, 0, static_cast<unsigned>(n));
  } else {
    // 12345 is written as words999(12), " thousand", a space and words999(345): "twelve thousand
    // three hundred forty-five". For 12000 the remainder is 0 and the text ends after "thousand".
    length = words999(buffer, 0, static_cast<unsigned>(n / 1000));
    length = put(buffer, length, " thousand");
    if (n % 1000 != 0) {
      length = put(buffer, length, " ");
      length = words999(buffer, length, static_cast<unsigned>(n % 1000));
    }
  }
  if (upper)
    for (size_t i = 0; i < length; ++i)
      if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
  text_buffer_put(out, buffer, length);
}

// The text of format-integer for value v (already truncated toward zero).
char *format_integer_text(double v, const char *picture) {
  TextBuffer out{};
  if (std::isnan(v)) {
    text_buffer_put(&out, "NaN");
    return text_buffer_take(&out);
  }
  if (std::isinf(v)) {
    text_buffer_put(&out, v < 0 ? "-Infinity" : "Infinity");
    return text_buffer_take(&out);
  }
  // A value such as -0.4 arrives as -0.0, which is not below zero, so no sign is written.
  const bool negative = v < 0;
  const double magnitude = std::fabs(v);
  const bool fits = magnitude < kInt64Limit;
  // The conversion is made only in range, as it is undefined for a double too large for the type.
  // The 0 used otherwise is never printed: words and letters test fits, and the roman limit lies
  // far below 2^63.
  const uint64_t n = fits ? static_cast<uint64_t>(magnitude) : 0;
  char first = picture[0] != '\0' ? picture[0] : '0';
  // A w or W anywhere in the picture selects words, but only a leading W makes them upper case.
  bool words = std::strpbrk(picture, "wW") != nullptr;
  if (words && fits) {
    if (negative) text_buffer_put(&out, "minus ");
    put_words(&out, n, first == 'W');
    return text_buffer_take(&out);
  }
  if (negative) text_buffer_put_char(&out, '-');
  if ((first == 'a' || first == 'A') && fits) {
    put_letters(&out, n, first == 'a' ? 'a' : 'A');
  } else if ((first == 'i' || first == 'I') && magnitude < kRomanLimit) {
    put_roman(&out, n, first == 'I');
  } else {
    size_t zeros = 0;
    // The leading zeros of the picture give the minimum number of digits: "000" asks for three,
    // "1" and "#" for none. The count stops at the terminator at the latest.
    if (first == '0' || first == '1' || first == '#')
      while (picture[zeros] == '0') ++zeros;
    put_magnitude(&out, magnitude, zeros);
  }
  return text_buffer_take(&out);
}

}  // namespace

// Needs n below 1000. For 0 it writes nothing, not even a NUL, and returns the offset unchanged,
// which is why put_words handles zero itself. 342 gives "three hundred", then a space, "forty",
// "-" and "two".
size_t words999(char *buffer, size_t offset, unsigned n) {
  if (n >= 100) {
    offset = put(buffer, offset, kUnits[n / 100]);
    offset = put(buffer, offset, " hundred");
    n %= 100;
    if (n == 0) return offset;
    offset = put(buffer, offset, " ");
  }
  if (n >= 20) {
    offset = put(buffer, offset, kTens[n / 10]);
    if (n % 10 == 0) return offset;
    offset = put(buffer, offset, "-");
    return put(buffer, offset, kUnits[n % 10]);
  }
  if (n >= 1) offset = put(buffer, offset, kUnits[n]);
  return offset;
}

XPATH_CORE_HANDLER(fn_format_number_plain) {
  (void)user_data, (void)min_args, (void)max_args;
  double value = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &value)) return nullptr;
  char *picture = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 1, &picture)) return nullptr;
  // The third argument, a decimal-format name, is not read: XPath alone
  // has no decimal formats other than the default.
  char *text = quorvel_format_number_core(picture, &quorvel_format_number_default, value);
  qv::rt_free(picture);
  return fn_string_result(text);
}

XPATH_CORE_HANDLER(fn_format_integer) {
  (void)user_data, (void)min_args, (void)max_args;
  double value = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &value)) return nullptr;
  char *picture = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 1, &picture)) return nullptr;
  if (nargs > 2) {
    // The language is evaluated for its errors and has no effect.
    char *language = nullptr;
    if (!fn_eval_string(ctx, args, nargs, 2, &language)) {
      // The picture is already owned at this point and has to be freed on this early return as
      // well.
      qv::rt_free(picture);
      return nullptr;
    }
    qv::rt_free(language);
  }
  // Truncation has to come before formatting, because put_magnitude prints with no decimals and
  // would round: 2.9 must give "2", not "3".
  char *text = format_integer_text(std::trunc(value), picture);
  qv::rt_free(picture);
  return fn_string_result(text);
}
