// Rewriting the direct constructors of an expression, and the comment and
// processing-instruction constructors.
#include "xquery/item_list.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

// The two forms become computed constructors: `<!--a-->` is written as `comment { 'a' }` and `<?t
// d?>` as `processing-instruction t { 'd' }`. Whatever does not start with `<!--` is read as a
// processing instruction, so `p` must point at one of the two.
void xq_translate_pi_comment(const char *p, const char *end, XqBuffer &out) {
  if (starts_with(p, end, "<!--")) {
    const char *text = p + 4;
    const char *close = find_text(text, end, "-->");
    if (!close) close = end;
    buf_str(out, "comment { ");
    buf_lit(out, text, static_cast<size_t>(close - text));
    buf_str(out, " }");
    return;
  }
  const char *target = p + 2;
  const char *target_end = skip_name_bytes(target, end);
  const char *data = skip_spaces(target_end, end);
  const char *close = find_text(data, end, "?>");
  if (!close) close = end;
  buf_str(out, "processing-instruction ");
  buf_put(out, target, target_end);
  buf_str(out, " { ");
  if (close == data)
    buf_str(out, "\"\"");
  else
    buf_lit(out, data, static_cast<size_t>(close - data));
  buf_str(out, " }");
}

// Everything outside constructors is copied byte by byte. For `<a/> <b/>` the first element sets
// after_constructor, the space is copied without clearing it, and the second element therefore
// gets its comma: `(A) , (B)`.
void xq_splice_into(const char *start, const char *end, XqBuffer &out, XqNesting &nesting) {
  // Constructors separated only by white space form a sequence: a ", " goes
  // before the second.
  bool after_constructor = false;
  XqPiCommentScan pi_comments(end);
  const char *p = start;
  while (p < end && !nesting.failed && !out.failed) {
    char c = *p;
    // A literal is copied whole, so a '<' inside it does not start a constructor.
    if (is_quote(c)) {
      const char *after = skip_quoted(p, end);
      if (!after) break;
      buf_put(out, p, after);
      p = after;
      after_constructor = false;
      continue;
    }
    // A '<' followed by neither a name start nor a recognised comment or instruction, as in `$a <
    // 3`, falls through and is copied as an operator.
    if (c == '<' && p + 1 < end) {
      const char *after = (p[1] == '?' || p[1] == '!') ? pi_comments.find(p) : nullptr;
      if (after || is_name_start(p[1])) {
        if (after_constructor) buf_str(out, ", ");
        // The parentheses keep the rewritten constructor one operand for whatever follows it.
        buf_byte(out, '(');
        if (after) {
          xq_translate_pi_comment(p, end, out);
          p = after;
        } else {
          p = xq_translate_element(p, end, out, nesting);
        }
        buf_byte(out, ')');
        after_constructor = true;
        continue;
      }
    }
    if (!is_space(c)) after_constructor = false;
    buf_byte(out, c);
    ++p;
  }
  if (p < end) buf_put(out, p, end);  // an unterminated literal: the rest as it stands
}
