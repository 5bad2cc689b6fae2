// Path steps beyond axis steps: `*:name` (any namespace), parenthesised
// expressions and variables as steps (`a/(b, @c)`, `a/$v`), whose nodes
// come in document order without repeats. Generated documents check each
// form against an equivalent written with XPath 1.0 steps.
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "support/seeded_rng.h"

namespace {

using formstest::Case;
using formstest::eval;

TEST(PathExpressionSteps, Table) {
  xptest::DocPtr doc = xptest::parse(
      "<r xmlns:p='urn:p' xmlns:q='urn:q' a='1'><x b='2'/><p:x p:b='3'/><q:y/><y><x/></y></r>");
  const Case cases[] = {
      {"count(/r/*:x)", "2"},
      {"count(//*:x)", "3"},
      {"count(/r/child::*:y)", "2"},
      {"count(/r/descendant::*:x)", "3"},
      {"count(//@*:b)", "2"},
      {"count(/r/*:nothing)", "0"},
      {"count(/r/*:x[2])", "1"},
      {"2 *3", "6"},
      {"count(/r/(x, @a))", "2"},
      {"count(/*/(*))", "4"},
      {"count(/r/*/(..))", "1"},
      {"count(//x/(/r/y))", "1"},
      // The predicate belongs to the step: the first of (y, x) for each r.
      {"name(/r/(y, x)[1])", "y"},
      {"name((/r/(y, x))[1])", "x"},
      {"count(/r/(x | y)/(@*, *))", "2"},
      {"let $v := 7 return /r/$v", "N7"},
      {"string-join(/r/*/string(name()), ',')", "x,p:x,q:y,y"},
      {"/r/*/(if (name() = 'x') then . else 's')",
       "NULL: XPTY0018: a path step gives both nodes and atomic values"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// Child, attribute and self steps from a set that came from such steps keep
// its order unsorted; from nested, repeated or unordered sets they sort.
TEST(PathExpressionSteps, StepsGiveDocumentOrderWhateverTheirInput) {
  xptest::DocPtr doc = xptest::parse(
      "<r><a id='a1'><a id='a2'><b id='b1'/></a><b id='b2' k='1'/></a><a id='a3' k='2'><b id='b3'/></a></r>");
  const Case cases[] = {
      {"string-join(/r/a/b/@id, ',')", "b2,b3"},
      {"string-join(/r/a/a/b/@id, ',')", "b1"},
      {"string-join(/r/a/self::a/b/@id, ',')", "b2,b3"},
      {"string-join(/r/a/@*, ',')", "a1,a3,2"},
      {"string-join(//a/b/@id, ',')", "b1,b2,b3"},
      {"string-join(/r/descendant::a/b/@id, ',')", "b1,b2,b3"},
      {"string-join(/r/a/descendant-or-self::a/b/@id, ',')", "b1,b2,b3"},
      {"string-join(//a/@id, ',')", "a1,a2,a3"},
      {"string-join(//b/../@id, ',')", "a1,a2,a3"},
      {"string-join((//b, //a)/@id, ',')", "a1,a2,b1,b2,a3,b3"},
      {"string-join((/r/a[2], /r/a[1])/b/@id, ',')", "b2,b3"},
      {"string-join((/r/a, /r/a)/b/@id, ',')", "b2,b3"},
      {"string-join((//b)[1]/ancestor::a/b/@id, ',')", "b1,b2"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// Generated trees of elements in three namespaces (or none) with repeated
// local names.
std::string generated_tree(qv_test::Rng &rng) {
  const char *names[] = {"a", "p:a", "q:a", "b", "p:b", "c"};
  std::string xml = "<root xmlns:p='urn:p' xmlns:q='urn:q'>";
  int depth = 0;
  for (int i = 0; i < 40; ++i) {
    size_t action = rng.below(3);
    if (action == 0 && depth > 0) {
      xml += "</n>";
      --depth;
    } else if (action == 1) {
      xml += "<n>";
      ++depth;
    } else {
      const char *name = rng.pick(names);
      xml += std::string("<") + name + " p:k='1' k='2'/>";
    }
  }
  while (depth-- > 0) xml += "</n>";
  return xml + "</root>";
}

TEST(PathExpressionSteps, GeneratedAgainstAxisSteps) {
  qv_test::Rng rng{2024};
  const Case pairs[] = {
      {"count(//*:a)", "count(//*[local-name() = 'a'])"},
      {"count(//n/*:b)", "count(//n/*[local-name() = 'b'])"},
      {"count(//@*:k)", "count(//@*[local-name() = 'k'])"},
      {"count(//*:a/(..))", "count(//*[local-name() = 'a']/..)"},
      {"count(//n/(*, @*))", "count(//n/* | //n/@*)"},
      {"count(//*/(ancestor::n))", "count(//*/ancestor::n)"},
      {"string-join(//*:b/(..)/name(), ',')", "string-join(//*[local-name() = 'b']/../name(), ',')"},
  };
  for (int round = 0; round < 40; ++round) {
    std::string xml = generated_tree(rng);
    xptest::DocPtr doc = xptest::parse(xml.c_str());
    ASSERT_TRUE(doc) << xml;
    for (const Case &pair : pairs)
      EXPECT_EQ(eval(doc.get(), pair.expression), eval(doc.get(), pair.expected)) << pair.expression << "\n" << xml;
  }
}

}  // namespace
