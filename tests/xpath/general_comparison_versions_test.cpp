// General comparisons under the two rule sets of the public entry: its
// version 3 follows XPath 3.1 (an untyped value met by a number is cast to
// xs:double, FORG0001 when it is none; a string or boolean met by a number
// is XPTY0004), its version 1 the XPath 1.0 rules (everything becomes a
// number, NaN compares false). Same answers through the machine and the
// tree-walker behind it.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace {

constexpr char kDoc[] = "<r a=\" +2 \"><n>7</n><n>12abc</n><s>b</s></r>";

using evaltest::versioned_answer;

struct Row {
  const char *expression;
  const char *version3;
  const char *version1;
};

TEST(GeneralComparisonVersions, UntypedStringAndBooleanAgainstNumbers) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  const Row rows[] = {
      // An untyped value is cast to xs:double: a leading '+' reads, a text
      // that is no number fails instead of comparing false.
      {"/r/@a = 2", "true", "false"},
      {"/r/n[1] = 7", "true", "true"},
      {"/r/n[2] = 12", "ERR FORG0001", "false"},
      {"/r/n[2] > 1", "ERR FORG0001", "false"},
      {"/r/n = 7", "true", "true"},
      // A string or a boolean met by a number has no comparison.
      {"'1' = 1", "ERR XPTY0004", "true"},
      {"2 < '10'", "ERR XPTY0004", "true"},
      {"true() = 1", "ERR XPTY0004", "true"},
      // Ordering between strings and untyped values compares strings.
      {"/r/s < 'c'", "true", "false"},
      {"'10' < '9'", "true", "false"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(versioned_answer(doc.get(), row.expression, 31), row.version3) << "version 3: " << row.expression;
    EXPECT_EQ(versioned_answer(doc.get(), row.expression, 1), row.version1) << "version 1: " << row.expression;
  }
}

}  // namespace
