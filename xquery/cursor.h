// The front end's cursor over the query text and its small readers.
#pragma once

#include <cstddef>
#include <string_view>

struct XqCursor {
  const char *p;
  const char *end;

  bool at_end() const { return p >= end; }
  bool at(char c) const { return p < end && *p == c; }
  bool at_text(std::string_view text) const {
    return static_cast<size_t>(end - p) >= text.size() && std::string_view(p, text.size()) == text;
  }
};

// Skips white space and (: nested :) comments.
void scan_ws(XqCursor &cursor);
// Length of the word at the cursor (a letter or '_', then letters, digits,
// '-', '.', '_'); 0 when there is none. Does not move the cursor.
size_t scan_word(const XqCursor &cursor);
inline bool word_is(std::string_view span, std::string_view keyword) { return span == keyword; }
// The word at the cursor, without moving it.
inline std::string_view peek_word(const XqCursor &cursor) { return {cursor.p, scan_word(cursor)}; }
// Skips white space and comments, then moves past the word when it is
// `keyword`; false (cursor after the white space) otherwise.
bool take_word(XqCursor &cursor, std::string_view keyword);
// Skips white space and comments, then moves past `text` when it follows.
bool take_text(XqCursor &cursor, std::string_view text);
// Skips white space and comments, requires '$' and returns a heap copy of
// the variable name after it, moving past the name; NULL when there is no
// '$', no name byte, or no memory. A name never ends in a colon, so in
// `$x:=1` the name is `x` and `:=` follows.
char *parse_dollar_name(XqCursor &cursor);
// Length of a name of letters, digits, '-', '.', ':', '_' at the cursor,
// trailing colons left out.
size_t scan_qname(const XqCursor &cursor);
// Skips white space and comments, then reads a string literal: its bytes as
// written between the quotes (a doubled quote stays doubled), moving past
// it; false when there is none or it is not closed.
bool read_string_literal(XqCursor &cursor, std::string_view &content);
