// Backtick string constructors: `Hi {$n}!` becomes
// concat("Hi ", string($n), "!").
#include "xquery/item_list.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

namespace {

// The items of one constructor, separated by ", ", and how many there are.
struct ItemList {
  XqBuffer text;
  size_t count = 0;

  void begin_item() { ::begin_item(text, count); }
};

// Flushes the pending literal: each run of bytes other than '"' becomes a
// literal in quotation marks, each '"' the literal '"'.
void xq_emit_quoted(ItemList &items, XqBuffer &pending) {
  if (pending.failed) items.text.failed = true;
  const char *p = pending.bytes;
  const char *end = p + pending.length;
  while (p < end) {
    items.begin_item();
    if (*p == '"') {
      buf_str(items.text, "'\"'");
      ++p;
      continue;
    }
    const char *run = p;
    while (p < end && *p != '"') ++p;
    buf_byte(items.text, '"');
    buf_put(items.text, run, p);
    buf_byte(items.text, '"');
  }
  buf_truncate(pending, 0);
}

// The bytes between the backticks, `start` to `end`, as one expression.
void expand_constructor(const char *start, const char *end, XqBuffer &out, XqNesting &nesting) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return;
  ItemList items;
  XqBuffer pending;
  const char *p = start;
  while (p < end) {
    if (starts_with(p, end, "{{") || starts_with(p, end, "}}")) {
      buf_byte(pending, *p);
      p += 2;
    } else if (*p == '{') {
      const char *close = xq_embedded_end(p, end, nesting);
      if (!close) {  // xq_ctor_end found it complete; only the guard can stop here
        nesting.failed = true;
        return;
      }
      xq_emit_quoted(items, pending);
      if (close > p + 1) {
        items.begin_item();
        buf_str(items.text, "string(");
        xq_expand_span(p + 1, close, items.text, nesting);
        buf_byte(items.text, ')');
      }
      p = close + 1;
    } else {
      buf_byte(pending, *p);
      ++p;
    }
  }
  xq_emit_quoted(items, pending);
  if (items.count == 0) {
    buf_str(out, "\"\"");
  } else if (items.count == 1) {
    buf_append_buffer(out, items.text);
  } else {
    buf_str(out, "concat(");
    buf_append_buffer(out, items.text);
    buf_byte(out, ')');
  }
  if (items.text.failed) out.failed = true;
}

}  // namespace

void xq_expand_span(const char *start, const char *end, XqBuffer &out, XqNesting &nesting) {
  const char *p = start;
  while (p < end && !out.failed && !nesting.failed) {
    if (is_quote(*p)) {
      const char *after = skip_quoted(p, end);
      if (!after) break;
      buf_put(out, p, after);
      p = after;
    } else if (*p == '`') {
      const char *close = xq_ctor_end(p + 1, end, nesting);
      if (!close) break;
      expand_constructor(p + 1, close, out, nesting);
      p = close + 1;
    } else {
      buf_byte(out, *p++);
    }
  }
  // An unterminated literal or constructor: the rest is copied unchanged.
  if (p < end) buf_put(out, p, end);
}
