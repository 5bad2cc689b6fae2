// A value of a derived built-in type (xs:token, xs:NCName, xs:byte, ...)
// keeps that type wherever it goes: bound to a variable, kept in a
// sequence, filtered, reordered, passed to a function and returned, stored
// in a map or an array and read back, handed to a higher-order function,
// kept as a fold's accumulator. Every
// type is tried in every place, and against a sibling type it must not
// pass. Expected answers are those of XPath 3.1 (Saxon-HE gives the same).
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"

namespace {

using formstest::eval;

struct Derived {
  const char *value;    // an expression of the type
  const char *type;     // the type itself
  const char *base;     // a type it derives from
  const char *sibling;  // a type it neither is nor derives from
};

const Derived kDerived[] = {
    {"xs:normalizedString(' a ')", "xs:normalizedString", "xs:string", "xs:token"},
    {"xs:token('a')", "xs:token", "xs:normalizedString", "xs:language"},
    {"xs:language('en')", "xs:language", "xs:token", "xs:NMTOKEN"},
    {"xs:NMTOKEN('a-1')", "xs:NMTOKEN", "xs:token", "xs:Name"},
    {"xs:Name('a:b')", "xs:Name", "xs:token", "xs:NCName"},
    {"xs:NCName('a')", "xs:NCName", "xs:Name", "xs:ID"},
    {"xs:ID('a')", "xs:ID", "xs:NCName", "xs:IDREF"},
    {"xs:IDREF('a')", "xs:IDREF", "xs:NCName", "xs:ENTITY"},
    {"xs:ENTITY('a')", "xs:ENTITY", "xs:NCName", "xs:ID"},
    {"xs:long(5)", "xs:long", "xs:integer", "xs:int"},
    {"xs:int(5)", "xs:int", "xs:long", "xs:short"},
    {"xs:short(5)", "xs:short", "xs:int", "xs:byte"},
    {"xs:byte(5)", "xs:byte", "xs:short", "xs:unsignedByte"},
    {"xs:unsignedLong(5)", "xs:unsignedLong", "xs:nonNegativeInteger", "xs:long"},
    {"xs:unsignedInt(5)", "xs:unsignedInt", "xs:unsignedLong", "xs:int"},
    {"xs:unsignedShort(5)", "xs:unsignedShort", "xs:unsignedInt", "xs:short"},
    {"xs:unsignedByte(5)", "xs:unsignedByte", "xs:unsignedShort", "xs:byte"},
    {"xs:nonNegativeInteger(5)", "xs:nonNegativeInteger", "xs:integer", "xs:positiveInteger"},
    {"xs:positiveInteger(5)", "xs:positiveInteger", "xs:nonNegativeInteger", "xs:unsignedLong"},
    {"xs:nonPositiveInteger(-5)", "xs:nonPositiveInteger", "xs:integer", "xs:negativeInteger"},
    {"xs:negativeInteger(-5)", "xs:negativeInteger", "xs:nonPositiveInteger", "xs:long"},
    {"xs:dayTimeDuration('PT1H')", "xs:dayTimeDuration", "xs:duration", "xs:yearMonthDuration"},
    {"xs:yearMonthDuration('P1M')", "xs:yearMonthDuration", "xs:duration", "xs:dayTimeDuration"},
};

// Places a value travels through; V stands for the value.
const char *const kPlaces[] = {
    "V",
    "let $v := V return $v",
    "for $v in (V, 1) return $v",
    "(V, 1)[1]",
    "(1, V)[2]",
    "(V, 'x')[. instance of xs:anyAtomicType][1]",
    "head((V, 2))",
    "subsequence((1, V), 2)",
    "reverse((V, 1))[2]",
    "insert-before((1, 2), 1, V)[1]",
    "remove((1, V), 1)",
    "let $f := function($a) { $a } return $f(V)",
    "let $f := function($a) { ($a, 1) } return $f(V)[1]",
    "let $f := function() { V } return $f()",
    "if (true()) then V else ()",
    "(V treat as xs:anyAtomicType)",
    "(V, 1) ! .[1]",
    // Maps and arrays keep their values' types, through every way in and out.
    "map{'k': V}?k",
    "map{'k': V}('k')",
    "map{'k': (V, 1)}?k[1]",
    "map{'k': V}?*",
    "map:get(map:entry('k', V), 'k')",
    "map:merge((map:entry('k', V), map{'j': 1}))?k",
    "map:put(map{'k': V}, 'j', 1)?k",
    "map:remove(map{'k': V, 'j': 1}, 'j')?k",
    "map:merge((map{'k': (V, 1)}, map{'k': 2}), map{'duplicates': 'combine'})?k[1]",
    "[V]?1",
    "[(V, 1)]?1[1]",
    "array{V, 1}?1",
    "array:get([V, 2], 1)",
    "array:append([1], V)?2",
    "array:insert-before([1], 1, V)?1",
    "array:reverse([V, 1])?2",
    "array:sort([V])?1",
    "array:flatten([[V]])",
    "[V]?*",
    // Higher-order functions hand each item over as it is.
    "for-each(V, function($x) { $x })",
    "filter((V, 1), function($x) { true() })[1]",
    "fold-left(V, (), function($a, $x) { ($a, $x) })",
    "fold-left(1, V, function($a, $x) { $a })",
    "fold-right(V, (), function($x, $a) { ($x, $a) })",
    "for-each-pair(V, 1, function($a, $b) { $a })",
    "sort((V, V))[1]",
};

std::string place(const char *pattern, const char *value) {
  std::string out;
  for (const char *p = pattern; *p != '\0'; ++p)
    if (*p == 'V') out.append("(").append(value).append(")");
    else out += *p;
  return out;
}

TEST(DerivedTypeTravel, EveryTypeInEveryPlace) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (const Derived &d : kDerived) {
    for (const char *pattern : kPlaces) {
      std::string expression = "(";
      expression.append(place(pattern, d.value)).append(")[1] instance of ");
      SCOPED_TRACE(expression);
      EXPECT_EQ(eval(doc.get(), (expression + d.type).c_str()), "true");
      EXPECT_EQ(eval(doc.get(), (expression + d.base).c_str()), "true");
      EXPECT_EQ(eval(doc.get(), (expression + d.sibling).c_str()), "false");
    }
  }
}

// Operations whose result is of the primitive type, not the operand's.
TEST(DerivedTypeTravel, ResultsOfOperationsAreNotDerived) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  const formstest::Case cases[] = {
      {"(xs:byte(1) + xs:byte(2)) instance of xs:byte", "false"},
      {"(xs:byte(1) + xs:byte(2)) instance of xs:integer", "true"},
      {"(for $v in (xs:short(1), xs:short(2)) return $v + 1)[1] instance of xs:short", "false"},
      {"sum((xs:byte(1), xs:byte(2))) instance of xs:byte", "false"},
      {"(1, 2)[2] instance of xs:byte", "false"},
      {"(1 to 3)[2] instance of xs:positiveInteger", "false"},
      {"concat(xs:token('a'), 'b') instance of xs:token", "false"},
      {"(string(xs:NCName('a')), 1)[1] instance of xs:NCName", "false"},
      {"(xs:token('a'), 1)[1] cast as xs:string instance of xs:token", "false"},
      {"data((xs:ID('a'), 1)[1]) instance of xs:ID", "true"},
  };
  for (const formstest::Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

}  // namespace
