// How id() and idref() read the values they compare: an ID attribute's
// value is whitespace-normalized (xml:id and DTD-declared IDs), so outer
// white space in the document does not hide it; id() splits its argument
// at white space, idref() does not (F&O 3.1 §14.5.2, §14.5.4): a value with
// white space inside names no ID.
#include <gtest/gtest.h>

#include "xpath_eval_fixture.h"

namespace {

struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(IdValueForms, OuterWhiteSpaceAndSplitting) {
  qvtest::EvalDoc d(
      "<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED><!ATTLIST f to IDREF #IMPLIED refs IDREFS #IMPLIED>]>"
      "<r><d xml:id=' x1 '>one</d><d xml:id='x2'>two</d><e k='a'/><e k='b'/>"
      "<f to='a'/><f refs='a b'/></r>");
  const TextCase cases[] = {
      {"string(id('x1'))", "one"},
      {"string-join(id('x2 x1')/string(), ',')", "one,two"},
      {"string-join(id(' x1 ')/string(), ',')", "one"},
      {"count(id('a b'))", "2"},
      // idref(): one value per item, its outer white space aside.
      {"count(idref('a'))", "2"},
      {"count(idref(' a '))", "2"},
      {"count(idref('a b'))", "0"},
      {"count(idref(('a b', 'b')))", "1"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

}  // namespace
