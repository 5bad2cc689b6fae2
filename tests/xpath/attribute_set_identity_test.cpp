// except and intersect know attribute and namespace nodes, which every
// step makes afresh, by their element and name: generated documents with
// many elements sharing attribute names (some in namespaces) checked
// against the same selection written as a predicate.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "forms_fixture.h"

namespace {

// Elements with attributes drawn from a few names, some in one of two
// namespaces, under scopes declaring prefixes.
std::string generated_document(unsigned seed) {
  std::mt19937 random(seed);
  const char *names[] = {"a", "b", "c", "p:a", "q:a", "p:b"};
  std::string xml = "<r xmlns:p='urn:p' xmlns:q='urn:q'>";
  for (int i = 0; i < 120; ++i) {
    xml += i % 7 == 0 ? "<e xmlns:s='urn:s'" : "<e";
    for (int n = 0; n < 6; ++n)
      if (random() % 2 == 0) xml += std::string(" ") + names[n] + "='" + std::to_string(random() % 5) + "'";
    xml += "/>";
  }
  return xml + "</r>";
}

struct Pair {
  const char *set_operation;
  const char *predicate;  // the same selection as a filter
};

TEST(AttributeSetIdentity, MatchesThePredicateForm) {
  const Pair pairs[] = {
      {"count(//e/@* except //e/@b)", "count(//e/@*[name() != 'b'])"},
      {"count(//e/@* intersect //e/@b)", "count(//e/@b)"},
      {"count(//e/@* except //e/@*:a)", "count(//e/@*[local-name() != 'a'])"},
      {"count(//e/@* intersect //e/@Q{urn:p}a)", "count(//e/@*[local-name() = 'a' and namespace-uri() = 'urn:p'])"},
      {"count(//e/@* except //e[@c = '1']/@*)", "count(//e[not(@c = '1')]/@*)"},
      {"count(//e/@* except //e/@*[. = '2'])", "count(//e/@*[. != '2'])"},
      {"count((//e/@* except //e/@a) intersect //e/@*[. = '3'])", "count(//e/@*[name() != 'a'][. = '3'])"},
      {"count(//e/namespace::* except //e/namespace::s)", "count(//e/namespace::*[name() != 's'])"},
      {"count(//e/namespace::* intersect //e/namespace::p)", "count(//e/namespace::p)"},
      {"count(//e/namespace::* except //e/@*)", "count(//e/namespace::*)"},
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    xptest::DocPtr doc = xptest::parse(generated_document(seed).c_str());
    for (const Pair &pair : pairs) {
      const std::string expected = formstest::eval(doc.get(), pair.predicate);
      EXPECT_NE(expected.rfind("NULL", 0), 0u) << pair.predicate;
      EXPECT_EQ(formstest::eval(doc.get(), pair.set_operation), expected) << pair.set_operation << " seed " << seed;
    }
  }
}

}  // namespace
