// Every function of the XPath and XQuery Functions and Operators 3.1 library
// that needs no schema awareness is known by name and arity: the summary
// below is checked through function-lookup, so a missing arity variant shows
// up as well as a missing function.
#include <gtest/gtest.h>

#include <string>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Checks the function library from inside the language: the tests evaluate expressions through an
// EvalDoc on a tiny document and compare text, d.str giving the answer and d.failure the error.
// The first test expands a table of names and arity ranges into function-lookup calls, one for
// each arity in a row's range. The others run small tables of their own, first for calls that must
// give a set answer, then for calls that must fail with a given code or message. Each test builds
// its own EvalDoc and the table is constant, so they can run in any order.
struct LibraryFunction {
  const char *prefix;  // fn, math, map or array
  const char *local;
  // Both bounds are inclusive, and a row claims every arity between them: {"fn", "error", 0, 3}
  // stands for four lookups, with arities 0, 1, 2 and 3. A function with a gap in its arities
  // would need two rows.
  int min_arity;
  int max_arity;
};

// Row order does not matter, and a repeated row would only repeat its lookups. A prefix used here
// must be one that namespace_of maps to the right URI. fn:concat accepts any number of arguments
// from two up, so its range of 2 to 6 is a sample, not a limit.
constexpr LibraryFunction kLibrary[] = {
    {"fn", "node-name", 0, 1},          {"fn", "nilled", 0, 1},
    {"fn", "string", 0, 1},             {"fn", "data", 0, 1},
    {"fn", "base-uri", 0, 1},           {"fn", "document-uri", 0, 1},
    {"fn", "error", 0, 3},              {"fn", "trace", 1, 2},
    {"fn", "abs", 1, 1},                {"fn", "ceiling", 1, 1},
    {"fn", "floor", 1, 1},              {"fn", "round", 1, 2},
    {"fn", "round-half-to-even", 1, 2}, {"fn", "number", 0, 1},
    {"fn", "format-integer", 2, 3},     {"fn", "format-number", 2, 3},
    {"math", "pi", 0, 0},               {"math", "exp", 1, 1},
    {"math", "exp10", 1, 1},            {"math", "log", 1, 1},
    {"math", "log10", 1, 1},            {"math", "pow", 2, 2},
    {"math", "sqrt", 1, 1},             {"math", "sin", 1, 1},
    {"math", "cos", 1, 1},              {"math", "tan", 1, 1},
    {"math", "asin", 1, 1},             {"math", "acos", 1, 1},
    {"math", "atan", 1, 1},             {"math", "atan2", 2, 2},
    {"fn", "random-number-generator", 0, 1},
    {"fn", "codepoints-to-string", 1, 1},
    {"fn", "string-to-codepoints", 1, 1},
    {"fn", "compare", 2, 3},            {"fn", "codepoint-equal", 2, 2},
    {"fn", "collation-key", 1, 2},      {"fn", "contains-token", 2, 3},
    {"fn", "concat", 2, 6},             {"fn", "string-join", 1, 2},
    {"fn", "substring", 2, 3},          {"fn", "string-length", 0, 1},
    {"fn", "normalize-space", 0, 1},    {"fn", "normalize-unicode", 1, 2},
    {"fn", "upper-case", 1, 1},         {"fn", "lower-case", 1, 1},
    {"fn", "translate", 3, 3},          {"fn", "contains", 2, 3},
    {"fn", "starts-with", 2, 3},        {"fn", "ends-with", 2, 3},
    {"fn", "substring-before", 2, 3},   {"fn", "substring-after", 2, 3},
    {"fn", "matches", 2, 3},            {"fn", "replace", 3, 4},
    {"fn", "tokenize", 1, 3},           {"fn", "analyze-string", 2, 3},
    {"fn", "resolve-uri", 1, 2},        {"fn", "encode-for-uri", 1, 1},
    {"fn", "iri-to-uri", 1, 1},         {"fn", "escape-html-uri", 1, 1},
    {"fn", "true", 0, 0},               {"fn", "false", 0, 0},
    {"fn", "boolean", 1, 1},            {"fn", "not", 1, 1},
    {"fn", "years-from-duration", 1, 1},
    {"fn", "months-from-duration", 1, 1},
    {"fn", "days-from-duration", 1, 1},
    {"fn", "hours-from-duration", 1, 1},
    {"fn", "minutes-from-duration", 1, 1},
    {"fn", "seconds-from-duration", 1, 1},
    {"fn", "dateTime", 2, 2},
    {"fn", "year-from-dateTime", 1, 1}, {"fn", "month-from-dateTime", 1, 1},
    {"fn", "day-from-dateTime", 1, 1},  {"fn", "hours-from-dateTime", 1, 1},
    {"fn", "minutes-from-dateTime", 1, 1},
    {"fn", "seconds-from-dateTime", 1, 1},
    {"fn", "timezone-from-dateTime", 1, 1},
    {"fn", "year-from-date", 1, 1},     {"fn", "month-from-date", 1, 1},
    {"fn", "day-from-date", 1, 1},      {"fn", "timezone-from-date", 1, 1},
    {"fn", "hours-from-time", 1, 1},    {"fn", "minutes-from-time", 1, 1},
    {"fn", "seconds-from-time", 1, 1},  {"fn", "timezone-from-time", 1, 1},
    {"fn", "adjust-dateTime-to-timezone", 1, 2},
    {"fn", "adjust-date-to-timezone", 1, 2},
    {"fn", "adjust-time-to-timezone", 1, 2},
    {"fn", "parse-ietf-date", 1, 1},
    {"fn", "resolve-QName", 2, 2},      {"fn", "QName", 2, 2},
    {"fn", "prefix-from-QName", 1, 1},  {"fn", "local-name-from-QName", 1, 1},
    {"fn", "namespace-uri-from-QName", 1, 1},
    {"fn", "namespace-uri-for-prefix", 2, 2},
    {"fn", "in-scope-prefixes", 1, 1},
    {"fn", "name", 0, 1},               {"fn", "local-name", 0, 1},
    {"fn", "namespace-uri", 0, 1},      {"fn", "lang", 1, 2},
    {"fn", "root", 0, 1},               {"fn", "path", 0, 1},
    {"fn", "has-children", 0, 1},       {"fn", "innermost", 1, 1},
    {"fn", "outermost", 1, 1},          {"fn", "index-of", 2, 3},
    {"fn", "empty", 1, 1},              {"fn", "exists", 1, 1},
    {"fn", "distinct-values", 1, 2},    {"fn", "insert-before", 3, 3},
    {"fn", "remove", 2, 2},             {"fn", "reverse", 1, 1},
    {"fn", "subsequence", 2, 3},        {"fn", "unordered", 1, 1},
    {"fn", "head", 1, 1},               {"fn", "tail", 1, 1},
    {"fn", "zero-or-one", 1, 1},        {"fn", "one-or-more", 1, 1},
    {"fn", "exactly-one", 1, 1},        {"fn", "deep-equal", 2, 3},
    {"fn", "count", 1, 1},              {"fn", "avg", 1, 1},
    {"fn", "max", 1, 2},                {"fn", "min", 1, 2},
    {"fn", "sum", 1, 2},                {"fn", "id", 1, 2},
    {"fn", "element-with-id", 1, 2},    {"fn", "idref", 1, 2},
    {"fn", "generate-id", 0, 1},        {"fn", "doc", 1, 1},
    {"fn", "doc-available", 1, 1},      {"fn", "collection", 0, 1},
    {"fn", "uri-collection", 0, 1},     {"fn", "unparsed-text", 1, 2},
    {"fn", "unparsed-text-lines", 1, 2},
    {"fn", "unparsed-text-available", 1, 2},
    {"fn", "environment-variable", 1, 1},
    {"fn", "available-environment-variables", 0, 0},
    {"fn", "position", 0, 0},           {"fn", "last", 0, 0},
    {"fn", "current-dateTime", 0, 0},   {"fn", "current-date", 0, 0},
    {"fn", "current-time", 0, 0},       {"fn", "implicit-timezone", 0, 0},
    {"fn", "default-collation", 0, 0},  {"fn", "default-language", 0, 0},
    {"fn", "static-base-uri", 0, 0},    {"fn", "function-lookup", 2, 2},
    {"fn", "function-name", 1, 1},      {"fn", "function-arity", 1, 1},
    {"fn", "for-each", 2, 2},           {"fn", "filter", 2, 2},
    {"fn", "fold-left", 3, 3},          {"fn", "fold-right", 3, 3},
    {"fn", "for-each-pair", 3, 3},      {"fn", "sort", 1, 3},
    {"fn", "apply", 2, 2},              {"fn", "load-xquery-module", 1, 2},
    {"fn", "transform", 1, 1},          {"fn", "parse-xml", 1, 1},
    {"fn", "parse-xml-fragment", 1, 1}, {"fn", "serialize", 1, 2},
    {"fn", "parse-json", 1, 2},         {"fn", "json-doc", 1, 2},
    {"fn", "json-to-xml", 1, 2},        {"fn", "xml-to-json", 1, 2},
    {"map", "merge", 1, 2},             {"map", "size", 1, 1},
    {"map", "keys", 1, 1},              {"map", "contains", 2, 2},
    {"map", "get", 2, 2},               {"map", "find", 2, 2},
    {"map", "put", 3, 3},               {"map", "entry", 2, 2},
    {"map", "remove", 2, 2},            {"map", "for-each", 2, 2},
    {"array", "size", 1, 1},            {"array", "get", 2, 2},
    {"array", "put", 3, 3},             {"array", "append", 2, 2},
    {"array", "subarray", 2, 3},        {"array", "remove", 2, 2},
    {"array", "insert-before", 3, 3},   {"array", "head", 1, 1},
    {"array", "tail", 1, 1},            {"array", "reverse", 1, 1},
    {"array", "join", 1, 1},            {"array", "for-each", 2, 2},
    {"array", "filter", 2, 2},          {"array", "fold-left", 3, 3},
    {"array", "fold-right", 3, 3},      {"array", "for-each-pair", 3, 3},
    {"array", "sort", 1, 3},            {"array", "flatten", 1, 1},
};

// Gives the namespace URI that function-lookup needs, since a function is identified by namespace
// and local name, not by prefix. Whatever is not math, map or array gets the fn namespace, so rows
// under a new prefix need a branch here first.
std::string namespace_of(const char *prefix) {
  // The copy into a std::string makes the == tests below compare characters; on two const char
  // pointers they would compare addresses.
  const std::string p = prefix;
  if (p == "math") return "http://www.w3.org/2005/xpath-functions/math";
  if (p == "map") return "http://www.w3.org/2005/xpath-functions/map";
  if (p == "array") return "http://www.w3.org/2005/xpath-functions/array";
  return "http://www.w3.org/2005/xpath-functions";
}

// function-lookup returns the empty sequence for a name and arity it does not know, so exists()
// turns each lookup into "true" or "false" and a missing function shows up as a plain mismatch,
// without an evaluation error.
TEST(FunctionLibrary, EveryNameAndArityIsKnown) {
  EvalDoc d("<r/>");
  for (const auto &f : kLibrary) {
    for (int arity = f.min_arity; arity <= f.max_arity; ++arity) {
      // For the row math pi with arity 0 this builds a QName from the math namespace and
      // 'math:pi', then asks for arity 0. The prefix inside the QName must be there only in
      // lexical form; the URI decides which function is found.
      const std::string expr = "exists(function-lookup(QName('" + namespace_of(f.prefix) + "', '" +
                               f.prefix + ":" + f.local + "'), " + std::to_string(arity) + "))";
      // EXPECT, not ASSERT, lets the loop go on after a mismatch, so one run lists every missing
      // variant, written as in math:pi#0.
      EXPECT_EQ(d.str(expr.c_str()), "true") << f.prefix << ":" << f.local << "#" << arity;
    }
  }
}

// The arity variants added beside existing functions, each with the
// answer the recommendation gives.
TEST(FunctionLibrary, ArityVariants) {
  // The child e is there for the node-name() case, which takes its node from the path step. The
  // document node has no name, so node-name(/) is empty and its count is 0.
  EvalDoc d("<r><e/></r>");
  struct Case {
    const char *expr;
    const char *expected;
  };
  // The single quotes are part of the text, so that it can be spliced into an expression as an
  // XPath string literal. This collation ignores case for ASCII letters only.
  const char *caseless = "'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive'";
  // The three built expressions are named locals because the table below keeps only their c_str()
  // pointers. They must outlive the loop; a temporary string in the table would leave a dangling
  // pointer.
  const std::string max_caseless = std::string("max(('a', 'B', 'c'), ") + caseless + ")";
  const std::string min_caseless = std::string("min(('b', 'A', 'c'), ") + caseless + ")";
  const std::string token_caseless = std::string("contains-token('a B c', 'b', ") + caseless + ")";
  // Without a collation argument "a" is expected as the maximum of 'a' and 'B', as in codepoint
  // order, where B is 66 and a is 97. Token 'b' matches 'B' only under the caseless collation. In
  // the numeric max the collation is accepted but has no part in comparing 1, 5 and 2.
  const Case cases[] = {
      {max_caseless.c_str(), "c"},
      {min_caseless.c_str(), "A"},
      {"max(('a', 'B'))", "a"},
      {"max((1, 5, 2), 'http://www.w3.org/2005/xpath-functions/collation/codepoint')", "5"},
      {token_caseless.c_str(), "true"},
      {"contains-token('a B c', 'b')", "false"},
      {"normalize-unicode(xs:untypedAtomic('a'))", "a"},
      {"collation-key('a') eq collation-key(xs:untypedAtomic('a'))", "true"},
      {"/r/e/node-name()", "e"},
      {"count(node-name(/))", "0"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// A call no function answers fails before evaluation, on a branch never
// taken too, naming the function and its arity; function-lookup of an
// unknown name is the empty sequence.
TEST(FunctionLibrary, UnknownCallsFailStatically) {
  EvalDoc d("<r/>");
  struct Case {
    const char *expr;
    const char *message;
  };
  // The message repeats the name as the call wrote it, with its prefix if it had one, then # and
  // the number of arguments. A known name with a wrong arity counts as unknown too, as concat(1)
  // shows. In that case the first predicate removes both items, so the second is never needed for
  // a value and only a check ahead of evaluation can report it.
  const Case cases[] = {
      {"if (false()) then no-such-function() else 1", "XPST0017: Unknown function no-such-function#0"},
      {"if (false()) then fn:nope(1, 2) else 1", "XPST0017: Unknown function fn:nope#2"},
      {"(1, 2)[false()][concat(1)]", "XPST0017: Unknown function concat#1"},
      {"if (false()) then math:pi(1) else 1", "XPST0017: Unknown function math:pi#1"},
      {"if (false()) then normalize-unicode() else 1", "XPST0017: Unknown function normalize-unicode#0"},
  };
  // The search accepts other text around the message. The streamed operands are evaluated only on
  // a mismatch, so the second d.failure call does not run when the case passes.
  for (const auto &c : cases) EXPECT_NE(d.failure(c.expr).find(c.message), std::string::npos) << c.expr << ": " << d.failure(c.expr);
  // Unlike a direct call, a lookup of an unknown function must not raise an error: the count is 0.
  // The next line expects the same for a known name with too few arguments.
  EXPECT_EQ(d.str("count(function-lookup(QName('http://www.w3.org/2005/xpath-functions', 'nope'), 1))"), "0");
  EXPECT_EQ(d.str("count(function-lookup(QName('http://www.w3.org/2005/xpath-functions', 'concat'), 1))"), "0");
}

// Maps, arrays and function items have no string value, whichever way
// string() reaches them.
TEST(FunctionLibrary, StringOfMapArrayOrFunctionFails) {
  EvalDoc d("<r>t</r>");
  // The cases reach string() by an explicit argument, by the context item after "!" and by a
  // variable bound in a for clause. The empty map and the empty array must fail as well; they are
  // items, not empty sequences.
  for (const char *expr : {"string(map{})", "string(map{1: 2})", "string([1])", "string(array{})", "string(concat#2)",
                           "string(function($x) {$x})", "(map{})!string()", "for $a in [1] return string($a)"})
    EXPECT_NE(d.failure(expr).find("FOTY0014"), std::string::npos) << expr << ": " << d.failure(expr);
  // Neighbouring calls that must still succeed. The empty sequence gives a zero-length string, and
  // [1](1) calls the array to fetch its first member, so string() sees the integer 1 and not the
  // array.
  const struct {
    const char *expr;
    const char *expected;
  } fine[] = {{"string(/r)", "t"}, {"string(())", ""}, {"string(12)", "12"}, {"string([1](1))", "1"}};
  for (const auto &c : fine) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Pins the error code for each kind of bad argument, so that a refusal with a different code fails
// the test too.
TEST(FunctionLibrary, OptionErrorsCarryTheirCodes) {
  EvalDoc d("<r/>");
  struct Case {
    const char *expr;
    const char *code;
  };
  // Both merges clash on key 'a', but only 'reject' makes the clash itself the error; 'first' is
  // not one of the option's values ('use-first' is), hence the other code. The second parameter of
  // normalize-unicode is a required string, so () is refused there.
  const Case cases[] = {
      {"map:merge((map{'a':1}, map{'a':2}), map{'duplicates':'reject'})", "FOJS0003"},
      {"map:merge((map{'a':1}, map{'a':2}), map{'duplicates':'first'})", "FOJS0005"},
      {"max(('a', 'b'), 'http://example.com/no-such-collation')", "FOCH0002"},
      // A string parameter takes no number and no sequence of several strings.
      {"normalize-unicode(12)", "XPTY0004"},
      {"normalize-unicode('a', ())", "XPTY0004"},
      {"collation-key(123)", "XPTY0004"},
      {"collation-key(('a', 'b'))", "XPTY0004"},
      {"parse-json(1)", "XPTY0004"},
      {"contains-token('a', 1)", "XPTY0004"},
  };
  for (const auto &c : cases) EXPECT_NE(d.failure(c.expr).find(c.code), std::string::npos) << c.expr;
}

}  // namespace
