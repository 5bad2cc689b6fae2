// The map: and array: functions give the same answer on an array or a map
// however the function is reached (static call, named reference, partial
// application, arrow, dynamic call, fn:apply, the callbacks of for-each,
// fold-left and map:for-each) and wherever the argument comes from (a
// member of an array, a value of a map, two levels deep): an array or map
// passed along stays one item. Each row is compared with the static call
// on the literal, and a few answers are pinned as Saxon-HE 9.9 gives them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::cat;
using qvtest::EvalDoc;

struct FunctionRow {
  const char *name;
  int arity;
  const char *rest;  // the arguments after the first, each after ", "
};

constexpr const char *kArray = "[[1, 2], 3, [4, [5]]]";
constexpr const char *kMap = "map{'a': [1, 2], 'b': map{'c': 3}}";

constexpr FunctionRow kArrayRows[] = {
    {"array:size", 1, ""},
    {"array:get", 2, ", 1"},
    {"array:head", 1, ""},
    {"array:tail", 1, ""},
    {"array:reverse", 1, ""},
    {"array:append", 2, ", [6]"},
    {"array:subarray", 2, ", 2"},
    {"array:subarray", 3, ", 1, 2"},
    {"array:remove", 2, ", 1"},
    {"array:insert-before", 3, ", 2, 'x'"},
    {"array:put", 3, ", 1, 'x'"},
    {"array:flatten", 1, ""},
    {"array:join", 1, ""},
    {"array:filter", 2, ", function($m) { $m instance of array(*) }"},
    {"array:for-each", 2, ", function($m) { count($m) }"},
    {"array:fold-left", 3, ", 0, function($z, $m) { $z + count($m) }"},
    {"array:fold-right", 3, ", (), function($m, $z) { ($z, $m instance of array(*)) }"},
    {"array:for-each-pair", 3, ", [0, 0, 0], function($a, $b) { $a instance of array(*) }"},
    {"array:sort", 3, ", (), function($m) { count($m) }"},
};

constexpr FunctionRow kMapRows[] = {
    {"map:size", 1, ""},
    {"map:keys", 1, ""},
    {"map:get", 2, ", 'a'"},
    {"map:contains", 2, ", 'b'"},
    {"map:put", 3, ", 'z', [0]"},
    {"map:remove", 2, ", 'a'"},
    {"map:for-each", 2, ", function($k, $v) { $v instance of array(*) }"},
    {"map:find", 2, ", 'c'"},
    {"map:merge", 1, ""},
};

// The ways one function is called on the value X: each gives the same
// sequence as the static call, or, for array:for-each, an array of it.
std::string routed(const std::string &route, const FunctionRow &f, const std::string &x) {
  const std::string name = f.name;
  const std::string rest = f.rest;
  const std::string ref = cat({name, "#", std::to_string(f.arity)});
  std::string placeholders = "?";
  placeholders.append(rest);
  if (route == "static") return cat({name, "(", x, rest, ")"});
  if (route == "reference") return cat({ref, "(", x, rest, ")"});
  if (route == "variable") return cat({"let $f := ", ref, " return $f(", x, rest, ")"});
  if (route == "arrow") return cat({"(", x, ") => ", name, "(", std::string_view(rest).substr(rest.empty() ? 0 : 2), ")"});
  if (route == "partial") return cat({name, "(", placeholders, ")(", x, ")"});
  if (route == "for-each") return cat({"for-each(", x, ", ", name, "(", placeholders, "))"});
  if (route == "apply") return cat({"apply(", ref, ", [", x, rest, "])"});
  if (route == "map-value") return cat({"map{'f': ", ref, "}?f(", x, rest, ")"});
  if (route == "fold-left")
    return cat({"fold-left(", x, ", (), function($z, $v) { ($z, ", name, "($v", rest, ")) })"});
  if (route == "map-for-each")
    return cat({"map:for-each(map{'k': ", x, "}, function($k, $v) { ", name, "($v", rest, ") })"});
  if (route == "array-for-each") return cat({"array:for-each([", x, "], ", name, "(", placeholders, "))?*"});
  if (route == "unary-arity" && f.arity == 1) return cat({"for-each(", x, ", ", ref, ")"});
  return cat({name, "(", x, rest, ")"});
}

// Where the value comes from: the literal L as a member, as a value, two
// levels deep, through a variable.
std::string sourced(const std::string &source, const std::string &literal) {
  if (source == "literal") return literal;
  if (source == "member") return cat({"[", literal, "](1)"});
  if (source == "value") return cat({"map{'k': ", literal, "}('k')"});
  if (source == "member-of-member") return cat({"[[", literal, "]](1)(1)"});
  if (source == "value-of-member") return cat({"[map{'k': ", literal, "}]?1?k"});
  if (source == "member-of-value") return cat({"map{'a': [", literal, "]}?a?1"});
  if (source == "array-get") return cat({"array:get(['x', ", literal, "], 2)"});
  if (source == "map-get") return cat({"map:get(map{1: ", literal, "}, 1)"});
  if (source == "lookup-all") return cat({"[", literal, "]?*"});
  if (source == "variable") return cat({"let $v := ", literal, " return $v"});
  return literal;
}

constexpr const char *kRoutes[] = {"static",  "reference", "variable",  "arrow",          "partial",       "for-each",
                                   "apply",   "map-value", "fold-left", "map-for-each",   "array-for-each", "unary-arity"};
constexpr const char *kSources[] = {"member",           "value",    "member-of-member", "value-of-member", "member-of-value",
                                    "array-get",        "map-get",  "lookup-all",       "variable"};

void check_rows(const EvalDoc &d, const FunctionRow *rows, size_t count, const char *literal) {
  for (size_t r = 0; r < count; ++r) {
    const FunctionRow &f = rows[r];
    const std::string expected = routed("static", f, literal);
    ASSERT_EQ(d.failure(expected.c_str()), "<succeeded>") << expected;
    for (const char *route : kRoutes) {
      for (const char *source : kSources) {
        const std::string call = routed(route, f, cat({"(", sourced(source, literal), ")"}));
        const std::string test = cat({"deep-equal(", call, ", ", expected, ")"});
        EXPECT_EQ(d.str(test.c_str()), "true") << call;
      }
    }
  }
}

TEST(ContainerFunctionRoutes, ArrayFunctionsOnEveryRoute) {
  EvalDoc d("<r/>");
  check_rows(d, kArrayRows, sizeof kArrayRows / sizeof kArrayRows[0], kArray);
}

TEST(ContainerFunctionRoutes, MapFunctionsOnEveryRoute) {
  EvalDoc d("<r/>");
  check_rows(d, kMapRows, sizeof kMapRows / sizeof kMapRows[0], kMap);
}

// Answers pinned on their own, so that a static call that went wrong the
// same way as the other routes is caught too.
TEST(ContainerFunctionRoutes, PinnedAnswers) {
  EvalDoc d("<r/>");
  struct Case {
    const char *expr;
    const char *expected;
  };
  const Case cases[] = {
      {"string-join(for-each(([1, 2], [3]), array:size#1), ',')", "2,1"},
      {"string-join(for-each(([1, 2], [3]), count#1), ',')", "1,1"},
      {"string-join(for-each(([[1, 2]], [[3]]), array:head#1) ! array:size(.), ',')", "2,1"},
      {"apply(array:size#1, [[1, 2, 3]])", "3"},
      {"array:size(for-each-pair([1, 2], [3], array:append#2))", "3"},
      {"string-join(array:for-each([[1, 2], [3]], array:size#1)?*, ',')", "2,1"},
      {"string-join(for-each((map{'a': 1}, map{}), map:size#1), ',')", "1,0"},
      {"let $f := array:size#1 return $f(map{1: [1, 2]}(1))", "2"},
      {"array:size(array:join#1(([[1]](1), [[2]])))", "2"},
      {"count(array:flatten#1([[[1, 2]]](1)))", "2"},
      {"[[[1, 2]]] => array:get(1) => array:get(1) => array:size()", "2"},
      {"sum(map:for-each(map{1: [1, 2], 2: [3]}, function($k, $v) { array:size($v) }))", "3"},
  };
  for (const Case &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

}  // namespace
