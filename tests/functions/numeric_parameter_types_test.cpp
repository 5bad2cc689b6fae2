// The numeric parameters of abs, ceiling, floor, round, round-half-to-even,
// the math functions and format-number under the two rule sets of the
// public entry: its version 31 (strict XPath 3.1) applies the XPath 3.1 function conversion
// rules (a number, an untyped value or a node passes; a string, a boolean,
// another atomic type or several items is XPTY0004), its version 1 takes
// number() of anything.
// Calls through function references (abs#1 handed to for-each, sort,
// array:sort, apply) keep the types of their arguments.
#include <gtest/gtest.h>

#include <string>

#include "xpath/eval_fixture.h"

namespace {

constexpr char kDoc[] = "<r a=\" 2 \"><n>5</n><n>-2.5</n><s>abc</s></r>";

class NumericParameterTypes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(doc_, nullptr); }
  std::string answer(const std::string &expression, int version) {
    return evaltest::versioned_answer(doc_.get(), expression.c_str(), version);
  }
  xptest::DocPtr doc_ = xptest::parse(kDoc);
};

struct Row {
  const char *expression;
  const char *version3;
  const char *version1;  // NULL: not XPath 1.0
};

TEST_F(NumericParameterTypes, ConversionRulesPerVersion) {
  const Row rows[] = {
      // A string is no number from XPath 2.0 on; XPath 1.0 reads it.
      {"round('a')", "ERR XPTY0004", "NaN"},
      {"abs('-1')", "ERR XPTY0004", "1"},
      {"floor(string(/r/n[1]))", "ERR XPTY0004", "5"},
      {"round-half-to-even('2.5')", "ERR XPTY0004", nullptr},
      {"math:sqrt('4')", "ERR XPTY0004", nullptr},
      // A boolean, a date and two items are refused as well.
      {"ceiling(true())", "ERR XPTY0004", "1"},
      {"abs(xs:date('2000-01-01'))", "ERR XPTY0004", nullptr},
      {"round((1, 2))", "ERR XPTY0004", nullptr},
      {"abs(xs:anyURI('1'))", "ERR XPTY0004", nullptr},
      // Every numeric parameter: both of math:pow and math:atan2, the
      // value of format-number.
      {"math:pow('2', 2)", "ERR XPTY0004", nullptr},
      {"math:atan2(1, true())", "ERR XPTY0004", nullptr},
      {"format-number('1', '0')", "ERR XPTY0004", "1"},
      {"format-number(/r/n[1], '0.0')", "5.0", "5.0"},
      {"math:pow(/r/n[1], 2)", "25", nullptr},
      // The precision of the rounding functions as well.
      {"round(1.55, '1')", "ERR XPTY0004", nullptr},
      {"round-half-to-even(2.5, true())", "ERR XPTY0004", nullptr},
      {"round(1.55, 1)", "1.6", nullptr},
      // A node's untyped value and an untyped atomic value are cast.
      {"round(/r/n[1])", "5", "5"},
      {"floor(/r/@a)", "2", "2"},
      {"abs(/r/n[2])", "2.5", "2.5"},
      {"round(/r/s)", "NaN", "NaN"},
      {"round(xs:untypedAtomic('2.5'))", "3", nullptr},
      {"abs(xs:float('-1.5'))", "1.5", nullptr},
      {"ceiling(-1.5)", "-1", "-1"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(answer(row.expression, 31), row.version3) << "version 31: " << row.expression;
    if (row.version1 != nullptr) {
      EXPECT_EQ(answer(row.expression, 1), row.version1) << "version 1: " << row.expression;
    }
  }
}

TEST_F(NumericParameterTypes, FunctionReferencesKeepArgumentTypes) {
  const Row rows[] = {
      {"string-join(array:flatten(array:sort([3, -1, -2], (), abs#1)), ' ')", "-1 -2 3", nullptr},
      {"string-join(sort((1, -2, 5, -3), (), abs#1), ' ')", "1 -2 -3 5", nullptr},
      {"string-join(for-each((1, -2.5, xs:float('-3')), abs#1), ' ')", "1 2.5 3", nullptr},
      {"string-join(array:flatten(array:for-each([1.5, -2], round#1)), ' ')", "2 -2", nullptr},
      {"apply(abs#1, [-2])", "2", nullptr},
      {"abs#1(-4)", "4", nullptr},
      {"string-join(for-each(/r/n, round#1), ' ')", "5 -2", nullptr},
      // A string stays a string through the reference.
      {"for-each('1', abs#1)", "ERR XPTY0004", nullptr},
      {"array:sort(['3', '-1'], (), abs#1)", "ERR XPTY0004", nullptr},
      {"abs#1('1')", "ERR XPTY0004", nullptr},
      // Other functions see their arguments as they were.
      {"for-each(xs:date('2000-02-01'), month-from-date#1)", "2", nullptr},
      {"string-join(for-each(('a', 'b'), upper-case#1), '')", "AB", nullptr},
      {"string-join(for-each(/r/n, name#1), ' ')", "n n", nullptr},
      // An untyped value handed on stays untyped, and is cast.
      {"for-each(xs:untypedAtomic('-1'), abs#1)", "1", nullptr},
      {"for-each(1, function($x) { xs:untypedAtomic($x) }) instance of xs:untypedAtomic", "true", nullptr},
      {"string-join(for-each-pair((1, 2), (3, 4), function($a, $b) { $a * $b }), ' ')", "3 8", nullptr},
  };
  for (const Row &row : rows) EXPECT_EQ(answer(row.expression, 31), row.version3) << row.expression;
}

// Every numeric function against every kind of argument, called directly,
// through a function reference and through for-each.
TEST_F(NumericParameterTypes, EveryFunctionEveryArgumentKind) {
  const char *functions[] = {"abs",      "ceiling",  "floor",    "round",     "round-half-to-even",
                             "math:sqrt", "math:exp", "math:log", "math:sin",  "math:atan"};
  struct Argument {
    const char *text;
    bool accepted;
  };
  const Argument arguments[] = {
      {"1", true},          {"2.5", true},           {"1e0", true},     {"xs:float('1')", true},
      {"/r/n[1]", true},    {"xs:untypedAtomic('1')", true},            {"'1'", false},
      {"true()", false},    {"xs:date('2000-01-01')", false},           {"(1, 2)", false},
      {"xs:anyURI('1')", false},                                        {"xs:dayTimeDuration('PT1S')", false},
  };
  for (const char *function : functions) {
    for (const Argument &argument : arguments) {
      const std::string forms[] = {
          std::string(function) + "(" + argument.text + ")",
          std::string(function) + "#1(" + argument.text + ")",
          std::string("for-each(") + argument.text + ", " + function + "#1)",
      };
      for (size_t i = 0; i < 3; ++i) {
        // for-each hands two items over one at a time: each is accepted.
        const bool accepted = argument.accepted || (i == 2 && std::string(argument.text) == "(1, 2)");
        std::string got = answer(forms[i], 31);
        if (accepted) {
          EXPECT_NE(got.substr(0, 4), "ERR ") << forms[i] << ": " << got;
        } else {
          EXPECT_EQ(got, "ERR XPTY0004") << forms[i];
        }
      }
    }
  }
}

}  // namespace
