// serialize() with the adaptive method writes each item so its type shows
// (Serialization 3.1 §10), and the markup methods refuse maps, arrays and
// functions (SENR0001) instead of writing the library's internal texts.
// The expected forms are Saxon-HE's; the one kept difference: Saxon writes
// negative zero as "-0.0e-1", where the exponent form of -0 is "-0.0e0".
#include <gtest/gtest.h>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;

struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(SerializeAdaptive, EachItemShowsItsType) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"map{'a': 1, 'b': (1, 2)}", "map{\"a\":1,\"b\":(1,2)}"},
      {"[1, 'x', ()]", "[1,\"x\",()]"},
      {"'q\"s'", "\"q\"\"s\""},
      {"xs:untypedAtomic('u')", "\"u\""},
      {"xs:anyURI('http://a')", "\"http://a\""},
      {"true()", "true()"},
      {"1.5e0", "1.5e0"},
      {"1e10", "1.0e10"},
      {"123.25e0", "1.2325e2"},
      {"0.001e0", "1.0e-3"},
      {"-0e0", "-0.0e0"},
      {"xs:double('NaN')", "NaN"},
      {"xs:double('-INF')", "-INF"},
      {"1.50", "1.5"},
      {"3", "3"},
      {"xs:float(2)", "xs:float(\"2\")"},
      {"[xs:date('2020-01-01')]", "[xs:date(\"2020-01-01\")]"},
      {"[xs:duration('P1D')]", "[xs:duration(\"P1D\")]"},
      {"[xs:hexBinary('0A')]", "[xs:hexBinary(\"0A\")]"},
      {"[QName('urn:x', 'p:l')]", "[Q{urn:x}l]"},
      {"[[]]", "[[]]"},
      {"map{}", "map{}"},
      {"map{'k': map{'n': [1, [2, [3]]]}}", "map{\"k\":map{\"n\":[1,[2,[3]]]}}"},
      {"abs#1", "abs#1"},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(d.str((std::string("serialize(") + c.expr + ", map{'method': 'adaptive'})").c_str()), c.expected) << c.expr;
  // Items are separated by a line feed; nodes keep their markup.
  EXPECT_EQ(d.str("serialize((1, 2, [3]), map{'method': 'adaptive'})"), "1\n2\n[3]");
  EXPECT_EQ(d.str("serialize((/r, /r/@missing, 'x'), map{'method': 'adaptive'})"), "<r/>\n\"x\"");
}

TEST(SerializeAdaptive, MarkupMethodsRefuseMapsArraysAndFunctions) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "serialize(map{'a': 1})",
      "serialize([1])",
      "serialize((1, [2]), map{'method': 'text'})",
      "serialize(abs#1, map{'method': 'xml'})",
      "serialize(map{}, map{'method': 'html'})",
  };
  for (const char *expr : exprs) EXPECT_NE(d.failure(expr).find("SENR0001"), std::string::npos) << expr;
}

}  // namespace
