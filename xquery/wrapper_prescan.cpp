// Recognising `<r>{ for ... order by ... return ... }</r>`: a wrapper
// element with no attributes around one FLWOR expression that orders or
// groups. The query is then compiled from the inner FLWOR expression and
// the evaluator puts its result into the element.
#include "xquery/front_end.h"
#include "xquery/nesting.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

namespace {

// Skips "xquery ..." and "declare ..." up to their ';' (quotes skipped,
// comments not); NULL when a ';' is missing.
const char *skip_declarations(const char *p, const char *end) {
  for (;;) {
    p = skip_spaces(p, end);
    const char *word_end = skip_word_bytes(p, end);
    std::string_view word(p, static_cast<size_t>(word_end - p));
    if (!(word == "xquery" || word == "declare") || word_end >= end || !is_space(*word_end)) return p;
    p = word_end;
    while (p < end && *p != ';') {
      if (is_quote(*p)) {
        p = skip_quoted(p, end);
        if (!p) return nullptr;
      } else {
        ++p;
      }
    }
    if (p >= end) return nullptr;
    ++p;
  }
}

// The keyword at `p` is a whole word in the content: followed by white
// space or the content's end.
bool keyword_at(const char *p, const char *end, std::string_view keyword) {
  if (!starts_with(p, end, keyword)) return false;
  const char *after = p + keyword.size();
  return after == end || is_space(*after);
}

// The content holds "group" or "order" at its start or after white space.
bool orders_or_groups(const char *start, const char *end) {
  for (const char *p = start; p < end; ++p) {
    if (p != start && !is_space(p[-1])) continue;
    if (keyword_at(p, end, "group") || keyword_at(p, end, "order")) return true;
  }
  return false;
}

// The first "return" at bracket depth 0; NULL when there is none or a
// direct constructor in the way is malformed.
const char *find_return(const char *start, const char *end, XqNesting &nesting) {
  int64_t depth = 0;
  const char *p = start;
  while (p < end) {
    char c = *p;
    if (is_quote(c)) {
      p = skip_quoted(p, end);
      if (!p) return nullptr;
      continue;
    }
    if (starts_with(p, end, "(:")) {
      p = skip_comment(p, end);
      if (!p) return nullptr;
      continue;
    }
    if (c == '<' && p + 1 < end && is_name_start(p[1])) {
      p = xq_elem_ctor_end(p, end, nesting);
      if (!p) return nullptr;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (depth == 0 && (p == start || !is_alnum(p[-1])) && keyword_at(p, end, "return")) return p;
    ++p;
  }
  return nullptr;
}

}  // namespace

bool wrapper_prescan(const char *text, size_t length, XqBuffer &unwrapped, std::string_view &name) {
  const char *end = text + length;
  const char *body = skip_declarations(text, end);
  if (!body || end - body < 2 || body[0] != '<' || !is_name_start(body[1])) return false;
  const char *name_end = body + 1;
  while (name_end < end && *name_end != '>' && !is_space(*name_end)) ++name_end;
  if (name_end >= end || *name_end != '>') return false;
  std::string_view tag(body + 1, static_cast<size_t>(name_end - body - 1));
  const char *brace = skip_spaces(name_end + 1, end);
  if (brace >= end || *brace != '{') return false;
  XqNesting nesting;
  const char *close = xq_enclosed_end(brace, end, nesting);
  if (!close) return false;
  const char *end_tag = skip_spaces(close + 1, end);
  if (!starts_with(end_tag, end, "</") || !starts_with(end_tag + 2, end, tag) ||
      !starts_with(end_tag + 2 + tag.size(), end, ">") || skip_spaces(end_tag + 3 + tag.size(), end) != end)
    return false;
  const char *content = brace + 1;
  const char *first = skip_spaces(content, close);
  if (!(keyword_at(first, close, "for") || keyword_at(first, close, "let"))) return false;
  if (!orders_or_groups(content, close)) return false;
  const char *keyword = find_return(content, close, nesting);
  if (!keyword) return false;
  buf_put(unwrapped, text, body);
  buf_put(unwrapped, content, keyword);
  buf_str(unwrapped, " return ");
  buf_put(unwrapped, keyword + 6, close);
  name = tag;
  return true;
}
