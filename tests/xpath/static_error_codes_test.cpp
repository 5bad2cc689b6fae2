// Static errors found before evaluation, with the codes XPath 3.1 gives
// them: a comparison chained without parentheses is XPST0003 from XPath
// 2.0 on (the XPath 1.0 grammar chains it), a function name with an
// unbound prefix XPST0081 (and so is a name test's, in XPath 1.0 too, as
// libxml2 has it), and an unknown function or arity XPST0017 in a branch
// that is never taken too.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

// The first item's text, or "ERR" and the code of the message.
std::string outcome(QuorvelDocument *doc, const char *expr, int version) {
  int status = 0;
  xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expr, version, &status));
  if (r == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    return "ERR " + std::string(message != nullptr ? message : "").substr(0, 8);
  }
  char *text = quorvel_xpath_result_count(r.get()) == 0 && quorvel_xpath_result_type(r.get()) == QUORVEL_XPATH_NODESET
                   ? nullptr
                   : quorvel_xpath_result_string(r.get());
  std::string out = text != nullptr ? text : "";
  quorvel_free_string(text);
  return out;
}

struct Row {
  const char *expr;
  const char *v31;  // answer under quorvel_xpath_eval
  const char *v10;  // answer in the XPath 1.0 mode; NULL: not XPath 1.0 syntax
};

TEST(StaticErrorCodes, ChainedComparisonsAndNames) {
  xptest::DocPtr doc = xptest::parse("<r><a>1</a><a>2</a></r>");
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      {"1 = 1 = true()", "ERR XPST0003", "true"},
      {"3 > 2 > 1", "ERR XPST0003", "false"},
      {"3 > 2 = 1", "ERR XPST0003", "true"},
      {"1 != 2 != 3", "ERR XPST0003", "false"},
      {"count(/r/a) = 2 = true()", "ERR XPST0003", "true"},
      {"if (false()) then 1 = 1 = 1 else 0", "ERR XPST0003", nullptr},
      {"1 eq 1 eq true()", "ERR XPST0003", nullptr},
      {"(1 = 1) = true()", "true", "true"},
      {"1 = (1 = true())", "ERR XPTY0004", "true"},
      {"(3 > 2) > 1", "ERR XPTY0004", "false"},
      {"((1 = 1)) = true()", "true", "true"},
      {"/r/a[. = 1] = 1", "true", "true"},
      {"/r/a[. > 1] > 1", "true", "true"},
      {"1 = 1 and 2 = 2", "true", "true"},
      {"1 < 2 or 2 > 3", "true", "true"},
      {"foo:concat('a', 'b')", "ERR XPST0081", nullptr},
      {"if (false()) then foo:bar() else 1", "ERR XPST0081", nullptr},
      {"fn:concat('a', 'b')", "ab", nullptr},
      {"Q{http://www.w3.org/2005/xpath-functions}concat('a', 'b')", "ab", nullptr},
      {"nosuch(1)", "ERR XPST0017", nullptr},
      {"if (false()) then nosuch(1) else 1", "ERR XPST0017", nullptr},
      {"if (false()) then concat(1) else 1", "ERR XPST0017", nullptr},
      {"if (false()) then fn:nosuch#2 else 1", "ERR XPST0017", nullptr},
      {"/foo:r", "ERR XPST0081", "ERR XPST0081"},
      {"count(/r[false()]/foo:*)", "ERR XPST0081", "ERR XPST0081"},
      {"/r/@foo:id", "ERR XPST0081", "ERR XPST0081"},
      {"/r/xmlns:a", "ERR XPST0081", "ERR XPST0081"},
      {"if (false()) then /r/element(foo:a) else 1", "ERR XPST0081", nullptr},
      {"count(/r/attribute(foo:a))", "ERR XPST0081", nullptr},
      {"count(/r/*:a)", "2", nullptr},
      {"count(/r/@xml:lang)", "0", "0"},
      {"count(/Q{}r/a)", "2", nullptr},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(outcome(doc.get(), row.expr, 31), row.v31) << row.expr;
    if (row.v10 != nullptr) {
      EXPECT_EQ(outcome(doc.get(), row.expr, 1), row.v10) << row.expr << " (XPath 1.0)";
    }
  }
}

// A prefix the caller binds in a namespace set passes the check, and the
// name test then selects by namespace URI.
TEST(StaticErrorCodes, NameTestPrefixesBoundByTheCaller) {
  xptest::DocPtr doc = xptest::parse("<r xmlns:p='urn:p'><p:a/><a/></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_NE(ns, nullptr);
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "q", "urn:p"), 0);
  xptest::ResultPtr bound(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "count(/r/q:a)", ns, 31, nullptr));
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(quorvel_xpath_result_number(bound.get()), 1);
  // The document's own prefix is not bound for the expression.
  xptest::ResultPtr unbound(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "count(/r/p:a)", ns, 31, nullptr));
  EXPECT_EQ(unbound, nullptr);
  const char *message = quorvel_document_last_error(doc.get());
  EXPECT_EQ(std::string(message != nullptr ? message : "").substr(0, 8), "XPST0081");
  quorvel_xpath_ns_set_free(ns);
}

}  // namespace
