// deep-equal over atomic values, maps, elements and deep trees.
#include <gtest/gtest.h>

#include <string>

#include "xpath_eval_fixture.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::EvalDoc;

// The first two a elements are deep-equal although their attributes are written in another order
// and one holds a comment where the other holds a processing instruction. The third adds the text
// t and the fourth changes y to 3, so each differs from the first in one respect only.
constexpr const char *kDoc =
    "<r>"
    "<a x='1' y='2'><!--c--><b/></a>"
    "<a y='2' x='1'><b/><?p d?></a>"
    "<a x='1' y='2'><b/>t</a>"
    "<a x='1' y='3'><b/></a>"
    "</r>";

struct BoolCase {
  const char *expr;
  // 1 is equal, 0 is not equal, and -1 is an evaluation that failed, as with the unknown
  // collation.
  int expected;
};

TEST(DeepEqual, CasesTable) {
  EvalDoc d(kDoc);
  // NaN equals NaN here, unlike under the = operator. A string holding markup can equal an
  // element, and two such strings are compared as trees, so '<b/>' matches '<b></b>'. The float
  // nearest to 0.1 is about 0.10000000149, so the decimal and float rows hold only if the decimal
  // is brought to float precision first.
  const BoolCase cases[] = {
      {"deep-equal((), ())", 1},
      {"deep-equal((1, 2), (1, 2))", 1},
      {"deep-equal((1, 2), (1, 2, 3))", 0},
      {"deep-equal((1, 2), (2, 1))", 0},
      {"deep-equal(1, true())", 0},
      {"deep-equal(true(), true())", 1},
      {"deep-equal(number('x'), number('y'))", 1},
      {"deep-equal('abc', 'abc')", 1},
      {"deep-equal('abc', 'abd')", 0},
      {"deep-equal('2020-01-01', xs:date('2020-01-01'))", 0},
      {"deep-equal('abc', 'abc', 'http://example.com/unknown-collation')", -1},
      {"deep-equal('abc', 'abc', 'http://www.w3.org/2005/xpath-functions/collation/codepoint')", 1},
      {"deep-equal(/r/a[1], /r/a[2])", 1},
      {"deep-equal(/r/a[1], /r/a[3])", 0},
      {"deep-equal(/r/a[1], /r/a[4])", 0},
      {"deep-equal('<b/>', /r/a[1]/b)", 1},
      {"deep-equal(map{'a':1, 'b':2}, map{'a':1, 'b':2})", 1},
      // Maps are unordered: the same entries in another order are equal.
      {"deep-equal(map:put(map{'a':1}, 'b', 2), map:put(map{'b':2}, 'a', 1))", 1},
      {"deep-equal(map{'a':1, 'b':2}, map{'a':1, 'c':2})", 0},
      {"deep-equal(map{'a':'<b/>'}, map{'a':'<b></b>'})", 1},
      {"deep-equal(map{'a':'<b/>'}, map{'a':'<c/>'})", 0},
      {"deep-equal(map{'a':1}, map{'a':2})", 0},
      {"deep-equal(['x', 'y'], ['x', 'y'])", 1},
      {"deep-equal(xs:decimal('0.1'), xs:float('0.1'))", 1},
      {"deep-equal(xs:float('0.1'), xs:decimal('0.1'))", 1},
      {"deep-equal(xs:decimal('0.1'), 0.1)", 1},
  };
  for (const BoolCase &c : cases) EXPECT_EQ(d.boolean(c.expr), c.expected) << c.expr << ": " << d.error();
}

// An unbound variable in any of the three positions has to surface as an error, not as an answer
// of "not equal".
TEST(DeepEqual, FailingArgumentsFail) {
  EvalDoc d(kDoc);
  EXPECT_NE(d.failure("deep-equal($missing, 1)"), "<succeeded>");
  EXPECT_NE(d.failure("deep-equal(1, $missing)"), "<succeeded>");
  EXPECT_NE(d.failure("deep-equal(1, 1, $missing)"), "<succeeded>");
}

// Two trees nested far deeper than any call stack would allow for a
// recursive comparison; the second differs only in its innermost text.
TEST(DeepEqual, DeepTreesCompareWithoutRecursion) {
  constexpr int kDepth = 20000;
  auto nested = [](const char *inner) {
    std::string s;
    for (int i = 0; i < kDepth; ++i) s += "<n>";
    s += inner;
    for (int i = 0; i < kDepth; ++i) s += "</n>";
    return s;
  };
  int saved_depth = quorvel_get_max_depth();
  // The limit has to be raised before the document is parsed, and the extra 10 covers the r and t
  // elements around the nested ones.
  quorvel_set_max_depth(kDepth + 10);
  std::string xml("<r><t>");
  xml.append(nested("x")).append("</t><t>").append(nested("x")).append("</t><t>").append(nested("y"));
  xml.append("</t></r>");
  EvalDoc d(xml.c_str());
  ASSERT_NE(d.doc(), nullptr);
  EXPECT_EQ(d.boolean("deep-equal(/r/t[1], /r/t[2])"), 1) << d.error();
  EXPECT_EQ(d.boolean("deep-equal(/r/t[1], /r/t[3])"), 0) << d.error();
  // Differently written markup of the same deep tree is parsed and compared.
  std::string expr("deep-equal('");
  // Appending from offset 3 drops the first "<n>", which "<n >" replaces. The two strings then
  // differ as text but describe the same tree, so comparing characters cannot settle the answer.
  expr.append(nested("x")).append("', '<n >").append(nested("x"), 3).append("')");
  EXPECT_EQ(d.boolean(expr.c_str()), 1) << d.error();
  quorvel_set_max_depth(saved_depth);
}

TEST(DeepEqual, AllocationFailuresNeverGiveAWrongAnswer) {
  EvalDoc d(kDoc);
  const BoolCase cases[] = {
      {"deep-equal(/r/a[1], /r/a[2])", 1},
      {"deep-equal(/r/a[1], /r/a[3])", 0},
      {"deep-equal(map{'a':'<b/>'}, map{'a':'<b></b>'})", 1},
  };
  for (const BoolCase &c : cases) {
    qvtest::run_with_alloc_failures([&](long) {
      int got = d.boolean(c.expr);
      // A failed evaluation is acceptable when memory runs out, but one that returns an answer
      // must return the right one.
      if (got != -1) {
        EXPECT_EQ(got, c.expected) << c.expr;
      }
    });
  }
}

}  // namespace
