// The regular-expression, formatting, math and EXSLT functions with every
// allocation in turn failing: each evaluation fails cleanly or gives the
// full answer, and nothing leaks.
#include <gtest/gtest.h>

#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// One table of expressions is evaluated against a small document while allocations fail, each row
// giving the text its answer must have. Counts and booleans are compared as text too, such as "4"
// or "true".
struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(FunctionLibrary, UnderAllocationFailure) {
  EvalDoc d("<r><a>1</a><a>2</a><b>3</b></r>");
  // The str:, set: and math: rows need the EXSLT functions enabled on this document first, so a
  // failure here ends the test.
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // In the first row each 'bra' becomes '[r]', leaving 'a', 'cada' between. The set: rows count
  // nodes: three children less one b gives 2.
  const TextCase cases[] = {
      {"replace('abracadabra', 'b(r)a', '[$1]')", "a[r]cada[r]"},
      {"replace('<a><b>', '<.+?>', 'x')", "xx"},
      {"count(tokenize('a,b,,c', ','))", "4"},
      {"tokenize('a,b,,c', ',')[4]", "c"},
      {"matches('abc', '^a.c$')", "true"},
      {"string(analyze-string('2020-05', '(\\d+)-(\\d+)'))", "2020-05"},
      {"format-number(-1234567.891, '#,##0.00')", "-1,234,567.89"},
      {"format-integer(1999, 'I')", "MCMXCIX"},
      {"format-integer(123, 'w')", "one hundred twenty-three"},
      {"string(random-number-generator(1)?number) != ''", "true"},
      {"abs(-2)", "2"},
      {"str:replace('a-b', '-', '+')", "a+b"},
      {"count(str:tokenize('a,b', ','))", "2"},
      {"count(str:split('abc', ''))", "3"},
      {"str:concat(//a)", "12"},
      {"str:padding(3, 'x')", "xxx"},
      {"count(set:distinct((//a, //a)))", "2"},
      {"count(set:difference(/r/*, //b))", "2"},
      {"count(set:leading(/r/*, //b))", "2"},
      {"math:max(/r/*)", "3"},
  };
  for (const TextCase &c : cases) qvtest::check_eval_under_alloc_failures(d, c.expr, c.expected);
}

}  // namespace
