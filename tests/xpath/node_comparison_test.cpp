// Node comparisons (is, <<, >>): identity of every node kind, attribute and
// namespace nodes included, the empty sequence for an empty operand and
// XPTY0004 for an operand that is not a single node.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

using evaltest::text;

// The children of r are two a elements, a comment, a processing instruction and a text, so
// node()[3] to node()[5] name the last three. The second a has its c in a namespace, which @*:c
// still matches.
constexpr char kDoc[] =
    "<r xmlns:p='urn:p' c='1' d='2'><a c='3'/><a p:c='4'/><!--k--><?pi x?>t</r>";

// Attributes come after their element and before its children in document order. An empty operand
// gives an empty sequence, not false, hence the counts of 0.
TEST(NodeComparisons, IdentityAndOrderTable) {
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"/r/@c is /r/@c", "true"},
      {"/r/@c is /r/@d", "false"},
      {"/r/@c is /r/a[1]/@c", "false"},
      {"/r/a[2]/@*:c is /r/a[2]/@*[local-name() = 'c']", "true"},
      {"(/r/@c, /r/@d)[1] is /r/@*[name() = 'c']", "true"},
      {"/r/namespace::p is /r/namespace::p", "true"},
      {"/r/namespace::p is /r/namespace::xml", "false"},
      {"/r/comment() is /r/node()[3]", "true"},
      {"/r/processing-instruction() is /r/node()[4]", "true"},
      {"/r/text() is /r/node()[5]", "true"},
      {"/r/@c << /r/a[1]", "true"},
      {"/r/@c >> /r", "true"},
      {"/r/@c << /r/@c", "false"},
      {"/r/a[1]/@c >> /r/@d", "true"},
      {"let $x := /r/@c return $x is /r/@c", "true"},
      {"count(() is /r)", "0"},
      {"count(/r << ())", "0"},
      {"count(/r/missing >> /r)", "0"},
  };
  evaltest::DocPtr doc = xptest::parse(kDoc);
  for (const auto &c : cases) {
    // A new evaluator for each case keeps one expression's error from showing up in the next.
    evaltest::Evaluator eval(doc.get());
    xptest::ResultPtr r = eval.run(c.expr);
    EXPECT_EQ(text(r.get()), c.expected) << c.expr << ": " << eval.ctx.message;
  }
}

TEST(NodeComparisons, OperandsThatAreNotSingleNodesFail) {
  evaltest::DocPtr doc = xptest::parse(kDoc);
  // The operands fail either for being atomic values, even a single one such as (1 to 2)[1], or
  // for holding more than one node, as /r/a does with its two elements.
  for (const char *e : {"1 is 1", "/r is 'r'", "/r/a << /r", "/r >> (/r, /r/a)", "(1 to 2)[1] is (1 to 2)[1]",
                        "/r/@c is string(/r/@c)"}) {
    evaltest::Evaluator eval(doc.get());
    xptest::ResultPtr r = eval.run(e);
    EXPECT_EQ(r.get(), nullptr) << e;
    EXPECT_STREQ(eval.ctx.error_code, "XPTY0004") << e << ": " << eval.ctx.message;
  }
}

}  // namespace
