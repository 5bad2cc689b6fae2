// document-node() and namespace-node() as node tests in paths: on their
// axes, after a slash (where a name and "(" would be a call) and at the
// start of an expression; an abbreviated namespace-node() step is on the
// namespace axis (XPath 3.1 §3.3.5). Both the tree walker and the public
// entry point answer each row.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

struct Row {
  const char *expr;
  const char *expected;
};

void check_rows(const char *xml, const Row *rows, size_t count) {
  xptest::DocPtr doc = xptest::parse(xml);
  ASSERT_NE(doc, nullptr);
  evaltest::Evaluator walker(doc.get());
  for (size_t i = 0; i < count; ++i) {
    const Row &row = rows[i];
    EXPECT_EQ(evaltest::text(walker.run(row.expr).get()), row.expected) << "tree walker: " << row.expr;
    // The expressions bind p as the documents do.
    const char *const pairs[] = {"p", "urn:p"};
    QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
    xptest::ResultPtr r(quorvel_xpath_eval_ns(doc.get(), nullptr, row.expr, ns));
    quorvel_xpath_ns_set_free(ns);
    xptest::StringPtr s(r ? quorvel_xpath_result_string(r.get()) : nullptr);
    EXPECT_STREQ(s ? s.get() : "<null>", row.expected) << "public: " << row.expr;
  }
}

TEST(DocumentNamespaceKindTests, DocumentNodeOnEveryForm) {
  const Row rows[] = {
      {"count(//x/ancestor::document-node())", "1"},
      {"count(//x/ancestor::document-node()[1])", "1"},
      {"count(//x/ancestor-or-self::node()/self::document-node())", "1"},
      {"count(/self::document-node())", "1"},
      {"count(self::document-node())", "1"},
      {"count(/document-node())", "0"},           // the document node is no child
      {"count(document-node())", "0"},
      {"count(//node()/self::document-node())", "0"},
      {"count(/self::document-node(element(r)))", "1"},
      {"count(/self::document-node(element(*)))", "1"},
      {"count(/self::document-node(element(x)))", "0"},
      {"count(/self::document-node(element(p:r)))", "0"},
      {"count(//x/ancestor::document-node(element(r))/r/x)", "2"},
  };
  check_rows("<r xmlns:p='urn:p'><x>t</x><x/></r>", rows, std::size(rows));
}

TEST(DocumentNamespaceKindTests, DocumentElementNamesTakePrefixes) {
  const Row rows[] = {
      {"count(/self::document-node(element(p:r)))", "1"},
      {"count(/self::document-node(element(r)))", "0"},
  };
  check_rows("<p:r xmlns:p='urn:p'/>", rows, std::size(rows));
}

TEST(DocumentNamespaceKindTests, NamespaceNodeSelectsOnTheNamespaceAxis) {
  const Row rows[] = {
      {"count(//x/namespace-node())", "3"},  // xml, p and q
      {"count(//x/namespace::namespace-node())", "3"},
      {"count(//x/child::namespace-node())", "0"},
      {"count(//x/self::namespace-node())", "0"},
      {"count(//x/namespace::node()/self::namespace-node())", "3"},
      {"string(//x/namespace-node()[name() = 'q'])", "urn:q"},
      {"count(//x/namespace-node()/parent::x)", "1"},
      {"count(//x/(namespace-node() | @*))", "4"},
  };
  check_rows("<r xmlns:p='urn:p'><x xmlns:q='urn:q' a='1'/></r>", rows, std::size(rows));
}

}  // namespace
