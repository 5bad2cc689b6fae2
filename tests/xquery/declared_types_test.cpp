// Declared parameter and result types of functions: XQuery's declared
// functions and inline functions in XPath and XQuery convert each argument
// and the result by the function conversion rules (XPath 3.1 §3.1.5.2,
// XQuery 3.1 §5.18): atomized where the type is atomic, xs:untypedAtomic
// cast, xs:integer/xs:decimal promoted to xs:float and xs:double, xs:float
// to xs:double, xs:anyURI to xs:string, then matched against the type with
// its occurrence, else XPTY0004. Functions without declared types behave
// as before.
//
// Saxon-HE is the oracle of the declared-function cases: when it and java
// are installed, the value cases run there in one query and every error
// case in a query of its own (a type error it finds statically would fail
// a whole batch), and every answer must agree with the table. Saxon-HE
// evaluates no inline function (that needs its PE edition), so the inline
// cases are held to the rule each one cites.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorvel.h"
#include "string_eval.h"

namespace {

struct Case {
  const char *prolog;      // declarations before the body ("" for none)
  const char *body;        // an expression whose value is one string
  const char *expected;    // the string, or the error code the query must raise
};

bool is_error_code(const char *expected) {
  return std::string(expected).size() == 8 && expected[0] >= 'A' && expected[0] <= 'Z' && expected[4] >= '0' &&
         expected[4] <= '9';
}

// Declared functions of the prolog, each case on its own; the same
// declarations run unchanged in Saxon-HE.
const Case kDeclaredFunctions[] = {
    // Numeric promotion: xs:integer and xs:decimal to xs:double and xs:float.
    {"declare function local:f($x as xs:double) { $x instance of xs:double };", "string(local:f(1))", "true"},
    {"declare function local:f($x as xs:double) { $x instance of xs:double };", "string(local:f(2.5))", "true"},
    {"declare function local:f($x as xs:double) { $x instance of xs:double };", "string(local:f(xs:float(2)))", "true"},
    {"declare function local:f($x as xs:float) { $x instance of xs:float };", "string(local:f(1.5))", "true"},
    // A subtype passes as it is, unpromoted.
    {"declare function local:f($x as xs:decimal) { $x };", "string(local:f(1) instance of xs:integer)", "true"},
    {"declare function local:f($x as xs:double) { $x };", "string(local:f(1) + 0.5)", "1.5"},
    // xs:anyURI to xs:string.
    {"declare function local:f($s as xs:string) { $s instance of xs:string and not($s instance of xs:anyURI) };",
     "string(local:f(xs:anyURI('http://a.example/')))", "true"},
    // Atomization, and the cast of the untyped value a node gives.
    {"declare function local:f($s as xs:string) { $s };", "local:f(<a>x</a>)", "x"},
    {"declare function local:f($s as xs:string) { $s instance of xs:string };", "string(local:f(<a>x</a>))", "true"},
    {"declare function local:f($a as xs:integer) { $a + 1 };", "string(local:f(<a>41</a>))", "42"},
    {"declare function local:f($a as xs:integer) { $a };", "string(local:f(<a>41</a>) instance of xs:integer)",
     "true"},
    {"declare function local:f($d as xs:double*) { sum($d) instance of xs:double };",
     "string(local:f((<a>1</a>, <a>2</a>)))", "true"},
    {"declare function local:f($a as xs:integer) { $a };", "local:f(<a>x</a>)", "FORG0001"},
    // A node type keeps the node.
    {"declare function local:f($e as element()) { name($e) };", "local:f(<e/>)", "e"},
    {"declare function local:f($e as element()) { name($e) };", "local:f('e')", "XPTY0004"},
    // No cast from another atomic type: only xs:untypedAtomic is cast.
    {"declare function local:f($a as xs:integer) { $a };", "string(local:f('x'))", "XPTY0004"},
    {"declare function local:f($a as xs:integer) { $a };", "string(local:f(1.0))", "XPTY0004"},
    {"declare function local:f($s as xs:string) { $s };", "local:f(1)", "XPTY0004"},
    // Occurrence indicators: none, ?, *, + against empty and many.
    {"declare function local:f($x as xs:integer) { $x };", "string(local:f(()))", "XPTY0004"},
    {"declare function local:f($x as xs:integer) { $x };", "string(local:f((1, 2)))", "XPTY0004"},
    {"declare function local:f($x as xs:integer?) { count($x) };", "string(local:f(()))", "0"},
    {"declare function local:f($x as xs:integer?) { count($x) };", "string(local:f((1, 2)))", "XPTY0004"},
    {"declare function local:f($x as xs:integer*) { count($x) };", "string(local:f(()))", "0"},
    {"declare function local:f($x as xs:integer*) { count($x) };", "string(local:f((1, 2, 3)))", "3"},
    {"declare function local:f($x as xs:integer+) { count($x) };", "string(local:f((1, 2, 3)))", "3"},
    {"declare function local:f($x as xs:integer+) { count($x) };", "string(local:f(()))", "XPTY0004"},
    // The result: converted, then matched.
    {"declare function local:f() as xs:double { 1 };", "string(local:f() instance of xs:double)", "true"},
    {"declare function local:f() as xs:string* { <a>x</a>, <b>y</b> };",
     "string-join(local:f() ! string(. instance of xs:string), ',')", "true,true"},
    {"declare function local:f() as xs:integer { 'a' };", "string(local:f())", "XPTY0004"},
    {"declare function local:f() as xs:integer? { 1, 2 };", "string(local:f())", "XPTY0004"},
    {"declare function local:f($x as xs:double) as xs:string* { string($x), 'b' };",
     "string-join(local:f(3), ',')", "3,b"},
    // Undeclared types pass arguments and results as they are.
    {"declare function local:f($x) { $x instance of element() };", "string(local:f(<a/>))", "true"},
    {"declare function local:f($x, $y as xs:integer) { $x instance of xs:string };", "string(local:f('s', 1))",
     "true"},
    {"declare function local:f($x) { $x };", "string(local:f(1) instance of xs:integer)", "true"},
    // Declared variables and let bindings: the value must match as it is,
    // with no promotion or cast (XQuery 3.1 §5.16, §3.12.3).
    {"declare variable $v as xs:integer := 1;", "string($v instance of xs:integer)", "true"},
    {"declare variable $v as xs:double := 1;", "string($v instance of xs:double)", "XPTY0004"},
    {"declare variable $v as xs:integer := 'x';", "string($v)", "XPTY0004"},
    {"", "let $x as xs:integer+ := (1, 2) return string(count($x))", "2"},
    {"", "let $x as xs:double := 1 return string($x)", "XPTY0004"},
    {"", "let $x as element() := <a/>, $y := 'y' return name($x) || $y", "ay"},
};

// Inline functions: Saxon-HE evaluates none, so each case names its rule.
struct InlineCase {
  const char *body;
  const char *expected;
  const char *rule;
};

const InlineCase kInlineFunctions[] = {
    {"string(function($x as xs:double) { $x instance of xs:double }(1))", "true", "promotion xs:integer to xs:double"},
    {"string(function() as xs:double { 1 }() instance of xs:double)", "true", "the result converted to its type"},
    {"string(function($a as xs:integer) { $a }('x'))", "XPTY0004", "xs:string is no xs:integer and is not cast"},
    {"string(function($s as xs:string) { $s instance of xs:string }(<a>x</a>))", "true",
     "atomized, the untyped value cast"},
    {"string(function($x as xs:integer?) { count($x) }(()))", "0", "? admits the empty sequence"},
    {"string(function($x as xs:integer) { $x }(()))", "XPTY0004", "exactly one required"},
    {"string(function($x as xs:integer+) { count($x) }((1, 2)))", "2", "+ admits many"},
    {"string(function($f as function(xs:integer) as xs:integer) { $f(2) }(function($x) { $x * 2 }))", "4",
     "a function item of the arity passes a function test"},
    {"string(function($f as function(xs:integer) as xs:integer) { $f(2) }(function($x, $y) { $x }))", "XPTY0004",
     "a function of another arity does not"},
    {"string(function($f as function(*)) { $f(2) }(abs#1))", "2", "function(*) takes any function"},
    {"string-join(for-each((1, 2), function($x as xs:double) { string($x instance of xs:double) }), ',')",
     "true,true", "the rules hold where a higher-order function calls the item"},
    {"string(function($a) { $a }('x'))", "x", "an undeclared parameter takes any value"},
    {"string(function($a, $b as xs:integer) as item()* { $a }('x', 1))", "x", "item()* takes any value"},
    // The declared types decide function tests (XPath 3.1 §2.5.6.3).
    {"string(function($a as xs:integer) { $a } instance of function(xs:integer) as item()*)", "true",
     "the same parameter type"},
    {"string(function($a as xs:decimal) { $a } instance of function(xs:integer) as item()*)", "true",
     "a parameter type wider than the test's"},
    {"string(function($a as xs:string) { $a } instance of function(xs:integer) as item()*)", "false",
     "a parameter type that refuses the test's"},
    {"string(function($a) as xs:string { $a } instance of function(item()*) as xs:string)", "true",
     "the same result type"},
    // Kept leniency: an inline function that declares no type at all is
    // taken at its arity, as function coercion would take it where it is
    // passed to a function-typed parameter (strictly, its undeclared
    // result, item()*, is no subtype of xs:string).
    {"string(function($a) { $a } instance of function(item()*) as xs:string)", "true",
     "an inline function without declared types is taken at its arity"},
    {"string(function($a) as xs:integer* { $a } instance of function(item()*) as xs:string)", "false",
     "a declared result type that is no subtype of the test's"},
    {"string(function($a as xs:integer) { $a } instance of function(xs:integer, xs:integer) as item()*)", "false",
     "another arity"},
    {"string(function($a) as xs:integer { 1 } instance of function(item()*) as xs:decimal)", "true",
     "a result type narrower than the test's"},
};

std::string query_text(const char *prolog, const char *body) { return std::string(prolog) + "\n" + body; }

// The table's answer as the query gives it: the string, or for an error
// code the error text starting with it.
void expect_answer(const std::string &query, const std::string &expected) {
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, nullptr);
  ASSERT_NE(doc, nullptr);
  const std::string got = xqtest::string_eval(doc, query);
  quorvel_document_free(doc);
  if (is_error_code(expected.c_str()))
    EXPECT_NE(got.find("NULL: " + expected), std::string::npos) << query << "\n  gave " << got;
  else
    EXPECT_EQ(got, expected) << query;
}

TEST(DeclaredTypes, DeclaredFunctionsConvertArgumentsAndResults) {
  for (const Case &c : kDeclaredFunctions) expect_answer(query_text(c.prolog, c.body), c.expected);
}

TEST(DeclaredTypes, InlineFunctionsInQueries) {
  for (const InlineCase &c : kInlineFunctions) expect_answer(c.body, c.expected);
}

// The same inline functions through the XPath entry point.
TEST(DeclaredTypes, InlineFunctionsInXPath) {
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, nullptr);
  ASSERT_NE(doc, nullptr);
  for (const InlineCase &c : kInlineFunctions) {
    if (std::string(c.body).find("<a>") != std::string::npos) continue;  // a query's constructor
    QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, c.body);
    if (is_error_code(c.expected)) {
      const char *message = quorvel_document_last_error(doc);
      EXPECT_EQ(result, nullptr) << c.body;
      EXPECT_NE(std::string(message ? message : "").find(c.expected), std::string::npos) << c.body;
    } else {
      char *text = result ? quorvel_xpath_result_string(result) : nullptr;
      EXPECT_EQ(std::string(text ? text : "NULL"), c.expected) << c.body << " (" << c.rule << ")";
      quorvel_free_string(text);
    }
    quorvel_xpath_result_free(result);
  }
  quorvel_document_free(doc);
}

bool file_exists(const char *path) {
  struct stat info {};
  return stat(path, &info) == 0;
}

// Saxon-HE's answer to a query: its text output, or "error:CODE".
std::string saxon_answer(const std::string &query) {
  char folder[] = "/tmp/qv-declared-XXXXXX";
  if (mkdtemp(folder) == nullptr) return "no temporary folder";
  const std::string path = std::string(folder) + "/q.xq";
  const std::string messages_path = std::string(folder) + "/messages.txt";
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(query.data(), 1, query.size(), f);
    std::fclose(f);
  }
  const std::string command = "/usr/bin/java -cp /usr/share/java/Saxon-HE.jar net.sf.saxon.Query -q:" + path +
                              " '!method=text' 2>" + messages_path;
  std::string output;
  if (std::FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  std::string messages;
  if (std::FILE *m = std::fopen(messages_path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m)) > 0;) messages.append(buffer, n);
    std::fclose(m);
  }
  std::remove(messages_path.c_str());
  std::remove(path.c_str());
  rmdir(folder);
  // Saxon names the code of a failure as "Error ... XPTY0004" or "err:XPTY0004".
  for (const char *code : {"XPTY0004", "FORG0001", "XPST0003", "XPST0017"})
    if (messages.find(code) != std::string::npos && output.empty()) return std::string("error:") + code;
  return output;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

TEST(DeclaredTypes, SaxonGivesTheSameAnswers) {
  if (!file_exists("/usr/share/java/Saxon-HE.jar") || !file_exists("/usr/bin/java"))
    GTEST_SKIP() << "Saxon-HE or java not installed";
  // The value cases in one query, each under a function name of its own.
  std::string prolog, body;
  std::vector<const Case *> values;
  for (const Case &c : kDeclaredFunctions) {
    if (is_error_code(c.expected)) {
      EXPECT_EQ(saxon_answer(query_text(c.prolog, c.body)), std::string("error:") + c.expected)
          << c.prolog << " " << c.body;
      continue;
    }
    const std::string n = std::to_string(values.size());
    auto renamed = [&](const char *text) { return replace_all(replace_all(text, "local:f", "local:f" + n), "$v", "$v" + n); };
    prolog += renamed(c.prolog) + "\n";
    body += (values.empty() ? "" : ",\n") + renamed(c.body);
    values.push_back(&c);
  }
  const std::string answer = saxon_answer(prolog + "string-join((" + body + "), '&#10;')");
  std::vector<std::string> lines;
  for (size_t at = 0; at <= answer.size();) {
    size_t end = answer.find('\n', at);
    if (end == std::string::npos) end = answer.size();
    lines.push_back(answer.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), values.size()) << answer;
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(lines[i], values[i]->expected) << values[i]->body;
}

}  // namespace
