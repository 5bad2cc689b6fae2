// The rules an evaluation follows come from the caller's language: the
// default entries answer an XPath 1.0 expression as XPath 1.0 (and libxml2
// and lxml) do, and one that needs the later grammar as XPath 3.1 in XPath
// 1.0 compatibility mode; version 31 is strict XPath 3.1, which refuses
// what the other two accept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xpath_fixture.h"

namespace {

constexpr char kDoc[] =
    "<doc><title>1</title><title>2</title><a>1</a><a>2</a>"
    "<items><item><price>12</price></item><item><price>12abc</price></item>"
    "<item><price>5</price></item><item><price>10</price></item></items>"
    "<flags><f>false</f><f>0</f><g>true</g><h>beta</h><n>7</n><n> 8 </n></flags></doc>";

// A result as text: "set:N" with the node count for a node set, the string
// value otherwise, "error:CODE" (the first word of the document's error
// text) for a failed evaluation.
std::string answer(QuorvelDocument *doc, QuorvelXPathResult *result) {
  xptest::ResultPtr owned(result);
  if (result == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    std::string text = message != nullptr ? message : "";
    return "error:" + text.substr(0, text.find(':'));
  }
  if (quorvel_xpath_result_type(result) == QUORVEL_XPATH_NODESET &&
      quorvel_xpath_result_item_count(result) == quorvel_xpath_result_count(result))
    return "set:" + std::to_string(quorvel_xpath_result_count(result));
  xptest::StringPtr text(quorvel_xpath_result_string(result));
  return text ? text.get() : "<no text>";
}

// Every default entry a caller reaches with an expression text, at the
// document node.
using Entry = QuorvelXPathResult *(*)(QuorvelDocument *doc, const char *expression);
struct NamedEntry {
  const char *name;
  Entry run;
};

QuorvelXPathResult *compiled(QuorvelDocument *doc, const char *expression, int which) {
  QuorvelXPathCompiled *handle = quorvel_xpath_compile(expression);
  if (handle == nullptr) return nullptr;
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  QuorvelXPathResult *result = nullptr;
  QuorvelNode *node = quorvel_element_as_node(quorvel_document_root(doc));  // the expressions are absolute
  switch (which) {
    case 0: result = quorvel_xpath_compiled_eval(handle, doc, nullptr); break;
    case 1: result = quorvel_xpath_compiled_eval_ns(handle, doc, nullptr, nullptr); break;
    case 2: result = quorvel_xpath_compiled_eval_vars(handle, doc, nullptr, vars); break;
    case 3: result = quorvel_xpath_compiled_eval_ns_vars(handle, doc, nullptr, nullptr, vars); break;
    default: result = quorvel_xpath_compiled_eval_nodeset(doc, &node, 1, handle); break;
  }
  quorvel_xpath_variable_set_free(vars);
  quorvel_xpath_compiled_free(handle);
  return result;
}

const NamedEntry kDefaultEntries[] = {
    {"eval", [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval(d, nullptr, e); }},
    {"eval_ns", [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval_ns(d, nullptr, e, nullptr); }},
    {"eval_with_vars", [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval_with_vars(d, e, nullptr); }},
    {"eval_with_vars_context",
     [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval_with_vars_context(d, nullptr, e, nullptr); }},
    {"eval_versioned(3)",
     [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval_versioned(d, nullptr, e, 3, nullptr); }},
    {"eval_ns_versioned(3)",
     [](QuorvelDocument *d, const char *e) { return quorvel_xpath_eval_ns_versioned(d, nullptr, e, nullptr, 3, nullptr); }},
    {"compiled_eval", [](QuorvelDocument *d, const char *e) { return compiled(d, e, 0); }},
    {"compiled_eval_ns", [](QuorvelDocument *d, const char *e) { return compiled(d, e, 1); }},
    {"compiled_eval_vars", [](QuorvelDocument *d, const char *e) { return compiled(d, e, 2); }},
    {"compiled_eval_ns_vars", [](QuorvelDocument *d, const char *e) { return compiled(d, e, 3); }},
};

QuorvelXPathResult *strict(QuorvelDocument *doc, const char *expression) {
  return quorvel_xpath_eval_ns_versioned(doc, nullptr, expression, nullptr, 31, nullptr);
}

struct Case {
  const char *expression;
  const char *by_default;  // what lxml answers, for the XPath 1.0 ones
  const char *strictly;    // version 31
};

const Case kCases[] = {
    // The idioms of code written for an XPath 1.0 engine.
    {"string(//title)", "1", "error:XPTY0004"},
    {"concat(//a, '!')", "1!", "error:XPTY0004"},
    {"//item[price >= 10]", "set:2", "error:FORG0001"},
    {"3 > 2 > 1", "false", "error:XPST0003"},
    // More of XPath 1.0's conversions: first node, number() and boolean.
    {"//a = true()", "true", "true"},
    {"//title = false()", "false", "error:FORG0001"},
    {"1 = true()", "true", "error:XPTY0004"},
    {"//f = false()", "false", "true"},
    {"//g = false()", "false", "false"},
    {"//missing = false()", "true", "false"},
    {"substring-before(//a, 'x')", "", "error:XPTY0004"},
    {"number(1) div 0", "Infinity", "INF"},
    // Later grammar, XPath 1.0 compatibility mode: the first item for an
    // atomic parameter, XPath 1.0 comparisons with numbers and booleans,
    // arithmetic on an empty operand giving NaN.
    {"string(for $t in 1 return concat(//a, '!'))", "1!", "error:XPTY0004"},
    {"count(//item[(price >= 10) eq true()])", "2", "error:FORG0001"},
    {"if (//a) then //title + 1 else 0", "2", "error:XPTY0004"},
    {"let $x := //missing return $x + 1", "NaN", "set:0"},
    {"(1, 2) = true()", "true", "error:XPTY0004"},
};

TEST(CallerLanguage, DefaultEntriesAnswerAsXPath10AndStrictAsXPath31) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const Case &c : kCases) {
    for (const NamedEntry &entry : kDefaultEntries)
      EXPECT_EQ(answer(doc.get(), entry.run(doc.get(), c.expression)), c.by_default)
          << entry.name << ": " << c.expression;
    EXPECT_EQ(answer(doc.get(), strict(doc.get(), c.expression)), c.strictly) << "strict: " << c.expression;
  }
}

// The entries over several context nodes take the node sets their
// evaluations select, by the same rules.
TEST(CallerLanguage, NodeSetEntriesFollowTheDefaultRules) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelNode *node = quorvel_element_as_node(quorvel_document_root(doc.get()));
  for (const char *expression : {"//item[price >= 10]", "//item[price >= 10][. = //item]"}) {
    EXPECT_EQ(answer(doc.get(), quorvel_xpath_eval_nodeset(doc.get(), &node, 1, expression)), "set:2") << expression;
    EXPECT_EQ(answer(doc.get(), compiled(doc.get(), expression, 4)), "set:2") << expression;
    QuorvelXPathCompiled *strict_handle = quorvel_xpath_compile_versioned(expression, 31, nullptr);
    ASSERT_NE(strict_handle, nullptr);
    // A failed evaluation contributes nothing to the union.
    EXPECT_EQ(answer(doc.get(), quorvel_xpath_compiled_eval_nodeset(doc.get(), &node, 1, strict_handle)), "set:0");
    quorvel_xpath_compiled_free(strict_handle);
  }
}

// An expression of the XPath 1.0 grammar gets exactly version 1's answer
// through the default entry.
TEST(CallerLanguage, XPath10ExpressionsMatchVersion1) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (const Case &c : kCases) {
    int status = 0;
    QuorvelXPathResult *one = quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expression, 1, &status);
    if (status == QUORVEL_ERROR_INVALID) continue;  // later syntax, refused by version 1
    const std::string want = answer(doc.get(), one);
    EXPECT_EQ(answer(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, c.expression)), want) << c.expression;
  }
}

// Untyped values against booleans and numbers under the strict rules: cast
// to the other operand's type, FORG0001 where the text is not of it.
TEST(CallerLanguage, StrictRulesCastUntypedOperands) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression;
    const char *answer;
  } rows[] = {
      {"//f[1] = false()", "true"},   {"//f[2] = false()", "true"},  {"//g = true()", "true"},
      {"//g != true()", "false"},     {"//h = false()", "error:FORG0001"},
      {"//n = 8", "true"},            {"//n = 9", "false"},           {"//h = 1", "error:FORG0001"},
      {"//n = '7'", "true"},          {"//n = ' 8 '", "true"},        {"//g < true()", "false"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(answer(doc.get(), strict(doc.get(), row.expression)), row.answer) << row.expression;
}

TEST(CallerLanguage, VersionedEntriesReportTheirStatus) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  int status = 99;
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(nullptr, nullptr, "1", nullptr, 31, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, nullptr, nullptr, 31, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "1", nullptr, 2, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "//a ! string()", nullptr, 1, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "1 +", nullptr, 31, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_XPATH);
  EXPECT_EQ(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "string(//a)", nullptr, 31, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_XPATH);
  xptest::ResultPtr ok(quorvel_xpath_eval_versioned(doc.get(), nullptr, "string(//a[1])", 31, &status));
  EXPECT_EQ(status, QUORVEL_OK);
  EXPECT_EQ(answer(doc.get(), ok.release()), "1");

  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "p", "urn:p"), QUORVEL_OK);
  xptest::ResultPtr bound(quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, "count(//p:a)", ns, 31, &status));
  EXPECT_EQ(status, QUORVEL_OK);
  EXPECT_EQ(answer(doc.get(), bound.release()), "0");
  quorvel_xpath_ns_set_free(ns);

  EXPECT_EQ(quorvel_xpath_compile_versioned("1", 4, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_xpath_compile_versioned(nullptr, 31, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_NULL);
}

// A compiled handle keeps the version it was compiled for through every
// evaluation form, variables included.
TEST(CallerLanguage, CompiledHandlesKeepTheirVersion) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_EQ(quorvel_xpath_variable_set_string(vars, "suffix", "!"), QUORVEL_OK);
  const struct {
    int version;
    const char *answer;
  } rows[] = {{3, "1!"}, {1, "1!"}, {31, "error:XPTY0004"}};
  for (const auto &row : rows) {
    int status = 0;
    QuorvelXPathCompiled *handle = quorvel_xpath_compile_versioned("concat(//a, $suffix)", row.version, &status);
    ASSERT_NE(handle, nullptr) << row.version;
    EXPECT_EQ(answer(doc.get(), quorvel_xpath_compiled_eval_vars(handle, doc.get(), nullptr, vars)), row.answer)
        << row.version;
    EXPECT_EQ(answer(doc.get(), quorvel_xpath_compiled_eval_ns_vars(handle, doc.get(), nullptr, nullptr, vars)),
              row.answer)
        << row.version;
    quorvel_xpath_compiled_free(handle);
  }
  quorvel_xpath_variable_set_free(vars);
}

}  // namespace
