// The bytecode compiler: opcode listings of the path, predicate, literal
// and operator shapes it recognises, the hand-over of every other shape to
// the tree-walker, its failure on a full constant pool and under
// allocation failures.
#include <gtest/gtest.h>

#include <string>

#include "bytecode_listing.h"
#include "eval_fixture.h"
#include "support/alloc_failure.h"
#include "support/owned.h"
#include "xpath/vm/bytecode_format.h"

namespace {

using bctest::listing;
using evaltest::parse_expr;

using ProgramPtr = qvtest::Owned<XPathProgram, quorvel_xpath_bytecode_free>;

// Runs one expression through the parser, the compiler and the lister, so a table row compares
// plain text. An expression the parser refuses gives a marker text, which no expected listing
// contains, so a typing error in a row shows up as a mismatch. The tree is declared before the
// program and so is released after it.
std::string compiled(const std::string &text) {
  evaltest::TreePtr tree = parse_expr(text);
  if (!tree) return "<syntax error>";
  ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
  return listing(program.get());
}

// One row: an expression and the exact text of its whole program, so an added, missing or
// reordered opcode fails the row.
struct Case {
  const char *expression;
  const char *listing;
};

// Operands are listed before their operator: "1 + 2" pushes 1, pushes 2, then runs OPERATOR(8). In
// "//item[2]" the position counts within each parent, so ALL_ELEMENTS comes before
// CHILD_NAME_NTH(item,2) instead of one descendant opcode. The 135 of "number(price) >= 10" is 128
// + 7. Calls on literals may be folded: substring('hello', 0, 3) covers positions 0, 1 and 2, of
// which only 1 and 2 exist, giving "he"; substring('hello', 1.5, 2.5) rounds to start 2 and length
// 3, giving "ell".
constexpr Case kCases[] = {
    // Absolute paths.
    {"/", "EVAL_NODE(#) END"},  // the document node, from the tree-walker (once the root element)
    {"/r", "ABS_CHILD_NAME(r) END"},
    {"/r/a", "ABS_CHILD_NAME(r) CHILD_NAME(a) END"},
    {"/descendant::a", "ABS_DESCENDANT_NAME(a) END"},
    {"/descendant::*", "ABS_DESCENDANT_ANY END"},
    {"/descendant-or-self::a", "ABS_DESCENDANT_OR_SELF_NAME(a) END"},
    {"//item", "ABS_DESCENDANT_OR_SELF_NAME(item) END"},
    {"//*", "ABS_DESCENDANT_OR_SELF_ANY END"},
    {"//item[@id='a7']/name", "ABS_DESCENDANT_NAME_ATTR(item,id,a7) CHILD_NAME(name) END"},
    {"//item[@id=$k]/name", "ABS_DESCENDANT_NAME_ATTR_VAR(item,id,k) CHILD_NAME(name) END"},
    {"//item[$k=@id]", "ABS_DESCENDANT_NAME_ATTR_VAR(item,id,k) END"},
    {"//item[@id]", "ABS_DESCENDANT_NAME_ATTR(item,id,-) END"},
    {"//item[@id][@x]", "ABS_DESCENDANT_OR_SELF_NAME(item) FILTER_HAS_ATTR(id) FILTER_HAS_ATTR(x) END"},
    {"//item[2]", "ALL_ELEMENTS CHILD_NAME_NTH(item,2) END"},
    {"//text()", "ABS_NODE_TYPE(text,-) END"},
    {"//processing-instruction('x')", "ABS_NODE_TYPE(processing-instruction,x) END"},
    {"//node()/a", "ABS_NODE_TYPE(node,-) CHILD_NAME(a) END"},
    {"//a/b//c", "ABS_DESCENDANT_OR_SELF_NAME(a) CHILD_NAME(b) DESCENDANT_NAME(c) END"},
    {"//*[1]", "ALL_NODES STEP(#) END"},
    {"//*[@a]", "ABS_DESCENDANT_OR_SELF_ANY FILTER_HAS_ATTR(a) END"},
    {"//person[p/@income > 5]/name", "EVAL_NODE(#) END"},
    {"//person[position() = 2]/name", "ALL_ELEMENTS STEP(#) CHILD_NAME(name) END"},
    {"//person[name]", "ALL_ELEMENTS STEP(#) END"},
    {"//*/a", "ABS_DESCENDANT_OR_SELF_ANY CHILD_NAME(a) END"},
    {"/descendant-or-self::*/a", "EVAL_NODE(#) END"},
    {"/ancestor::a", "EVAL_NODE(#) END"},
    {"/r[1]", "EVAL_NODE(#) END"},
    // Relative paths and steps.
    {"a/b[@c]", "CTX CHILD_NAME(a) CHILD_NAME(b) FILTER_HAS_ATTR(c) END"},
    {"a//b[@c='d']", "CTX CHILD_NAME(a) DESCENDANT_NAME_ATTR(b,c,d) END"},
    {"a//b[c < 3]", "CTX CHILD_NAME(a) DESCENDANT_NAME(b) FILTER_CHILD_COMPARE(4,c,3) END"},
    {"a[price > 10]", "CTX CHILD_NAME(a) FILTER_CHILD_COMPARE(6,price,10) END"},
    // number(c) reads the first child only: the operator code carries the 0x80 bit.
    {"a[number(price) >= 10]", "CTX CHILD_NAME(a) FILTER_CHILD_COMPARE(135,price,10) END"},
    {"a[@b='x']", "CTX CHILD_NAME(a) FILTER_ATTR_EQ(b,x) END"},
    {"a[1]", "CTX CHILD_NAME_NTH(a,1) END"},
    {"a[70000]", "CTX STEP(#) END"},
    {"a[1.5]", "CTX STEP(#) END"},
    {"p:a[1]", "CTX STEP(#) END"},
    {"ancestor::a", "CTX ANCESTOR_NAME(a) END"},
    {"ancestor-or-self::*", "CTX ANCESTOR_OR_SELF_ANY END"},
    {"ancestor::a[@id]", "CTX ANCESTOR_NAME(a) FILTER_HAS_ATTR(id) END"},
    {"ancestor::a[1]", "CTX STEP(#) END"},  // counted from the nearest: the tree-walker's
    {"ancestor::node()", "CTX STEP(#) END"},  // the document node is an ancestor too
    {"p:*", "CTX STEP(#) END"},
    {"p:a", "CTX CHILD_NAME(p:a) END"},
    {"@id", "CTX ATTRIBUTE_NAME(id) END"},
    {"@*", "CTX ATTRIBUTE_ANY END"},
    {"..", "CTX STEP(#) END"},  // parent::node(): the document node is a parent too
    {"self::a", "CTX SELF_NAME(a) END"},
    {"descendant::*[@a]", "CTX DESCENDANT_ANY_HAS_ATTR(a) END"},
    {"descendant-or-self::*[@a='1']", "CTX DESCENDANT_OR_SELF_ANY_ATTR_EQ(a,1) END"},
    {"descendant::*[c = 1]", "CTX DESCENDANT_ANY FILTER_CHILD_COMPARE(2,c,1) END"},
    {"a[@b=$v]", "CTX STEP(#) END"},
    {"a[last()]", "CTX STEP(#) END"},
    {"$x//a/string()", "EVAL_NODE(#) END"},
    {"$x/a", "EVAL_NODE(#) CHILD_NAME(a) END"},
    // Functions.
    {"count(//x)", "ABS_DESCENDANT_OR_SELF_NAME(x) COUNT END"},
    {"fn:count(//x)", "CALL(#) END"},
    {"count(1, 2)", "CALL(#) END"},
    {"sum(a)", "CTX CHILD_NAME(a) SUM END"},
    {"not(true())", "TRUE NOT END"},
    {"string()", "CTX STRING END"},
    {"number('4')", "PUSH_STRING(4) NUMBER END"},
    {"position() = last()", "EVAL_NODE(#) END"},
    {"true() or false()", "TRUE FALSE OPERATOR(0) END"},
    {"concat('a', 'b', 'c')", "PUSH_STRING(abc) END"},
    {"concat('a', 1)", "CALL(#) END"},
    {"contains('abc', '')", "TRUE END"},
    {"contains('abc', 'x')", "FALSE END"},
    {"substring('hello', 2, 3)", "PUSH_STRING(ell) END"},
    {"substring('hello', 2)", "PUSH_STRING(ello) END"},
    {"substring('hello', 0 div 0, 3)", "CALL(#) END"},
    {"substring('h\xC3\xA9llo', 2, 2)", "PUSH_STRING(\xC3\xA9l) END"},
    {"substring('hello', 1.5, 2.5)", "PUSH_STRING(ell) END"},
    {"substring('hello', 0, 3)", "PUSH_STRING(he) END"},
    {"upper-case('a')", "CALL(#) END"},
    // Operators.
    {"1 + 2", "PUSH_NUMBER(1) PUSH_NUMBER(2) OPERATOR(8) END"},
    {"-1", "PUSH_NUMBER(1) OPERATOR(15) END"},
    {"'a' = $v", "EVAL_NODE(#) END"},
    {"'1' = '01'", "PUSH_STRING(1) PUSH_STRING(01) OPERATOR(2) END"},
    {"a = 1", "EVAL_NODE(#) END"},
    {"1 < 2 and 3 > 4", "PUSH_NUMBER(1) PUSH_NUMBER(2) OPERATOR(4) PUSH_NUMBER(3) PUSH_NUMBER(4) OPERATOR(6) "
                        "OPERATOR(1) END"},
    {"a | b", "CTX CHILD_NAME(a) CTX CHILD_NAME(b) OPERATOR(14) END"},
    {"7 idiv 2", "PUSH_NUMBER(7) PUSH_NUMBER(2) OPERATOR(13) END"},
    {"if (1) then 2 else 3", "EVAL_NODE(#) END"},
    {"1 to 3", "EVAL_NODE(#) END"},
    {"$v", "EVAL_NODE(#) END"},
    {"(1, 2)", "EVAL_NODE(#) END"},
};

TEST(BytecodeCompiler, ListsTheOpcodesOfEachShape) {
  // EXPECT rather than ASSERT, so one run reports every row that differs, each with its
  // expression.
  for (const Case &c : kCases) EXPECT_EQ(compiled(c.expression), c.listing) << c.expression;
}

// Constants are not shared: the two equal texts of 'x' = 'x' take two entries, so the pool fills
// by occurrences and not by distinct values.
TEST(BytecodeCompiler, EqualLiteralsTakeAPoolEntryEach) {
  evaltest::TreePtr tree = parse_expr("'x' = 'x'");
  ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->constant_count, 2u);
  // A null tree gives a null program, and freeing a null program must be harmless.
  EXPECT_EQ(quorvel_xpath_compile_ast(nullptr), nullptr);
  quorvel_xpath_bytecode_free(nullptr);
}

// A relative path of n child steps: one name constant per step.
std::string long_path(int n) {
  std::string text = "a";
  // Starts at 1 because the text already holds the first step: n = 3 gives "a/a/a".
  for (int i = 1; i < n; ++i) text += "/a";
  return text;
}

// Checks both sides of the limit: 65534 steps fill 65534 entries and still compile, while one step
// more must give null instead of a shortened program. Repeating one name is enough, as equal names
// take an entry each.
TEST(BytecodeCompiler, FailsWhenThePoolWouldPassItsLimit) {
  evaltest::TreePtr full = parse_expr(long_path(65534));
  evaltest::TreePtr over = parse_expr(long_path(65535));
  // Both trees must exist: a null tree also compiles to null, so a failed parse of the longer path
  // would make the last check pass for the wrong reason.
  ASSERT_TRUE(full && over);
  ProgramPtr program(quorvel_xpath_compile_ast(full.get()));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->constant_count, 65534u);
  EXPECT_EQ(quorvel_xpath_compile_ast(over.get()), nullptr);
}

TEST(BytecodeCompiler, NestingDeeperThanTheStackHandsOver) {
  // Nesting the parser accepts compiles.
  std::string text = "1";
  // Wraps the text from the outside, ending with 500 nested negations around the 1.
  for (int i = 0; i < 500; ++i) text = "-(" + text + ")";
  int saved = quorvel_get_max_depth();
  // The depth limit is raised for this one parse and put back before the assertion below, which
  // could leave the test early and let the raised limit reach other tests.
  quorvel_set_max_depth(5000);
  evaltest::TreePtr tree = parse_expr(text);
  quorvel_set_max_depth(saved);
  ASSERT_NE(tree, nullptr);
  ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
  EXPECT_NE(program, nullptr);
  // A tree built by hand deeper than any stack holds does not.
  XPathAstNode *top = ast_node_new(XPATH_AST_NUMBER);
  // Builds from the innermost node outwards: each new negation takes the tree so far as its child,
  // and top always points at the outermost node.
  for (int i = 0; i < 1000000; ++i) {
    XPathAstNode *minus = ast_operator_new(XPATH_OP_NEGATE);
    ast_node_add_child(minus, top);
    top = minus;
  }
  // Owns the whole chain through its top node, so the release at the end of the test has to cope
  // with a million levels too.
  evaltest::TreePtr deep(top);
  // The expected answer is null, not a program that passes the tree on through EVAL_NODE.
  EXPECT_EQ(quorvel_xpath_compile_ast(deep.get()), nullptr);
}

// A compile that meets a failed allocation may return null, but a program it does return must be
// complete. The texts cover a merged attribute test, folded calls, and a union with a child
// comparison and a position.
TEST(BytecodeCompiler, NothingLeaksUnderAllocationFailures) {
  for (const char *text : {"//item[@id='a7']/name", "concat('a', 'b')", "a[price > 10] | //x[2]",
                           "substring('hello', 2, 3)"}) {
    // The tree and the expected listing are made before the failure runs, so the failures fall on
    // compiling and not on parsing. Each run compiles the same tree again, which relies on the
    // compiler leaving it unchanged.
    evaltest::TreePtr tree = parse_expr(text);
    ASSERT_NE(tree, nullptr);
    std::string expected = compiled(text);
    qvtest::run_with_alloc_failures([&](long) {
      ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
      if (program) {
        EXPECT_EQ(listing(program.get()), expected) << text;
      }
    });
  }
}

}  // namespace
