// The left operand of `/` and `//` under the two rule sets of the public
// entry: from XPath 2.0 on every item it gives must be a node (XPath 3.1
// §3.3.1.1), else XPTY0019, whether the right operand is an axis step or an
// expression, and whether the machine or the tree-walker runs the path.
// The simple map `!` maps over any item, and the last step may give atomic
// values. XPath 1.0 keeps its answer (an empty node set).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "eval_fixture.h"

namespace {

constexpr char kDoc[] = "<r><item val=\"3\"/><item val=\"4\"/></r>";

using evaltest::versioned_answer;

struct Row {
  const char *expression;
  const char *version3;
  const char *version1;  // NULL: not XPath 1.0
};

void expect_rows(QuorvelDocument *doc, std::initializer_list<Row> rows) {
  for (const Row &row : rows) {
    EXPECT_EQ(versioned_answer(doc, row.expression, 31), row.version3) << "version 3: " << row.expression;
    if (row.version1 != nullptr) {
      EXPECT_EQ(versioned_answer(doc, row.expression, 1), row.version1) << "version 1: " << row.expression;
    }
  }
}

TEST(PathOperandNodes, AtomicItemsLeftOfASlash) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  expect_rows(doc.get(), {
      // Axis steps over atomic values.
      {"1/x", "ERR XPTY0019", ""},
      {"'s'/foo", "ERR XPTY0019", ""},
      {"true()/x", "ERR XPTY0019", ""},
      {"(1, 2)/@a", "ERR XPTY0019", nullptr},
      {"(1)//x", "ERR XPTY0019", nullptr},
      {"for $i in (2, 3) return $i/@val", "ERR XPTY0019", nullptr},
      {"for $i in //item, $i in (2, 3) return $i/@val * $i", "ERR XPTY0019", nullptr},
      {"let $x := 1 return $x/.", "ERR XPTY0019", nullptr},
      {"let $x := //item/@val/string() return $x/a", "ERR XPTY0019", nullptr},
      {"map{1: 2}/x", "ERR XPTY0019", nullptr},
      // A mixed sequence fails on its first atomic item.
      {"(//item, 1)/@val", "ERR XPTY0019", nullptr},
      // Expression steps need nodes on their left just as well.
      {"(1, 2)/string()", "ERR XPTY0019", nullptr},
      {"(//item, 1)/(1 + 1)", "ERR XPTY0019", nullptr},
      {"//item/string()/x", "ERR XPTY0019", nullptr},
      {"//item/@val/string()/string()", "ERR XPTY0019", nullptr},
  });
}

TEST(PathOperandNodes, NodesLeftOfASlashAndSimpleMaps) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  expect_rows(doc.get(), {
      {"string-join(//item/(1 + 1), ' ')", "2 2", nullptr},
      {"string-join(//item/@val/string(), ' ')", "3 4", nullptr},
      {"string-join((1, 2)!string(), ' ')", "1 2", nullptr},
      {"string-join((//item, 1)!string(), ',')", ",,1", nullptr},
      {"string-join(for $i in //item return $i/@val, ' ')", "3 4", nullptr},
      {"let $x := //item return count($x/@val)", "2", nullptr},
      {"string-join((//item, //@val)/name(), ' ')", "item item val val", nullptr},
      {"count(//item//@val)", "2", "2"},
      {"count((//item)[2]/@val)", "1", "1"},
      {"count(/r/item/..)", "1", "1"},
  });
}

// A number variable of the caller is an atomic value as well.
TEST(PathOperandNodes, CallerVariable) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  ASSERT_NE(doc, nullptr);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  ASSERT_NE(vars, nullptr);
  ASSERT_EQ(quorvel_xpath_variable_set_number(vars, "n", 2), QUORVEL_OK);
  QuorvelXPathCompiled *strict = quorvel_xpath_compile_versioned("$n/x", 31, nullptr);
  ASSERT_NE(strict, nullptr);
  xptest::ResultPtr r(quorvel_xpath_compiled_eval_vars(strict, doc.get(), nullptr, vars));
  quorvel_xpath_compiled_free(strict);
  EXPECT_EQ(r, nullptr);
  const char *error = quorvel_document_last_error(doc.get());
  EXPECT_EQ(std::string(error ? error : "").substr(0, 8), "XPTY0019");
  quorvel_xpath_variable_set_free(vars);
}

}  // namespace
