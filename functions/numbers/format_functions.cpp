// format-number (the default decimal format; a named one fails with
// FODF1280) and format-integer.
// format-integer reads its picture as a primary format token and an
// optional modifier after the last ';' ("c" or "o", an optional
// parenthesised variant, then "a" or "t"); a picture that is not one fails
// with FODF1310. Values that are not finite are answered as "NaN",
// "Infinity" or "-Infinity".
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/numbers/format_functions.h"
#include "functions/support/handler_support.h"
#include "functions/numbers/number_format.h"
#include "functions/numbers/number_picture.h"
#include "functions/numbers/numbering.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_buffer.h"
#include "xpath/values/numeric_argument.h"

namespace {

constexpr const char *kUnits[] = {"zero",    "one",     "two",       "three",    "four",
                                  "five",    "six",     "seven",     "eight",    "nine",
                                  "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char *kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

size_t put(char *buffer, size_t offset, const char *text) {
  size_t length = std::strlen(text);
  std::memcpy(buffer + offset, text, length + 1);
  return offset + length;
}

// The text of a numeric argument with every digit it holds: a decimal's
// own digits rather than those of the nearest double.
char *numeric_text(XPathEvalContext *ctx, const QuorvelXPathResult *r) {
  return r->kind == QUORVEL_XPATH_NUMBER ? scalar_str(r) : fn_result_text(ctx, r);
}

bool integer_magnitude_text(double magnitude, char (&digits)[400], std::string_view *out) {
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0);
  if (r.ec != std::errc()) return false;
  *out = std::string_view(digits, static_cast<size_t>(r.ptr - digits));
  return true;
}

bool integer_modifier_valid(std::string_view modifier, bool *ordinal) {
  size_t i = 0;
  *ordinal = false;
  if (i < modifier.size() && (modifier[i] == 'c' || modifier[i] == 'o')) {
    *ordinal = modifier[i] == 'o';
    ++i;
    if (i < modifier.size() && modifier[i] == '(') {
      size_t close = modifier.find(')', i + 1);
      if (close == std::string_view::npos || close == i + 1) return false;
      i = close + 1;
    }
  }
  if (i < modifier.size() && (modifier[i] == 'a' || modifier[i] == 't')) ++i;
  return i == modifier.size();
}

// The decimal digits of an integer text ("-"? digits), leading zeros
// removed; false for any other text.
bool integer_digits(const char *text, bool *negative, std::string_view *digits) {
  *negative = text[0] == '-';
  const char *p = text + (*negative || text[0] == '+' ? 1 : 0);
  size_t n = std::strlen(p);
  if (n == 0 || std::strspn(p, "0123456789") != n) return false;
  while (n > 1 && *p == '0') ++p, --n;
  *digits = std::string_view(p, n);
  return true;
}

// The text of format-integer for the argument's value: its integer text
// when it has one (any number of digits), else its number truncated toward
// zero. NULL with *bad_picture set when the picture is not one.
char *format_integer_text(const char *value_text, double value, std::string_view picture, bool *bad_picture) {
  *bad_picture = false;
  size_t split = picture.rfind(';');
  std::string_view primary = split == std::string_view::npos ? picture : picture.substr(0, split);
  std::string_view modifier = split == std::string_view::npos ? std::string_view() : picture.substr(split + 1);
  NumberingToken token{};
  bool ordinal = false;
  if (primary.empty() || !integer_modifier_valid(modifier, &ordinal) || !numbering_parse(primary, &token)) {
    *bad_picture = true;
    return nullptr;
  }
  TextBuffer out{};
  bool negative = false;
  std::string_view magnitude;
  char digits[400];
  if (!integer_digits(value_text, &negative, &magnitude)) {
    double v = std::trunc(value);
    if (std::isnan(v) || std::isinf(v)) {
      text_buffer_put(&out, std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity");
      return text_buffer_take(&out);
    }
    negative = v < 0;
    if (!integer_magnitude_text(std::fabs(v), digits, &magnitude)) return text_buffer_take(&out);
  }
  if (negative && magnitude != "0") text_buffer_put_char(&out, '-');
  numbering_write(token, magnitude, 0, ordinal, &out);
  return text_buffer_take(&out);
}

}  // namespace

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

char *format_number_value(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *picture,
                          const XPathDecimalFormat &format, bool *bad_picture) {
  return format_number_value_in(ctx, value, picture, number_picture_format_of(format), bad_picture);
}

char *format_number_value_in(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *picture,
                             const NumberPictureFormat &format, bool *bad_picture) {
  *bad_picture = false;
  const bool empty = fn_is_empty_nodeset(value);
  const double number = empty ? std::nan("") : result_to_number(value);
  char *value_text = empty ? qv::rt_strdup("NaN") : numeric_text(ctx, value);
  if (value_text == nullptr) return nullptr;
  char storage[64];
  NumberDigits digits = number_digits_of(value_text, number, storage);
  char *text = number_picture_format(picture, format, digits, bad_picture);
  qv::rt_free(value_text);
  return text;
}

XPATH_CORE_HANDLER(fn_format_number_plain) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  if (!xpath_check_numeric_argument(ctx, arg, "format-number")) {
    xpath_result_free(arg);
    return nullptr;
  }
  char *picture = nullptr;
  if (!fn_eval_string_param(ctx, args, nargs, 1, true, &picture)) {
    xpath_result_free(arg);
    return nullptr;
  }
  // XPath alone knows only the default decimal format: a named one is not
  // there.
  bool named = false;
  if (nargs > 2) {
    QuorvelXPathResult *name = fn_eval_arg(ctx, args, nargs, 2);
    if (name == nullptr) {
      xpath_result_free(arg);
      qv::rt_free(picture);
      return nullptr;
    }
    named = !fn_is_empty_nodeset(name);
    xpath_result_free(name);
  }
  bool bad_picture = false;
  char *text = named ? nullptr
                     : format_number_value(ctx, arg, picture, quorvel_format_number_default, &bad_picture);
  xpath_result_free(arg);
  qv::rt_free(picture);
  if (named) return fn_coded_error(ctx, "FODF1280", "format-number: no decimal format of that name");
  if (bad_picture) return fn_coded_error(ctx, "FODF1310", "format-number: invalid picture string");
  return fn_string_result(text);
}

XPATH_CORE_HANDLER(fn_format_integer) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  const bool empty = fn_is_empty_nodeset(arg);
  const double value = empty ? 0 : result_to_number(arg);
  char *value_text = empty ? qv::rt_strdup("") : numeric_text(ctx, arg);
  xpath_result_free(arg);
  if (value_text == nullptr) return nullptr;
  char *picture = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 1, &picture)) {
    qv::rt_free(value_text);
    return nullptr;
  }
  char *language = nullptr;
  // English is the only language; others fall back to it.
  if (nargs > 2 && !fn_eval_string(ctx, args, nargs, 2, &language)) {
    qv::rt_free(value_text);
    qv::rt_free(picture);
    return nullptr;
  }
  qv::rt_free(language);
  bool bad_picture = false;
  char *text = format_integer_text(value_text, value, picture, &bad_picture);
  qv::rt_free(value_text);
  qv::rt_free(picture);
  if (bad_picture) return fn_coded_error(ctx, "FODF1310", "format-integer: invalid picture string");
  if (empty) {
    qv::rt_free(text);
    return fn_string_result_copy("");
  }
  return fn_string_result(text);
}
