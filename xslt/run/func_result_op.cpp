// func:result: the value a func:function call returns, from its select or
// built from its content. The flag it sets stops every instruction loop up
// to the call, which takes the value.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xslt/model/engine.h"

namespace {

bool has_top_level_nodes(QuorvelDocument *document, const XsltPlacement &placement) {
  return quorvel_document_root(document) != nullptr || document->first_top != nullptr ||
         placement.pre_root_nodes != nullptr;
}

// A node set holding the document node of `document`, which joins the
// run's scratch documents; NULL (the document freed) when memory runs out.
QuorvelXPathResult *kept_document_value(XsltTransformState *state, QuorvelDocument *document) {
  auto *cell = static_cast<XsltDocumentCell *>(qv::rt_calloc(1, sizeof(XsltDocumentCell)));
  XPathNodeArray *array = cell != nullptr ? xpath_nodeset_new() : nullptr;
  QuorvelNode *node = array != nullptr ? quorvel_document_get_node(document) : nullptr;
  if (node == nullptr || xpath_nodeset_add(array, node) != QUORVEL_OK) {
    if (array != nullptr) xpath_nodeset_free(array);
    qv::rt_free(cell);
    quorvel_document_free(document);
    return nullptr;
  }
  *cell = XsltDocumentCell{document, state->scratch_documents};
  state->scratch_documents = cell;
  return fn_nodeset_result(array);
}

// Builds the content into a scratch document. The enclosing output
// position and any capture in progress around the call are saved and put
// back, so a func:result inside captured content leaves that capture as
// it was.
QuorvelXPathResult *content_value(XsltTransformState *state, const XsltInstruction *instruction,
                                  QuorvelNode *context) {
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(0x10000);
  if (scratch == nullptr) return nullptr;
  XsltOutputSave saved{};
  xslt_output_save(state, &saved);  // clears the output position and capture
  const int32_t direct_mode = state->direct_mode;
  state->result_document = scratch;
  state->capturing = 1;
  state->direct_mode = 0;
  xslt_exec_instrs(state, instruction->body, context);
  char *captured = state->capture_text;
  const size_t captured_length = state->capture_length;
  const bool has_nodes = has_top_level_nodes(scratch, state->placement);
  state->direct_mode = direct_mode;
  xslt_output_restore(state, &saved);
  if (has_nodes) {
    qv::rt_free(captured);
    return kept_document_value(state, scratch);
  }
  quorvel_document_free(scratch);
  if (captured_length > 0) return fn_string_result(captured);
  qv::rt_free(captured);
  return xpath_result_new(QUORVEL_XPATH_NODESET);
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_func_result) {
  xslt_release_value(state->function_result);
  state->function_result = nullptr;
  if (instruction->select != nullptr) {
    state->function_result = xslt_eval(state, instruction->select, context);
  } else if (instruction->body != nullptr) {
    state->function_result = content_value(state, instruction, context);
    if (state->function_result == nullptr) xslt_fail(state, "func:result: out of memory");
  }
  state->function_result_set = 1;
  xslt_fragments_escape(state);  // the value leaves the function's body
  return 0;
}
