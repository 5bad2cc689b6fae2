// Paths whose steps run along the reverse axes (ancestor, ancestor-or-self,
// preceding, preceding-sibling), through the public interface: the result
// is in document order without duplicates, while positions in the step's
// predicates count from the nearest node. Each expression is evaluated
// twice (the second time from the cached program) and once compiled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

constexpr char kDoc[] =
    "<r><a><b/>t1<c><d/></c></a><e><f/>t2<g><h/></g></e><i/></r>";

struct OrderCase {
  const char *context;  // path from the document node to the context node
  const char *expr;
  const char *expected;  // element names and text values, space-separated
};

const OrderCase kCases[] = {
    // ancestor
    {"//h", "ancestor::*", "r e g"},
    {"//h", "ancestor::*[1]", "g"},
    {"//h", "ancestor::*[last()]", "r"},
    {"//h", "ancestor::*[position() < 3]", "e g"},
    // ancestor-or-self
    {"//h", "ancestor-or-self::*", "r e g h"},
    {"//h", "ancestor-or-self::*[1]", "h"},
    {"//h", "ancestor-or-self::*[last()]", "r"},
    {"//h", "ancestor-or-self::node()[2]", "g"},
    // preceding-sibling
    {"//i", "preceding-sibling::*", "a e"},
    {"//i", "preceding-sibling::*[1]", "e"},
    {"//i", "preceding-sibling::*[last()]", "a"},
    {"//g", "preceding-sibling::node()", "f t2"},
    {"//g", "preceding-sibling::node()[1]", "t2"},
    // preceding
    {"//h", "preceding::*", "a b c d f"},
    {"//h", "preceding::*[1]", "f"},
    {"//h", "preceding::*[2]", "d"},
    {"//h", "preceding::*[last()]", "a"},
    {"//i", "preceding::node()", "a b t1 c d e f t2 g h"},
    // Several context nodes: the union in document order, each node once.
    {"/", "//*[not(*)]/ancestor::*", "r a c e g"},
    {"/", "//*[not(*)]/ancestor-or-self::*[2]", "r a c e g"},
    {"/", "//*/preceding-sibling::*[1]", "a b e f"},
    {"/", "//*/preceding-sibling::*[last()]", "a b f"},
    {"/", "(//d | //h)/preceding::*[1]", "b f"},
    {"/", "//*/preceding::*", "a b c d e f g h"},
    // Steps after a reverse step see its nodes in document order.
    {"//h", "ancestor::*/*", "a e f g h i"},
    {"//h", "ancestor::*[2]/*", "f g"},
    {"//i", "preceding-sibling::*/*", "b c f g"},
    {"//h", "(ancestor::*)[1]", "r"},
    {"//h", "(preceding::*)[last()]", "f"},
};

void PrintTo(const OrderCase &c, std::ostream *out) { *out << c.context << " -> " << c.expr; }

std::string names_of(const QuorvelXPathResult *result) {
  if (result == nullptr) return "<null>";
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_count(result); ++i) {
    if (!out.empty()) out += ' ';
    const char *name = quorvel_xpath_result_node_kind(result, i) == QUORVEL_XPATH_ITEM_ELEMENT
                           ? quorvel_xpath_result_node_name(result, i)
                           : quorvel_xpath_result_node_value(result, i);
    out += name != nullptr ? name : "?";
  }
  return out;
}

class ReverseAxisOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReverseAxisOrder, PathResultsAreInDocumentOrder) {
  const OrderCase &c = GetParam();
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelNode *context = nullptr;
  xptest::ResultPtr chosen;
  if (std::strcmp(c.context, "/") != 0) {
    chosen.reset(quorvel_xpath_eval(doc.get(), nullptr, c.context));
    ASSERT_EQ(quorvel_xpath_result_count(chosen.get()), 1u) << c.context;
    context = quorvel_xpath_result_get_node(chosen.get(), 0);
  }
  for (int round = 1; round <= 2; ++round) {
    xptest::ResultPtr r(quorvel_xpath_eval(doc.get(), context, c.expr));
    EXPECT_EQ(names_of(r.get()), c.expected)
        << "evaluation " << round << " at " << c.context << ": " << quorvel_document_last_error(doc.get());
  }
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(c.expr);
  ASSERT_NE(compiled, nullptr);
  xptest::ResultPtr r(quorvel_xpath_compiled_eval(compiled, doc.get(), context));
  EXPECT_EQ(names_of(r.get()), c.expected) << "compiled, at " << c.context;
  quorvel_xpath_compiled_free(compiled);
}

INSTANTIATE_TEST_SUITE_P(PublicEval, ReverseAxisOrder, ::testing::ValuesIn(kCases));

// Forward steps from context nodes nested in one another: the children or
// parents of later context nodes may come earlier in the document.
TEST(PathOrder, StepsFromNestedContextNodesComeOutInDocumentOrder) {
  xptest::DocPtr doc = xptest::parse("<r><a k='1'><a k='2'><x n='1'/></a><x n='2'/></a><x n='3'/></r>");
  ASSERT_NE(doc, nullptr);
  const OrderCase cases[] = {
      {"/", "//a/x/@n", "1 2"},
      {"/", "//a/*/@n", "1 2"},
      {"/", "//a/x[1]/@n", "1 2"},
      {"/", "//x/../@k", "1 2"},
      {"/", "//x/parent::a/@k", "1 2"},
      {"/", "//*/x/@n", "1 2 3"},
      {"/", "//x/ancestor::a/@k", "1 2"},
  };
  for (const OrderCase &c : cases)
    for (int round = 1; round <= 2; ++round) {
      xptest::ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, c.expr));
      EXPECT_EQ(names_of(r.get()), c.expected) << c.expr << ", evaluation " << round;
    }
}

TEST(ReverseAxisOrder, EvaluationAtSeveralNodesGivesOneDocumentOrderedUnion) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelNode *nodes[] = {xptest::node_of(xptest::element_named(doc.get(), "i")),
                          xptest::node_of(xptest::element_named(doc.get(), "d"))};
  xptest::ResultPtr r(quorvel_xpath_eval_nodeset(doc.get(), nodes, 2, "ancestor-or-self::*"));
  EXPECT_EQ(names_of(r.get()), "r a c d i");
}

}  // namespace
