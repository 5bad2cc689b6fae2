// innermost, outermost, has-children, nilled, node-name, snapshot and the
// URI functions answered with the empty string.
#include <gtest/gtest.h>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

const char *kTree =
    "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
    "<a id='1'><b><c/></b><b>t</b></a>"
    "<e xsi:nil='true'/><f xsi:nil='1'/><g/>"
    "</doc>";

TEST(NodeInspection, TableOfCalls) {
  EvalDoc d(kTree);
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      // innermost keeps the members that are no member's ancestor, in order.
      {"string-join(for $n in innermost(//*) return local-name($n), ',')", "c,b,e,f,g"},
      {"string-join(for $n in innermost((//b, /doc)) return local-name($n), ',')", "b,b"},
      {"count(innermost(//a/@id | //a))", "2"},
      {"count(innermost(()))", "0"},
      {"count(innermost(//nothing))", "0"},
      // outermost keeps the members without a member ancestor.
      {"string-join(for $n in outermost(//*) return local-name($n), ',')", "doc"},
      {"string-join(for $n in outermost(//b | //c | //g) return local-name($n), ',')", "b,b,g"},
      {"string-join(for $n in outermost(//c | //c/..) return local-name($n), ',')", "b"},
      {"count(outermost(//b/text() | //a))", "1"},
      // has-children on elements, the document node, leaves and text.
      {"has-children(/doc)", "true"},
      {"has-children(/)", "true"},
      {"has-children(//c)", "false"},
      {"has-children(//b[2]/text())", "false"},
      {"has-children(//a/@id)", "false"},
      {"has-children(//nothing)", "false"},
      // nilled wants xsi:nil equal to "true" exactly, on an element.
      {"nilled(//e)", "true"},
      {"nilled(//f)", "false"},
      {"nilled(//g)", "false"},
      {"nilled(//e/@*)", ""},
      // node-name gives the QName of an element or attribute, () otherwise.
      {"node-name(//a)", "a"},
      {"node-name(//a/@id)", "id"},  // an attribute has a name too
      {"node-name(())", ""},
      {"node-name(//b[2]/text())", ""},
      {"count(node-name(//b[2]/text()))", "0"},
      {"node-name(//a) instance of xs:QName", "true"},
      // The URI functions answer the empty string.
      {"base-uri(//a)", ""},
      {"base-uri()", ""},
      {"document-uri(/)", ""},
      {"static-base-uri()", ""},
      // snapshot copies element members, deeply, in order; an attribute comes
      // with a copy of its element (XSLT 3.0 snapshot()).
      {"count(snapshot(//b))", "2"},
      {"string-join(for $n in snapshot((//b, //a/@id, //g)) return local-name($n), ',')", "b,b,id,g"},
      {"count(snapshot(//b)/c)", "1"},
      {"snapshot(//b[2])", "t"},
      {"count(snapshot(//b) intersect //b)", "0"},
      {"count(snapshot(()))", "0"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(NodeInspection, NilledResolvesThePrefixInScope) {
  EvalDoc d("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><x xsi:nil='true'/><y/></r>");
  EXPECT_EQ(d.boolean("nilled(/r/x)"), 1);
  EXPECT_EQ(d.boolean("nilled(/r/y)"), 0);
  EXPECT_EQ(d.boolean("nilled(/r)"), 0);
}

TEST(NodeInspection, ContextNodeIsTheDefault) {
  EvalDoc d(kTree);
  EXPECT_EQ(d.str("string-join(for $n in //* return string(has-children($n)), ',')"),
            "true,true,true,false,true,false,false,false");
  EXPECT_EQ(d.str("string-join(//*[has-children()] ! local-name(), ',')"), "doc,a,b,b");
}

TEST(NodeInspection, FailingArgumentFailsTheCall) {
  EvalDoc d(kTree);
  const char *exprs[] = {"innermost(doc('/nonexistent'))", "outermost(doc('/nonexistent'))",
                         "has-children(doc('/nonexistent'))", "nilled(doc('/nonexistent'))",
                         "node-name(doc('/nonexistent'))",   "base-uri(doc('/nonexistent'))",
                         "snapshot(doc('/nonexistent'))"};
  for (const char *e : exprs) EXPECT_EQ(d.failure(e), "doc(): cannot load document") << e;
}

TEST(NodeInspection, SnapshotOutlivesTheEvaluation) {
  EvalDoc d(kTree);
  QuorvelXPathResult *r = quorvel_xpath_eval(d.doc(), nullptr, "snapshot(//a)");
  ASSERT_NE(r, nullptr) << d.error();
  char *text = quorvel_xpath_result_string(r);
  EXPECT_STREQ(text, "t");
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
}

TEST(NodeInspection, UnderAllocationFailures) {
  EvalDoc d(kTree);
  qvtest::check_eval_under_alloc_failures(d, "string-join(for $n in innermost(//*) return local-name($n), ',')",
                                          "c,b,e,f,g");
  qvtest::check_eval_under_alloc_failures(d, "string-join(for $n in outermost(//b | //c) return local-name($n), ',')",
                                          "b,b");
  qvtest::check_eval_under_alloc_failures(d, "string-join(for $n in snapshot(//b) return string($n), ',')", ",t");
  qvtest::check_eval_under_alloc_failures(d, "node-name(//a)", "a");
  qvtest::check_eval_under_alloc_failures(d, "has-children(/doc)", "true");
}

}  // namespace
