// The standard table, the supported-function list, and the dispatcher's
// answers for unknown names, arity and prefixes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "functions/registry/standard_table.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath_eval_fixture.h"
#include "xpath/eval/function_registry.h"

namespace {

// The list of supported names is narrower than what the evaluator can call: deep-equal is refused
// here, yet the dispatcher test below evaluates it. Names are matched without a prefix, so
// fn:concat is refused although concat is a standard function, and a null name gives 0.
TEST(SupportedFunctions, ListAndCheck) {
  EXPECT_EQ(quorvel_xpath_function_supported("translate"), 1);
  EXPECT_EQ(quorvel_xpath_function_supported("name"), 1);
  EXPECT_EQ(quorvel_xpath_function_supported("ends-with"), 0);
  EXPECT_EQ(quorvel_xpath_function_supported("deep-equal"), 0);
  EXPECT_EQ(quorvel_xpath_function_supported("fn:concat"), 0);
  EXPECT_EQ(quorvel_xpath_function_supported(nullptr), 0);
  const char *const *names = quorvel_xpath_supported_functions();
  // The list ends with a null pointer, which is the only mark of its length: names 0 to 29, then
  // null at 30.
  size_t n = 0;
  while (names[n]) ++n;
  EXPECT_EQ(n, 30u);
  EXPECT_STREQ(names[0], "last");
  EXPECT_STREQ(names[29], "name");
  EXPECT_EQ(names[30], nullptr);
}

TEST(StandardTable, RowsInOrder) {
  XPathRegistry *standard = xpath_function_registry_get_standard();
  ASSERT_NE(standard, nullptr);
  // A repeated call has to return the same registry, so it is shared between callers and not freed
  // here, unlike the one built in the next test.
  EXPECT_EQ(standard, xpath_function_registry_get_standard());
  ASSERT_EQ(standard->count, 242u);
  EXPECT_EQ(kXPathStandardFunctionCount, 242u);
  // A maximum of -1 means no upper limit. The sampled positions are fixed, so a row inserted in
  // the middle of the table shifts those after it and has to be reflected here, as does the total
  // of 242.
  const struct {
    size_t index;
    const char *name;
    int min, max;
  } rows[] = {{0, "last", 0, 0},     {3, "concat", 2, -1},       {28, "id", 1, 2},
              {29, "exists", 1, 1},  {58, "sort", 1, 3},         {168, "format-dateTime", 2, 5},
              {193, "tokenize", 1, 3}, {152, "xs:QName", 1, 1},  {215, "serialize", 1, 2},
              {216, "error", 0, 3},    {220, "dateTime", 2, 2},   {221, "data", 0, 1},
              {222, "root", 0, 1},     {226, "resolve-uri", 1, 2}, {232, "map:find", 2, 2},
              {233, "collation-key", 1, 2}, {234, "normalize-unicode", 1, 2}, {235, "map:entry", 2, 2}, {239, "local-name", 0, 1},
              {241, "name", 0, 1}};
  for (const auto &row : rows) {
    const XPathFunctionEntry &e = standard->entries[row.index];
    EXPECT_STREQ(e.name, row.name) << row.index;
    EXPECT_EQ(e.min_args, row.min) << row.name;
    EXPECT_EQ(e.max_args, row.max) << row.name;
  }
  for (uint64_t i = 0; i < standard->count; ++i) {
    EXPECT_EQ(standard->entries[i].user_data, nullptr);
    // The lookup must return the address of this very row. If a name stood in two rows, one of
    // them would get the other's address and fail.
    EXPECT_EQ(xpath_function_registry_get(standard, standard->entries[i].name), &standard->entries[i])
        << "name registered twice: " << standard->entries[i].name;
  }
}

// A build that runs out of memory part-way is never handed out with rows
// missing: it fails whole, and the next attempt builds the full table.
TEST(StandardTable, BuildIsAllOrNothing) {
  // The table is built afresh on each run, because the shared registry would come back ready-made
  // after its first use. A null result is accepted; a registry that is returned must be full, and
  // the test frees it.
  qvtest::run_with_alloc_failures([](long) {
    XPathRegistry *r = xpath_function_registry_build_standard();
    if (r) {
      EXPECT_EQ(r->count, 242u);
      xpath_function_registry_free(r);
    }
  });
}

TEST(StandardTable, InitIsFindOrAppend) {
  XPathRegistry registry{};
  auto handler = [](XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) -> QuorvelXPathResult * {
    return nullptr;
  };
  int data = 0;
  // The name is registered beforehand with a wrong arity, a dummy handler and user data. Filling
  // in the standard table must overwrite all of these in place: the count is 242 and not 243, and
  // concat stays at index 0 instead of its usual 3.
  xpath_function_registry_register_ud(&registry, "concat", handler, 9, 9, &data);
  xpath_function_registry_init_standard(&registry);
  ASSERT_EQ(registry.count, 242u);
  EXPECT_STREQ(registry.entries[0].name, "concat");  // kept its place
  EXPECT_NE(registry.entries[0].handler, handler);
  EXPECT_EQ(registry.entries[0].min_args, 2);
  EXPECT_EQ(registry.entries[0].user_data, nullptr);
  // A null registry has to be tolerated without a crash.
  xpath_function_registry_init_standard(nullptr);
  // The registry itself lives on the stack, so only its entry array is released.
  qv::rt_free(registry.entries);
}

TEST(Dispatcher, MessagesAndPrefixes) {
  qvtest::EvalDoc d("<r/>");
  // A message names the function with the number of arguments it was given, and adds the accepted
  // arity in brackets when the name exists but the count is wrong. The error() call inside an
  // addition shows that its code and text reach the caller unchanged by the surrounding
  // arithmetic. The last row fails because +01:00 and Z disagree, and dateTime() does not convert
  // one to the other.
  const struct {
    const char *expr;
    const char *message;
  } failures[] = {
      {"concat('a')", "XPST0017: Unknown function concat#1 (concat takes 2 or more arguments)"},
      {"true(1)", "XPST0017: Unknown function true#1 (true takes 0 arguments)"},
      {"nosuch()", "XPST0017: Unknown function nosuch#0"},
      {"err:foo()", "XPST0017: Unknown function err:foo#0"},
      // The map, array and math namespaces hold their own functions only:
      // a name they lack never reaches the function of the same local name.
      {"array:count([1, 2])", "XPST0017: Unknown function array:count#1"},
      {"array:string-join(['a'])", "XPST0017: Unknown function array:string-join#1"},
      {"map:count(map{})", "XPST0017: Unknown function map:count#1"},
      {"math:abs(-1)", "XPST0017: Unknown function math:abs#1"},
      {"xs:count(1)", "XPST0017: Unknown function xs:count#1"},
      // error() fails with the code's local part and the description.
      {"error()", "FOER0000: error() called"},
      {"fn:error(QName('http://www.w3.org/2005/xqt-errors', 'err:FOAR0001'), 'boom')", "FOAR0001: boom"},
      {"1 + error(xs:QName('err:XPTY0004'), 'bad', 3)", "XPTY0004: bad"},
      {"dateTime(xs:date('2000-01-01+01:00'), xs:time('10:00:00Z'))",
       "FORG0008: dateTime() of a date and a time in different timezones"},
  };
  for (const auto &f : failures) EXPECT_EQ(d.failure(f.expr), f.message) << f.expr;
  // These calls use the same EvalDoc after the failures above, so an earlier error must not spoil
  // a later result. The fn: prefix reaches the same functions as the bare name, including inside
  // arguments.
  EXPECT_EQ(d.str("fn:concat('a','b')"), "ab");
  EXPECT_EQ(d.str("fn:deep-equal(1, 1)"), "true");
  EXPECT_EQ(d.str("fn:concat('a', 1, fn:true())"), "a1true");
  EXPECT_EQ(d.str("array:size([1, 2])"), "2");
  EXPECT_EQ(d.str("math:sqrt(4)"), "2");
  // trace() passes its first argument through, so 2 * 2 gives 4 and the label has no effect on the
  // value.
  EXPECT_EQ(d.str("trace(1 + 1, 'label') * 2"), "4");
}

}  // namespace
