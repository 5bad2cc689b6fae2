// Reading a match pattern's text: where its top-level alternatives end,
// and the expression each alternative is matched through. XSLT 3.0 §5.5
// gives patterns a few readings that differ from the same text as an
// expression: a step whose test is document-node() is on the self axis
// (the document node is no child), and one whose test is namespace-node()
// is on the namespace axis.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/text/xml_chars.h"
#include "xpath/front/lexer.h"
#include "xpath/front/text_scan.h"
#include "xslt/compile/pattern_text.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// A character of an NCName, as the XPath lexer reads names.
bool in_pattern_name(char c) { return is_ncname_char(static_cast<unsigned char>(c)) != 0; }

// The end of the literal, comment or braced URI that starts at `i`, or `i`
// itself when none starts there. An unclosed one runs to the end.
size_t skip_quoted(const char *text, size_t length, size_t i) {
  char c = text[i];
  if (c == '"' || c == '\'') {
    // A doubled quote inside a literal stands for itself: the scan goes on.
    size_t j = i + 1;
    while (j < length && text[j] != c) ++j;
    return j < length ? j + 1 : length;
  }
  if (c == 'Q' && i + 1 < length && text[i + 1] == '{' && (i == 0 || !in_pattern_name(text[i - 1]))) {
    const void *close = std::memchr(text + i, '}', length - i);
    return close ? static_cast<size_t>(static_cast<const char *>(close) - text) + 1 : length;
  }
  if (c == '(' && i + 1 < length && text[i + 1] == ':') {
    const size_t end = xpath_comment_end(std::string_view(text, length), i);
    return end == std::string_view::npos ? length : end;
  }
  return i;
}

// The first place at or after `i` outside literals, comments and braced
// URIs.
size_t next_plain(const char *text, size_t length, size_t i) {
  while (i < length) {
    size_t skipped = skip_quoted(text, length, i);
    if (skipped == i) break;
    i = skipped;
  }
  return i;
}

// The last character before `i` that is not space (0 at the start).
char previous_significant(const char *text, size_t i) {
  while (i > 0 && qv::is_xml_space(text[i - 1])) --i;
  return i > 0 ? text[i - 1] : '\0';
}

// Whether the word `word` starts at `i` as a whole word.
bool word_at(const char *text, size_t length, size_t i, std::string_view word) {
  if (i + word.size() > length || std::memcmp(text + i, word.data(), word.size()) != 0) return false;
  if (i > 0 && in_pattern_name(text[i - 1])) return false;
  return i + word.size() == length || !in_pattern_name(text[i + word.size()]);
}

// Whether `union` at `i` is the operator: it follows an operand (a name,
// a closing bracket, a wildcard or a literal).
bool union_operator_at(const char *text, size_t length, size_t i) {
  if (!word_at(text, length, i, "union")) return false;
  char before = previous_significant(text, i);
  return before != '\0' && (in_pattern_name(before) || before == ')' || before == ']' || before == '*' ||
                            before == '\'' || before == '"' || before == '}');
}

// A kind test word at `i` followed by "(": its length, else 0.
size_t kind_test_at(const char *text, size_t length, size_t i, std::string_view word) {
  if (!word_at(text, length, i, word)) return 0;
  size_t j = i + word.size();
  while (j < length && qv::is_xml_space(text[j])) ++j;
  return j < length && text[j] == '(' ? word.size() : 0;
}

}  // namespace

bool xslt_pattern_has_plain(const char *text, size_t length, char c) {
  for (size_t i = next_plain(text, length, 0); i < length; i = next_plain(text, length, i + 1))
    if (text[i] == c) return true;
  return false;
}

const char *xslt_pattern_alternative_end(const char *text, size_t *separator) {
  size_t length = std::strlen(text);
  int depth = 0;
  for (size_t i = next_plain(text, length, 0); i < length; i = next_plain(text, length, i + 1)) {
    char c = text[i];
    if (c == '(' || c == '[') ++depth;
    else if (c == ')' || c == ']') --depth;
    if (depth == 0 && c == '|') {
      *separator = 1;
      return text + i;
    }
    if (depth == 0 && c == 'u' && union_operator_at(text, length, i)) {
      *separator = 5;
      return text + i;
    }
  }
  *separator = 0;
  return text + length;
}

bool xslt_pattern_wholly_parenthesized(const char *text, size_t length) {
  if (length < 2 || text[0] != '(' || text[length - 1] != ')' || text[1] == ':') return false;
  int depth = 0;
  for (size_t i = next_plain(text, length, 0); i < length; i = next_plain(text, length, i + 1)) {
    if (text[i] == '(') ++depth;
    else if (text[i] == ')' && --depth == 0) return i == length - 1;
  }
  return false;
}

char *xslt_pattern_expression_text(const char *text, size_t length) {
  // Each rewrite adds at most "self::" (6 bytes) to a test of 15 or more.
  auto *out = static_cast<char *>(qv::rt_alloc(length * 2 + 16));
  if (!out) return nullptr;
  size_t used = 0;
  int brackets = 0;
  for (size_t i = 0; i < length;) {
    size_t skipped = skip_quoted(text, length, i);
    if (skipped != i) {
      std::memcpy(out + used, text + i, skipped - i);
      used += skipped - i;
      i = skipped;
      continue;
    }
    char c = text[i];
    if (c == '[') ++brackets;
    else if (c == ']') --brackets;
    // Only the pattern's own steps: predicates are expressions.
    if (brackets == 0 && (c == 'd' || c == 'n')) {
      char before = previous_significant(text, i);
      bool after_axis = before == ':' && i >= 2;
      bool step_start = before == '\0' || before == '/' || before == '(' || before == '|';
      if (size_t n = kind_test_at(text, length, i, "document-node"); n && step_start) {
        std::memcpy(out + used, "self::", 6);
        used += 6;
      } else if (size_t m = kind_test_at(text, length, i, "namespace-node"); m && (step_start || after_axis)) {
        const char *replacement = step_start ? "namespace::node" : "node";
        size_t r = std::strlen(replacement);
        std::memcpy(out + used, replacement, r);
        used += r;
        i += m;
        continue;
      }
    }
    out[used++] = c;
    ++i;
  }
  out[used] = '\0';
  return out;
}
