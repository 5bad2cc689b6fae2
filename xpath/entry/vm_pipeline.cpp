// The machine in front of the tree-walking evaluator: the program cached
// with the tree (compiled on first use and stored beside it), run with one
// cache reference held for the run.
#include "xpath/vm/bytecode_format.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/cache/expression_cache.h"

namespace {

void release_program(XPathProgram *program) { quorvel_xpath_bytecode_free(program); }

}  // namespace

QuorvelXPathResult *xpath_machine_run(XPathEvalContext *ctx, const XPathAstNode *tree,
                                      std::atomic<XPathProgram *> *held) {
  if (tree == nullptr) return nullptr;
  if (held != nullptr) {
    if (XPathProgram *kept = held->load(std::memory_order_acquire)) return vm_run(kept, ctx);
  }
  if (XPathProgram *cached = xpath_ast_cache_acquire_bc(tree)) {
    if (held != nullptr) held->store(cached, std::memory_order_release);
    QuorvelXPathResult *result = vm_run(cached, ctx);
    xpath_ast_cache_release(tree);
    return result;
  }
  XPathProgram *program = quorvel_xpath_compile_ast(tree);
  if (program == nullptr) return nullptr;
  QuorvelXPathResult *result = vm_run(program, ctx);
  // The cache takes the program when it holds the tree and has none yet;
  // otherwise the program is freed here.
  xpath_ast_cache_store_bc(tree, program, release_program);
  return result;
}
