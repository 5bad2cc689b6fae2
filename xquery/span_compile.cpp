// Compiling one embedded expression: XQuery-only syntax rewritten into
// XPath syntax, then the XPath parser.
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/parse_state.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"
#include "xquery/span.h"

using namespace xq;

namespace {

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// `ordered { e }` and `unordered { e }` become `( e )`; other braces stay.
void rewrite_ordered_braces(std::string_view text, XqBuffer &out) {
  XqBuffer open_kinds;  // one byte per open brace: '(' or '{'
  const char *p = text.data();
  const char *end = p + text.size();
  while (p < end && !out.failed) {
    char c = *p;
    if (is_quote(c)) {
      // Literals are copied whole, so braces and the word `ordered` inside them are left alone. An
      // unclosed one is copied to the end of the text.
      const char *after = skip_quoted(p, end);
      if (!after) after = end;
      buf_put(out, p, after);
      p = after;
      continue;
    }
    if (c == '{') {
      // The word before the brace is looked up in the output, since that is where it must be
      // removed. For `unordered  { e }` the two spaces are skipped, the word is cut off and '(' is
      // written in its place.
      size_t word_end = out.length;
      while (word_end > 0 && is_space(out.bytes[word_end - 1])) --word_end;
      size_t word_start = word_end;
      while (word_start > 0 && (is_alnum(out.bytes[word_start - 1]) || out.bytes[word_start - 1] == '_')) --word_start;
      std::string_view word(out.bytes + word_start, word_end - word_start);
      bool ordering = word == "ordered" || word == "unordered";
      if (ordering) buf_truncate(out, word_start);
      char kind = ordering ? '(' : '{';
      buf_byte(open_kinds, kind);
      buf_byte(out, kind);
    } else if (c == '}' && open_kinds.length) {
      // Each '}' closes the latest open brace in its own kind: `ordered { a { b } }` becomes `( a
      // { b } )`. With no brace open, a '}' is copied as it is.
      char kind = open_kinds.bytes[--open_kinds.length];
      buf_byte(out, kind == '(' ? ')' : '}');
    } else {
      buf_byte(out, c);
    }
    ++p;
  }
  // Callers check only `out`, so a lost entry in the stack of kinds has to be reported there.
  if (open_kinds.failed) out.failed = true;
}

// The text holds something the constructor rewrite would change.
bool has_direct_constructor(std::string_view text) {
  const char *end = text.data() + text.size();
  // Kept across the loop so that a missing terminator is searched for once, not again at each
  // `<!--` or `<?`.
  XqPiCommentScan pi_comments(end);
  for (const char *p = text.data(); p + 1 < end; ++p) {
    if (*p != '<') continue;
    if (is_name_start(p[1]) || pi_comments.find(p)) return true;
  }
  return false;
}

}  // namespace

// Each pass runs only when its syntax seems present, and `text` then views that pass's buffer. The
// buffers live at function level because the next pass, or the final copy, still reads from them.
bool xq_rewrite_span(const char *start, const char *end, XqBuffer &out) {
  XqNesting nesting;
  std::string_view text(start, static_cast<size_t>(end - start));
  XqBuffer expanded;
  if (contains(text, "`")) {
    xq_expand_span(start, end, expanded, nesting);
    if (expanded.failed || nesting.failed) return false;
    text = expanded.view();
  }
  XqBuffer unordered;
  if (contains(text, "ordered{") || contains(text, "ordered {")) {
    rewrite_ordered_braces(text, unordered);
    if (unordered.failed) return false;
    text = unordered.view();
  }
  XqBuffer spliced;
  if (has_direct_constructor(text)) {
    xq_splice_into(text.data(), text.data() + text.size(), spliced, nesting);
    if (spliced.failed || nesting.failed) return false;
    text = spliced.view();
  }
  buf_str(out, text);
  return !out.failed;
}

XPathAstNode *parse_expr_span(const char *start, const char *end) {
  if (start >= end) return nullptr;
  XqBuffer text;
  if (!xq_rewrite_span(start, end, text)) return nullptr;
  XPathParseState *state = xpath_parser_new(text.view().data(), text.length);
  if (state) {
    state->literal_references = true;
    state->flwor_clauses = true;
  }
  XPathAstNode *tree = state ? xpath_parse(state) : nullptr;
  // The parser state and the rewritten text are both gone once this returns, so the tree must not
  // point into either.
  xpath_parser_free(state);
  return tree;
}
