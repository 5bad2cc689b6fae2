// xs:QName in a query: an unprefixed name takes the default element
// namespace the prolog declares (XPath 3.1 §3.14.2, casting to xs:QName
// uses the static context's namespaces), a prefix resolves against the
// prolog's declarations, and the constructor's other rules hold in queries.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

TEST(ConstructorDefaultNamespace, QNamesAndEmptyArguments) {
  xqtest::Document doc = xqtest::parse("<r/>");
  const struct {
    const char *query;
    const char *expected;
  } cases[] = {
      {"declare default element namespace 'urn:d'; namespace-uri-from-QName(xs:QName('ncname'))", "string:urn:d"},
      {"namespace-uri-from-QName(xs:QName('ncname'))", "string:"},
      {"declare namespace p = 'urn:p'; namespace-uri-from-QName(xs:QName('p:n'))", "string:urn:p"},
      {"declare default element namespace 'urn:d'; namespace-uri-from-QName('ncname' cast as xs:QName)", "string:urn:d"},
      {"count(xs:integer(()))", "number:0"},
      {"xs:decimal((1, 2))", "NULL"},
  };
  for (const auto &c : cases) EXPECT_EQ(xqtest::run(doc.get(), c.query), c.expected) << c.query;
}

}  // namespace
