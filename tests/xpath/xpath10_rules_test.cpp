// The XPath 1.0 data model and rules through the public entry in its
// version 1 (the machine, with the tree-walker behind it) and through the
// tree-walker alone: the document node as parent of the top-level nodes, white space
// outside the root invisible, comparisons, number conversion, unions by
// node identity and the axes from every kind of node.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

constexpr char kDoc[] =
    "<?pi x?>\n<!--c-->\n<r a=\"1\" b=\"2\"><n>7.0</n><n> 3 </n><e>t<em>one</em>u</e><v/><e>12abc</e></r>\n<!--end-->";

std::string value_text(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  if (r->kind == QUORVEL_XPATH_NODESET) return "set:" + evaltest::items(r);
  return evaltest::text(r);
}

struct Case {
  const char *expression;
  const char *answer;
};

const Case kCases[] = {
    // The document node is the parent of the top-level nodes; `/` is it.
    {"count(/r/..)", "1"},
    {"count(/r/*/ancestor::node())", "2"},
    {"count(/r/ancestor-or-self::node())", "2"},
    {"count(/ | /r)", "2"},
    {"/", "set:/"},
    {"/r/../comment()", "set:comment:c comment:end"},
    // White space outside the root is no node.
    {"count(/node())", "4"},
    {"string(/)", "7.0 3 toneu12abc"},
    {"count(/text())", "0"},
    {"count(//text())", "6"},
    // Comparisons: booleans first, then numbers, then strings.
    {"1.5 = true()", "true"},
    {"true() != 3", "false"},
    {"false() = '0'", "false"},
    {"0e0 div 0 = 0e0 div 0", "false"},
    {"0e0 div 0 != 0e0 div 0", "true"},
    {"'1' = '01'", "false"},
    {"1 = '01'", "true"},
    {"//n = 7", "true"},
    {"//n = '7'", "false"},
    {"//n > 6", "true"},
    {"//e > 11", "false"},
    {"//missing = false()", "true"},
    {"//n < true()", "false"},
    {"'a' < 'b'", "false"},
    {"'10' > '9'", "true"},
    {"//n[1] > //n[2]", "true"},
    {"/r[n = 3]/@a", "set:@a=1"},
    // Number conversion reads XPath numbers only.
    {"number('0x10')", "NaN"},
    {"number('Infinity')", "NaN"},
    {"number('+1')", "NaN"},
    {"number('12abc')", "NaN"},
    {"number(' 1e2 ')", "100"},
    {"number('-0')", "0"},
    {"sum(//n)", "10"},
    {"sum(//e)", "NaN"},
    // Unions by node identity, attributes included.
    {"count(/r/@a | /r/@a)", "1"},
    {"/r/@b | /r/@*", "set:@a=1 @b=2"},
    // Axes from every kind of node.
    {"//@a/following::em", "set:em"},
    {"//@a/preceding::comment()", "set:comment:c"},
    {"//em/text()/following::text()", "set:text:u text:12abc"},
    {"//em/text()/preceding::node()", "set:pi:pi comment:c n text:7.0 n text: 3  text:t"},
    {"//text()/ancestor::e", "set:e e"},
    {"//text()/parent::em", "set:em"},
    {"//attribute::node()", "set:@a=1 @b=2"},
    {"//comment()/following-sibling::node()", "set:r comment:end"},
    {"/r/preceding-sibling::node()", "set:pi:pi comment:c"},
    {"//@a/ancestor-or-self::node()", "set:/ r @a=1"},
    {"//text()/descendant-or-self::node()[. = 'u']", "set:text:u"},
};

TEST(XPath10Rules, PublicEntryAndTreeWalkerAgree) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const Case &c : kCases) {
    // The XPath 1.0 rules are those of the entry's version 1.
    xptest::ResultPtr pub(quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expression, 1, nullptr));
    EXPECT_EQ(value_text(pub.get()), c.answer) << "public: " << c.expression;
    evaltest::Evaluator walker(doc.get());
    xpath_context_set_language(&walker.ctx, kXPathLanguage10);
    xptest::ResultPtr walked = walker.run(c.expression);
    EXPECT_EQ(value_text(walked.get()), c.answer) << "tree-walker: " << c.expression;
  }
}

// Line feeds between the top-level nodes are no children of the document
// node, wherever they stand.
TEST(XPath10Rules, LineFeedsAroundTheRootAreNoChildren) {
  xptest::DocPtr doc = xptest::parse("<?pi x?>\n<!--a-->\n\n<r/>\n<!--end-->\n");
  ASSERT_NE(doc, nullptr);
  for (const char *expression : {"count(/node())", "count(/descendant-or-self::node())", "count(//node())"}) {
    xptest::ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, expression));
    std::string expected = std::string(expression).find("self") != std::string::npos ? "5" : "4";
    EXPECT_EQ(value_text(r.get()), expected) << expression;
  }
  xptest::ResultPtr last(quorvel_xpath_eval(doc.get(), nullptr, "name(/r/following-sibling::node()[1])"));
  EXPECT_EQ(value_text(last.get()), "");
  xptest::ResultPtr kind(quorvel_xpath_eval(doc.get(), nullptr, "count(/r/following-sibling::comment())"));
  EXPECT_EQ(value_text(kind.get()), "1");
}

}  // namespace
