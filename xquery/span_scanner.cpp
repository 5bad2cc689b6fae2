// Finding the end of an embedded expression without parsing it: brackets,
// string literals and backticks are balanced, and a clause keyword
// followed by white space at depth 0 ends the expression.
#include <array>
#include <string_view>

#include "xquery/scan_chars.h"
#include "xquery/span.h"

using namespace xq;

namespace {

constexpr std::array<std::string_view, 18> kStopWords = {
    "for",   "let",       "where",      "group",     "by",       "order",  "stable", "return", "ascending",
    "descending", "collation", "tumbling", "sliding", "window", "start", "end",    "when",   "at"};

bool is_stop_word(std::string_view word) {
  for (std::string_view stop : kStopWords)
    if (word == stop) return true;
  return false;
}

}  // namespace

void scan_expr_segment(XqCursor &cursor, XqSpanRules rules) {
  const char *p = cursor.p;
  const char *end = cursor.end;
  int64_t depth = 0;
  bool seen = false;
  bool nested = false;
  while (p < end) {
    char c = *p;
    if (is_quote(c)) {
      const char *after = skip_quoted(p, end);
      p = after ? after : end;
      seen = true;
    } else if (c == '`') {
      const char *close = p + 1;
      while (close < end && *close != '`') ++close;
      p = close < end ? close + 1 : end;
      seen = true;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      ++p;
      seen = true;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
      ++p;
      seen = true;
    } else if (c == ',' && depth == 0 && rules.comma_stop) {
      break;
    } else if (is_word_start(c)) {
      const char *word_end = skip_word_bytes(p, end);
      std::string_view word(p, static_cast<size_t>(word_end - p));
      // A direction word right before the comma of the next order key
      // (`order by $a descending, $b`) ends the key too.
      bool before_comma = rules.comma_stop && word_end < end && *word_end == ',' &&
                          (word == "ascending" || word == "descending");
      bool stops = depth == 0 && is_stop_word(word) && (word_end == end || is_space(*word_end) || before_comma);
      if (stops) {
        if (rules.nested_flwor && !seen && (word == "for" || word == "let")) {
          nested = true;
        } else if (nested) {
          if (word == "return") nested = false;
        } else {
          break;
        }
      }
      p = word_end;
      seen = true;
    } else {
      // Any other byte but white space counts as seen too: after a number
      // literal (`let $b := 2 for ...`) a "for" starts the next clause.
      if (!is_space(c)) seen = true;
      ++p;
    }
  }
  cursor.p = p;
}
