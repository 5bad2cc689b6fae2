// The xs: constructor functions: copies that only mark their type, and the
// numeric and boolean constructors that check the lexical form.
#include <gtest/gtest.h>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

TEST(ConstructorFunctions, ValuesTable) {
  EvalDoc d("<r><n>42</n></r>");
  const Case cases[] = {
      // The constructors of the typed families are casts.
      {"xs:date('2021-13-45')", "<null: FORG0001: '2021-13-45' is not a valid xs:date>"},
      {"xs:date(xs:dateTime('2000-01-02T10:00:00Z'))", "xs:date:2000-01-02Z"},
      {"xs:gMonth(xs:date('2000-01-02'))", "xs:gMonth:--01"},
      {"xs:hexBinary(' 0a1f ')", "xs:hexBinary:0A1F"},
      {"xs:base64Binary(xs:hexBinary('0A1F'))", "xs:base64Binary:Ch8="},
      {"xs:yearMonthDuration(xs:duration('P1Y2M3D'))", "xs:yearMonthDuration:P1Y2M"},
      {"xs:gYear(true())", "<null: XPTY0004: a value of type xs:boolean cannot be cast to xs:gYear>"},
      {"xs:dateTime(())", ""},
      {"xs:NCName('a b')", "<null: FORG0001: 'a b' is not a valid xs:NCName>"},
      {"xs:NCName(' ab ')", "xs:NCName:ab"},
      // A constructor function takes xs:anyAtomicType? and returns its
      // type (XPath 3.1 §3.18.3): the empty sequence stays empty.
      {"xs:string(())", ""},
      {"xs:string(/r/n)", "xs:string:42"},
      {"xs:time('24:00:00')", "xs:time:00:00:00"},
      {"xs:time('23:59:60')", "<null: FORG0001: '23:59:60' is not a valid xs:time>"},
      // A constructor function takes one argument.
      {"xs:QName('urn:x', 'p:n')", "<null: XPST0017: Unknown function xs:QName#2 (xs:QName takes 1 argument)>"},
      {"xs:gYear('2020')", "xs:gYear:2020"},
      {"xs:dayTimeDuration('PT1H')", "xs:dayTimeDuration:PT1H"},
      {"xs:boolean(' true ')", "untyped:true"},
      {"xs:boolean('0')", "untyped:false"},
      {"xs:boolean(0.0)", "untyped:false"},
      {"xs:boolean(number('NaN'))", "untyped:false"},
      // A node's typed value is read in the lexical space of xs:boolean.
      {"xs:boolean(/r/n)", "<null: FORG0001: '42' is not a valid xs:boolean>"},
      {"xs:integer(' 42 ')", "untyped:42"},
      {"xs:integer('+7')", "untyped:7"},
      {"xs:integer(4.7)", "untyped:4"},
      {"xs:integer(-4.7)", "untyped:-4"},
      {"xs:double('1e3')", "xs:double:1000"},
      // Doubles are written in the canonical form of XPath 3.1 ("-INF", not
      // the XPath 1.0 "-Infinity").
      {"xs:double(' -INF ')", "xs:double:-INF"},
      {"xs:byte('127')", "xs:byte:127"},
      {"xs:byte('-128')", "xs:byte:-128"},
      {"xs:unsignedInt('4294967295')", "xs:unsignedInt:4294967295"},
      {"xs:long('-9223372036854775808')", "xs:long:-9223372036854775808"},
      {"xs:negativeInteger(-1)", "xs:negativeInteger:-1"},
      {"xs:decimal('-007.500')", "xs:decimal:-7.5"},
      {"xs:decimal(' .5 ')", "xs:decimal:0.5"},
      {"xs:decimal('5.')", "xs:decimal:5"},
      {"xs:decimal('-0.0')", "xs:decimal:0"},
      {"xs:decimal('12')", "xs:decimal:12"},
      {"xs:decimal('99999999999999999999')", "xs:decimal:99999999999999999999"},
      {"xs:decimal('0.123456789012345678901')", "xs:decimal:0.123456789012345678901"},
      {"xs:decimal(2.5)", "xs:decimal:2.5"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
  // Beyond 64 bits xs:integer keeps every digit (it used to round to a
  // double); xs:float keeps single precision.
  EXPECT_EQ(d.str("xs:integer('99999999999999999999')"), "99999999999999999999");
  EXPECT_EQ(d.str("xs:integer(1e19)"), "10000000000000000000");
  EXPECT_EQ(d.str("xs:integer('9223372036854775807')"), "9223372036854775807");
  EXPECT_EQ(d.num("xs:float('0.1')"), static_cast<double>(0.1f));
  EXPECT_EQ(d.str("xs:float('0.1') instance of xs:float"), "true");
}

TEST(ConstructorFunctions, FailuresTable) {
  EvalDoc d("<r/>");
  const Case cases[] = {
      {"xs:byte('128')", "Value out of range for xs:byte"},
      {"xs:byte(-129)", "Value out of range for xs:byte"},
      {"xs:unsignedByte('-1')", "Value out of range for xs:unsignedByte"},
      {"xs:positiveInteger(0)", "Value out of range for xs:positiveInteger"},
      {"xs:int(number('NaN'))", "Value out of range for xs:int"},
      {"xs:long(1e19)", "Value out of range for xs:long"},
      {"xs:unsignedLong('18446744073709551616')", "Value out of range for xs:unsignedLong"},
      {"xs:short('1.0')", "Invalid lexical form for xs:short"},
      {"xs:short('')", "Invalid lexical form for xs:short"},
      {"xs:short('0000000000000000000000000000000000000001')", "Invalid lexical form for xs:short"},
      {"xs:boolean('TRUE')", "Cannot cast 'TRUE' to xs:boolean"},
      {"xs:boolean(' yes ')", "Cannot cast ' yes ' to xs:boolean"},
      {"xs:integer('4.0')", "Invalid lexical form for xs:integer"},
      {"xs:integer('')", "Invalid lexical form for xs:integer"},
      {"xs:double('')", "Invalid lexical form for xs:double"},
      {"xs:double('abc')", "Invalid lexical form for xs:double"},
      {"xs:float('1x')", "Invalid lexical form for xs:double"},
      {"xs:decimal('abc')", "FORG0001: Invalid lexical form for xs:decimal: 'abc'"},
      // The decimal lexical space has no exponent.
      {"xs:decimal('1e3')", "FORG0001: Invalid lexical form for xs:decimal: '1e3'"},
      {"xs:decimal('INF')", "FORG0001: Invalid lexical form for xs:decimal: 'INF'"},
      {"xs:decimal(xs:double('NaN'))", "FOCA0002: Cannot cast NaN to xs:decimal"},
      // A failed argument fails a copy constructor too.
      {"xs:date(xs:integer('x'))", "Invalid lexical form for xs:integer"},
  };
  for (const Case &c : cases) EXPECT_EQ(d.failure(c.expr), c.expected) << c.expr;
  std::string long_number(120, '1');
  EXPECT_EQ(d.failure(("xs:double('" + long_number + "')").c_str()), "Invalid lexical form for xs:double");
}

TEST(ConstructorFunctions, SurviveAllocationFailures) {
  EvalDoc d("<r/>");
  const char *exprs[] = {"xs:decimal('-007.500')", "xs:date('2020-01-01')", "xs:byte('12')", "xs:boolean('1')"};
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
