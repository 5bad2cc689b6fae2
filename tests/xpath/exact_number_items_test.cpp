// Exact numbers where a double would round: integers and decimals compare
// exactly, an integer text beyond 64 bits casts to its exact value instead
// of landing on the nearest 64-bit value, the rounding functions give the
// empty sequence for the empty sequence, and integers held in arrays and
// maps keep every digit through floor, ceiling, round and abs.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "public_render.h"
#include "xpath_fixture.h"

namespace {

using xptest::adaptive_items;

TEST(ExactNumberItems, Table) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expr;
    const char *expected;
  } rows[] = {
      {"1.0000000000000000001 > 1", "true"},
      {"1.0000000000000000001 eq 1", "false"},
      {"1 lt 1.0000000000000000001", "true"},
      {"9007199254740993 = 9007199254740992", "false"},
      {"9007199254740993 gt 9007199254740992.5", "true"},
      {"xs:decimal('0.30000000000000000001') ne 0.3", "true"},
      {"1.5 = 1.50", "true"},
      {"'-9223372036854775809' cast as xs:integer", "-9223372036854775809"},
      {"'9223372036854775808' cast as xs:integer", "9223372036854775808"},
      {"xs:integer('-9223372036854775808')", "-9223372036854775808"},
      {"string(99999999999999999999)", "99999999999999999999"},
      {"99999999999999999999 + 1", "100000000000000000000"},
      {"99999999999999999999 eq 99999999999999999998", "false"},
      {"99999999999999999999 > 99999999999999999998.5", "true"},
      {"9223372036854775807 * 9223372036854775807", "85070591730234615847396907784232501249"},
      {"(1 to 30) => fold-left(1, function($a, $b) { $a * $b })", "265252859812191058636308480000000"},
      {"string(1000000000000000000000000000000000000000000 idiv 3)", "333333333333333333333333333333333333333333"},
      {"-1000000000000000000000000000000000000000001 mod 10", "-1"},
      {"abs(-9223372036854775808)", "9223372036854775808"},
      {"floor([99999999999999999999](1))", "99999999999999999999"},
      {"format-integer(12345678901234567890123, '#,##0')", "12,345,678,901,234,567,890,123"},
      {"xs:string(-xs:untypedAtomic('3') instance of xs:double)", "true"},
      {"(18446744073709551615 cast as xs:unsignedLong) instance of xs:unsignedLong", "true"},
      {"xs:long('-00009223372036854775808')", "-9223372036854775808"},
      {"floor(())", ""},
      {"ceiling(())", ""},
      {"round(())", ""},
      {"abs(())", ""},
      {"floor([9007199254740993](1))", "9007199254740993"},
      {"ceiling([9007199254740993](1))", "9007199254740993"},
      {"round(map{'k': 9007199254740993}('k'))", "9007199254740993"},
      {"abs([-9007199254740993](1))", "9007199254740993"},
      {"floor([2.5](1))", "2"},
      {"round([-2.5](1))", "-2"},
  };
  for (const auto &row : rows) EXPECT_EQ(adaptive_items(doc.get(), row.expr), row.expected) << row.expr;
  // In the XPath 1.0 mode the rounding functions keep NaN for no value.
  int status = 0;
  xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, "floor(/none)", 1, &status));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(quorvel_xpath_result_number(r.get()), quorvel_xpath_result_number(r.get()));
}

}  // namespace
