// Value rules of XPath and XQuery Functions and Operators 3.1 where this
// library once gave another answer: deep-equal over the values of maps
// (numbers by value, NaN equal to NaN, strings under the collation, maps
// within maps), xs:decimal of a double too small for the 128-bit decimals
// (the exact digits, as for a double too large), lower-case of a capital
// sigma that ends a word (Unicode's Final_Sigma), and values of derived
// types kept in maps and arrays. Each answer is written in the table; when
// Saxon-HE and java are installed, the same expressions also run there in
// one query and every answer must agree but for the kept differences
// listed below with their reasons.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "item_listing.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

struct Case {
  const char *expression;  // evaluates to a string
  const char *expected;
};

const Case kDeepEqualMaps[] = {
    {"string(deep-equal(map{1: 1}, map{1: 1.0}))", "true"},
    {"string(deep-equal(map{1: 1}, map{1: 1e0}))", "true"},
    {"string(deep-equal(map{1: 1}, map{1: 2}))", "false"},
    {"string(deep-equal(map{'a': xs:double('NaN')}, map{'a': xs:double('NaN')}))", "true"},
    {"string(deep-equal(map{'a': xs:float('NaN')}, map{'a': xs:double('NaN')}))", "true"},
    {"string(deep-equal(map{'a': 0.1}, map{'a': 0.1e0}))", "true"},
    {"string(deep-equal(map{'a': xs:byte(1)}, map{'a': 1}))", "true"},
    {"string(deep-equal(map{'a': (1, 2.0)}, map{'a': (1.0, 2)}))", "true"},
    {"string(deep-equal(map{'a': (1, 2)}, map{'a': (2, 1)}))", "false"},
    {"string(deep-equal(map{'a': (1, 2)}, map{'a': 1}))", "false"},
    {"string(deep-equal(map{'a': ()}, map{'a': ()}))", "true"},
    {"string(deep-equal(map{'a': map{'b': 2.0}}, map{'a': map{'b': 2}}))", "true"},
    {"string(deep-equal(map{'a': map{'b': [1, 2.0]}}, map{'a': map{'b': [1.0, 2]}}))", "true"},
    {"string(deep-equal(map{'a': map{'b': [1, 2]}}, map{'a': map{'b': [1, 3]}}))", "false"},
    {"string(deep-equal([1, map{'x': 1e0}], [1.0, map{'x': 1}]))", "true"},
    {"string(deep-equal(map{'a': 'x'}, map{'a': xs:untypedAtomic('x')}))", "true"},
    {"string(deep-equal(map{'a': 'x'}, map{'a': xs:anyURI('x')}))", "true"},
    {"string(deep-equal(map{'a': '1'}, map{'a': 1}))", "false"},
    {"string(deep-equal(map{'a': xs:date('2020-01-01Z')}, map{'a': xs:date('2020-01-01+00:00')}))", "true"},
    {"string(deep-equal(map{'a': 'A'}, map{'a': 'a'}))", "false"},
    {"string(deep-equal(map{'a': 'A'}, map{'a': 'a'}, "
     "'http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive'))",
     "true"},
    {"string(deep-equal(map{1: 'a', 2: 'b'}, map{2: 'b', 1.0: 'a'}))", "true"},
};

const Case kDecimalOfDouble[] = {
    {"string(xs:decimal(1e-20))", "0.00000000000000000001"},
    {"string(xs:decimal(1e-300) * 1e300)", "1"},
    {"string(xs:decimal(1e-300) > 0)", "true"},
    {"string(xs:decimal(-1e-300) < 0)", "true"},
    {"string(string-length(string(xs:decimal(1e-300))))", "1051"},
    {"substring(string(xs:decimal(1e-300)), 300, 6)", "001000"},
    {"substring(string(xs:decimal(-1e-300)), 1, 4)", "-0.0"},
    {"string(xs:decimal(5e-324) > 0)", "true"},
    {"string(string-length(string(xs:decimal(5e-324))))", "1076"},
    {"string(xs:decimal(1e-50) * 1e50 = 1)", "true"},
    {"string(xs:decimal(xs:float('1e-40')) > 0)", "true"},
    {"string(xs:decimal(0e0))", "0"},
    {"string(xs:decimal(-0e0))", "0"},
    {"string(xs:decimal(1.5e0))", "1.5"},
};

const Case kFinalSigma[] = {
    {"lower-case('ΟΔΟΣ')", "οδος"},
    {"lower-case('ΣΑΣ ΣΑΣ')", "σας σας"},
    {"lower-case('Σ')", "σ"},
    {"lower-case('ΑΣ.')", "ας."},
    {"lower-case('ΑΣΑ')", "ασα"},
    {"lower-case('ΑΣ''Σ')", "ασ'ς"},
    {"lower-case('Α.Σ')", "α.ς"},
    {"lower-case('ΑΣ.Α')", "ασ.α"},
    {"lower-case('AΣ')", "aς"},
    {"lower-case('1Σ')", "1σ"},
    {"lower-case('ΣΣ')", "σς"},
    {"lower-case('ΆΣ')", "άς"},
    {"lower-case('ΑΣ́')", "ας́"},
    {"upper-case('οδος')", "ΟΔΟΣ"},
    {"lower-case('ς')", "ς"},
};

const Case kDerivedInMaps[] = {
    {"string(map{'a': xs:byte(1)}?a instance of xs:byte)", "true"},
    {"string(map{'a': xs:byte(1)}?a instance of xs:short)", "true"},
    {"string(map{'a': xs:byte(1)}?a instance of xs:unsignedByte)", "false"},
    {"string([xs:token('a')]?1 instance of xs:token)", "true"},
    {"string([xs:token('a')]?1 instance of xs:NCName)", "false"},
    {"string(map:get(map{'a': xs:NCName('n')}, 'a') instance of xs:NCName)", "true"},
    {"string(map{'a': (xs:byte(1), xs:short(2))}?a[2] instance of xs:short)", "true"},
    {"string(map{'a': (xs:byte(1), xs:short(2))}?a[2] instance of xs:byte)", "false"},
    {"string(map{'a': xs:dayTimeDuration('PT1H')}?a instance of xs:dayTimeDuration)", "true"},
    {"string(array:get([xs:language('en'), 1], 1) instance of xs:language)", "true"},
    {"string(map{'a': xs:token('x')}?a)", "x"},
    {"string(map{'a': xs:byte(7)}?a + 1)", "8"},
    {"serialize(map{'a': xs:token('x')}, map{'method': 'json'})", "{\"a\":\"x\"}"},
    {"serialize([xs:byte(5), xs:token('t')], map{'method': 'json'})", "[5,\"t\"]"},
    {"string(map:contains(map{xs:byte(1): 'v'}, 1))", "true"},
};

// The kind of answer of the array: and map: functions: an array where F&O
// gives one (array:for-each and array:filter once gave a plain sequence),
// a sequence where it gives members or entries.
const Case kArrayResultKinds[] = {
    {"string(array:for-each([1, 2, 3], function($x) { $x * 2 }) instance of array(*))", "true"},
    {"string(array:size(array:for-each([1, 2, 3], function($x) { $x * 2 })))", "3"},
    {"string-join(array:for-each([1, 2, 3], function($x) { $x * 2 })?*, ',')", "2,4,6"},
    {"string(array:size(array:for-each([1, 2], function($x) { ($x, $x) })))", "2"},
    {"string(count(array:for-each([1, 2], function($x) { ($x, $x) })(2)))", "2"},
    {"string(array:size(array:for-each([1, 2], function($x) { () })))", "2"},
    {"string(array:size(array:for-each([], function($x) { $x })))", "0"},
    {"string(array:for-each([], function($x) { $x }) instance of array(*))", "true"},
    {"string(array:for-each([[1, 2], [3]], function($a) { array:size($a) })?2)", "1"},
    {"string(array:filter([1, 2, 3], function($x) { $x > 1 }) instance of array(*))", "true"},
    {"string-join(array:filter([1, 2, 3], function($x) { $x > 1 })?*, ',')", "2,3"},
    {"string(array:size(array:filter([1, 2, 3], function($x) { $x > 5 })))", "0"},
    {"string(array:size(array:filter([(1, 2), 3, ()], function($x) { count($x) ne 1 })))", "2"},
    {"string(array:filter([[1, 2], [3]], function($x) { array:size($x) = 2 })?1?2)", "2"},
    {"string(array:filter([xs:byte(1)], function($x) { true() })?1 instance of xs:byte)", "true"},
    {"string(array:fold-left([], 0, function($a, $m) { $a + $m }))", "0"},
    {"string(array:fold-right([], 'z', function($m, $a) { $a }))", "z"},
    {"string(array:fold-left([1, 2, 3], 0, function($a, $m) { $a + $m }))", "6"},
    {"string(count(array:fold-left([1, 2], (), function($a, $m) { ($a, $m) })))", "2"},
    {"string(array:for-each-pair([1], [2], function($a, $b) { $a + $b }) instance of array(*))", "true"},
    {"string(array:sort([3, 1, 2]) instance of array(*))", "true"},
    {"string(array:reverse([1, 2]) instance of array(*))", "true"},
    {"string(array:subarray([1, 2, 3], 2) instance of array(*))", "true"},
    {"string(array:remove([1, 2, 3], 2) instance of array(*))", "true"},
    {"string(array:insert-before([1], 1, 0) instance of array(*))", "true"},
    {"string(array:join(([1], [2])) instance of array(*))", "true"},
    {"string(array:tail([1, 2]) instance of array(*))", "true"},
    {"string(array:head([[1, 2], 3]) instance of array(*))", "true"},
    {"string(array:head([(1, 2), 3]) instance of array(*))", "false"},
    {"string(count(array:head([(1, 2), 3])))", "2"},
    {"string(array:flatten([1, [2, 3]]) instance of array(*))", "false"},
    {"string(count(array:flatten([1, [2, 3]])))", "3"},
    {"string(map:for-each(map{'a': 1}, function($k, $v) { [$v] }) instance of array(*))", "true"},
    {"string(count(map:for-each(map{'a': 1, 'b': 2}, function($k, $v) { $v })))", "2"},
    {"string(map:for-each(map{}, function($k, $v) { $v }) instance of array(*))", "false"},
};

// Where Saxon-HE answers otherwise, and why this library keeps its answer.
struct KeptDifference {
  const char *expression;
  const char *saxon;  // Saxon-HE's answer
  const char *reason;
};

const KeptDifference kKeptDifferences[] = {
    {"string(xs:decimal(1e-20))",
     "0.00000000000000000000999999999999999945153271454209571651729503702787392447107715776066783064379706047475337982177734375",
     "a double whose shortest digits fit the 38-digit decimals casts to the decimal of those digits, as XPath reads "
     "the same literal; only beyond them (1e-300, 1e300) are the double's exact digits written out. F&O allows "
     "either: the closest decimal the implementation's decimals can hold."},
};

const KeptDifference *kept_difference(const char *expression) {
  for (const KeptDifference &k : kKeptDifferences)
    if (std::string(k.expression) == expression) return &k;
  return nullptr;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  cases.insert(cases.end(), std::begin(kDeepEqualMaps), std::end(kDeepEqualMaps));
  cases.insert(cases.end(), std::begin(kDecimalOfDouble), std::end(kDecimalOfDouble));
  cases.insert(cases.end(), std::begin(kFinalSigma), std::end(kFinalSigma));
  cases.insert(cases.end(), std::begin(kDerivedInMaps), std::end(kDerivedInMaps));
  // Saxon-HE evaluates no inline function (that needs its PE edition): the
  // cases that call one are held to the table alone.
  for (const Case &c : kArrayResultKinds)
    if (std::string(c.expression).find("function(") == std::string::npos) cases.push_back(c);
  return cases;
}

void expect_table(const Case *begin, const Case *end) {
  EvalDoc d("<r/>");
  for (const Case *c = begin; c != end; ++c) EXPECT_EQ(d.str(c->expression), c->expected) << c->expression;
}

TEST(ValueRules, DeepEqualComparesMapValuesAsDeepEqual) {
  expect_table(std::begin(kDeepEqualMaps), std::end(kDeepEqualMaps));
}

TEST(ValueRules, DecimalOfATinyDoubleIsExact) {
  expect_table(std::begin(kDecimalOfDouble), std::end(kDecimalOfDouble));
}

TEST(ValueRules, CapitalSigmaEndingAWordLowersToFinalSigma) {
  expect_table(std::begin(kFinalSigma), std::end(kFinalSigma));
}

TEST(ValueRules, MapsAndArraysKeepDerivedTypes) {
  expect_table(std::begin(kDerivedInMaps), std::end(kDerivedInMaps));
}

TEST(ValueRules, ArrayFunctionsAnswerWithTheirKind) {
  expect_table(std::begin(kArrayResultKinds), std::end(kArrayResultKinds));
}

// Nested maps compare without growing the call stack: a map nested a
// thousand deep equals its twin and differs from one changed at the bottom.
TEST(ValueRules, DeeplyNestedMapsCompare) {
  EvalDoc d("<r/>");
  const std::string nest =
      "fold-left(1 to 1000, 0, function($m, $i) { map{'k': $m} })";
  const std::string changed =
      "fold-left(1 to 1000, 1, function($m, $i) { map{'k': $m} })";
  EXPECT_EQ(d.str(("string(deep-equal(" + nest + ", " + nest + "))").c_str()), "true");
  EXPECT_EQ(d.str(("string(deep-equal(" + nest + ", " + changed + "))").c_str()), "false");
}

// deep-equal over maps holding sequences of numbers, with every allocation
// failing in turn: a failure fails the call, nothing leaks.
TEST(ValueRules, MapDeepEqualUnderAllocationFailures) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "deep-equal(map{'a': (1, 2.0, map{'b': xs:double('NaN')}), 'c': 'x'}, "
      "map{'c': 'x', 'a': (1.0, 2, map{'b': xs:float('NaN')})})",
      "map{'a': xs:byte(1), 'b': [xs:token('t')]}?b?1 instance of xs:token",
  };
  EXPECT_EQ(qvtest::items(d, exprs[0]), "untyped:true");
  EXPECT_EQ(qvtest::items(d, exprs[1]), "untyped:true");
  qvtest::check_items_under_alloc_failures(d, exprs);
}

bool file_exists(const char *path) {
  struct stat info {};
  return stat(path, &info) == 0;
}

// Every case of the tables, once through Saxon-HE in one query: one line
// per case, each equal to the table's answer.
TEST(ValueRules, SaxonGivesTheSameAnswers) {
  constexpr const char *kJar = "/usr/share/java/Saxon-HE.jar";
  if (!file_exists(kJar) || !file_exists("/usr/bin/java")) GTEST_SKIP() << "Saxon-HE or java not installed";
  const std::vector<Case> cases = all_cases();
  std::string query = "declare namespace map = 'http://www.w3.org/2005/xpath-functions/map';\n"
                      "declare namespace array = 'http://www.w3.org/2005/xpath-functions/array';\n"
                      "string-join((";
  for (size_t i = 0; i < cases.size(); ++i) query += (i ? ",\n" : "") + std::string(cases[i].expression);
  query += "), '&#10;')";
  char folder[] = "/tmp/qv-saxon-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/q.xq";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(query.data(), 1, query.size(), f);
  std::fclose(f);
  // Saxon's messages (a syntax error, or a trace line some builds print
  // while rebalancing an array) go to their own file, apart from the answers.
  const std::string messages_path = std::string(folder) + "/messages.txt";
  const std::string command = std::string("/usr/bin/java -cp ") + kJar + " net.sf.saxon.Query -q:" + path +
                              " '!method=text' 2>" + messages_path;
  std::FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  std::string messages;
  if (std::FILE *m = std::fopen(messages_path.c_str(), "rb")) {
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m)) > 0;) messages.append(buffer, n);
    std::fclose(m);
  }
  std::remove(messages_path.c_str());
  std::remove(path.c_str());
  rmdir(folder);
  std::vector<std::string> lines;
  for (size_t at = 0; at <= output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), cases.size()) << output << messages;
  for (size_t i = 0; i < cases.size(); ++i) {
    const KeptDifference *kept = kept_difference(cases[i].expression);
    EXPECT_EQ(lines[i], kept != nullptr ? kept->saxon : cases[i].expected) << cases[i].expression;
  }
}

}  // namespace
