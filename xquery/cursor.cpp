// The front end's cursor readers.
#include "xquery/cursor.h"

#include "core/memory/alloc.h"
#include "xquery/scan_chars.h"

using namespace xq;

// Reads small tokens of the query text through a cursor that moves forward only. The readers that
// consume call scan_ws first and step past their token only on a match, so after a failure the
// cursor sits behind the skipped white space and another reader can be tried there. scan_word and
// scan_qname only measure.
void scan_ws(XqCursor &cursor) {
  const char *p = cursor.p;
  const char *end = cursor.end;
  // A depth, not a flag: in `(: a (: b :) c :)` the first `:)` lowers it from 2 to 1, so c is
  // still skipped. An unclosed comment swallows the rest of the text.
  int64_t comments = 0;
  while (p < end) {
    if (p + 1 < end && p[0] == '(' && p[1] == ':') {
      ++comments;
      p += 2;
    } else if (comments && p + 1 < end && p[0] == ':' && p[1] == ')') {
      --comments;
      p += 2;
    } else if (comments || is_space(*p)) {
      ++p;
    } else {
      break;
    }
  }
  cursor.p = p;
}

size_t scan_word(const XqCursor &cursor) {
  if (cursor.at_end() || !is_word_start(*cursor.p)) return 0;
  return static_cast<size_t>(skip_word_bytes(cursor.p, cursor.end) - cursor.p);
}

bool take_word(XqCursor &cursor, std::string_view keyword) {
  scan_ws(cursor);
  if (!word_is(peek_word(cursor), keyword)) return false;
  cursor.p += keyword.size();
  return true;
}

bool take_text(XqCursor &cursor, std::string_view text) {
  scan_ws(cursor);
  if (!cursor.at_text(text)) return false;
  cursor.p += text.size();
  return true;
}

size_t scan_qname(const XqCursor &cursor) {
  const char *name_end = skip_name_bytes(cursor.p, cursor.end);
  while (name_end > cursor.p && name_end[-1] == ':') --name_end;
  return static_cast<size_t>(name_end - cursor.p);
}

char *parse_dollar_name(XqCursor &cursor) {
  scan_ws(cursor);
  if (!cursor.at('$')) return nullptr;
  XqCursor name{cursor.p + 1, cursor.end};
  size_t length = scan_qname(name);
  if (length == 0) return nullptr;
  char *copy = qv::rt_strndup(name.p, length);
  if (copy) cursor.p = name.p + length;
  return copy;
}

bool read_string_literal(XqCursor &cursor, std::string_view &content) {
  scan_ws(cursor);
  if (cursor.at_end() || !is_quote(*cursor.p)) return false;
  char quote = *cursor.p;
  const char *start = cursor.p + 1;
  for (const char *p = start; p < cursor.end; ++p) {
    if (*p != quote) continue;
    // In 'it''s' both middle quotes are stepped over, and the content is it''s.
    if (p + 1 < cursor.end && p[1] == quote) {
      ++p;
      continue;
    }
    content = std::string_view(start, static_cast<size_t>(p - start));
    cursor.p = p + 1;
    return true;
  }
  return false;
}
