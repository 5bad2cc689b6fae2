// Flat chains of binary operators, 100 to 10,000 terms long, at the top
// level and inside predicates, filters, quantifiers and function
// arguments: a chain is not nesting, so every length evaluates, through the
// public entry point (the machine, handing over to the tree-walker) and the
// tree-walker alone. XPath 1.0 operators are compared with libxml2; where
// libxml2's own recursion limit refuses a chain, with libxml2's answer for
// the shorter chain of the same period (every chain's terms repeat with a
// period of 4 and the lengths are multiples of 4, so the answers agree).
// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "libxml2_oracle.h"

namespace {

const char kDoc[] = "<r><a id='1'/><a id='2'/><a id='3'/></r>";
const int kLengths[] = {100, 400, 1000, 10000};

// The chain: `first`, then terms cycling through `rest`, all joined by `op`.
struct Chain {
  const char *name;
  const char *op;
  const char *first;
  const char *rest[4];
  const char *last;  // replaces the final term when set
};

std::string build(const Chain &c, int length) {
  std::string text = c.first;
  text.reserve(static_cast<size_t>(length) * 24);
  for (int i = 1; i < length; ++i) {
    text += c.op;
    text += c.last != nullptr && i == length - 1 ? c.last : c.rest[(i - 1) % 4];
  }
  return text;
}

// Where the chain stands; `%` is replaced by the chain.
const char *const kPlaces10[] = {
    "%",                           // top level
    "count(//a[%])",               // predicate
    "count((//a)[%])",             // filter
    "string(%)",                   // function argument
    "count(//a[boolean(%)])",      // argument inside a predicate
    "count(//a[not(%)])",          // the shape that was once answered 0
};

std::string place(const char *where, const std::string &chain) {
  std::string out;
  for (const char *p = where; *p; ++p) {
    if (*p == '%') {
      out += '(';
      out += chain;
      out += ')';
    } else {
      out += *p;
    }
  }
  return out;
}

const Chain kXPath10Chains[] = {
    {"or", " or ", "@id='q'", {"@id='x'", "@id='y'", "@id='z'", "@id='w'"}, "@id='2'"},
    {"and", " and ", "not(@id='q')", {"not(@id='x')", "@id", "not(@id='z')", "@id"}, "@id!='3'"},
    {"=", " = ", "@id", {"1", "1", "1", "1"}, nullptr},
    {"!=", " != ", "@id", {"1", "1", "1", "1"}, nullptr},
    {"<", " < ", "@id", {"1", "2", "1", "2"}, nullptr},
    {"<=", " <= ", "@id", {"0", "1", "0", "1"}, nullptr},
    {">", " > ", "@id", {"0", "1", "0", "1"}, nullptr},
    {">=", " >= ", "@id", {"1", "2", "1", "2"}, nullptr},
    {"+", " + ", "@id", {"1", "2", "-2", "-1"}, nullptr},
    {"-", " - ", "@id", {"1", "2", "-2", "-1"}, nullptr},
    {"*", " * ", "@id", {"1", "2", "0.5", "1"}, nullptr},
    {"div", " div ", "@id", {"1", "0.5", "2", "1"}, nullptr},
    {"mod", " mod ", "@id", {"5", "4", "3", "2"}, nullptr},
    {"|", " | ", "self::*[@id='1']", {"self::*[@id='2']", "../a[@id='5']", "self::a[@id='2']", "/r/a[9]"}, nullptr},
    {"/", "/", "self::node()", {"parent::*", "a", "parent::*", "a"}, nullptr},
};

// The answers of one XPath 1.0 expression in the XPath 1.0 mode (an empty
// operand of arithmetic is NaN there, the empty sequence in XPath 3.1): the
// tree-walker's and the public entry point's (the machine first).
std::vector<std::string> own_answers(QuorvelDocument *doc, const std::string &expression) {
  evaltest::Evaluator walker(doc);
  xpath_context_set_language(&walker.ctx, kXPathLanguage10);
  xptest::ResultPtr walked = walker.run(expression);
  std::string first = xporacle::own_answer(walked.get());
  if (walked == nullptr) first.append(" ").append(walker.ctx.message);
  xptest::ResultPtr machine(quorvel_xpath_eval_versioned(doc, nullptr, expression.c_str(), 1, nullptr));
  std::string second = xporacle::own_answer(machine.get());
  if (machine == nullptr) second.append(" ").append(quorvel_document_last_error(doc));
  return {first, second};
}

#if QUORVEL_HAVE_LIBXML2

TEST(OperatorChains, XPath10ChainsAgreeWithLibxml2AtEveryLength) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  xporacle::Oracle oracle(kDoc);
  ASSERT_NE(oracle.ctx, nullptr);
  int refused_by_oracle = 0;
  for (const Chain &chain : kXPath10Chains) {
    for (const char *where : kPlaces10) {
      std::string want;
      for (int length : kLengths) {
        std::string expression = place(where, build(chain, length));
        std::string answered;
        if (oracle.answer(expression.c_str(), &answered)) {
          if (!want.empty()) {
            EXPECT_EQ(answered, want) << chain.name << " in " << where << ": chain not periodic";
          }
          want = answered;
        } else {
          ++refused_by_oracle;  // libxml2's recursion limit
        }
        ASSERT_FALSE(want.empty()) << chain.name << " in " << where << " at " << length;
        for (const std::string &got : own_answers(doc.get(), expression))
          EXPECT_EQ(got, want) << chain.name << " chain of " << length << " in " << where;
      }
    }
  }
  // libxml2 refuses chains past its recursion limit: the 10,000 terms.
  EXPECT_GT(refused_by_oracle, 0);
}

#endif

// Operators libxml2 does not know, each with an equivalent short
// expression whose answer the chain must give at every length and place.
struct Chain31 {
  Chain chain;
  const char *where;
  std::function<std::string(int)> equivalent;
};

TEST(OperatorChains, XPath31ChainsEvaluateAtEveryLength) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  const Chain31 cases[] = {
      {{"||", " || ", "'a'", {"'b'", "'c'", "'d'", "'a'"}, nullptr},
       "string-length(%)",
       [](int n) { return std::to_string(n); }},
      {{"||", " || ", "@id", {"'b'", "'c'", "'d'", "'a'"}, nullptr},
       "count(//a[string-length(%) = 1000])",
       [](int n) { return n == 1000 ? "3" : "0"; }},
      {{"!", " ! ", "//a/@id", {"(. + 1)", "(. - 1)", "(. * 2)", "(. div 2)"}, nullptr},
       "sum(%)",
       [](int) { return "12"; }},
      {{"intersect", " intersect ", "//a", {"//a", "//a[@id!='2']", "//a", "//a"}, nullptr},
       "count(%)",
       [](int) { return "2"; }},
      {{"except", " except ", "//a", {"//a[@id='5']", "//a[@id='2']", "//a[9]", "()"}, nullptr},
       "count(%)",
       [](int) { return "2"; }},
      {{"=>", " => ", "'x'", {"concat('y')", "concat('y')", "concat('y')", "concat('y')"}, nullptr},
       "string-length(%)",
       [](int n) { return std::to_string(n); }},
      {{"=>", " => ", "$v", {"$add(1)", "(function($a) { $a - 1 })()", "$add(2)", "$add(-2)"}, nullptr},
       "sum(for $v in (1, 2) return let $add := function($a, $b) { $a + $b } return %)",
       [](int n) {
         const int after[] = {0, 1, 0, 2};  // what a part cycle of +1, -1, +2, -2 adds
         return std::to_string(3 + 2 * after[(n - 1) % 4]);
       }},
      {{"or", " or ", "@id='q'", {"@id='x'", "@id='y'", "@id='z'", "@id='w'"}, "@id='2'"},
       "count(//a[some $v in (1, 2) satisfies %])",
       [](int) { return "1"; }},
      {{"and", " and ", "$v", {"$v > 0", "$v", "$v", "$v"}, "$v != @id"},
       "count(//a[every $v in (1, 2) satisfies %])",
       [](int) { return "1"; }},
      {{"+", " + ", "$v", {"1", "2", "-2", "-1"}, nullptr},
       "sum(for $v in (1, 2) return %)",
       [](int) { return "5"; }},
  };
  for (const Chain31 &c : cases) {
    for (int length : kLengths) {
      std::string expression = place(c.where, build(c.chain, length));
      std::string want = c.equivalent(length);
      xptest::ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, expression.c_str()));
      std::string got = r == nullptr ? "error" : xptest::take(quorvel_xpath_result_string(r.get()));
      EXPECT_EQ(got, want) << c.chain.name << " chain of " << length << " in " << c.where << ": "
                           << (r == nullptr ? quorvel_document_last_error(doc.get()) : "");
    }
  }
}

// An error anywhere in a long chain fails the whole evaluation, wherever
// the chain stands.
TEST(OperatorChains, AnErrorInsideAChainFailsTheEvaluation) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  for (int length : kLengths) {
    Chain chain{"or", " or ", "@id='q'", {"@id='x'", "@id='y'", "@id='z'", "@id='w'"}, "$undefined"};
    for (const char *where : kPlaces10) {
      std::string expression = place(where, build(chain, length));
      for (const std::string &got : own_answers(doc.get(), expression))
        EXPECT_NE(got.find("<null>"), std::string::npos) << where << " at " << length << ": " << got;
    }
  }
}

}  // namespace
