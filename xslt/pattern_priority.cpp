// What a match alternative's text alone decides: its default priority and
// the name keys that the template indexes file it under.
#include <charconv>
#include <cstring>
#include <initializer_list>

#include "xslt/xslt_compile.h"

// Reads facts about a match alternative straight from its text, without parsing it into a tree.
// One part ranks the text by how specific its node test looks, another reads an explicit priority
// number, and the last fills the name keys of an XsltMatchPattern. Keys are set only for shapes
// recognised with certainty; other text simply leaves its key flag unset. Most helpers take a
// pointer and a length, so the text need not end in a NUL there.
static bool starts_with(const char *text, size_t length, const char *prefix) {
  size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

static bool has_char(const char *text, size_t length, char c) {
  return std::memchr(text, c, length) != nullptr;
}

double xslt_default_priority(const char *text, size_t length) {
  if (has_char(text, length, '/') || has_char(text, length, '[')) return 0.5;
  const char *r = text;
  const char *end = text + length;
  while (r < end && *r == ' ') ++r;
  size_t rest = static_cast<size_t>(end - r);
  for (const char *axis : {"child::", "attribute::", "@"}) {
    if (starts_with(r, rest, axis)) {
      r += std::strlen(axis);
      while (r < end && *r == ' ') ++r;
      break;
    }
  }
  while (end > r && end[-1] == ' ') --end;
  size_t n = static_cast<size_t>(end - r);
  static constexpr char kPi[] = "processing-instruction(";
  if (starts_with(r, n, kPi)) {
    // A target, quoted or a plain name, makes the test as specific as a name.
    size_t at = sizeof(kPi) - 1;
    while (at < n && (r[at] == ' ' || r[at] == '\t' || r[at] == '\n' || r[at] == '\r')) ++at;
    // "processing-instruction( )" reaches the ")" and gets -0.5; "processing-instruction('x')"
    // stops at the quote and gets 0.
    return at < n && r[at] != ')' ? 0.0 : -0.5;
  }
  if (n > 127) return 0.5;
  if (n >= 2 && r[n - 1] == '*' && r[n - 2] == ':') return -0.25;
  auto is = [&](const char *word) { return n == std::strlen(word) && std::memcmp(r, word, n) == 0; };
  if (is("*") || is("node()") || is("comment()") || is("text()") || starts_with(r, n, "processing-instruction"))
    return -0.5;
  // Has to follow the node-type tests above, which contain "(" themselves but rank at -0.5.
  if (has_char(r, n, '(')) return 0.5;
  return 0.0;
}

// Reads the number at the start of the text and ignores whatever follows it, so "2abc" gives 2. On
// false, `value` is left untouched.
bool xslt_read_priority(const char *text, double *value) {
  if (!text) return false;
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // from_chars accepts no leading "+", so it is skipped by hand; "+-1" must then be refused here,
  // or it would be read as -1.
  bool plus = *p == '+';
  if (plus) ++p;
  if (plus && *p == '-') return false;
  const char *end = p + std::strlen(p);
  double parsed = 0;
  auto [stop, error] = std::from_chars(p, end, parsed, std::chars_format::general);
  if (stop == p) return false;
  if (error == std::errc::result_out_of_range) {
    // strtod answers a huge value or zero there; keep the sign.
    bool negative = *p == '-';
    double huge = __builtin_huge_val();
    const char *digits = p + (negative ? 1 : 0);
    bool tiny = false;
    // from_chars leaves `parsed` unchanged when out of range, so the sign of the exponent picks
    // the result: "1e999" becomes infinity, "1e-999" zero.
    for (const char *q = digits; q < stop; ++q) {
      if (*q == 'e' || *q == 'E') {
        tiny = q[1] == '-';
        break;
      }
    }
    parsed = tiny ? 0.0 : huge;
    if (negative) parsed = -parsed;
  }
  *value = parsed;
  return true;
}

// Answers `length` when no stop occurs. strchr also finds the terminator of `stops`, so a NUL byte
// in the text ends the span as well.
static size_t span_until_any(const char *text, size_t length, const char *stops) {
  size_t i = 0;
  while (i < length && !std::strchr(stops, text[i])) ++i;
  return i;
}

// Whether the bytes form a plain attribute name (no prefix): the key of
// "item[@type='x']" holds only for an equality test on such a name.
static bool is_plain_name(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        static_cast<unsigned char>(c) >= 0x80;
    // Digits, "-" and "." may follow but not begin a name: "data-1" passes, "1a" and "xml:id" do
    // not. Bytes from 0x80 up count as letters, which lets UTF-8 names through.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
  }
  return length > 0;
}

// Fills up to three independent keys, each flag set only after its strings are complete. An early
// return keeps the keys already set, and a path with "/" gets none.
void xslt_pattern_set_names(XsltMatchPattern *pattern, const char *text, size_t length) {
  if (has_char(text, length, '/')) return;
  if (length <= kXsltSimpleNameMax && span_until_any(text, length, "(:@[") == length) {
    std::memcpy(pattern->simple_name, text, length);
    pattern->simple_name[length] = '\0';
    pattern->has_simple_name = 1;
  }
  // The element's local name: a prefixed test "p:name" is filed under
  // "name" too (its namespace is checked when the pattern is matched).
  size_t n = span_until_any(text, length, "(:@[ \t\r\n");
  const char *local = text;
  // The second ":" test tells a prefix from an axis. "p:item" moves on to "item"; "child::item"
  // stays at "child", whose following ":" makes the check below return without an element key.
  if (n > 0 && n + 1 < length && text[n] == ':' && text[n + 1] != ':') {
    local = text + n + 1;
    n = span_until_any(local, length - (n + 1), "(:@[ \t\r\n");
  }
  size_t rest = length - static_cast<size_t>(local - text);
  if (n < 1 || n > kXsltSimpleNameMax || (n == 1 && local[0] == '*')) return;
  size_t after = n;
  while (after < rest && (local[after] == ' ' || local[after] == '\t' || local[after] == '\r' || local[after] == '\n'))
    ++after;
  // Beyond the name and white space only a predicate may follow, so "text()" and "a | b" are not
  // filed as elements "text" and "a".
  if (after < rest && local[after] != '[' && local[after] != '@') return;
  std::memcpy(pattern->element_name, local, n);
  pattern->element_name[n] = '\0';
  pattern->has_element_name = 1;
  if (local != text) return;

  // item[@type='x']: the attribute key, written without any space.
  if (has_char(text, length, ' ') || n + 2 > length || text[n] != '[' || text[n + 1] != '@') return;
  const char *p = text + n + 2;
  const char *end = text + length;
  const char *eq = static_cast<const char *>(std::memchr(p, '=', static_cast<size_t>(end - p)));
  if (!eq) return;
  size_t name_length = static_cast<size_t>(eq - p);
  if (name_length < 1 || name_length > kXsltAttributeNameMax || !is_plain_name(p, name_length)) return;
  const char *q = eq + 1;
  if (q >= end || (*q != '\'' && *q != '"')) return;
  const char *close = static_cast<const char *>(std::memchr(q + 1, *q, static_cast<size_t>(end - q - 1)));
  if (!close) return;
  size_t value_length = static_cast<size_t>(close - q - 1);
  // The closing quote and "]" must be the last two bytes. For "item[@type='x']" (15 bytes) the
  // name spans 6 to 9 and the closing quote is at 13, so 13 + 2 meets the end; a further predicate
  // such as "[1]" fails here, since the key alone would not describe the pattern.
  if (value_length > kXsltAttributeValueMax || close + 2 != end || close[1] != ']') return;
  std::memcpy(pattern->attribute_name, p, name_length);
  pattern->attribute_name[name_length] = '\0';
  std::memcpy(pattern->attribute_value, q + 1, value_length);
  pattern->attribute_value[value_length] = '\0';
  pattern->has_attribute_key = 1;
}
