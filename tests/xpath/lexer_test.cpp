/*
 * Turns expressions into a printed list of tokens and compares that with the expected text, then
 * checks positions, error messages and the keyword and name helpers. A lexer is initialised over a
 * text and asked for tokens until one of kind 0 arrives. That token ends both a complete run and a
 * failed one, so the error text in the lexer is what tells them apart. Most tests go through one
 * helper that does this loop and can hand the lexer's final state back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "xpath/front/lexer.h"

namespace {

// Tokens as "NAME(text)" separated by spaces; kinds without a printed name
// show their number. The final kind-0 token is left out.
std::string tokens(const std::string &text, XPathLexer *out = nullptr) {
  // A fresh lexer for each call, so no error or position carries over from an earlier text.
  XPathLexer lexer;
  xpath_lexer_init(&lexer, text.data(), text.size());
  std::string result;
  for (;;) {
    XPathToken token = xpath_lexer_next_token(&lexer);
    if (token.kind == XPATH_TOKEN_EOF) break;
    if (!result.empty()) result += ' ';
    std::string name = xpath_token_type_name(token.kind);
    // Some kinds in use have no name, such as ">>", which prints as "#58(>>)". The number keeps
    // such tokens distinct in the expected strings.
    if (name == "UNKNOWN") {
      result += '#';
      result += std::to_string(token.kind);
    } else {
      result += name;
    }
    result += '(';
    // The length is needed because a token is a slice of the expression, not a terminated string
    // of its own.
    result.append(token.text, token.length);
    result += ')';
  }
  // Copied out for its error text. When the argument was a literal, the string behind it is a
  // temporary that ends with the call, so the copy must not be asked for more tokens.
  if (out) *out = lexer;
  return result;
}

TEST(XPathLexer, TokenSequences) {
  // Some rows fix choices that are easy to break. An exponent needs a digit, so "1e+" is the
  // number 1, the name e and a plus. The colon of "p:*" yields no token, unlike the one in "a: b".
  // String tokens keep their quotes and doubled quotes as written. Operators take the longest
  // match, so "<<" is one token.
  const struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"child::a", "CHILD(child) DOUBLE_COLON(::) NCNAME(a)"},
      {"child ::a", "CHILD(child) DOUBLE_COLON(::) NCNAME(a)"},  // white space may precede "::"
      {"descendant-or-self::node()", "DESCENDANT_OR_SELF(descendant-or-self) DOUBLE_COLON(::) NODE(node) LPAREN(() RPAREN())"},
      {"text()", "TEXT(text) LPAREN(() RPAREN())"},
      {"text ()", "TEXT(text) LPAREN(() RPAREN())"},  // and the ( of a node test
      {"a div b", "NCNAME(a) DIV(div) NCNAME(b)"},
      {"div", "DIV(div)"},
      {"and(", "AND(and) LPAREN(()"},
      {"or(", "OR(or) LPAREN(()"},
      {"a-b", "NCNAME(a-b)"},
      {"a - b", "NCNAME(a) MINUS(-) NCNAME(b)"},
      {"p:local", "QNAME(p:local)"},
      {"p:*", "NCNAME(p) STAR(*)"},
      {"a::b", "NCNAME(a) DOUBLE_COLON(::) NCNAME(b)"},
      {"'it''s'", "STRING('it''s')"},
      {"\"a'b\"", "STRING(\"a'b\")"},
      {"1.5e3", "NUMBER(1.5e3)"},
      {"1e", "NUMBER(1) NCNAME(e)"},
      {"1e-2x", "NUMBER(1e-2) NCNAME(x)"},
      {"1e+", "NUMBER(1) NCNAME(e) PLUS(+)"},
      {".5", "NUMBER(.5)"},
      {"1..2", "NUMBER(1..2)"},
      {"1.2.3", "NUMBER(1.2.3)"},
      {"..", "DOUBLE_DOT(..)"},
      {". .", "DOT(.) DOT(.)"},
      {"// / @", "DOUBLE_SLASH(//) SLASH(/) AT(@)"},
      {"!= ! => = <= << < >= >> > || |", "NOT_EQUALS(!=) #52(!) #53(=>) EQUALS(=) LE(<=) #57(<<) LT(<) GE(>=) #58(>>) GT(>) #54(||) PIPE(|)"},
      {"# $ ( ) * + , - ? [ ] { }", "#13(#) DOLLAR($) LPAREN(() RPAREN()) STAR(*) PLUS(+) COMMA(,) MINUS(-) #12(?) LBRACKET([) RBRACKET(]) #55({) #56(})"},
      {": :: :=", "#11(:) DOUBLE_COLON(::) #51(:=)"},
      // `:=` directly after a name is the assignment token, as with a blank.
      {"$a:=1", "DOLLAR($) NCNAME(a) #51(:=) NUMBER(1)"},
      {"$a := 1", "DOLLAR($) NCNAME(a) #51(:=) NUMBER(1)"},
      // A QName holds no white space: a colon before white space, other
      // punctuation, digits, quotes and `$` is a token of its own (map
      // entries `a: b`, `$k: $v`, `$k:1`).
      {"a: b", "NCNAME(a) #11(:) NCNAME(b)"},
      {"$k: $v", "DOLLAR($) NCNAME(k) #11(:) DOLLAR($) NCNAME(v)"},
      {"$k :$v", "DOLLAR($) NCNAME(k) #11(:) DOLLAR($) NCNAME(v)"},
      {"xs: integer", "NCNAME(xs) #11(:) NCNAME(integer)"},
      {"$p:k", "DOLLAR($) QNAME(p:k)"},
      {"$k:1", "DOLLAR($) NCNAME(k) #11(:) NUMBER(1)"},
      {"$k:$v", "DOLLAR($) NCNAME(k) #11(:) DOLLAR($) NCNAME(v)"},
      {"k:'v'", "NCNAME(k) #11(:) STRING('v')"},
      {"a:", "NCNAME(a) #11(:)"},
      {"self::x ancestor-or-self::y", "SELF(self) DOUBLE_COLON(::) NCNAME(x) ANCESTOR_OR_SELF(ancestor-or-self) DOUBLE_COLON(::) NCNAME(y)"},
      {"processing-instruction('t')", "PROCESSING_INSTRUCTION(processing-instruction) LPAREN(() STRING('t') RPAREN())"},
      {"caf\xC3\xA9", "NCNAME(caf\xC3\xA9)"},
      {"  \t\r\n", ""},
      // Comments stand where white space may, and nest.
      {"a(: c :)b", "NCNAME(a) NCNAME(b)"},
      {"(: x :)", ""},
      {"1 (: a (: b :) still a :) + (::) 2", "NUMBER(1) PLUS(+) NUMBER(2)"},
      {"'(: in a string :)'", "STRING('(: in a string :)')"},
      {"f((:a:)1(:)b:))", "NCNAME(f) LPAREN(() NUMBER(1) RPAREN())"},
      {"(:: x ::)", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(XPathLexer, PositionsCountBytes) {
  std::string text = "a\n  b c\xC3\xA9 d";
  XPathLexer lexer;
  xpath_lexer_init(&lexer, text.data(), text.size());
  const struct {
    int line, column;
  } expected[] = {{1, 1}, {2, 3}, {2, 5}, {2, 9}};
  for (const auto &e : expected) {
    XPathToken token = xpath_lexer_next_token(&lexer);
    EXPECT_EQ(token.line, e.line);
    EXPECT_EQ(token.column, e.column);
  }
}

TEST(XPathLexer, ErrorsEndTokenizing) {
  XPathLexer lexer;
  // The tokens before the bad character are still delivered. The lexer's message carries the
  // position, while the library's last error names only the character.
  EXPECT_EQ(tokens("a & b", &lexer), "NCNAME(a)");
  EXPECT_STREQ(lexer.error_text, "Invalid character '&' at line 1, column 3");
  EXPECT_STREQ(quorvel_last_error(), "Invalid character '&' in XPath expression");

  EXPECT_EQ(tokens("x 'abc", &lexer), "NCNAME(x)");
  EXPECT_STREQ(lexer.error_text, "Unterminated string literal at line 1");
  EXPECT_STREQ(quorvel_last_error(), "Unterminated string literal");

  EXPECT_EQ(tokens("\n\n'a''", &lexer), "");
  EXPECT_STREQ(lexer.error_text, "Unterminated string literal at line 3");

  // The single ":)" closes the inner comment and leaves the outer one open. The position reported
  // is that of the outer "(:", not the end of the text.
  EXPECT_EQ(tokens("a\n (: (: :) b", &lexer), "NCNAME(a)");
  EXPECT_STREQ(lexer.error_text, "Unterminated comment at line 2, column 2");
  EXPECT_STREQ(quorvel_last_error(), "Unterminated comment");
  // The colon belongs to the opening "(:" and cannot also start the closing ":)". The shortest
  // complete comment is therefore "(::)", as in the sequences above.
  EXPECT_EQ(tokens("(:)", &lexer), "");
  EXPECT_STREQ(lexer.error_text, "Unterminated comment at line 1, column 1");

  const char *invalid[] = {"`", "~", "%", "^", ";", "\\"};
  for (const char *text : invalid) {
    // The returned tokens do not matter here; the call is made to fill in the error text.
    tokens(text, &lexer);
    EXPECT_NE(std::strstr(lexer.error_text, "Invalid character"), nullptr) << text;
  }
}

// An expression is text of XML characters: a byte outside them, wherever it
// stands (a string literal and a comment included), gives no token at all
// and an XPST0003 naming its offset, line and column.
TEST(XPathLexer, TextOutsideXmlCharactersGivesNoTokens) {
  const struct {
    // A std::string because the last row holds a zero byte, which would end a C string; its length
    // of 5 is given for the same reason.
    std::string text;
    const char *where;  // "byte N (0xHH) at line L, column C"
  } cases[] = {
      {"'a\x01" "b'", "byte 2 (0x01) at line 1, column 3"},
      {"\"x\xFF\"", "byte 2 (0xFF) at line 1, column 3"},
      {"a\n(: \xC3 :) b", "byte 5 (0xC3) at line 2, column 4"},
      {"'\xEF\xBF\xBE'", "byte 1 (0xEF) at line 1, column 2"},       // U+FFFE
      {"'\xED\xA0\x80'", "byte 1 (0xED) at line 1, column 2"},       // a surrogate
      {"'\xC0\xAF'", "byte 1 (0xC0) at line 1, column 2"},            // overlong
      {"'\xF4\x90\x80\x80'", "byte 1 (0xF4) at line 1, column 2"},  // past U+10FFFF
      {"'a' || '\xE2\x82'", "byte 8 (0xE2) at line 1, column 9"},  // cut at the end
      {std::string("'a\0b'", 5), "byte 2 (0x00) at line 1, column 3"},
  };
  for (const auto &c : cases) {
    XPathLexer lexer;
    // No tokens at all, even for "'a' || " before the bad bytes in one row: the whole text has to
    // be checked before the first token is given out.
    EXPECT_EQ(tokens(c.text, &lexer), "") << c.where;
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(std::string(lexer.error_text).rfind(std::string("XPST0003: ") + c.where, 0), 0u) << lexer.error_text;
    EXPECT_NE(std::strstr(quorvel_last_error(), c.where), nullptr) << c.where;
  }
  // Characters XML allows, U+007F and the last plane's last one included.
  XPathLexer lexer;
  // Holds U+007F, a tab, U+10FFFF and U+FFFD, which sit next to the refused values: U+FFFD is just
  // below U+FFFE, and U+10FFFF is the highest code point.
  EXPECT_EQ(tokens("'\x7F\t\xF4\x8F\xBF\xBF\xEF\xBF\xBD'", &lexer), "STRING('\x7F\t\xF4\x8F\xBF\xBF\xEF\xBF\xBD')");
  EXPECT_STREQ(lexer.error_text, "");
}

TEST(XPathLexer, NullLexerGivesZeroedToken) {
  XPathToken token = xpath_lexer_next_token(nullptr);
  // Kind 0 is also the end token, so a loop that reads until the end stops at once on a null
  // lexer.
  EXPECT_EQ(token.kind, 0u);
  EXPECT_EQ(token.text, nullptr);
  EXPECT_EQ(token.length, 0u);
  EXPECT_EQ(token.line, 0);
}

TEST(XPathLexer, KeywordsAndNames) {
  // The check takes the name and the text that follows it, since the same word can be a keyword or
  // a plain name depending on what comes next.
  auto kind = [&](const char *name, const char *next) {
    return check_keyword(name, std::strlen(name), next, next + std::strlen(next));
  };
  EXPECT_EQ(kind("child", "::x"), uint32_t{XPATH_TOKEN_CHILD});
  // With a single colon, child is the prefix of a name such as child:x and not an axis.
  EXPECT_EQ(kind("child", ":x"), uint32_t{XPATH_TOKEN_NCNAME});
  EXPECT_EQ(kind("node", "("), uint32_t{XPATH_TOKEN_NODE});
  // Keywords are matched by exact case.
  EXPECT_EQ(kind("Node", "("), uint32_t{XPATH_TOKEN_NCNAME});
  EXPECT_EQ(kind("mod", "("), uint32_t{XPATH_TOKEN_MOD});
  EXPECT_EQ(kind("foo", "("), uint32_t{XPATH_TOKEN_NCNAME});
  // An operator word is recognised even when nothing follows it, which is why "div" alone is a DIV
  // token.
  EXPECT_EQ(kind("or", ""), uint32_t{XPATH_TOKEN_OR});
  EXPECT_EQ(is_ncname_start('_'), 1);
  // A hyphen cannot start a name but may continue one, as in "a-b".
  EXPECT_EQ(is_ncname_start('-'), 0);
  // The helpers look at one byte, so the lead byte of a multi-byte character has to count as a
  // name start.
  EXPECT_EQ(is_ncname_start(0xC3), 1);
  EXPECT_EQ(is_ncname_char('.'), 1);
  // The colon is not a name character; a prefix and its local part are joined by a separate step,
  // which lets "$k:1" split.
  EXPECT_EQ(is_ncname_char(':'), 0);
  // 58 is a kind the lexer does produce, for ">>", while 1000 is not; both give the same text, so
  // "UNKNOWN" does not mean an invalid kind.
  EXPECT_STREQ(xpath_token_type_name(58), "UNKNOWN");
  EXPECT_STREQ(xpath_token_type_name(50), "DOLLAR");
  EXPECT_STREQ(xpath_token_type_name(1000), "UNKNOWN");
}

}  // namespace
