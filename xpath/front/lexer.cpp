// The XPath lexer: one pass over the bytes, no allocation, no copying.
#include "xpath/front/lexer.h"

#include <cstdio>
#include <string_view>

#include "core/errors/last_error.h"
#include "parser/wf/wf_chars.h"
#include "xpath/front/source_chars.h"
#include "xpath/front/text_scan.h"

namespace {

enum : unsigned char { kNameStart = 1, kNameChar = 2, kSpace = 4, kDigit = 8 };

constexpr auto kByteClass = [] {
  struct Table {
    unsigned char at[256] = {};
  } table;
  for (int c = 0; c < 256; ++c) {
    unsigned char bits = 0;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (letter || c == '_' || c >= 0x80) bits |= kNameStart | kNameChar;
    if (digit || c == '-' || c == '.') bits |= kNameChar;
    if (digit) bits |= kDigit;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') bits |= kSpace;
    table.at[c] = bits;
  }
  return table;
}();

inline bool has(unsigned char byte, unsigned char bits) { return (kByteClass.at[byte] & bits) != 0; }

// Advances the cursor by one byte, keeping line and column.
inline void advance(XPathLexer *lexer) {
  if (*lexer->cursor == '\n') {
    ++lexer->line;
    lexer->column = 1;
  } else {
    ++lexer->column;
  }
  ++lexer->cursor;
}

inline void advance_by(XPathLexer *lexer, size_t count) {
  while (count-- > 0) advance(lexer);
}

inline bool next_is(const XPathLexer *lexer, char byte) {
  return lexer->cursor + 1 < lexer->end && lexer->cursor[1] == byte;
}

XPathToken finish(XPathLexer *lexer, XPathToken token, uint32_t kind) {
  token.kind = kind;
  token.length = static_cast<uint64_t>(lexer->cursor - token.text);
  return token;
}

// Past ASCII a name takes the characters of XML 1.0 names (fifth
// edition): the byte length of the one at the cursor when it is a name
// character (a name start character with `start`), else 0.
size_t wide_name_char(const XPathLexer *lexer, bool start) {
  uint32_t code = 0;
  const auto *at = reinterpret_cast<const unsigned char *>(lexer->cursor);
  int length = qv::wf::decode_utf8(at, reinterpret_cast<const unsigned char *>(lexer->end), &code);
  if (length <= 0) return 0;
  return (start ? qv::wf::is_name_start_cp(code) : qv::wf::is_name_cp(code)) ? static_cast<size_t>(length) : 0;
}

// Scans over name characters.
void scan_name_chars(XPathLexer *lexer) {
  while (lexer->cursor < lexer->end && has(static_cast<unsigned char>(*lexer->cursor), kNameChar)) {
    if (static_cast<unsigned char>(*lexer->cursor) < 0x80) {
      advance(lexer);
      continue;
    }
    size_t length = wide_name_char(lexer, false);
    if (length == 0) return;
    advance_by(lexer, length);
  }
}

// A QName holds no white space (XML Names, and XPath's terminal rules):
// only a name start or `*` right after the colon joins it to the name.
bool colon_joins(char after) {
  unsigned char byte = static_cast<unsigned char>(after);
  return has(byte, kNameStart) || after == '*';
}

XPathToken scan_name(XPathLexer *lexer, XPathToken token) {
  scan_name_chars(lexer);
  const char *name_end = lexer->cursor;
  size_t name_length = static_cast<size_t>(name_end - token.text);
  // A colon directly after the name: a prefixed name when a name follows it;
  // before `*` it is dropped (`p:*`). Before anything else (`::`, `:=`, white
  // space as in a map entry's `$k: $v`, `$k:1`) it stays a token of its own.
  if (lexer->cursor + 1 < lexer->end && *lexer->cursor == ':' && colon_joins(lexer->cursor[1])) {
    advance(lexer);
    if (has(static_cast<unsigned char>(*lexer->cursor), kNameStart)) {
      scan_name_chars(lexer);
      return finish(lexer, token, XPATH_TOKEN_QNAME);
    }
    // The colon stays consumed: `p:*` reaches the parser as `p` and `*`.
    XPathToken name = finish(lexer, token, check_keyword(token.text, name_length, lexer->cursor, lexer->end));
    name.length = name_length;
    return name;
  }
  return finish(lexer, token, check_keyword(token.text, name_length, name_end, lexer->end));
}

// An EQName `Q{uri}local`, the cursor on the `Q` before a `{`. Read as a
// prefixed name whose text is the expanded name `{uri}local` (the bytes after
// the `Q`), and as the plain name `local` when the URI is empty, so that every
// later stage compares it with the names it resolves from prefixes. Without
// a closing brace and a name after it, only the `Q` is taken as a name.
XPathToken scan_braced_name(XPathLexer *lexer, XPathToken token) {
  const char *brace = lexer->cursor + 1;
  const char *close = brace + 1;
  while (close < lexer->end && *close != '}' && *close != '{') ++close;
  if (close < lexer->end && *close == '}' && close + 1 < lexer->end && close[1] == '*') {
    // `Q{uri}*`: the braced part `{uri}` as a name of its own, the `*`
    // left for the next token (the parser reads the two as a wildcard).
    advance_by(lexer, static_cast<size_t>(close + 1 - lexer->cursor));
    token.text = brace;
    return finish(lexer, token, XPATH_TOKEN_QNAME);
  }
  if (close >= lexer->end || *close != '}' || close + 1 >= lexer->end ||
      !has(static_cast<unsigned char>(close[1]), kNameStart))
    return scan_name(lexer, token);
  // The namespace of xmlns declarations names no element or attribute
  // (XQST0070): left unread, the brace is a syntax error.
  const std::string_view uri = xpath_trim_space(std::string_view(brace + 1, static_cast<size_t>(close - brace - 1)));
  if (uri == "http://www.w3.org/2000/xmlns/") return scan_name(lexer, token);
  advance_by(lexer, static_cast<size_t>(close + 1 - lexer->cursor));
  const char *local = lexer->cursor;
  scan_name_chars(lexer);
  bool no_namespace = uri.empty();
  token.text = no_namespace ? local : brace;
  token.braced = 1;
  return finish(lexer, token, no_namespace ? XPATH_TOKEN_NCNAME : XPATH_TOKEN_QNAME);
}

XPathToken scan_number(XPathLexer *lexer, XPathToken token) {
  while (lexer->cursor < lexer->end &&
         (has(static_cast<unsigned char>(*lexer->cursor), kDigit) || *lexer->cursor == '.'))
    advance(lexer);
  if (lexer->cursor < lexer->end && (*lexer->cursor == 'e' || *lexer->cursor == 'E')) {
    const char *digit = lexer->cursor + 1;
    if (digit < lexer->end && (*digit == '+' || *digit == '-')) ++digit;
    if (digit < lexer->end && has(static_cast<unsigned char>(*digit), kDigit)) {
      advance_by(lexer, static_cast<size_t>(digit - lexer->cursor));
      while (lexer->cursor < lexer->end && has(static_cast<unsigned char>(*lexer->cursor), kDigit)) advance(lexer);
    }
  }
  return finish(lexer, token, XPATH_TOKEN_NUMBER);
}

XPathToken scan_string(XPathLexer *lexer, XPathToken token) {
  char quote = *lexer->cursor;
  advance(lexer);
  while (lexer->cursor < lexer->end) {
    if (*lexer->cursor == quote) {
      if (next_is(lexer, quote)) {
        advance_by(lexer, 2);
        continue;
      }
      advance(lexer);
      return finish(lexer, token, XPATH_TOKEN_STRING);
    }
    advance(lexer);
  }
  std::snprintf(lexer->error_text, sizeof lexer->error_text, "Unterminated string literal at line %d", token.line);
  if (lexer->expression_start) qv::set_last_error(token.line, token.column, "Unterminated string literal");
  token.kind = XPATH_TOKEN_EOF;
  token.length = 0;
  return token;
}

XPathToken invalid_character(XPathLexer *lexer, XPathToken token) {
  char byte = *lexer->cursor;
  std::snprintf(lexer->error_text, sizeof lexer->error_text, "Invalid character '%c' at line %d, column %d", byte,
                lexer->line, lexer->column);
  if (lexer->expression_start)
    qv::set_last_error(lexer->line, lexer->column, "Invalid character '%c' in XPath expression", byte);
  token.kind = XPATH_TOKEN_EOF;
  token.length = 0;
  return token;
}

// One- and two-byte punctuation: the kind, and how many bytes it covers.
struct Punctuation {
  uint32_t kind;
  size_t length;
};

Punctuation punctuation(const XPathLexer *lexer) {
  auto pair = [&](char second, uint32_t both, uint32_t single) {
    return next_is(lexer, second) ? Punctuation{both, 2} : Punctuation{single, 1};
  };
  switch (*lexer->cursor) {
    case '!': return pair('=', XPATH_TOKEN_NOT_EQUALS, XPATH_TOKEN_BANG);
    case '#': return {XPATH_TOKEN_HASH, 1};
    case '$': return {XPATH_TOKEN_DOLLAR, 1};
    case '(': return {XPATH_TOKEN_LPAREN, 1};
    case ')': return {XPATH_TOKEN_RPAREN, 1};
    case '*': return {XPATH_TOKEN_STAR, 1};
    case '+': return {XPATH_TOKEN_PLUS, 1};
    case ',': return {XPATH_TOKEN_COMMA, 1};
    case '-': return {XPATH_TOKEN_MINUS, 1};
    case '?': return {XPATH_TOKEN_QUESTION, 1};
    case '@': return {XPATH_TOKEN_AT, 1};
    case '[': return {XPATH_TOKEN_LBRACKET, 1};
    case ']': return {XPATH_TOKEN_RBRACKET, 1};
    case '{': return {XPATH_TOKEN_LBRACE, 1};
    case '}': return {XPATH_TOKEN_RBRACE, 1};
    case '.': return pair('.', XPATH_TOKEN_DOUBLE_DOT, XPATH_TOKEN_DOT);
    case '/': return pair('/', XPATH_TOKEN_DOUBLE_SLASH, XPATH_TOKEN_SLASH);
    case ':':
      if (next_is(lexer, '=')) return {XPATH_TOKEN_ASSIGN, 2};
      return pair(':', XPATH_TOKEN_DOUBLE_COLON, XPATH_TOKEN_COLON);
    case '<':
      if (next_is(lexer, '=')) return {XPATH_TOKEN_LE, 2};
      return pair('<', XPATH_TOKEN_PRECEDES, XPATH_TOKEN_LT);
    case '=': return pair('>', XPATH_TOKEN_ARROW, XPATH_TOKEN_EQUALS);
    case '>':
      if (next_is(lexer, '=')) return {XPATH_TOKEN_GE, 2};
      return pair('>', XPATH_TOKEN_FOLLOWS, XPATH_TOKEN_GT);
    case '|': return pair('|', XPATH_TOKEN_CONCAT, XPATH_TOKEN_PIPE);
    default: return {XPATH_TOKEN_EOF, 0};
  }
}

// Skips white space and comments `(: ... :)`, which nest; false (with the
// message) for a comment that never ends. The nesting is counted, not recursed.
bool skip_space_and_comments(XPathLexer *lexer) {
  for (;;) {
    while (lexer->cursor < lexer->end && has(static_cast<unsigned char>(*lexer->cursor), kSpace)) advance(lexer);
    if (!(lexer->cursor < lexer->end && *lexer->cursor == '(' && next_is(lexer, ':'))) return true;
    int32_t line = lexer->line;
    int32_t column = lexer->column;
    size_t open = 0;
    do {
      if (lexer->cursor + 1 >= lexer->end) {
        std::snprintf(lexer->error_text, sizeof lexer->error_text, "Unterminated comment at line %d, column %d", line,
                      column);
        if (lexer->expression_start) qv::set_last_error(line, column, "Unterminated comment");
        return false;
      }
      if (*lexer->cursor == '(' && lexer->cursor[1] == ':') {
        ++open;
        advance_by(lexer, 2);
      } else if (*lexer->cursor == ':' && lexer->cursor[1] == ')') {
        --open;
        advance_by(lexer, 2);
      } else {
        advance(lexer);
      }
    } while (open > 0);
  }
}

}  // namespace

void xpath_lexer_init(XPathLexer *lexer, const char *text, size_t length) {
  lexer->expression_start = text;
  lexer->cursor = text;
  lexer->end = text + length;
  lexer->line = 1;
  lexer->column = 1;
  lexer->error_text[0] = '\0';
  // Text that is not XML characters gives no tokens: the first one is the
  // end, and the error stands in error_text.
  XPathSourceCharError bad{};
  if (text != nullptr && !xpath_source_chars_ok(text, length, &bad)) {
    xpath_source_char_message(bad, lexer->error_text, sizeof lexer->error_text);
    qv::set_last_error(bad.line, bad.column, "%s", lexer->error_text);
    lexer->cursor = lexer->end;
  }
}

int is_ncname_start(unsigned char byte) { return has(byte, kNameStart) ? 1 : 0; }
int is_ncname_char(unsigned char byte) { return has(byte, kNameChar) ? 1 : 0; }

XPathToken xpath_lexer_next_token(XPathLexer *lexer) {
  XPathToken token{};
  if (!lexer) return token;
  bool space_read = skip_space_and_comments(lexer);
  token.text = lexer->cursor;
  token.line = lexer->line;
  token.column = lexer->column;
  if (!space_read || lexer->cursor >= lexer->end) return token;

  unsigned char byte = static_cast<unsigned char>(*lexer->cursor);
  if (byte == 'Q' && next_is(lexer, '{')) return scan_braced_name(lexer, token);
  if (byte >= 0x80 && wide_name_char(lexer, true) == 0) return invalid_character(lexer, token);
  if (has(byte, kNameStart)) return scan_name(lexer, token);
  if (has(byte, kDigit) || (byte == '.' && lexer->cursor + 1 < lexer->end &&
                            has(static_cast<unsigned char>(lexer->cursor[1]), kDigit)))
    return scan_number(lexer, token);
  if (byte == '\'' || byte == '"') return scan_string(lexer, token);
  Punctuation mark = punctuation(lexer);
  if (mark.length == 0) return invalid_character(lexer, token);
  advance_by(lexer, mark.length);
  return finish(lexer, token, mark.kind);
}
