// Handlers called directly on arguments of chosen types: exact integers,
// xs:float values and empty sequences, which the literal syntax alone does
// not produce, and XQuery mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "direct_call_fixture.h"

namespace {

using qvtest::ArgValue;
using qvtest::DirectCall;

// Calls function handlers straight from C++ and checks the raw result, including type name,
// integer flag and kind, which a string answer would hide. Most tests wrap one handler and one
// ArgValue in a DirectCall, with an optional flag for XQuery mode, and assert that its result is
// not null before reading through it. The last test passes its own context to the handlers
// instead, so that it can read the message a refused call leaves there.
TEST(NumberTypes, FloorCeilingRoundKeepTheArgumentType) {
  ArgValue f{2, 2.7, false, 0, "xs:float"};
  {
    DirectCall c(xpath_func_floor, f);
    ASSERT_NE(c.result, nullptr);
    EXPECT_EQ(c.result->value.number, 2);
    EXPECT_STREQ(c.result->type_name, "xs:float");
  }
  {
    DirectCall c(xpath_func_ceiling, ArgValue{5, 0, false, 0, nullptr, "\x03" "F1.25"});
    ASSERT_NE(c.result, nullptr);
    EXPECT_EQ(c.result->value.number, 2);
    EXPECT_STREQ(c.result->type_name, "xs:float");
  }
  ArgValue big{2, 9007199254740993.0, true, 9007199254740993LL};
  for (XPathFunctionHandler h : {xpath_func_floor, xpath_func_ceiling, xpath_func_round}) {
    DirectCall c(h, big);
    ASSERT_NE(c.result, nullptr);
    EXPECT_TRUE(c.result->integer_flag);
    EXPECT_EQ(c.result->exact_integer, 9007199254740993LL);
  }
  {
    DirectCall c(xpath_func_round, ArgValue{2, 2.5, false, 0, "xs:float"});
    ASSERT_NE(c.result, nullptr);
    EXPECT_EQ(c.result->value.number, 3);
    EXPECT_STREQ(c.result->type_name, "xs:float");
  }
}

TEST(NumberTypes, EmptySequenceInXQueryMode) {
  ArgValue empty{0};
  for (XPathFunctionHandler h : {xpath_func_floor, xpath_func_ceiling, xpath_func_round}) {
    // The same empty argument has two answers: in XQuery mode a node-set without nodes, otherwise
    // NaN. The NaN needs isnan because it compares unequal even to itself.
    DirectCall xq(h, empty, true);
    ASSERT_NE(xq.result, nullptr);
    EXPECT_EQ(xq.result->kind, QUORVEL_XPATH_NODESET);
    EXPECT_EQ(xq.result->value.nodes, nullptr);
    DirectCall plain(h, empty, false);
    ASSERT_NE(plain.result, nullptr);
    EXPECT_TRUE(std::isnan(plain.result->value.number));
  }
}

TEST(StringTypes, StringOfNumbers) {
  {
    DirectCall c(xpath_func_string, ArgValue{2, 1e20});
    ASSERT_NE(c.result, nullptr);
    EXPECT_STREQ(c.result->value.string, "1e+20");
  }
  {
    // The mode flag changes the spelling of the same double: "1e+20" without it, "1E20" with it.
    DirectCall c(xpath_func_string, ArgValue{2, 1e20}, true);
    ASSERT_NE(c.result, nullptr);
    EXPECT_STREQ(c.result->value.string, "1E20");
  }
  {
    DirectCall c(xpath_func_string, ArgValue{2, 5, true, 5}, true);
    ASSERT_NE(c.result, nullptr);
    EXPECT_STREQ(c.result->value.string, "5");
  }
}

// boolean() and not() read a single carrier by its value: one false item
// is false, and its negation true.
TEST(BooleanTypes, OneFalseItem) {
  // The literals are split after \x03 because a hex escape takes in all hex digits that follow;
  // joined, the B of "Bfalse" would become part of the escape.
  const char *falsy[] = {"\x03" "Bfalse", "\x03" "N0", "\x03" "ONaN"};
  for (const char *text : falsy) {
    DirectCall b(xpath_func_boolean, ArgValue{5, 0, false, 0, nullptr, text});
    ASSERT_NE(b.result, nullptr);
    // text + 1 skips the leading control byte, so a failure message shows only the readable part.
    EXPECT_EQ(b.result->value.boolean, 0) << text + 1;
    DirectCall n(xpath_func_not, ArgValue{5, 0, false, 0, nullptr, text});
    ASSERT_NE(n.result, nullptr);
    EXPECT_EQ(n.result->value.boolean, 1) << text + 1;
  }
  // The opposite case: without it, a not() that answered true for every such item would pass.
  DirectCall n(xpath_func_not, ArgValue{5, 0, false, 0, nullptr, "\x03" "Btrue"});
  ASSERT_NE(n.result, nullptr);
  EXPECT_EQ(n.result->value.boolean, 0);
}

// A handler's own arity checks, reached without the dispatcher.
TEST(HandlerArity, OwnMessages) {
  XPathEvalContext ctx{};
  // Messages are compared whole, so a change of wording in a handler must be made here too. The
  // count row has a valid arity: it gets past that check and fails on the null argument node
  // instead.
  const struct {
    XPathFunctionHandler handler;
    size_t nargs;
    const char *message;
  } cases[] = {
      {xpath_func_concat, 1, "concat() requires at least 2 arguments"},
      {xpath_func_lang, 3, "lang() requires 1 or 2 arguments, got 3"},
      {xpath_func_true, 1, "true() takes no arguments"},
      {xpath_func_last, 1, "last() takes no arguments"},
      {xpath_func_starts_with, 1, "starts-with() requires 2 or 3 arguments, got 1"},
      {xpath_func_substring_after, 4, "substring-after() requires exactly 2 or 3 arguments"},
      {xpath_func_round, 3, "round() requires 1 or 2 arguments"},
      {xpath_func_sum, 0, "sum() requires 1 or 2 arguments"},
      {xpath_func_id, 0, "id() requires 1 or 2 arguments"},
      {xpath_func_name, 2, "name() requires 0 or 1 argument"},
      {xpath_func_count, 1, "NULL AST node"},
  };
  // Four null slots cover the largest nargs in the table, the 4 given to substring-after.
  XPathAstNode *none[4] = {};
  for (const auto &c : cases) {
    // The context is shared by all rows, so the message is cleared first; otherwise a handler that
    // failed silently would be judged by the text of the row before.
    ctx.message[0] = '\0';
    EXPECT_EQ(c.handler(&ctx, none, c.nargs, nullptr, 0, 0), nullptr);
    EXPECT_STREQ(ctx.message, c.message);
  }
}

}  // namespace
