// Failures of queries: a failed argument fails the call and the query, and
// every NULL from parsing or evaluating leaves a message in the thread's
// last-error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "string_eval.h"

namespace {

constexpr const char kDoc[] = "<r><i id='1'/><i id='2'/></r>";

struct Doc {
  Doc() { doc = quorvel_parse_string(kDoc, std::strlen(kDoc), nullptr); }
  ~Doc() { quorvel_document_free(doc); }
  QuorvelDocument *doc = nullptr;
};

std::string eval(QuorvelDocument *doc, const std::string &text) { return xqtest::string_eval(doc, text); }

TEST(XQueryFailures, AFailedArgumentFailsTheCallAndTheQuery) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const char *const queries[] = {
      // past the recursion limit inside an argument
      "declare function local:g($s) { $s }; declare function local:f($n) { if ($n = 0) then 'bottom' "
      "else local:g(local:f($n - 1)) }; local:f(300)",
      // past the limit inside element content
      "declare function local:f($n) { if ($n = 0) then 'bottom' else <e>{local:f($n - 1)}</e> }; local:f(300)",
      "declare function local:g($s) { $s }; local:g(xs:integer('x'))",
      "<r>{ xs:integer('x') }</r>",
  };
  for (const char *q : queries) {
    std::string got = eval(d.doc, q);
    EXPECT_EQ(got.rfind("NULL: ", 0), 0u) << q << " gave " << got;
    EXPECT_GT(got.size(), std::strlen("NULL: ")) << q;
  }
  // Within the limit the answer is whole.
  EXPECT_EQ(eval(d.doc, "declare function local:f($n) { if ($n = 0) then 'bottom' else <e>{local:f($n - 1)}</e> }; "
                        "count(local:f(100)//e) || ' ' || string(local:f(100))"),
            "99 bottom");
  // Arguments keep their kinds.
  EXPECT_EQ(eval(d.doc, "declare function local:f($x) { $x instance of xs:date }; local:f(xs:date('2020-01-01'))"),
            "true");
}

TEST(XQueryFailures, EveryNullLeavesItsMessage) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const char *const refused[] = {"for $x in", "declare function local:f(", "<r>{ for $x in (1) }</r>", ")"};
  for (const char *q : refused) {
    EXPECT_EQ(quorvel_xquery_parse(q, std::strlen(q)), nullptr) << q;
    ASSERT_NE(quorvel_last_error(), nullptr) << q;
    EXPECT_NE(std::string(quorvel_last_error()), "") << q;
  }
  EXPECT_EQ(quorvel_xquery_parse(nullptr, 0), nullptr);
  EXPECT_NE(quorvel_last_error(), nullptr);
  const char *failing[] = {"xs:integer('9223372036854775807') idiv 0", "error()", "$undeclared"};
  for (const char *q : failing) {
    EXPECT_EQ(eval(d.doc, q).rfind("NULL: ", 0), 0u) << q;
    EXPECT_NE(eval(d.doc, q), "NULL: <none>") << q;
  }
  // Integers go on beyond 64 bits.
  EXPECT_EQ(eval(d.doc, "xs:integer('9223372036854775807') + 1"), "9223372036854775808");
  // An integer or decimal divided by zero fails; a double gives the IEEE answer.
  const struct {
    const char *query;
    const char *expected;
  } division[] = {
      {"for $d in (0, 1) return 1 div $d", "NULL: FOAR0001: Division by zero"},
      {"let $z := 0.0 return 2.5 mod $z", "NULL: FOAR0001: Division by zero"},
      {"sum(//i/@id ! xs:integer(.)) idiv 0", "NULL: FOAR0001: Division by zero"},
      {"string(1 div 0e0)", "INF"},
      {"string(xs:float(-1) div 0)", "-INF"},
      {"string(//i[1]/@id div 0)", "INF"},
  };
  for (const auto &c : division) EXPECT_EQ(eval(d.doc, c.query), c.expected) << c.query;
  QuorvelXQuery *query = quorvel_xquery_parse("1", 1);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(quorvel_xquery_eval(query, nullptr, nullptr), nullptr);
  EXPECT_NE(quorvel_last_error(), nullptr);
  quorvel_xquery_free(query);
  EXPECT_EQ(quorvel_xquery_eval(nullptr, d.doc, nullptr), nullptr);
  EXPECT_NE(quorvel_last_error(), nullptr);
}

// A call no function answers fails before evaluation with XPST0017, even in
// a branch never taken; declared functions, prolog namespaces and the
// standard library are known.
TEST(XQueryFailures, UnknownFunctionsFailBeforeEvaluation) {
  Doc d;
  ASSERT_NE(d.doc, nullptr);
  const struct {
    const char *query;
    const char *expected;  // exact answer, or the code a NULL's message holds
  } cases[] = {
      {"if (1 = 2) then nope() else 'x'", "XPST0017"},
      {"if (1 = 2) then count(1, 2) else 'x'", "XPST0017"},
      {"declare function local:f($a) { $a }; if (false()) then local:f(1, 2) else 'x'", "XPST0017"},
      {"declare function local:f($a) { if ($a) then local:g() else 'y' }; 'x'", "XPST0017"},
      {"declare function local:f($a) { $a }; local:f('x')", "x"},
      {"declare function local:f($a) { if ($a = 0) then 'x' else local:f($a - 1) }; local:f(3)", "x"},
      {"if (1 = 2) then fn:count(()) else string-join(('x'), '')", "x"},
      {"declare namespace m = 'http://www.w3.org/2005/xpath-functions/math'; string(m:pi() > 3)", "true"},
      {"count(function-lookup(xs:QName('fn:nope'), 1))", "0"},
  };
  for (const auto &c : cases) {
    std::string got = eval(d.doc, c.query);
    if (std::strncmp(c.expected, "XPST", 4) == 0) {
      EXPECT_EQ(got.rfind("NULL: ", 0), 0u) << c.query << " gave " << got;
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.query << " gave " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.query;
    }
  }
}

}  // namespace
