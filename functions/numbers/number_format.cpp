// Decimal-format number formatting. Rounding is the exact fixed-point
// conversion of the scaled double (ties to even on its exact value), made
// with std::to_chars so that the process locale plays no part; every text
// is built in growable buffers, so no value or picture can overrun them.
#include "functions/numbers/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/support/text_buffer.h"

const XPathDecimalFormat quorvel_format_number_default = {".", ",", "NaN", "Infinity", '0', '-'};

namespace {

constexpr std::string_view kPerMille = "\xE2\x80\xB0";

// True when the whole separator stands at this place. The length test comes first so that memcmp
// never reads past end; a NULL or empty separator matches nowhere, which also keeps parse_one from
// advancing by zero bytes.
bool separator_at(const char *at, const char *end, const char *separator) {
  if (separator == nullptr || separator[0] == '\0') return false;
  size_t length = std::strlen(separator);
  return static_cast<size_t>(end - at) >= length && std::memcmp(at, separator, length) == 0;
}

bool per_mille_at(const char *at, const char *end) {
  return static_cast<size_t>(end - at) >= kPerMille.size() && std::memcmp(at, kPerMille.data(), kPerMille.size()) == 0;
}

// The first ';' outside brackets, or NULL.
const char *sub_picture_split(const char *picture) {
  int depth = 0;
  for (const char *p = picture; *p; ++p) {
    if (*p == '[') ++depth;
    else if (*p == ']') --depth;
    else if (*p == ';' && depth == 0) return p;
  }
  return nullptr;
}

// The fixed-point digits of t with the given number of fraction digits.
bool fixed_digits(double t, int fraction_digits, TextBuffer *out) {
  // The largest double has 309 integer digits, so 330 leaves room for them and the point, and the
  // requested fraction digits are added on top.
  size_t size = 330 + static_cast<size_t>(fraction_digits);
  char *buffer = static_cast<char *>(qv::rt_alloc(size));
  if (buffer == nullptr) return false;
  std::to_chars_result r = std::to_chars(buffer, buffer + size, t, std::chars_format::fixed, fraction_digits);
  bool ok = r.ec == std::errc();
  if (ok) text_buffer_put(out, buffer, static_cast<size_t>(r.ptr - buffer));
  qv::rt_free(buffer);
  return ok && !out->failed;
}

}  // namespace

void parse_one(const char *begin, const char *end, NumberSubPicture *out, const char *decimal_separator,
               const char *grouping_separator) {
  *out = NumberSubPicture{begin, 0, end, 0, 0, 0, 0, 0, 0, 0, 1};
  // The state only moves forward: prefix, integer part, fraction part. The first character that
  // fits neither number part starts the suffix and ends the parse. For "#,##0.00 x" this gives
  // group_size 3, min_integer_digits 1, two fraction digits for both limits and the suffix " x".
  enum { kPrefix, kInteger, kFraction } state = kPrefix;
  const char *p = begin;
  while (p < end) {
    char c = *p;
    if (state == kPrefix) {
      if (c == '#' || c == '0') {
        // p stays where it is, so the next turn of the loop counts this same character as an
        // integer digit.
        state = kInteger;
        continue;
      }
      if (c == '%') out->multiplier = 100;
      if (per_mille_at(p, end)) {
        out->multiplier = 1000;
        out->prefix_length += kPerMille.size();
        p += kPerMille.size();
        continue;
      }
      ++out->prefix_length;
      ++p;
      continue;
    }
    if (state == kInteger) {
      if (c == '0' || c == '#') {
        if (c == '0') ++out->min_integer_digits;
        // Counts the digits since the latest grouping separator; each further separator resets it,
        // so the rightmost group sets the size.
        if (out->grouping_used) ++out->group_size;
        ++p;
        continue;
      }
      // The decimal separator is tested before the grouping one and so wins if both are the same
      // text.
      if (separator_at(p, end, decimal_separator)) {
        out->decimal_seen = 1;
        p += std::strlen(decimal_separator);
        state = kFraction;
        continue;
      }
      if (separator_at(p, end, grouping_separator)) {
        out->grouping_used = 1;
        out->group_size = 0;
        p += std::strlen(grouping_separator);
        continue;
      }
    } else if (c == '0' || c == '#') {
      if (c == '0') ++out->min_fraction_digits;
      ++out->max_fraction_digits;
      ++p;
      continue;
    }
    // The number part ends here; the rest is the suffix.
    if (c == '%') out->multiplier = 100;
    else if (per_mille_at(p, end)) out->multiplier = 1000;
    // When the picture ends inside a number part this is not reached, and the suffix keeps its
    // initial value, the empty text at end.
    out->suffix = p;
    out->suffix_length = static_cast<size_t>(end - p);
    return;
  }
}

char *quorvel_format_number_core(const char *picture, const XPathDecimalFormat *format, double value) {
  if (format == nullptr) format = &quorvel_format_number_default;
  if (picture == nullptr || picture[0] == '\0') picture = "0";
  // NaN is answered before the picture is read, so it carries no prefix or suffix.
  if (std::isnan(value)) return qv::rt_strdup(format->nan_text);
  const char *split = sub_picture_split(picture);
  const char *picture_end = picture + std::strlen(picture);
  NumberSubPicture sub;
  // Negative zero does not compare below 0 and is formatted as a positive number.
  const bool negative = value < 0;
  if (split != nullptr && negative)
    parse_one(split + 1, picture_end, &sub, format->decimal_separator, format->grouping_separator);
  else
    parse_one(picture, split != nullptr ? split : picture_end, &sub, format->decimal_separator,
              format->grouping_separator);
  TextBuffer out{};
  text_buffer_put(&out, sub.prefix, sub.prefix_length);
  // The minus sign follows the prefix: -5 with "$0" becomes "$-5". With a second sub-picture no
  // sign is added, since that sub-picture's own text marks the value.
  if (negative && split == nullptr) text_buffer_put_char(&out, format->minus_sign);
  double t = static_cast<double>(sub.multiplier) * std::fabs(value);
  if (std::isinf(t)) {
    if (!negative) text_buffer_free(&out);
    text_buffer_put(&out, format->infinity_text, std::strlen(format->infinity_text));
    return text_buffer_take(&out);
  }
  TextBuffer digits{};
  if (!fixed_digits(t, sub.max_fraction_digits, &digits)) {
    text_buffer_free(&digits);
    text_buffer_free(&out);
    return nullptr;
  }
  // These views point into digits, which therefore must not be freed before the last of them is
  // copied to out.
  std::string_view printed(digits.data, digits.length);
  size_t point = printed.find('.');
  std::string_view integer = printed.substr(0, point);
  // With no fraction digits requested std::to_chars writes no point, and the fraction is empty.
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : printed.substr(point + 1);
  // Fraction: pad to the minimum, then drop trailing zero digits above it.
  size_t fraction_length = fraction.size();
  size_t min_fraction = static_cast<size_t>(sub.min_fraction_digits);
  while (fraction_length > min_fraction && fraction[fraction_length - 1] == format->zero_digit) --fraction_length;
  // Integer part: padded on the left, grouped from the right.
  size_t min_integer = static_cast<size_t>(sub.min_integer_digits);
  // 5 with the picture "000" has one digit and needs three, so two zero digits go in front: "005".
  size_t padding = integer.size() < min_integer ? min_integer - integer.size() : 0;
  size_t total = padding + integer.size();
  size_t group = sub.group_size > 0 ? static_cast<size_t>(sub.group_size) : 3;
  const char *grouping = format->grouping_separator != nullptr ? format->grouping_separator : "";
  for (size_t i = 0; i < total; ++i) {
    text_buffer_put_char(&out, i < padding ? format->zero_digit : integer[i - padding]);
    size_t remaining = total - i - 1;
    // A separator follows a digit when the digits still to come form whole groups. 1234567 in
    // groups of 3 has 6 left after the first digit and 3 left after the fourth: "1,234,567".
    // Testing remaining > 0 keeps one from following the last digit.
    if (sub.grouping_used && remaining > 0 && remaining % group == 0)
      text_buffer_put(&out, grouping, std::strlen(grouping));
  }
  // The decimal separator is written only when at least one fraction digit follows it.
  if (sub.decimal_seen && (fraction_length > 0 || min_fraction > 0)) {
    text_buffer_put(&out, format->decimal_separator, std::strlen(format->decimal_separator));
    text_buffer_put(&out, fraction.data(), fraction_length);
    for (size_t i = fraction_length; i < min_fraction; ++i) text_buffer_put_char(&out, format->zero_digit);
  }
  text_buffer_put(&out, sub.suffix, sub.suffix_length);
  text_buffer_free(&digits);
  return text_buffer_take(&out);
}
