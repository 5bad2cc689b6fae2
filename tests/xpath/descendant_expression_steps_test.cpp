// `E//(F)`, `E//$v` and `E//f()`: after `//` an expression step applies to
// the descendants-or-self of E's nodes, as `E/descendant-or-self::node()/(F)`
// does, in document order without repeats.
#include <gtest/gtest.h>

#include "forms_fixture.h"

namespace {

using formstest::Case;
using formstest::eval;

TEST(DescendantExpressionSteps, Table) {
  xptest::DocPtr doc = xptest::parse("<r><a><b/><c><b/></c></a><b/><a><c/></a></r>");
  const Case cases[] = {
      {"count(/r//(b | c))", "5"},
      {"count(/r/descendant-or-self::node()/(b | c))", "5"},
      {"count(/r/a//(b | c))", "4"},
      // The predicate belongs to the step: the first b or c child of r, of
      // each a and of the outer c.
      {"count(/r//(b | c)[1])", "4"},
      {"count((/r//(b | c))[1])", "1"},
      {"count((/r/a, /r/a)//(b))", "2"},
      {"count(/r//(.)/c)", "2"},
      {"count(/r//(b)//(c))", "0"},
      {"let $v := 1 return count(/r/a//$v)", "6"},
      {"count(/r/a//self::node()//(c))", "2"},
      {"string-join(/r/a//name(), ',')", "a,b,c,b,a,c"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

}  // namespace
