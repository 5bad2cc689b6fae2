// The XML Schema regular-expression grammar (XML Schema Part 2, appendix
// F), and the additions of XPath and XQuery Functions and Operators 3.1
// (section 5.6.1) when asked for, checked on its own: whether a pattern is a regular expression at all,
// whatever the matcher supports. Reads code points; nesting is counted, not
// recursed into.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/regex/regex_code_set.h"
#include "core/regex/schema_regex.h"
#include "core/text/xml_chars.h"

namespace qv {
namespace {

constexpr std::string_view kCategories[] = {
    "L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",  "Nd", "Nl", "No", "P",  "Pc", "Pd",
    "Ps", "Pe", "Pi", "Pf", "Po", "Z",  "Zs", "Zl", "Zp", "S",  "Sm", "Sc", "Sk", "So", "C",  "Cc", "Cf",
    "Co", "Cn", "Cs",
};

// Decodes one character of the pattern, which ends with a NUL that no
// character's bytes run past.
uint32_t next_code_point(const char *&p) { return regex_next_code_point(p, p + 4); }

bool is_single_escape(char c, bool xpath) {
  return c && (std::strchr("nrt\\|.?*+(){}-[]^", c) != nullptr || (xpath && c == '$'));
}
bool is_multi_escape(char c) { return c && std::strchr("sSiIcCdDwW", c) != nullptr; }

// `\p{..}` or `\P{..}` with the cursor after the letter: a category or a
// block name (Is followed by letters, digits and hyphens).
bool read_property(const char *&p) {
  if (*p != '{') return false;
  const char *start = ++p;
  while (*p && *p != '}') ++p;
  if (*p != '}') return false;
  std::string_view name(start, static_cast<size_t>(p - start));
  ++p;
  for (std::string_view c : kCategories)
    if (name == c) return true;
  if (name.size() < 3 || name.substr(0, 2) != "Is") return false;
  for (char c : name.substr(2))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// An escape after the backslash. *single gets the escaped character when
// it stands for one (it may then start or end a range), else 0 is left.
bool read_escape(const char *&p, uint32_t *single, bool xpath) {
  char c = *p;
  if (is_single_escape(c, xpath)) {
    ++p;
    *single = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : static_cast<unsigned char>(c);
    return true;
  }
  if (is_multi_escape(c)) {
    ++p;
    return true;
  }
  if (c == 'p' || c == 'P') {
    ++p;
    return read_property(p);
  }
  return false;
}

// A quantity inside braces with the cursor after `{`: n, n, or n,m with
// n <= m (compared as digit strings, whatever their size).
bool read_quantity(const char *&p) {
  const char *low = p;
  while (*p >= '0' && *p <= '9') ++p;
  std::string_view min(low, static_cast<size_t>(p - low));
  if (min.empty()) return false;
  if (*p == '}') return ++p, true;
  if (*p != ',') return false;
  const char *high = ++p;
  while (*p >= '0' && *p <= '9') ++p;
  std::string_view max(high, static_cast<size_t>(p - high));
  if (*p != '}') return false;
  ++p;
  if (max.empty()) return true;
  while (min.size() > 1 && min[0] == '0') min.remove_prefix(1);
  while (max.size() > 1 && max[0] == '0') max.remove_prefix(1);
  return min.size() < max.size() || (min.size() == max.size() && min <= max);
}

// A character class with the cursor after `[`, subtractions included: a
// subtraction opens a nested class, so nesting is tracked by a counter.
// With `dash_at_ends` a '-' that bounds no range stands only first or last
// in its group, as XML Schema 1.0 has it ("[a-d-x]" is no class there).
bool read_class(const char *&p, bool xpath, bool dash_at_ends) {
  int open = 1;
  bool group_start = true;
  while (open > 0) {
    if (group_start) {
      if (*p == '^') ++p;
      group_start = false;
      // the group must not be empty; a leading '-' is a plain character
      if (*p == ']' || *p == '\0') return false;
      if (*p == '-') {
        ++p;
        if (*p == '[') return false;
        continue;
      }
    }
    if (*p == '\0' || *p == '[') return false;
    if (*p == ']') {
      ++p;
      --open;
      if (open > 0 && *p != ']') return false;  // a subtraction ends its group
      continue;
    }
    if (*p == '-' && p[1] == '[') {  // a subtraction
      p += 2;
      ++open;
      group_start = true;
      continue;
    }
    if (*p == '-') {  // a '-' that bounds no range is a plain character
      ++p;
      if (dash_at_ends && *p != ']' && !(p[0] == '-' && p[1] == '[')) return false;
      continue;
    }
    uint32_t first = 0;
    if (*p == '\\') {
      ++p;
      if (!read_escape(p, &first, xpath)) return false;
    } else {
      first = next_code_point(p);
    }
    if (*p == '-' && p[1] != ']' && p[1] != '[') {
      if (!first) return false;  // a multi-character escape cannot bound a range
      ++p;
      uint32_t last = 0;
      if (*p == '\\') {
        ++p;
        if (!read_escape(p, &last, xpath) || !last) return false;
      } else {
        if (*p == '-') return false;
        last = next_code_point(p);
      }
      if (last < first) return false;
    }
  }
  return true;
}

}  // namespace

bool schema_regex_syntax_valid(const char *pattern) { return regex_syntax_valid(pattern, false); }

bool schema10_regex_syntax_valid(const char *pattern) { return regex_syntax_valid(pattern, false, true); }

bool regex_syntax_valid(const char *pattern, bool xpath, bool dash_at_ends) {
  // A pattern is a string of XML characters.
  if (pattern == nullptr || first_non_xml_char(pattern) != kAllCharacters) return false;
  const char *p = pattern;
  long open_groups = 0;
  bool after_atom = false;        // a quantifier may follow
  bool after_quantifier = false;  // XPath: `?` makes the quantifier reluctant
  while (*p) {
    char c = *p;
    if (c == '?' || c == '*' || c == '+' || c == '{') {
      if (c == '?' && after_quantifier) {
        ++p;
        after_quantifier = false;
        continue;
      }
      if (!after_atom) return false;
      ++p;
      if (c == '{' && !read_quantity(p)) return false;
      after_atom = false;
      after_quantifier = xpath;
      continue;
    }
    after_atom = true;
    after_quantifier = false;
    switch (c) {
      case '(':
        ++open_groups;
        ++p;
        if (xpath && p[0] == '?') {
          if (p[1] != ':') return false;
          p += 2;
        }
        after_atom = false;
        break;
      case ')':
        if (open_groups == 0) return false;
        --open_groups;
        ++p;
        break;
      case '|':
        ++p;
        after_atom = false;
        break;
      case '[':
        ++p;
        if (!read_class(p, xpath, dash_at_ends)) return false;
        break;
      case ']':
      case '}':
        return false;
      case '\\': {
        ++p;
        if (xpath && *p >= '1' && *p <= '9') {  // a back-reference; the parser checks its group
          while (*p >= '0' && *p <= '9') ++p;
          break;
        }
        uint32_t single = 0;
        if (!read_escape(p, &single, xpath)) return false;
        break;
      }
      default:
        next_code_point(p);
        break;
    }
  }
  return open_groups == 0;
}

}  // namespace qv
