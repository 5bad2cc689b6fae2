// The bytecode compiler: expressions, operators and steps. Shapes without a
// kernel go back to the tree-walking evaluator through XOP_STEP, XOP_CALL
// and XOP_EVAL_NODE; the compiler never refuses an expression.
//
// compile_node recurses once per nesting level (chains of binary operators
// are loops); a tree nested deeper than the thread's stack allows fails to
// compile, and the evaluator then reports the nesting itself.
#include <atomic>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/stack_guard.h"
#include "xpath/context/operators.h"
#include "xpath/vm/bytecode_compiler.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/operator_chain.h"

namespace {

std::atomic<uint64_t> g_programs_compiled{0};

bool is_step_or_relative(const XPathAstNode *node) {
  return node != nullptr && (node->kind == XPATH_AST_STEP || node->kind == XPATH_AST_RELATIVE_PATH);
}

void emit_eval_node(XPathCompiler *compiler, const XPathAstNode *node) {
  emit_op_u16(compiler, XOP_EVAL_NODE, add_const_ast(compiler, node));
}

// A path expression whose later children (or the children of a relative
// path among them) are all steps or relative paths.
bool path_tail_is_steps(const XPathAstNode *path) {
  for (uint64_t i = 1; i < path->child_count; ++i) {
    const XPathAstNode *child = path->children[i];
    if (!is_step_or_relative(child)) return false;
    if (child->kind == XPATH_AST_RELATIVE_PATH)
      for (uint64_t j = 0; j < child->child_count; ++j)
        if (!is_step_or_relative(child->children[j])) return false;
  }
  return true;
}

void compile_path_expression(XPathCompiler *compiler, const XPathAstNode *path) {
  if (!path_tail_is_steps(path)) {
    emit_eval_node(compiler, path);
    return;
  }
  const XPathAstNode *first = path->child_count > 0 ? path->children[0] : nullptr;
  if (first != nullptr && !is_step_or_relative(first)) {
    compile_node(compiler, first);
    compile_step_sequence(compiler, path->children + 1, path->child_count - 1);
    return;
  }
  emit_op(compiler, XOP_PUSH_CONTEXT);
  compile_step_sequence(compiler, path->children, path->child_count);
}

// An operand that may evaluate to a node set.
bool may_be_node_set(const XPathAstNode *node) {
  if (node == nullptr) return false;
  switch (node->kind) {
    case XPATH_AST_PATH:
    case XPATH_AST_ABSOLUTE_PATH:
    case XPATH_AST_RELATIVE_PATH:
    case XPATH_AST_STEP:
    case XPATH_AST_FUNCTION_CALL:
    case XPATH_AST_VARIABLE:
      return true;
    case XPATH_AST_OPERATOR:
      return ast_operator(node) == XPATH_OP_UNION;
    default:
      return false;
  }
}

// Whether the operator runs on the machine; the others go back to the
// tree-walker whole.
bool machine_operator(const XPathAstNode *node) {
  uint32_t code = static_cast<uint32_t>(node->number);
  if ((code >= 16 && code <= 37) || (code >= 40 && code <= 50)) return false;
  // Value comparisons check their operands' types: the tree-walker runs them.
  if (node->value_comparison && code >= XPATH_OP_EQ && code <= XPATH_OP_GE) return false;
  // A range compared with a value is answered from its bounds there.
  if (code >= XPATH_OP_EQ && code <= XPATH_OP_GE && node->child_count > 1)
    return !may_be_node_set(node->children[0]) && !may_be_node_set(node->children[1]) &&
           !xpath_is_range(node->children[0]) && !xpath_is_range(node->children[1]);
  return true;
}

void compile_operator(XPathCompiler *compiler, const XPathAstNode *node) {
  uint32_t code = static_cast<uint32_t>(node->number);
  if (!machine_operator(node)) {
    emit_eval_node(compiler, node);
    return;
  }
  if (code == XPATH_OP_NEGATE || !xpath_is_chain_operator(node)) {
    compile_node(compiler, node->child_count > 0 ? node->children[0] : nullptr);
    if (code != XPATH_OP_NEGATE) compile_node(compiler, node->child_count > 1 ? node->children[1] : nullptr);
    emit_op_u8(compiler, static_cast<uint8_t>(code > 255 ? 255 : code));
    return;
  }
  // A chain: its lowest operator that the machine runs becomes the first
  // operand, then each operator up the spine adds its right operand.
  XPathOperatorChain chain;
  if (!chain.collect(node)) {
    compiler->failed = true;
    return;
  }
  size_t lowest = 0;
  while (lowest + 1 < chain.count() && machine_operator(chain.at(lowest + 1))) ++lowest;
  compile_node(compiler, chain.at(lowest)->children[0]);
  for (size_t i = lowest + 1; i-- > 0;) {
    const XPathAstNode *level = chain.at(i);
    compile_node(compiler, level->children[1]);
    emit_op_u8(compiler, static_cast<uint8_t>(ast_operator(level)));
  }
}

}  // namespace

void compile_step(XPathCompiler *compiler, const XPathAstNode *step) {
  if (!try_compile_specialized_axis(compiler, step)) emit_op_u16(compiler, XOP_STEP, add_const_ast(compiler, step));
}

void compile_node(XPathCompiler *compiler, const XPathAstNode *node) {
  if (node == nullptr || compiler->failed) return;
  if (!qv::stack_left()) {
    compiler->failed = true;
    return;
  }
  ++compiler->depth;
  compile_node_kind(compiler, node);
  --compiler->depth;
}

void compile_node_kind(XPathCompiler *compiler, const XPathAstNode *node) {
  switch (node->kind) {
    case XPATH_AST_PATH:
      compile_path_expression(compiler, node);
      return;
    case XPATH_AST_ABSOLUTE_PATH:
      compile_absolute_path(compiler, node);
      return;
    case XPATH_AST_RELATIVE_PATH:
      emit_op(compiler, XOP_PUSH_CONTEXT);
      compile_step_sequence(compiler, node->children, node->child_count);
      return;
    case XPATH_AST_STEP:
      emit_op(compiler, XOP_PUSH_CONTEXT);
      compile_step(compiler, node);
      return;
    case XPATH_AST_FUNCTION_CALL:
      compile_function_call(compiler, node);
      return;
    case XPATH_AST_NUMBER:
      if (node->text != nullptr || node->second_text != nullptr) {
        // A typed literal (decimal or double) keeps its type, a long
        // integer its digits.
        emit_eval_node(compiler, node);
        return;
      }
      emit_op_u16(compiler, XOP_PUSH_NUMBER, add_const_number(compiler, node->number));
      return;
    case XPATH_AST_STRING:
      emit_op_u16(compiler, XOP_PUSH_STRING, add_const_string(compiler, node->text));
      return;
    case XPATH_AST_OPERATOR:
      compile_operator(compiler, node);
      return;
    default:
      emit_eval_node(compiler, node);
      return;
  }
}

XPathProgram *quorvel_xpath_compile_ast(const XPathAstNode *root) {
  if (root == nullptr) return nullptr;
  auto *program = static_cast<XPathProgram *>(qv::rt_calloc(1, sizeof(XPathProgram)));
  if (program == nullptr) return nullptr;
  XPathCompiler compiler{program, false, 0};
  compile_node(&compiler, root);
  emit_op(&compiler, XOP_END);
  if (compiler.failed) {
    quorvel_xpath_bytecode_free(program);
    return nullptr;
  }
  g_programs_compiled.fetch_add(1, std::memory_order_relaxed);
  return program;
}

uint64_t xpath_compile_counter() { return g_programs_compiled.load(std::memory_order_relaxed); }
