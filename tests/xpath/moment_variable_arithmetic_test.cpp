// Dates, times and durations bound to variables take part in arithmetic as
// the literals do, and a shifted date, dateTime or time keeps its type.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

// Failures come back as text of the form "<error: ...>", so a case that does not evaluate shows up
// as an ordinary mismatch with its message. A missing message becomes an empty one, because a
// std::string cannot be built from a null pointer.
std::string evaluate(QuorvelDocument *doc, const char *expr) {
  QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, expr);
  if (r == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    return std::string("<error: ") + (message != nullptr ? message : "") + ">";
  }
  char *text = quorvel_xpath_result_string(r);
  std::string out = text != nullptr ? text : "<null>";
  // The text was copied into `out` above, so both the string and the result can be released before
  // returning; each has its own free function.
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
  return out;
}

TEST(MomentVariableArithmetic, VariablesActAsTheirValues) {
  QuorvelDocument *doc = quorvel_document_create();
  ASSERT_NE(doc, nullptr);
  // Month steps end on the last day of a shorter month: 2004-01-31 plus P1M is 2004-02-29. The
  // product is taken before the sum, so $p * 3 adds three months at once. Times wrap round the
  // day: 10:00 less 36 hours is 26 hours before midnight, which reads 22:00.
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"let $d := xs:date('2004-01-31') return string($d + xs:yearMonthDuration('P1M'))", "2004-02-29"},
      {"let $d := xs:date('2004-01-31') return string($d + xs:dayTimeDuration('P1D'))", "2004-02-01"},
      {"let $p := xs:dayTimeDuration('P1D') return string(xs:date('2004-01-01') + $p)", "2004-01-02"},
      {"let $d := xs:date('2004-01-01'), $p := xs:yearMonthDuration('P1M') return string($d + $p * 3)",
       "2004-04-01"},
      {"let $t := xs:dateTime('2000-01-01T00:00:00Z'), $p := xs:dayTimeDuration('PT36H') return string($t - $p)",
       "1999-12-30T12:00:00Z"},
      {"let $t := xs:time('10:00:00'), $p := xs:dayTimeDuration('PT36H') return string($t - $p)", "22:00:00"},
      {"let $p := xs:dayTimeDuration('P1D') return string($p * 2)", "P2D"},
      {"string-join(for $i in 1 to 3 return string(xs:date('2000-01-31') + xs:yearMonthDuration('P1M') * $i), ' ')",
       "2000-02-29 2000-03-31 2000-04-30"},
      {"(xs:date('2000-01-01') + xs:dayTimeDuration('P1D')) instance of xs:date", "true"},
      {"let $d := xs:dateTime('2000-01-01T00:00:00') return ($d + xs:dayTimeDuration('P1D')) instance of xs:dateTime",
       "true"},
      {"(xs:time('10:00:00') - xs:dayTimeDuration('PT1H')) instance of xs:time", "true"},
      {"let $d := xs:date('2006-01-30') return format-date($d + xs:dayTimeDuration('P1D'), '[FNn] [D1o]')",
       "Tuesday 31st"},
  };
  // One document serves every case. EXPECT_EQ carries on after a mismatch, so the remaining cases
  // still run and the free below is reached.
  for (const auto &c : cases) EXPECT_EQ(evaluate(doc, c.expr), c.expected) << c.expr;
  quorvel_document_free(doc);
}

}  // namespace
