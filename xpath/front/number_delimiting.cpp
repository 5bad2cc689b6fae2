// Numeric literals that run into a name; see number_delimiting.h.
#include "xpath/front/number_delimiting.h"

#include "xpath/front/lexer.h"

// Scans the text with a private lexer and stops at the first name or keyword that starts on the
// byte where a number token ended.
XPathNumberMeetsName xpath_number_meets_name(const char *text, size_t length) {
  XPathNumberMeetsName seen{false, 0, 0};
  if (text == nullptr) return seen;
  XPathLexer lexer;
  xpath_lexer_init(&lexer, text, length);
  lexer.expression_start = nullptr;  // the parser reports what does not scan
  XPathToken previous{};
  for (XPathToken token = xpath_lexer_next_token(&lexer); token.kind != XPATH_TOKEN_EOF;
       token = xpath_lexer_next_token(&lexer)) {
    // In `10div 3` the number covers bytes 0 and 1 and `div` starts at 2, so they touch; in `10
    // div 3` it starts at 3.
    const bool touches = previous.kind == XPATH_TOKEN_NUMBER && previous.text + previous.length == token.text;
    const bool name = token.kind == XPATH_TOKEN_NCNAME || token.kind == XPATH_TOKEN_QNAME ||
                      (token.kind >= XPATH_TOKEN_AND && token.kind <= XPATH_TOKEN_NODE);
    if (touches && name) return {true, token.line, token.column};
    previous = token;
  }
  return seen;
}
