// Q{uri}* (XPath 3.1 §3.3.2.2): a wildcard over the local names of one
// namespace, written with the URI itself, on the child, descendant and
// attribute axes; Q{}* takes the names in no namespace. Counts agree with
// Saxon-HE on the same document.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

struct Count {
  const char *expression;
  double expected;
};

constexpr Count kCounts[] = {
    {"count(//Q{urn:a}*)", 2},
    {"count(//Q{}*)", 2},
    {"count(//@Q{urn:a}*)", 1},
    {"count(//@Q{}*)", 1},
    {"count(//attribute::Q{urn:a}*)", 1},
    {"count(/*/Q{urn:a}*[1])", 1},
    {"count(//Q{http://example.com/a/b}*)", 1},  // a URI with slashes
    {"count(//Q{urn:none}*)", 0},
    {"count(//Q{urn:a}z | //Q{urn:a}*)", 2},
};

TEST(BracedWildcard, SelectsTheNamesOfOneNamespace) {
  auto doc = xptest::parse(
      "<r xmlns:a='urn:a'><a:x a:at='1' at='2'/><y/><a:z/><s xmlns='http://example.com/a/b'/></r>");
  ASSERT_TRUE(doc);
  for (const Count &c : kCounts) {
    QuorvelXPathResult *r = quorvel_xpath_eval(doc.get(), nullptr, c.expression);
    ASSERT_NE(r, nullptr) << c.expression << ": " << quorvel_document_last_error(doc.get());
    EXPECT_EQ(quorvel_xpath_result_number(r), c.expected) << c.expression;
    quorvel_xpath_result_free(r);
  }
}

}  // namespace
