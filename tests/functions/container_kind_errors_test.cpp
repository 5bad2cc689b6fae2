// A map is not an array(*) and an array is not a map(*), though both are
// function items: every map: function given an array (or any other item)
// where it takes a map, and every array: function given a map, fails with
// XPTY0004, however the function is reached. The same for the map- and
// array-typed arguments of fn:apply, fn:parse-json, fn:json-to-xml,
// fn:xml-to-json and fn:serialize, for the lookup operator on an atomic
// value, and `instance of` answers false across the kinds. The errors are
// those Saxon-HE and BaseX raise on the same expressions; each row has a
// right-kind control that must still answer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::cat;
using qvtest::EvalDoc;

struct KindRow {
  const char *name;
  int arity;
  const char *rest;     // the arguments after the first, each after ", "
  const char *control;  // a first argument of the right kind
};

constexpr KindRow kMapRows[] = {
    {"map:size", 1, "", "map{1: 2}"},
    {"map:keys", 1, "", "map{1: 2}"},
    {"map:get", 2, ", 1", "map{1: 2}"},
    {"map:contains", 2, ", 1", "map{1: 2}"},
    {"map:put", 3, ", 1, 3", "map{1: 2}"},
    {"map:remove", 2, ", 1", "map{1: 2}"},
    {"map:for-each", 2, ", function($k, $v) { $k }", "map{1: 2}"},
};

constexpr KindRow kArrayRows[] = {
    {"array:size", 1, "", "[1, 2]"},
    {"array:get", 2, ", 1", "[1, 2]"},
    {"array:append", 2, ", 3", "[1, 2]"},
    {"array:put", 3, ", 1, 3", "[1, 2]"},
    {"array:remove", 2, ", 1", "[1, 2]"},
    {"array:head", 1, "", "[1, 2]"},
    {"array:tail", 1, "", "[1, 2]"},
    {"array:reverse", 1, "", "[1, 2]"},
    {"array:subarray", 2, ", 1", "[1, 2]"},
    {"array:subarray", 3, ", 1, 1", "[1, 2]"},
    {"array:insert-before", 3, ", 1, 0", "[1, 2]"},
    {"array:filter", 2, ", function($m) { true() }", "[1, 2]"},
    {"array:for-each", 2, ", function($m) { $m }", "[1, 2]"},
    {"array:fold-left", 3, ", 0, function($z, $m) { $z + $m }", "[1, 2]"},
    {"array:fold-right", 3, ", 0, function($m, $z) { $z + $m }", "[1, 2]"},
    {"array:for-each-pair", 3, ", [3, 4], function($a, $b) { $a + $b }", "[1, 2]"},
    {"array:sort", 1, "", "[1, 2]"},
    {"array:sort", 3, ", (), function($m) { $m }", "[1, 2]"},
};

// Arguments of the wrong kind for a map, and for an array. Keys 1 and 2
// exist in each, so only the kind can make the call fail.
constexpr const char *kNotMaps[] = {"[1, 2]", "[]", "[map{1: 2}]", "1", "()", "(map{1: 2}, map{2: 3})",
                                    "/r", "concat#2", "[1, 2](1)"};
constexpr const char *kNotArrays[] = {"map{1: 1, 2: 2}", "map{}", "map{1: [1, 2]}", "'x'", "()", "([1], [2])",
                                      "abs#1", "map{'a': [1]}?a?1"};

// The ways one function is reached with X as its first argument.
constexpr const char *kRoutes[] = {"static", "reference", "variable", "arrow",  "partial",
                                   "apply",  "lookup",    "map-value", "inline", "for-each"};

std::string routed(std::string_view route, const KindRow &f, std::string_view x) {
  const std::string_view name = f.name;
  const std::string_view rest = f.rest;
  const std::string ref = cat({name, "#", std::to_string(f.arity)});
  const std::string arg = cat({"(", x, ")"});
  if (route == "reference") return cat({ref, "(", arg, rest, ")"});
  if (route == "variable") return cat({"let $f := ", ref, " return $f(", arg, rest, ")"});
  if (route == "arrow") return cat({arg, " => ", name, "(", rest.substr(rest.empty() ? 0 : 2), ")"});
  if (route == "partial") return cat({name, "(?", rest, ")(", arg, ")"});
  if (route == "apply") return cat({"apply(", ref, ", [", arg, rest, "])"});
  if (route == "lookup")
    return cat({"function-lookup(QName('http://www.w3.org/2005/xpath-functions/", name.substr(0, 3) == "map" ? "map" : "array",
                "', '", name.substr(name.find(':') + 1), "'), ", std::to_string(f.arity), ")(", arg, rest, ")"});
  if (route == "map-value") return cat({"map{'f': ", ref, "}?f(", arg, rest, ")"});
  if (route == "inline") return cat({"(function($v) { ", name, "($v", rest, ") })(", arg, ")"});
  if (route == "for-each") return cat({"for-each(1, function($i) { ", name, "(", arg, rest, ") })"});
  return cat({name, "(", arg, rest, ")"});
}

void check_rows(const EvalDoc &d, const KindRow *rows, size_t count, std::initializer_list<const char *> wrong) {
  for (size_t r = 0; r < count; ++r) {
    const KindRow &f = rows[r];
    for (const char *route : kRoutes) {
      const std::string control = routed(route, f, f.control);
      EXPECT_EQ(d.failure(control.c_str()), "<succeeded>") << control;
      for (const char *x : wrong) {
        const std::string call = routed(route, f, x);
        EXPECT_NE(d.failure(call.c_str()).find("XPTY0004"), std::string::npos) << call << ": " << d.failure(call.c_str());
      }
    }
  }
}

TEST(ContainerKindErrors, MapFunctionsRefuseOtherItemsOnEveryRoute) {
  EvalDoc d("<r/>");
  check_rows(d, kMapRows, sizeof kMapRows / sizeof kMapRows[0],
             {kNotMaps[0], kNotMaps[1], kNotMaps[2], kNotMaps[3], kNotMaps[4], kNotMaps[5], kNotMaps[6], kNotMaps[7],
              kNotMaps[8]});
}

TEST(ContainerKindErrors, ArrayFunctionsRefuseOtherItemsOnEveryRoute) {
  EvalDoc d("<r/>");
  check_rows(d, kArrayRows, sizeof kArrayRows / sizeof kArrayRows[0],
             {kNotArrays[0], kNotArrays[1], kNotArrays[2], kNotArrays[3], kNotArrays[4], kNotArrays[5],
              kNotArrays[6], kNotArrays[7]});
}

// Arguments after the first, sequences of containers (array:join takes
// any number of arrays, map:merge of maps), the typed arguments
// of other functions, lookups and instance tests.
TEST(ContainerKindErrors, OtherArgumentsAndOperators) {
  EvalDoc d("<r/>");
  struct Case {
    const char *expr;
    const char *expected;  // a string value, or the error code
  };
  const Case cases[] = {
      // the second array of for-each-pair
      {"array:for-each-pair([1], map{1: 1}, function($a, $b) { $a })", "XPTY0004"},
      {"array:size(array:for-each-pair([1], [2], function($a, $b) { $a + $b }))", "1"},
      // sequences of maps, of arrays
      {"map:merge(([1], map{}))", "XPTY0004"},
      {"map:merge((map{1: 2}, 3))", "XPTY0004"},
      {"map:merge(([1]), map{'duplicates': 'combine'})", "XPTY0004"},
      {"map:size(map:merge((map{1: 2}, map{3: 4})))", "2"},
      {"map:size(map:merge(()))", "0"},
      {"array:join(([1], map{1: 2}))", "XPTY0004"},
      {"array:join(1)", "XPTY0004"},
      {"array:size(array:join(([1], [2, 3])))", "3"},
      {"array:size(array:join(()))", "0"},
      // fn:apply takes its arguments as an array
      {"apply(concat#2, map{1: 'a', 2: 'b'})", "XPTY0004"},
      {"apply(concat#2, ['a', 'b'])", "ab"},
      // option maps
      {"parse-json('1', ['x'])", "XPTY0004"},
      {"parse-json('1', 1)", "XPTY0004"},
      {"parse-json('[1]', map{'liberal': false()})?1", "1"},
      {"json-to-xml('1', [1])", "XPTY0004"},
      {"xml-to-json(parse-xml('<number xmlns=\"http://www.w3.org/2005/xpath-functions\">1</number>'), [1])",
       "XPTY0004"},
      {"serialize(1, [1])", "XPTY0004"},
      {"serialize(1, map{'method': 'text'})", "1"},
      // the lookup operator on an atomic value
      {"1?a", "XPTY0004"},
      {"'abc'?1", "XPTY0004"},
      {"(map{'a': 1}, 2)?a", "XPTY0004"},
      {"[5, 6]?2", "6"},
      {"map{'a': 7}?a", "7"},
      // instance of across the kinds
      {"map{} instance of array(*)", "false"},
      {"map{1: 1} instance of array(xs:integer)", "false"},
      {"[] instance of map(*)", "false"},
      {"[1] instance of map(xs:integer, item()*)", "false"},
      {"[] instance of array(*)", "true"},
      {"map{} instance of map(*)", "true"},
      {"[] instance of function(*)", "true"},
      {"map{} instance of function(*)", "true"},
      {"concat#2 instance of map(*)", "false"},
      {"concat#2 instance of array(*)", "false"},
  };
  for (const Case &c : cases) {
    const std::string_view expected = c.expected;
    if (expected.size() == 8 && expected.substr(0, 2) == "XP")
      EXPECT_NE(d.failure(c.expr).find(c.expected), std::string::npos) << c.expr << ": " << d.failure(c.expr);
    else
      EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  }
}

}  // namespace
