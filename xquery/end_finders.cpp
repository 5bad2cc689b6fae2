// Finding where constructors end, without rewriting them.
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

// Walks query text to the end of a construct and gives NULL when it is not closed. Two pairs of
// functions recurse into each other: xq_embedded_end with xq_ctor_end for backtick constructors,
// xq_enclosed_end with xq_elem_ctor_end for elements. The brace and backtick finders return the
// closing byte itself, so callers add one; the element and comment finders return the position
// just after. xq_embedded_end expects `p` on the opening '{' and takes no nesting level, as its
// recursion passes through xq_ctor_end, which does.
const char *xq_embedded_end(const char *p, const char *end, XqNesting &nesting) {
  int64_t depth = 0;
  while (p < end) {
    char c = *p;
    if (is_quote(c)) {
      p = skip_quoted(p, end);
      if (!p) return nullptr;
      continue;
    }
    if (c == '`') {
      const char *close = xq_ctor_end(p + 1, end, nesting);
      if (!close) return nullptr;
      p = close + 1;
      continue;
    }
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return p;
    }
    ++p;
  }
  return nullptr;
}

const char *xq_ctor_end(const char *p, const char *end, XqNesting &nesting) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return nullptr;
  while (p < end) {
    // Pairs are tested before single braces: in a{{b{1}` the `{{` is plain text, `{1}` is skipped
    // as an expression, and the backtick is the end.
    if (starts_with(p, end, "{{") || starts_with(p, end, "}}")) {
      p += 2;
    } else if (*p == '{') {
      p = xq_embedded_end(p, end, nesting);
      if (!p) return nullptr;
      ++p;
    } else if (*p == '`') {
      return p;
    } else {
      ++p;
    }
  }
  return nullptr;
}

const char *xq_enclosed_end(const char *p, const char *end, XqNesting &nesting) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return nullptr;
  int64_t depth = 0;
  while (p < end) {
    char c = *p;
    if (is_quote(c)) {
      p = skip_quoted(p, end);
    } else if (starts_with(p, end, "(:")) {
      p = skip_comment(p, end);
    } else if (c == '<' && p + 1 < end && is_name_start(p[1])) {
      // Skipped as a whole, so braces in the element do not reach `depth`: in {<a>}</a>} the last
      // brace is the match.
      p = xq_elem_ctor_end(p, end, nesting);
    } else {
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        return p;
      }
      ++p;
    }
    if (!p) return nullptr;
  }
  return nullptr;
}

const char *xq_elem_ctor_end(const char *p, const char *end, XqNesting &nesting) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return nullptr;
  const char *name = p + 1;
  const char *q = name;
  while (q < end && !is_space(*q) && *q != '/' && *q != '>') ++q;
  size_t name_length = static_cast<size_t>(q - name);
  if (name_length == 0) return nullptr;
  // Start tag.
  for (;;) {
    if (q >= end) return nullptr;
    if (is_quote(*q)) {
      q = skip_attribute_value(q, end);
      if (!q) return nullptr;
    } else if (*q == '/') {
      // Outside quotes a '/' must belong to `/>`; otherwise the tag cannot be read.
      return q + 1 < end && q[1] == '>' ? q + 2 : nullptr;
    } else if (*q == '>') {
      ++q;
      break;
    } else {
      ++q;
    }
  }
  // Content, up to the end tag of the same name.
  while (q < end) {
    if (*q == '{') {
      q = xq_enclosed_end(q, end, nesting);
      if (!q) return nullptr;
      ++q;
    } else if (starts_with(q, end, "</")) {
      const char *close = q + 2;
      const char *close_end = skip_name_bytes(close, end);
      // Nested elements are consumed whole by the recursion below, so the first end tag met here
      // has to carry this element's own name.
      if (static_cast<size_t>(close_end - close) != name_length ||
          std::string_view(close, name_length) != std::string_view(name, name_length))
        return nullptr;
      while (close_end < end && *close_end != '>') ++close_end;
      return close_end < end ? close_end + 1 : nullptr;
    } else if (*q == '<' && q + 1 < end && is_name_start(q[1])) {
      q = xq_elem_ctor_end(q, end, nesting);
      if (!q) return nullptr;
    } else {
      ++q;
    }
  }
  return nullptr;
}

const char *xq_pi_comment_end(const char *p, const char *end) {
  if (starts_with(p, end, "<!--")) {
    // The search starts behind the opening, so the dashes of `<!-->` cannot also serve as its
    // close.
    const char *close = find_text(p + 4, end, "-->");
    return close ? close + 3 : nullptr;
  }
  if (starts_with(p, end, "<?") && p + 2 < end && is_name_start(p[2])) {
    const char *q = skip_spaces(skip_name_bytes(p + 2, end), end);
    const char *close = find_text(q, end, "?>");
    return close ? close + 2 : nullptr;
  }
  return nullptr;
}

const char *XqPiCommentScan::find(const char *p) {
  bool comment = starts_with(p, end_, "<!--");
  // One failed search to the end proves that later openings of that kind are unclosed too, which
  // saves rescanning the text for each. This holds as long as `p` does not move backwards between
  // calls.
  bool &exhausted = comment ? no_comment_end_ : no_pi_end_;
  if (exhausted) return nullptr;
  const char *after = xq_pi_comment_end(p, end_);
  // Only an opening that was searched for and not closed says anything
  // about later ones.
  if (!after && (comment || (starts_with(p, end_, "<?") && p + 2 < end_ && is_name_start(p[2])))) exhausted = true;
  return after;
}
