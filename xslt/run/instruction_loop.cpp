// The instruction loop, the value rules of variables and parameters, and
// the capture of content into a scratch document.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "core/records/element.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"

namespace {

// Captured content is mostly a few words (a label, a title): a small first
// block, lent by the run, which the document's pool extends when the
// content is larger. A capture keeps its block until the instruction list
// that made it ends, so a large first block would be paid once per
// variable evaluated.
constexpr size_t kScratchBlockSize = 1536;

bool should_stop(const XsltTransformState *state) { return state->failed || state->stopped; }

// Runs one instruction other than a parameter; the handler's result.
int run_one(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context) {
  if (!xslt_stack_left(state)) return -1;
  QuorvelXPathNamespaceSet *saved = state->namespaces;
  const XsltInstruction *saved_instruction = state->instruction;
  state->namespaces = in->namespaces;
  state->instruction = in;
  int result = 0;
  if (in->opcode == kXsltVariable) {
    if (in->name) xslt_push_var(state, in->name, xslt_instruction_value(state, in, context));
  } else if (in->opcode < kXsltOpcodeCount && g_ops[in->opcode]) {
    result = g_ops[in->opcode](state, in, context);
  }
  state->namespaces = saved;
  state->instruction = saved_instruction;
  return result;
}

// The node set holding the scratch document's document node, with the
// captured text as its only top-level node when nothing else was made;
// NULL when memory runs out on the way.
QuorvelXPathResult *capture_result(QuorvelDocument *scratch, const char *text, size_t length) {
  if (!document_root_element(scratch) && length > 0) {
    QuorvelNode *node = quorvel_text_node_create(scratch, text);
    if (!node) return nullptr;
    document_toplevel_append(scratch, node);
  }
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (!result) return nullptr;
  result->value.nodes = xpath_nodeset_new();
  if (!result->value.nodes ||
      xpath_nodeset_add(result->value.nodes, quorvel_document_get_node(scratch)) != QUORVEL_OK) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

}  // namespace

int xslt_run_instruction(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context) {
  return run_one(state, in, context);
}

int xslt_exec_instrs(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context) {
  if (!state || should_stop(state)) return -1;
  if (!first) return 0;
  if (first->conditional_content) return xslt_exec_conditional(state, first, context);
  XsltVariableBinding *mark = state->variables;
  const XsltFragmentMark fragments = xslt_fragments_mark(state);
  int result = 0;
  for (const XsltInstruction *in = first; in; in = in->next) {
    if (state->function_result_set || state->iteration_control) break;
    if (should_stop(state)) {
      result = -1;
      break;
    }
    if (in->opcode == kXsltVariable && in->is_param) continue;
    result = run_one(state, in, context);
    if (result != 0) break;
  }
  xslt_pop_vars_to(state, mark);
  xslt_fragments_release(state, fragments);
  return result;
}

QuorvelXPathResult *xslt_instruction_value(XsltTransformState *state, const XsltInstruction *instruction,
                                           QuorvelNode *context) {
  if (!state || !instruction) return nullptr;
  return xslt_binding_value(state, instruction, context, "XTTE0570");
}

QuorvelXPathResult *xslt_capture_content(XsltTransformState *state, const XsltInstruction *first,
                                         QuorvelNode *context) {
  if (!state) return nullptr;
  void *block = xslt_scratch_block(state, kScratchBlockSize);
  QuorvelDocument *scratch = block ? document_create_in_lent_block(block, kScratchBlockSize) : nullptr;
  auto *cell = scratch ? static_cast<XsltDocumentCell *>(qv::rt_calloc(1, sizeof(XsltDocumentCell))) : nullptr;
  if (!cell) {
    quorvel_document_free(scratch);
    return nullptr;
  }
  cell->document = scratch;
  cell->next = state->scratch_documents;
  state->scratch_documents = cell;
  // A temporary tree takes the base URI of the instruction that makes it
  // where the stylesheet's xml:base gives one.
  if (state->instruction && state->instruction->static_base)
    quorvel_document_set_base_uri(scratch, state->instruction->static_base);

  // Captured content is always built as nodes, also in a direct-mode run.
  int32_t saved_direct_mode = state->direct_mode;
  state->direct_mode = 0;
  XsltOutputSave save;
  xslt_output_save(state, &save);
  state->result_document = scratch;
  state->output_parent = nullptr;
  state->placement = XsltPlacement{};
  state->capture_text = nullptr;
  state->capture_length = 0;
  state->capture_capacity = 0;
  state->capturing = kXsltCaptureNodes;
  xslt_exec_instrs(state, first, context);
  xslt_link_pre_root_nodes(state);
  xslt_join_adjacent_text(state, scratch);
  char *text = state->capture_text;
  size_t length = state->capture_length;
  xslt_output_restore(state, &save);
  state->direct_mode = saved_direct_mode;

  QuorvelXPathResult *result = capture_result(scratch, text ? text : "", length);
  qv::rt_free(text);
  if (!result) xslt_fail(state, "out of memory while capturing content");
  return result;
}
