// A path from the root at an atomic context item: from XPath 2.0 on the
// item has no tree, so `/` and `//` there are XPTY0020 (XPath 3.1 §3.3.1.1);
// a node in focus, or a document reached through a variable, still gives
// its tree.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

TEST(RootOfAtomicFocus, IsATypeError) {
  xptest::DocPtr doc = xptest::parse("<r><i>1</i><i>2</i></r>");
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression;
    const char *expected;
  } rows[] = {
      {"'a' ! count(/)", "ERR XPTY0020"},
      {"string-join((1, 2) ! string(count(//i)), ',')", "ERR XPTY0020"},
      {"('x')[count(//i) = 2]", "ERR XPTY0020"},
      {"for $n in (1, 2) return $n ! /r", "ERR XPTY0020"},
      {"let $d := (/) return string-join((1, 2) ! string(count($d//i)), ',')", "2,2"},
      {"string-join(//i ! string(count(//i)), ',')", "2,2"},
      {"count(/r/i/(/))", "1"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(evaltest::versioned_answer(doc.get(), row.expression, 31), row.expected) << row.expression;
}

}  // namespace
