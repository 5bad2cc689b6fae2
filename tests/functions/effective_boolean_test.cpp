// The effective boolean value taken by boolean(): single atomic values by
// their truth, a sequence starting with a node true, and FORG0006 for the
// values that have none.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

TEST(EffectiveBoolean, ValuesWithATruth) {
  EvalDoc d("<r><a/><a/></r>");
  // Length alone does not make a sequence fail: (//a, 1, 2) starts with a node and is true, and
  // (0, 1)[1] keeps a single item, the number 0, so it is false. items() puts a type label before
  // the value, so a boolean answer reads "untyped:true" or "untyped:false".
  const Case cases[] = {
      {"boolean(())", "untyped:false"},
      {"boolean(//a)", "untyped:true"},
      {"boolean((//a, 1, 2))", "untyped:true"},
      {"boolean((false())[1])", "untyped:false"},
      {"boolean(xs:decimal('0.0'))", "untyped:false"},
      {"boolean(xs:float('NaN'))", "untyped:false"},
      {"boolean(xs:integer('7'))", "untyped:true"},
      {"boolean(xs:untypedAtomic(''))", "untyped:false"},
      {"boolean(xs:anyURI('u'))", "untyped:true"},
      {"boolean(xs:token(''))", "untyped:false"},
      {"fn:boolean((0, 1)[1])", "untyped:false"},
      {"boolean(('', 'a')[2])", "untyped:true"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

TEST(EffectiveBoolean, ValuesWithoutOneRaiseFORG0006) {
  EvalDoc d("<r/>");
  // Two atomic values have no truth whatever they are, and in (93.7, /) the node comes second, too
  // late to make the sequence true. items() hands the error back as text, so it is enough to
  // search that text for the code.
  for (const char *e : {"boolean((1, 2))", "fn:boolean((true(), false()))", "boolean(('', 'a'))",
                        "boolean((93.7, /))", "boolean(xs:dateTime('1999-12-31T00:00:00'))",
                        "boolean(xs:QName('x'))", "boolean(xs:hexBinary('03'))", "boolean(map{})", "boolean([])",
                        "fn:boolean(xs:base64Binary('AA=='))", "boolean(xs:dayTimeDuration('PT1S'))"})
    EXPECT_NE(items(d, e).find("FORG0006"), std::string::npos) << e << ": " << items(d, e);
}

}  // namespace
