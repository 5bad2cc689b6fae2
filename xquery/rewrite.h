// Rewriting XQuery-only syntax into XPath syntax, as text.
//
// Direct element, comment and processing-instruction constructors become
// computed constructors (`element a { ... }`, `comment { ... }`, ...) and
// string constructors (backticks) become `concat(...)` calls. Names are
// copied as written and no entity or character reference is decoded. The
// end finders answer NULL for a malformed constructor.
#pragma once

#include <cstddef>
#include <string_view>

#include "xquery/nesting.h"
#include "xquery/text_buffer.h"

// ---- End finders ---------------------------------------------------------

// `p` just after an opening backtick: position of the closing backtick.
const char *xq_ctor_end(const char *p, const char *end, XqNesting &nesting);
// `p` at '{' inside a string constructor: position of the matching '}'
// (string literals and nested string constructors skipped).
const char *xq_embedded_end(const char *p, const char *end, XqNesting &nesting);
// `p` at '{': position of the matching '}'.
const char *xq_enclosed_end(const char *p, const char *end, XqNesting &nesting);
// `p` at '<': position after the direct element constructor.
const char *xq_elem_ctor_end(const char *p, const char *end, XqNesting &nesting);
// `p` at '<': position after a complete `<!--...-->` or `<?target ...?>`.
const char *xq_pi_comment_end(const char *p, const char *end);

// xq_pi_comment_end over one text, remembering when a terminator is
// missing: no later opening of that kind can be complete either, so a text
// full of unterminated `<!--` or `<?` openings is searched once per kind.
class XqPiCommentScan {
 public:
  explicit XqPiCommentScan(const char *end) : end_(end) {}
  const char *find(const char *p);

 private:
  const char *end_;
  bool no_comment_end_ = false;
  bool no_pi_end_ = false;
};

// ---- Writers ---------------------------------------------------------------

// Appends the string literal for the bytes: '' when empty, apostrophes or
// quotation marks around them, or a concat of one-byte literals when they
// hold both kinds of quote.
void buf_lit(XqBuffer &out, const char *bytes, size_t length);
// Appends the text with every backtick string constructor expanded.
void xq_expand_span(const char *start, const char *end, XqBuffer &out, XqNesting &nesting);
// Appends the text with every direct constructor rewritten.
void xq_splice_into(const char *start, const char *end, XqBuffer &out, XqNesting &nesting);
// `p` at '<': appends the rewrite of one element constructor and returns
// the position after it.
const char *xq_translate_element(const char *p, const char *end, XqBuffer &out, XqNesting &nesting);
// Appends element content as items separated by ", "; `items` counts them.
void xq_translate_content(const char *start, const char *end, XqBuffer &out, XqNesting &nesting, size_t &items);
// `p` at '<' of a complete comment or processing-instruction constructor.
void xq_translate_pi_comment(const char *p, const char *end, XqBuffer &out);
