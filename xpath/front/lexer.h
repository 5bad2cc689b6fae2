// XPath lexer: turns the bytes of an expression into tokens.
//
// Byte-oriented: UTF-8 is never decoded, every byte from 0x80 upward is a
// name character, and lines and columns are counted in bytes. Tokens point
// into the expression text, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>

enum XPathTokenKind : uint32_t {
  XPATH_TOKEN_EOF = 0,
  XPATH_TOKEN_SLASH = 1,
  XPATH_TOKEN_DOUBLE_SLASH = 2,
  XPATH_TOKEN_AT = 3,
  XPATH_TOKEN_DOT = 4,
  XPATH_TOKEN_DOUBLE_DOT = 5,
  XPATH_TOKEN_LPAREN = 6,
  XPATH_TOKEN_RPAREN = 7,
  XPATH_TOKEN_LBRACKET = 8,
  XPATH_TOKEN_RBRACKET = 9,
  XPATH_TOKEN_COMMA = 10,
  XPATH_TOKEN_COLON = 11,
  XPATH_TOKEN_QUESTION = 12,
  XPATH_TOKEN_HASH = 13,
  XPATH_TOKEN_DOUBLE_COLON = 14,
  XPATH_TOKEN_NCNAME = 15,
  XPATH_TOKEN_QNAME = 16,
  XPATH_TOKEN_STRING = 17,
  XPATH_TOKEN_NUMBER = 18,
  XPATH_TOKEN_EQUALS = 19,
  XPATH_TOKEN_NOT_EQUALS = 20,
  XPATH_TOKEN_LT = 21,
  XPATH_TOKEN_LE = 22,
  XPATH_TOKEN_GT = 23,
  XPATH_TOKEN_GE = 24,
  XPATH_TOKEN_PLUS = 25,
  XPATH_TOKEN_MINUS = 26,
  XPATH_TOKEN_STAR = 27,
  XPATH_TOKEN_PIPE = 28,
  XPATH_TOKEN_AND = 29,
  XPATH_TOKEN_OR = 30,
  XPATH_TOKEN_DIV = 31,
  XPATH_TOKEN_MOD = 32,
  XPATH_TOKEN_ANCESTOR = 33,
  XPATH_TOKEN_ANCESTOR_OR_SELF = 34,
  XPATH_TOKEN_ATTRIBUTE = 35,
  XPATH_TOKEN_CHILD = 36,
  XPATH_TOKEN_DESCENDANT = 37,
  XPATH_TOKEN_DESCENDANT_OR_SELF = 38,
  XPATH_TOKEN_FOLLOWING = 39,
  XPATH_TOKEN_FOLLOWING_SIBLING = 40,
  XPATH_TOKEN_NAMESPACE = 41,
  XPATH_TOKEN_PARENT = 42,
  XPATH_TOKEN_PRECEDING = 43,
  XPATH_TOKEN_PRECEDING_SIBLING = 44,
  XPATH_TOKEN_SELF = 45,
  XPATH_TOKEN_COMMENT = 46,
  XPATH_TOKEN_TEXT = 47,
  XPATH_TOKEN_PROCESSING_INSTRUCTION = 48,
  XPATH_TOKEN_NODE = 49,
  XPATH_TOKEN_DOLLAR = 50,
  XPATH_TOKEN_ASSIGN = 51,
  XPATH_TOKEN_BANG = 52,
  XPATH_TOKEN_ARROW = 53,
  XPATH_TOKEN_CONCAT = 54,
  XPATH_TOKEN_LBRACE = 55,
  XPATH_TOKEN_RBRACE = 56,
  XPATH_TOKEN_PRECEDES = 57,
  XPATH_TOKEN_FOLLOWS = 58,
};

struct XPathToken {
  uint32_t kind;
  uint32_t braced;   // written as an EQName, `Q{uri}local` (`text` is `{uri}local`, or `local` for `Q{}local`)
  const char *text;  // into the expression, not NUL-terminated
  uint64_t length;
  int32_t line;
  int32_t column;
};

inline constexpr size_t kXPathLexerErrorSize = 256;

struct XPathLexer {
  const char *expression_start;  // the thread's last error is written only while set
  const char *cursor;
  const char *end;
  int32_t line;
  int32_t column;
  char error_text[kXPathLexerErrorSize];
};

// Sets up a lexer over [text, text + length) at line 1, column 1.
void xpath_lexer_init(XPathLexer *lexer, const char *text, size_t length);

// The next token; kind 0 at the end or after an error. NULL gives a zeroed token.
XPathToken xpath_lexer_next_token(XPathLexer *lexer);

int is_ncname_start(unsigned char byte);
int is_ncname_char(unsigned char byte);

// Kind of a scanned name: a keyword kind (29 to 49) or 15. `next` is the
// first byte after the name, `end` the end of the expression.
uint32_t check_keyword(const char *name, size_t length, const char *next, const char *end);

// The printed name of a token kind ("UNKNOWN" for kinds without one).
const char *xpath_token_type_name(uint32_t kind);
