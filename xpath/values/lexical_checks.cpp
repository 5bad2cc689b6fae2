// Lexical checks of XSD date, time, binary and numeric values.
#include "xpath/values/lexical_checks.h"

#include <cstring>
#include <string_view>

#include "xpath/values/duration_time.h"
#include "xpath/values/number_text.h"

namespace {

// Checks the lexical form of date, time, binary and numeric texts. The date checks chain small
// helpers with &&: each helper tests what stands at a shared cursor and moves it on, so the order
// of the calls is the grammar, and the first failure ends the chain. The Gregorian types finish
// with zone_at_end, which also rejects trailing text; the date-time check leaves everything after
// the 'T' to the time reader.
bool digit(char c) { return c >= '0' && c <= '9'; }

bool digits(const char *&p, int count) {
  // Stops at the first non-digit, the terminator included, so a short text is not read past its
  // end; the cursor moves only on success.
  for (int i = 0; i < count; ++i)
    if (!digit(p[i])) return false;
  p += count;
  return true;
}

int two_digits(const char *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

bool month(const char *&p) {
  if (!digit(p[0]) || !digit(p[1])) return false;
  int m = two_digits(p);
  // The cursor has already moved when the range test fails, which is harmless because callers give
  // up on false.
  p += 2;
  return m >= 1 && m <= 12;
}

// Two digits, the first 0 to 3, the value at least 1.
bool day(const char *&p) {
  if (!(p[0] >= '0' && p[0] <= '3') || !digit(p[1])) return false;
  int d = two_digits(p);
  p += 2;
  return d >= 1;
}

bool literal(const char *&p, const char *text) {
  size_t n = std::strlen(text);
  if (std::strncmp(p, text, n) != 0) return false;
  p += n;
  return true;
}

// A missing zone is accepted with the cursor unmoved, so the test for the terminator is what
// rejects trailing text such as the "x" in "2024-01-15x".
bool zone_at_end(const char *p) { return xq_valid_tz_opt(&p) && *p == '\0'; }

bool year(const char *&p) {
  if (*p == '-') ++p;
  return digits(p, 4);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

int xq_valid_tz_opt(const char **cursor) {
  const char *p = *cursor;
  if (*p == 'Z') {
    *cursor = p + 1;
    return 1;
  }
  // No sign means no zone: success, with the cursor left where it was for the caller to judge what
  // follows.
  if (*p != '+' && *p != '-') return 1;
  ++p;
  // Tested from left to right, so a text that ends early fails at its terminator before later
  // characters are read.
  if (!digit(p[0]) || !digit(p[1]) || p[2] != ':' || !digit(p[3]) || !digit(p[4])) return 0;
  if (two_digits(p) > 14 || two_digits(p + 3) > 59) return 0;
  *cursor = p + 5;
  return 1;
}

int xq_valid_gyear(const char *text) {
  const char *p = text;
  return year(p) && zone_at_end(p);
}

int xq_valid_gyearmonth(const char *text) {
  const char *p = text;
  return year(p) && literal(p, "-") && month(p) && zone_at_end(p);
}

int xq_valid_gmonthday(const char *text) {
  const char *p = text;
  return literal(p, "--") && month(p) && literal(p, "-") && day(p) && zone_at_end(p);
}

int xq_valid_gday(const char *text) {
  const char *p = text;
  return literal(p, "---") && day(p) && zone_at_end(p);
}

int xq_valid_gmonth(const char *text) {
  const char *p = text;
  return literal(p, "--") && month(p) && zone_at_end(p);
}

int xq_valid_date(const char *text) {
  const char *p = text;
  return year(p) && literal(p, "-") && month(p) && literal(p, "-") && day(p) && zone_at_end(p);
}

int xq_valid_datetime(const char *text) {
  const char *p = text;
  double seconds;
  return year(p) && literal(p, "-") && month(p) && literal(p, "-") && day(p) && literal(p, "T") &&
         quorvel_time_norm_seconds(p, &seconds, nullptr);
}

int xq_valid_hex(const char *text) {
  size_t n = std::strlen(text);
  // Digits come in pairs, one pair per byte, so an odd length is rejected.
  if (n % 2 != 0) return 0;  // the empty text is the empty value
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (!digit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F')) return 0;
  }
  return 1;
}

int xq_valid_base64(const char *text) {
  size_t n = std::strlen(text);
  // Past this test a non-empty text has at least four characters, so n - 2 below cannot wrap
  // around.
  if (n % 4 != 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || digit(c) || c == '+' || c == '/';
    if (c == '=') {
      // Padding may stand only in the last two places: "QQ==" and "QUI=" pass, "Q===" fails at
      // index 1.
      if (i < n - 2) return 0;
      if (i == n - 2 && text[n - 1] != '=') return 0;  // padding runs to the end
    } else if (!letter) {
      return 0;
    }
  }
  return 1;
}

int xq_numeric_lexical(const char *text) {
  const char *start = text;
  while (is_space(*start)) ++start;
  const char *end = start + std::strlen(start);
  while (end > start && is_space(end[-1])) --end;
  if (end == start) return 0;
  size_t consumed = 0;
  xpath_read_double(std::string_view(start, static_cast<size_t>(end - start)), &consumed);
  // The number must reach the end of the trimmed text: " 12 " consumes 2 of 2 characters and
  // passes, "12x" consumes 2 of 3 and fails.
  return consumed == static_cast<size_t>(end - start) ? 1 : 0;
}
