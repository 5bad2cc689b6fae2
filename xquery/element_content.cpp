// Element content of a direct constructor as a list of items: text runs,
// nested constructors, enclosed expressions and `text {}` / `document {}`.
#include "xquery/item_list.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

namespace {

struct Content {
  XqBuffer &out;
  XqNesting &nesting;
  size_t &items;
  const char *pending = nullptr;  // start of the text not yet written

  // Writes the pending text up to `p` as a text item unless it is only
  // white space, which disappears.
  void flush(const char *p) {
    if (pending && skip_spaces(pending, p) < p) {
      begin_item(out, items);
      buf_str(out, "text { ");
      buf_lit(out, pending, static_cast<size_t>(p - pending));
      buf_str(out, " }");
    }
    pending = nullptr;
  }
};

}  // namespace

void xq_translate_content(const char *start, const char *end, XqBuffer &out, XqNesting &nesting, size_t &items) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return;
  Content content{out, nesting, items};
  XqPiCommentScan pi_comments(end);
  size_t after_enclosed = 0;  // the item count just after the last enclosed expression
  const char *p = start;
  while (p < end && !nesting.failed && !out.failed) {
    char c = *p;
    if (c == '<' && p + 1 < end && (p[1] == '!' || p[1] == '?')) {
      if (const char *after = pi_comments.find(p)) {
        content.flush(p);
        begin_item(out, items);
        xq_translate_pi_comment(p, end, out);
        p = after;
        continue;
      }
    } else if (c == '<' && p + 1 < end && is_name_start(p[1])) {
      content.flush(p);
      begin_item(out, items);
      p = xq_translate_element(p, end, out, nesting);
      continue;
    } else if (c == '{') {
      // Every '{' opens an enclosed expression: "{{" is no escape here.
      const char *close = xq_enclosed_end(p, end, nesting);
      if (!close) {
        nesting.failed = true;
        return;
      }
      content.flush(p);
      // Adjacent enclosed expressions give separate texts ({1}{2} is "12"),
      // where one sequence would join them by a blank: an empty text item
      // stands between them.
      if (items != 0 && items == after_enclosed) {
        begin_item(out, items);
        buf_str(out, "text { '' }");
      }
      begin_item(out, items);
      buf_byte(out, '(');
      xq_splice_into(p + 1, close, out, nesting);
      buf_byte(out, ')');
      after_enclosed = items;
      p = close + 1;
      continue;
    } else if (is_name_start(c) && (p == start || !is_name_byte(p[-1]))) {
      const char *word_end = skip_name_bytes(p, end);
      std::string_view word(p, static_cast<size_t>(word_end - p));
      const char *brace = skip_spaces(word_end, end);
      if ((word == "text" || word == "document") && brace < end && *brace == '{') {
        const char *close = matching_brace(brace, end);
        if (!close) {
          nesting.failed = true;
          return;
        }
        content.flush(p);
        begin_item(out, items);
        buf_str(out, word);
        buf_str(out, " { ");
        size_t inner_items = 0;
        xq_translate_content(brace + 1, close, out, nesting, inner_items);
        buf_str(out, " }");
        p = close + 1;
        continue;
      }
      if (!content.pending) content.pending = p;
      p = word_end;
      continue;
    }
    if (!content.pending) content.pending = p;
    ++p;
  }
  content.flush(p < end ? p : end);
}
