// What a match alternative's text alone decides: its default priority and
// the name keys that the template indexes file it under.
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "xslt/compile/pattern_text.h"
#include "xslt/compile/xslt_compile.h"

static bool starts_with(const char *text, size_t length, const char *prefix) {
  size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

static bool has_char(const char *text, size_t length, char c) {
  return std::memchr(text, c, length) != nullptr;
}

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without its white space, for reading a kind test's arguments.
// False when it does not fit.
bool compact(const char *text, size_t length, char (&out)[128], size_t *used) {
  *used = 0;
  for (size_t i = 0; i < length; ++i) {
    if (is_white(text[i])) continue;
    if (*used + 1 >= sizeof out) return false;
    out[(*used)++] = text[i];
  }
  out[*used] = 0;
  return true;
}

// The priority of an element(...) or attribute(...) test from its
// arguments: none or "*" -0.5, a name or "*, T" 0, a name and a type 0.25.
double element_test_priority(std::string_view args) {
  if (args.empty() || args == "*") return -0.5;
  size_t comma = args.find(',');
  if (comma == std::string_view::npos) return 0.0;
  return args.substr(0, comma) == "*" ? 0.0 : 0.25;
}

// The default priority of a kind test written `name(args)` (white space
// removed), or NaN when the text is no kind test (a function call).
double kind_test_priority(std::string_view test) {
  size_t open = test.find('(');
  if (open == std::string_view::npos || test.back() != ')') return __builtin_nan("");
  std::string_view name = test.substr(0, open);
  std::string_view args = test.substr(open + 1, test.size() - open - 2);
  if (name == "node" || name == "text" || name == "comment" || name == "namespace-node")
    return args.empty() ? -0.5 : __builtin_nan("");
  if (name == "processing-instruction") return args.empty() ? -0.5 : 0.0;
  if (name == "element" || name == "attribute") return element_test_priority(args);
  if (name == "schema-element" || name == "schema-attribute") return 0.25;
  if (name == "document-node") {
    if (args.empty()) return -0.5;
    double inner = kind_test_priority(args);
    return inner == inner && inner > -0.5 ? inner : -0.5;
  }
  return __builtin_nan("");
}

}  // namespace

// XSLT 3.0 §6.6: 1 for a predicate pattern with predicates and -1 for "."
// alone; 0.5 for a path or a step with predicates; then by the step's test:
// a QName, element(N) or processing-instruction(N) 0, a wildcard with a
// name part -0.25, "*" and the general kind tests -0.5, element(N, T) and
// schema-element(N) 0.25.
double xslt_default_priority(const char *text, size_t length) {
  const char *r = text;
  const char *end = text + length;
  while (r < end && is_white(*r)) ++r;
  while (end > r && is_white(end[-1])) --end;
  if (end - r == 1 && *r == '.') return -1.0;
  // "/" is document-node() (XSLT 3.0 §5.5.3), and ranks as that kind test.
  if (end - r == 1 && *r == '/') return -0.5;
  if (r < end && *r == '.') {
    const char *after = r + 1;
    while (after < end && is_white(*after)) ++after;
    if (after < end && *after == '[') return 1.0;
  }
  if (xslt_pattern_has_plain(text, length, '/') || xslt_pattern_has_plain(text, length, '[')) return 0.5;
  if (r < end && *r == '$') return 0.5;  // a pattern rooted at a variable
  size_t rest = static_cast<size_t>(end - r);
  for (const char *axis : {"child::", "attribute::", "@"}) {
    if (starts_with(r, rest, axis)) {
      r += std::strlen(axis);
      while (r < end && is_white(*r)) ++r;
      break;
    }
  }
  size_t n = static_cast<size_t>(end - r);
  if (n > 127) return 0.5;
  if (has_char(r, n, '(')) {
    char buffer[128];
    size_t used = 0;
    if (!compact(r, n, buffer, &used) || used == 0) return 0.5;
    double priority = kind_test_priority(std::string_view(buffer, used));
    return priority == priority ? priority : 0.5;
  }
  if (n == 1 && *r == '*') return -0.5;
  // *:local, prefix:* and Q{uri}*: a wildcard with one part named.
  if ((n >= 2 && r[0] == '*' && r[1] == ':') || (n >= 2 && r[n - 1] == '*' && (r[n - 2] == ':' || r[n - 2] == '}')))
    return -0.25;
  return 0.0;
}

bool xslt_read_priority(const char *text, double *value) {
  if (!text) return false;
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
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
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
  }
  return length > 0;
}

// Whether the alternative starts with a name test or "*": a variable
// ("$v"), an EQName ("Q{uri}n"), a parenthesis or "." names no element.
static bool starts_with_name_test(const char *text, size_t length) {
  if (length == 0) return false;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c == 'Q' && length > 1 && text[1] == '{') return false;
  return c == '*' || c == '_' || c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void xslt_pattern_set_names(XsltMatchPattern *pattern, const char *text, size_t length) {
  if (has_char(text, length, '/') || !starts_with_name_test(text, length)) return;
  if (length <= kXsltSimpleNameMax && span_until_any(text, length, "(:@[") == length) {
    std::memcpy(pattern->simple_name, text, length);
    pattern->simple_name[length] = '\0';
    pattern->has_simple_name = 1;
  }
  // The element's local name: a prefixed test "p:name" is filed under
  // "name" too (its namespace is checked when the pattern is matched).
  size_t n = span_until_any(text, length, "(:@[ \t\r\n");
  const char *local = text;
  if (n > 0 && n + 1 < length && text[n] == ':' && text[n + 1] != ':') {
    local = text + n + 1;
    n = span_until_any(local, length - (n + 1), "(:@[ \t\r\n");
  }
  size_t rest = length - static_cast<size_t>(local - text);
  if (n < 1 || n > kXsltSimpleNameMax || (n == 1 && local[0] == '*')) return;
  size_t after = n;
  while (after < rest && (local[after] == ' ' || local[after] == '\t' || local[after] == '\r' || local[after] == '\n'))
    ++after;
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
  if (value_length > kXsltAttributeValueMax || close + 2 != end || close[1] != ']') return;
  std::memcpy(pattern->attribute_name, p, name_length);
  pattern->attribute_name[name_length] = '\0';
  std::memcpy(pattern->attribute_value, q + 1, value_length);
  pattern->attribute_value[value_length] = '\0';
  pattern->has_attribute_key = 1;
}
