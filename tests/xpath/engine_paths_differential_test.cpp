// One language per version, whichever path evaluates: generated
// expressions over generated documents run through the public entry (the
// bytecode machine and its node-selection kernels first), a compiled
// handle (the cached tree and program), and the tree-walking evaluator
// alone, under the XPath 3.1 rules and under the XPath 1.0 rules; every
// path must give the same items or fail with the same code.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

using evaltest::Evaluator;

// The items as text, or "ERR" and the code for a failure.
std::string describe(QuorvelDocument *doc, const QuorvelXPathResult *r, const std::string &code) {
  // A failure keeps the "ERR " prefix even when its code is empty, so it never compares equal to a
  // success with no items, which gives "".
  if (r == nullptr) return "ERR " + code;
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_item_count(r); ++i) {
    // Each text is a separate allocation that this loop frees. A null text becomes "?", because
    // appending a null char pointer to a std::string is undefined.
    char *text = quorvel_xpath_result_item_text(doc, r, i);
    if (i) out += " | ";
    out += text != nullptr ? text : "?";
    quorvel_free_string(text);
  }
  return out;
}

// The code a public failure names first in its message, or "".
std::string message_code(QuorvelDocument *doc) {
  const char *message = quorvel_document_last_error(doc);
  std::string text = message != nullptr ? message : "";
  // Spot checks at positions 0, 2 and 4 stand for the whole shape of a code: "XPST0017: Unknown"
  // has X, S and 0 there and yields "XPST0017", while "Variable 'x'" has a lower-case r at
  // position 2 and yields "".
  const bool coded = text.size() >= 8 && text[0] >= 'A' && text[0] <= 'Z' && text[2] >= 'A' && text[2] <= 'Z' &&
                     text[4] >= '0' && text[4] <= '9';
  return coded ? text.substr(0, 8) : "";
}

// Builds one r with 1 to 5 i children, each with an a of 0 to 2, up to two p and at most one q.
// Plain remainders of the generator are used because the standard fixes the output of mt19937 but
// not that of its distributions, so a seed gives the same document on every platform.
std::string generate_document(std::mt19937 &rng) {
  // The values are picked to split the two languages: comparing "x" with a number is an error
  // under the 3.1 rules and false or NaN-based under 1.0, and "1e2" and "INF" are numbers only
  // under the later rules.
  static const char *const kValues[] = {"1", "5", "-2", "0.5", "x", "", " 7 ", "NaN", "1e2", "INF"};
  std::string xml = "<r>";
  const size_t items = 1 + rng() % 5;
  for (size_t i = 0; i < items; ++i) {
    xml += "<i a='" + std::to_string(rng() % 3) + "'>";
    const size_t ps = rng() % 3;
    for (size_t k = 0; k < ps; ++k) xml += std::string("<p>") + kValues[rng() % 10] + "</p>";
    if (rng() % 2) xml += "<q>" + std::to_string(rng() % 4) + "</q>";
    xml += "</i>";
  }
  return xml + "</r>";
}

// Joins one random comparison, such as "[number(q) >= -1]", to one of nine surrounding forms. Some
// comparisons fail under the 3.1 rules, for example number(p) on an i with two p children, so
// error codes get compared as well as items.
std::string generate_expression(std::mt19937 &rng) {
  static const char *const kOps[] = {"=", "!=", "<", "<=", ">", ">="};
  static const char *const kChildren[] = {"p", "q", "number(p)", "number(q)", "@a"};
  const std::string op = kOps[rng() % 6];
  const std::string child = kChildren[rng() % 5];
  // The cast comes before the subtraction because the generator's result is unsigned: 0 - 2 would
  // wrap to a huge number instead of giving -2. The range is -2 to 5.
  const std::string n = std::to_string(static_cast<int>(rng() % 8) - 2);
  const std::string predicate = "[" + child + " " + op + " " + n + "]";
  // The forms vary where the predicate sits: on a step, on a parenthesised sequence, before or
  // after a positional filter, and inside count, sum or boolean.
  switch (rng() % 9) {
    case 0: return "/r/i" + predicate;
    case 1: return "count(//i" + predicate + ")";
    case 2: return "(/r/i)" + predicate;
    case 3: return "/r/i" + predicate + "[1]";
    case 4: return "//i" + predicate + "/q";
    case 5: return "sum(/r/i" + predicate + "/q)";
    case 6: return "/r/i[" + std::to_string(1 + rng() % 3) + "]" + predicate;
    case 7: return "count(/r/i[@a = '" + std::to_string(rng() % 3) + "']" + predicate + ")";
    default: return "boolean(//i" + predicate + ")";
  }
}

TEST(EnginePathsDifferential, GeneratedExpressionsAgreeOnEveryPath) {
  // The fixed seed makes a failing expression come back on the next run. Adding or reordering a
  // draw in either generator changes every case after it.
  std::mt19937 rng(8601);
  size_t compared = 0;
  for (int round = 0; round < 60; ++round) {
    xptest::DocPtr doc = xptest::parse(generate_document(rng));
    ASSERT_NE(doc, nullptr);
    // Each language has its own context, reused for all 25 expressions on this document.
    Evaluator walker31(doc.get());
    xpath_context_set_language(&walker31.ctx, kXPathLanguageStrict);
    Evaluator walker10(doc.get());
    xpath_context_set_language(&walker10.ctx, kXPathLanguage10);
    for (int e = 0; e < 25; ++e) {
      const std::string expr = generate_expression(rng);
      // Evaluator::run clears only the message, so without this reset an uncoded failure would be
      // described with the code of an earlier expression.
      walker31.ctx.error_code[0] = '\0';
      xptest::ResultPtr walked31 = walker31.run(expr);
      const std::string expected31 = describe(doc.get(), walked31.get(), walker31.ctx.error_code);
      walker10.ctx.error_code[0] = '\0';
      xptest::ResultPtr walked10 = walker10.run(expr);
      const std::string expected10 = describe(doc.get(), walked10.get(), walker10.ctx.error_code);

      // This failure code comes from the document's last error, not from a context, so it is read
      // before the next call on the same document.
      xptest::ResultPtr machine(quorvel_xpath_eval_versioned(doc.get(), nullptr, expr.c_str(), 31, nullptr));
      EXPECT_EQ(describe(doc.get(), machine.get(), machine ? "" : message_code(doc.get())), expected31)
          << expr << " (public entry)";
      QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(expr.c_str(), 31, nullptr);
      ASSERT_NE(compiled, nullptr) << expr;
      for (int run = 0; run < 2; ++run) {  // the second run takes the cached program
        xptest::ResultPtr held(quorvel_xpath_compiled_eval(compiled, doc.get(), nullptr));
        EXPECT_EQ(describe(doc.get(), held.get(), held ? "" : message_code(doc.get())), expected31)
            << expr << " (compiled, run " << run << ")";
      }
      quorvel_xpath_compiled_free(compiled);
      int status = 0;
      // The same call as the first one, but with a status pointer in place of null, which must not
      // change the answer.
      xptest::ResultPtr v3(quorvel_xpath_eval_versioned(doc.get(), nullptr, expr.c_str(), 31, &status));
      EXPECT_EQ(describe(doc.get(), v3.get(), v3 ? "" : message_code(doc.get())), expected31) << expr << " (3)";
      xptest::ResultPtr v1(quorvel_xpath_eval_versioned(doc.get(), nullptr, expr.c_str(), 1, &status));
      EXPECT_EQ(describe(doc.get(), v1.get(), v1 ? "" : message_code(doc.get())), expected10) << expr << " (1.0)";
      ++compared;
    }
  }
  // 60 rounds of 25 expressions.
  EXPECT_EQ(compared, 1500u);
}

// Refusals the machine leaves to the tree-walker (string parameters given
// the wrong items, set operators given items that are no nodes, untyped
// arithmetic operands that are no numbers): the public entry, a compiled
// handle and the tree-walker alone fail with one code, under the XPath 3.1
// rules.
TEST(EnginePathsDifferential, RefusalsGiveOneCodeOnEveryPath) {
  // The data gives each refusal its cause: /r/i and /r/i/p select two nodes where one item is
  // allowed, and "w" and "x" are not numbers. In the product of the two a attributes only the left
  // one, "x", fails to convert, since the other is "1".
  xptest::DocPtr doc = xptest::parse("<r><i a='x'><p>w</p><p>2</p></i><i a='1'/></r>");
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression;
    const char *code;
  } rows[] = {
      {"string(/r/i)", "XPTY0004"},
      {"string-length(/r/i/p)", "XPTY0004"},
      {"upper-case(1)", "XPTY0004"},
      {"lower-case(/r/i/@a)", "XPTY0004"},
      {"contains(/r/i/p, 'w')", "XPTY0004"},
      {"starts-with(1, '1')", "XPTY0004"},
      {"substring(/r/i/p, 1)", "XPTY0004"},
      {"normalize-space(true())", "XPTY0004"},
      {"translate(/r/i/p, 'a', 'b')", "XPTY0004"},
      {"concat(/r/i/p, 'a')", "XPTY0004"},
      {"/r/i | 1", "XPTY0004"},
      {"(1, 2) union /r", "XPTY0004"},
      {"/r/i intersect 'a'", "XPTY0004"},
      {"/r/i except (/r, 3)", "XPTY0004"},
      {"/r/i[1]/p[1] + 1", "FORG0001"},
      {"-/r/i[1]/@a", "FORG0001"},
      {"/r/i[1]/@a * /r/i[2]/@a", "FORG0001"},
      {"sum(/r/i/p)", "FORG0001"},
      {"/r/i/p + 1", "XPTY0004"},
  };
  Evaluator walker(doc.get());
  xpath_context_set_language(&walker.ctx, kXPathLanguageStrict);
  for (const auto &row : rows) {
    walker.ctx.error_code[0] = '\0';
    xptest::ResultPtr walked = walker.run(row.expression);
    // The whole text must match, so a row that returns items and a row that fails without a code
    // both count as failures.
    EXPECT_EQ(describe(doc.get(), walked.get(), walker.ctx.error_code), std::string("ERR ") + row.code)
        << row.expression << " (tree-walker)";
    xptest::ResultPtr machine(quorvel_xpath_eval_versioned(doc.get(), nullptr, row.expression, 31, nullptr));
    EXPECT_EQ(describe(doc.get(), machine.get(), machine ? "" : message_code(doc.get())),
              std::string("ERR ") + row.code)
        << row.expression << " (public entry)";
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(row.expression, 31, nullptr);
    ASSERT_NE(compiled, nullptr) << row.expression;
    // The first refusal must leave the handle usable, so that the second run refuses with the same
    // code.
    for (int run = 0; run < 2; ++run) {
      xptest::ResultPtr held(quorvel_xpath_compiled_eval(compiled, doc.get(), nullptr));
      EXPECT_EQ(describe(doc.get(), held.get(), held ? "" : message_code(doc.get())), std::string("ERR ") + row.code)
          << row.expression << " (compiled, run " << run << ")";
    }
    quorvel_xpath_compiled_free(compiled);
  }
}

}  // namespace
