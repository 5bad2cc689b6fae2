/*
 * Feeds texts to the XPath parser and checks what comes back: a tree, or no tree together with an
 * error. A failure is observed in two places, the parser state's message (copied into the parse
 * result) and the thread's last error, whose wording is shorter and leaves out the position. The
 * caller owns the returned tree, so a tree is released with ast_node_free before the same variable
 * takes the next result. The nesting limit is also kept per thread, so a test that changes it has
 * to put it back. The last test repeats whole parses while allocations are made to fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ast_dump.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using xpathtest::parse;
using xpathtest::Parsed;

// The state's message for texts that fail; "" where the failure carries none.
TEST(XPathParser, FailuresAndTheirMessages) {
  // Columns count from 1 and name the token that stopped the parse: in "1 to 3 to 4" the second
  // "to" starts at column 8. When the input runs out instead, the message says EOF and gives no
  // position.
  const struct {
    const char *text;
    // Compared in full, so an empty string demands an empty state message; it does not mean the
    // message goes unchecked.
    const char *message;
  } cases[] = {
      {"1 +", "Unexpected EOF in primary expression"},
      // A numeric literal has one decimal point at most (it once read as its first number).
      {"1.1.1e2", "XPST0003: '1.1.1e2' at line 1, column 1 is not a numeric literal"},
      {"2 + .0.1", "XPST0003: '.0.1' at line 1, column 5 is not a numeric literal"},
      {"65535032.001.01", "XPST0003: '65535032.001.01' at line 1, column 1 is not a numeric literal"},
      {"a & b", "Invalid character '&' at line 1, column 3"},
      {"'abc", "Unterminated string literal at line 1"},
      {"a b", "Unexpected token after expression: NCNAME at line 1, column 3"},
      {"1 to 3 to 4", "Unexpected token after expression: NCNAME at line 1, column 8"},
      // `/` before `=` is the root alone; the comparison then lacks its right
      // operand (this once asked for a node test after the slash).
      {"/ =", "Unexpected EOF in primary expression"},
      {"/ child::", "Expected node test at EOF"},
      {"child::", "Expected node test at EOF"},
      {"@", "Expected node test at EOF"},
      {"$ 1", "Expected variable name after $ at line 1, column 1"},
      {")", "Unexpected token RPAREN at line 1, column 1 in primary expression"},
      {"(1", "Expected ')' after expression at EOF"},
      {"(1, 2", "Expected ')' after sequence at EOF"},
      {"a[1", "Expected ']' to end predicate at EOF"},
      {"(a)[1 2]", "Expected ']' to end predicate at line 1, column 7 (got NUMBER)"},
      {"f(1", "Expected ')' after function arguments at EOF"},
      {"node(1)", "Expected ')' after node type at line 1, column 6 (got NUMBER)"},
      {"$s =>", "Expected function name after '=>' at EOF"},
      {"$s => f", "Expected '(' after arrow function name at EOF"},
      {"$s => f(1", "Expected ')' after arrow arguments at EOF"},
      {"array { 1", "Expected '}' after array content at EOF"},
      {"let $a = 1 return $a", "Expected ':=' in let binding at line 1, column 8 (got EQUALS)"},
      {"let $a := 1 $a", "Expected 'return' in let expression at line 1, column 13 (got DOLLAR)"},
      {"for $x in a", "Expected 'return' in for expression at EOF"},
      {"for $x at i in a return 1", "Expected '$' position variable after at at line 1, column 11 (got NCNAME)"},
      {"for $x a", "Expected 'in' in for expression at line 1, column 8 (got NCNAME)"},
      {"for $x in a, y in b return 1", "Expected '$' variable after ',' in for at line 1, column 14 (got NCNAME)"},
      {"for $x in a order $x return 1", "Expected 'by' after 'order' at line 1, column 19 (got DOLLAR)"},
      {"some $x in a $x", "Expected 'satisfies' in quantified expression at line 1, column 14 (got DOLLAR)"},
      {"if (a) b else c", "Expected 'then' in if expression at line 1, column 8 (got NCNAME)"},
      {"if (a then b", "Expected ')' after if condition at line 1, column 7 (got NCNAME)"},
      {"switch ($x) x", "Expected 'case' or 'default' in switch at line 1, column 13 (got NCNAME)"},
      {"switch ($x) case 1 'a'", "Expected 'return' after switch case at line 1, column 20 (got STRING)"},
      // Failures that carry no message of their own.
      {"$m?'a'", "Expected a name, an integer, '*' or '(' after '?' at line 1, column 4"},
      {"$f(1", ""},
      {"[1, 2", ""},
      {"map { 'a' 1 }", ""},
      {"element { 'foo' } { 'x' }", "Unexpected token after expression: UNKNOWN at line 1, column 9"},
      {"text { 'x'", ""},
      {"try { 1 }", ""},
      {"try { 1 } catch err:* { 2 }", ""},
      {"function($a) $a", ""},
      {"concat#x", ""},
      {"typeswitch ($x) case xs:integer+ return 1 default return 2", ""},
      {"typeswitch ($x) case xs:integer return 1", ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The free is there for
  // a text that parses against expectation; in the expected case it receives NULL, which it has to
  // accept.
  for (const auto &c : cases) {
    Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.tree, nullptr) << c.text;
    EXPECT_EQ(parsed.state_error, c.message) << c.text;
    ast_node_free(parsed.tree);
  }
}

// The thread's text is not just the state's text with the position cut off: "1 +" reads
// "Unexpected EOF in primary expression" in the state but "Unexpected end of XPath expression"
// here. A change to one wording therefore needs a look at both tables.
TEST(XPathParser, ThreadTextsAreTheShortForms) {
  const struct {
    const char *text;
    const char *thread;
  } cases[] = {
      {"a & b", "Invalid character '&' in XPath expression"},
      {"'abc", "Unterminated string literal"},
      {"a b", "Unexpected token after expression: NCNAME"},
      {"1 +", "Unexpected end of XPath expression"},
      {")", "Unexpected token in primary expression: RPAREN"},
      {"child::", "Expected node test, got end of expression"},
      {"/ =", "Unexpected end of XPath expression"},  // the root, then `=` without operand
      {"(1", "Expected ')' after expression"},
      {"let $a = 1 return $a", "Expected ':=' in let binding (got EQUALS)"},
  };
  // The last error has to be read before the next parse on this thread, which may replace it.
  for (const auto &c : cases) {
    Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.tree, nullptr) << c.text;
    EXPECT_STREQ(quorvel_last_error(), c.thread) << c.text;
  }
}

// Nesting is bounded by the thread's nesting limit, so neither parentheses
// nor signs can exhaust the stack; long flat chains are not nesting.
TEST(XPathParser, NestingDepthIsBounded) {
  // The parentheses balance, so depth is the only reason to refuse this text. With a limit of 256,
  // parenthesis 257 is the first one too many, and as nothing precedes the parentheses it stands
  // at column 257.
  const std::string deep_parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  Parsed parsed = parse(deep_parens);
  EXPECT_EQ(parsed.tree, nullptr);
  EXPECT_EQ(parsed.state_error, "XPath expression nested deeper than 256 levels at line 1, column 257");
  EXPECT_STREQ(quorvel_last_error(), "XPath expression nested too deeply");

  // A sign needs no closing token, yet each one nests the operand that follows, so a run of signs
  // has to count against the same limit as parentheses.
  std::string signs;
  for (int i = 0; i < 100000; ++i) signs += "- ";
  parsed = parse(signs + "1");
  EXPECT_EQ(parsed.tree, nullptr);
  EXPECT_NE(parsed.state_error.find("nested deeper than 256 levels"), std::string::npos);

  // Builds a[a[a... with 5000 predicates, closed by as many brackets below. Each predicate holds a
  // path with a predicate of its own, which nests the expression parser by a route without
  // parentheses or signs.
  std::string nested_predicates = "a";
  for (int i = 0; i < 5000; ++i) nested_predicates += "[a";
  parsed = parse(nested_predicates + std::string(5000, ']'));
  EXPECT_EQ(parsed.tree, nullptr);
  EXPECT_NE(parsed.state_error.find("nested deeper"), std::string::npos);

  // Within the limit nesting parses; the limit follows the thread's setting.
  parsed = parse(std::string(200, '(') + "1" + std::string(200, ')'));
  // 200 levels stay below the limit of 256 that the first check met.
  EXPECT_NE(parsed.tree, nullptr);
  ast_node_free(parsed.tree);
  // With the limit at 20 the error moves to parenthesis 21, and the number in the message follows
  // the setting.
  quorvel_set_max_depth(20);
  parsed = parse(std::string(30, '(') + "1" + std::string(30, ')'));
  EXPECT_EQ(parsed.tree, nullptr);
  EXPECT_EQ(parsed.state_error, "XPath expression nested deeper than 20 levels at line 1, column 21");
  // A limit set very high still stops well before the stack runs out.
  quorvel_set_max_depth(1 << 30);
  // The setting of 1073741824 would admit these 100000 levels, so a NULL tree here shows that a
  // second, fixed bound applies on top of it.
  parsed = parse(deep_parens);
  EXPECT_EQ(parsed.tree, nullptr);
  // The setting outlives this test on the thread, so it must not stay at the huge value. Only
  // EXPECT checks come before this line, so a failed one cannot skip the reset.
  quorvel_set_max_depth(0);

  // A long flat chain builds a deep left spine, freed without recursion.
  std::string chain = "1";
  // Addition groups to the left, so 1+1+1 is (1+1)+1 and this text gives a tree 100000 operators
  // deep along its first children. The parse must not count that as nesting, or it would be
  // refused like the parentheses above.
  for (int i = 0; i < 100000; ++i) chain += "+1";
  parsed = parse(chain);
  ASSERT_NE(parsed.tree, nullptr);
  ast_node_free(parsed.tree);
}

// A path of one step comes back as the step itself, without a path node around it, which is why
// the root can be read as a step here. Its first child is the node test.
TEST(XPathParser, NodeFields) {
  Parsed parsed = parse("p:l");
  ASSERT_NE(parsed.tree, nullptr);
  const XPathAstNode *step = parsed.tree;
  EXPECT_EQ(step->kind, uint32_t{XPATH_AST_STEP});
  // The axis name is filled in even though the source does not write it.
  EXPECT_STREQ(step->text, "child");
  const XPathAstNode *test = step->children[0];
  EXPECT_EQ(test->kind, uint32_t{XPATH_AST_NAME_TEST});
  // The name is stored both whole and split at the colon.
  EXPECT_STREQ(test->text, "p:l");
  EXPECT_STREQ(test->prefix, "p");
  EXPECT_STREQ(test->second_text, "l");
  EXPECT_EQ(test->axis, uint32_t{XPATH_AXIS_CHILD});
  ast_node_free(parsed.tree);

  parsed = parse("l");
  ASSERT_NE(parsed.tree, nullptr);
  test = parsed.tree->children[0];
  // A missing prefix is NULL, not an empty string, while the local part is still set; code can
  // read second_text whether or not the name has a prefix.
  EXPECT_EQ(test->prefix, nullptr);
  EXPECT_STREQ(test->second_text, "l");
  ast_node_free(parsed.tree);

  parsed = parse("p:*");
  ASSERT_NE(parsed.tree, nullptr);
  test = parsed.tree->children[0];
  EXPECT_EQ(test->kind, uint32_t{XPATH_AST_WILDCARD});
  // Unlike a name test, a wildcard leaves the prefix out of its text, so p:* and * differ only in
  // the prefix field.
  EXPECT_STREQ(test->text, "*");
  EXPECT_STREQ(test->prefix, "p");
  ast_node_free(parsed.tree);

  parsed = parse("preceding-sibling::x");
  ASSERT_NE(parsed.tree, nullptr);
  // The step carries the axis as a number too, besides the copy on its node test checked above.
  EXPECT_EQ(parsed.tree->axis, uint32_t{XPATH_AXIS_PRECEDING_SIBLING});
  ast_node_free(parsed.tree);

  parsed = parse("1 + 2");
  ASSERT_NE(parsed.tree, nullptr);
  EXPECT_EQ(parsed.tree->kind, uint32_t{XPATH_AST_OPERATOR});
  EXPECT_EQ(ast_operator(parsed.tree), XPATH_OP_PLUS);
  // Operators are identified by ast_operator alone; code that reads the text of such a node has to
  // expect NULL.
  EXPECT_EQ(parsed.tree->text, nullptr);
  EXPECT_EQ(parsed.tree->child_count, 2u);
  ast_node_free(parsed.tree);
}

// Values are compared exactly, so literals must round as the compiler rounds them. For the huge
// exponents the place of the first digit matters as well: 99e9223372036854775807 is 9.9 times ten
// to a power one above the largest 64-bit integer, so simply adding the two would overflow.
TEST(XPathParser, NumberValues) {
  const struct {
    const char *text;
    double value;
  } cases[] = {
      {".5", 0.5},     {"1.", 1.0},         {"1.5e3", 1500.0}, {"2E-2", 0.02},
      {"1e400", HUGE_VAL}, {"1e-400", 0.0}, {"0.0001e-400", 0.0}, {"12345678901234567890", 12345678901234567890.0},
      // Exponents at the ends of a long: the side is decided without overflow.
      {"99e9223372036854775807", HUGE_VAL}, {"0.0099e-9223372036854775807", 0.0},
      {"0.0099e-9223372036854775808", 0.0}, {"99e+9223372036854775807", HUGE_VAL},
  };
  for (const auto &c : cases) {
    Parsed parsed = parse(c.text);
    ASSERT_NE(parsed.tree, nullptr) << c.text;
    EXPECT_EQ(parsed.tree->kind, uint32_t{XPATH_AST_NUMBER});
    EXPECT_EQ(parsed.tree->number, c.value) << c.text;
    ast_node_free(parsed.tree);
  }
  // Here the digits alone pass the range: 400 nines are close to 1e400, while the largest double
  // is about 1.8e308.
  std::string huge = std::string(400, '9');
  Parsed parsed = parse(huge);
  ASSERT_NE(parsed.tree, nullptr);
  EXPECT_EQ(parsed.tree->number, HUGE_VAL);
  ast_node_free(parsed.tree);
}

TEST(XPathParser, AxisNames) {
  EXPECT_EQ(xpath_axis_from_name("ancestor"), XPATH_AXIS_ANCESTOR);
  EXPECT_EQ(xpath_axis_from_name("self"), XPATH_AXIS_SELF);
  EXPECT_EQ(xpath_axis_from_name("following-sibling"), XPATH_AXIS_FOLLOWING_SIBLING);
  // Matching is case-sensitive, and an unknown name gives the child axis just as NULL does. The
  // result alone cannot tell a caller that the name was wrong.
  EXPECT_EQ(xpath_axis_from_name("Self"), XPATH_AXIS_CHILD);
  EXPECT_EQ(xpath_axis_from_name(nullptr), XPATH_AXIS_CHILD);
}

// Every allocation of tokenizing and parsing can fail: the parse then gives
// NULL and leaves nothing behind (the sanitizer build checks for leaks).
TEST(XPathParser, AllocationFailures) {
  const char *texts[] = {
      "for $x at $i in (1, 2), $y in a where $i > 1 order by $x descending, $y return f(?, $x)[1]?k",
      "let $a := map { 'a': [1, 2], 'b': array { 3 } } return $a?a => count()",
      "typeswitch ($x) case $i as xs:integer return 1 case node() return 2 default return 3",
      "switch ($x) case 1 case 2 return 'a&lt;b''c' default return element e { text { 1 }, comment {} }",
      "try { //a/b[@c]/d/count(e)/f } catch err:x { - - 1 } catch * { function($a) { $a } }",
      "some $x in a satisfies ($x instance of xs:integer) * 2 and concat#3 and /a//b",
  };
  for (const char *text : texts) {
    // The reference dump is made before any failure is injected. A parse error would appear in it
    // as text with "ERROR", so the next check keeps a broken sample from serving as the reference.
    std::string expected = xpathtest::shape(text);
    ASSERT_EQ(expected.find("ERROR"), std::string::npos) << text << ": " << expected;
    qvtest::run_with_alloc_failures([&](long failing) {
      Parsed parsed = parse(text);
      // A run counts as undisturbed when no failure was asked for, or when the parse finished
      // without reaching the chosen allocation. Such a run must give the full tree; one that was
      // hit must give none, never a partial tree.
      if (failing == 0 || !qvtest::alloc_failure_fired()) {
        // ASSERT inside the lambda returns from the lambda only, not from the test.
        ASSERT_NE(parsed.tree, nullptr);
        EXPECT_EQ(xpathtest::dump(parsed.tree), expected);
      } else {
        EXPECT_EQ(parsed.tree, nullptr) << text << " failing allocation " << failing;
      }
      ast_node_free(parsed.tree);
    });
  }
}

}  // namespace
