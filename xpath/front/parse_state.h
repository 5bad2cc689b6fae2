// The XPath parser's entry points: tokenize a text, parse it into a tree.
//
// The whole text is tokenized up front into one array, so the parser looks
// ahead by index. The XQuery processor parses spans of a query with the
// same two calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/front/ast.h"
#include "xpath/front/lexer.h"

inline constexpr size_t kXPathParseErrorSize = 256;

struct XPathParseState {
  XPathLexer *lexer;  // owned; its error text and end pointer are read after tokenizing
  XPathToken *tokens;  // owned; always ends with a token of kind 0
  uint64_t token_count;
  uint64_t position;  // index of the current token
  char error_text[kXPathParseErrorSize];  // the failure's message; empty while none
  // Nesting guard: the parser recurses once per nested expression, so the
  // depth is bounded by the thread's nesting limit (see parse_expr).
  int32_t depth;
  int32_t max_depth;
  // XQuery string literals may hold character and predefined entity
  // references; XPath's may not (in XSLT the XML parser has already
  // replaced those of the stylesheet, so `'&amp;amp;'` is the text "&amp;").
  bool literal_references;
  // XQuery's FLWOR grammar: for and let start a clause list (let, for,
  // window, where, order by, group by, count) closed by return.
  bool flwor_clauses;
  // The token position just after the last comparison parsed: a comparison
  // operator found there has that comparison as its unparenthesized left
  // operand.
  uint64_t comparison_end;
};

// Tokenizes the text; NULL for a NULL text or when memory runs out.
XPathParseState *xpath_parser_new(const char *text, size_t length);
// Parses one expression with top-level commas; NULL on any error, with the
// message in the state's error text (empty for failures without one).
XPathAstNode *xpath_parse(XPathParseState *state);
// How many parses xpath_parse has run in this process; tests read it to see
// that cached expressions are parsed once.
uint64_t xpath_parse_counter();
// Frees the token array, the lexer and the state; NULL is ignored.
void xpath_parser_free(XPathParseState *state);

// Parses a text in one call. On failure gives NULL and writes the state's
// message, or "XPath syntax error" when there is none, into `message`
// (when not NULL); `out_of_memory` tells a failed allocation apart.
XPathAstNode *xpath_parse_text(const char *text, size_t length, char *message, size_t message_size,
                               bool *out_of_memory);
