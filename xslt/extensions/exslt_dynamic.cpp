// EXSLT's dynamic module and exsl:object-type: dyn:evaluate() compiles its
// text at run time and evaluates it at the context node with the variables
// and namespaces in scope; dyn:map() does so at each node of a set.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "functions/text/string_sequence.h"
#include "xpath/front/ast.h"
#include "xpath/entry/compiled.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The value of the expression text at the node; an empty node set when the
// text does not compile or its evaluation fails, as a failing dynamic
// expression does not stop the transform.
QuorvelXPathResult *evaluate_text(XPathEvalContext *ctx, const char *text, QuorvelNode *node) {
  QuorvelXPathCompiled *compiled = *text ? quorvel_xpath_compile(text) : nullptr;
  QuorvelXPathResult *value = nullptr;
  if (compiled != nullptr) {
    value = quorvel_xpath_compiled_eval_ctx(compiled, ctx->document, node, ctx->namespaces, ctx->variables, 1, 1,
                                            nullptr, ctx->decimal_number_text != 0);
    quorvel_xpath_compiled_free(compiled);
  }
  if (value == nullptr) {
    value = xpath_result_new(QUORVEL_XPATH_NODESET);
    if (value != nullptr) value->value.nodes = xpath_nodeset_new();
  }
  return value;
}

// True when the scratch documents of the run hold the node's document:
// the node is the root of a result tree fragment.
bool fragment_root(const XsltTransformState *state, QuorvelNode *node) {
  if (state == nullptr || xpath_item_is_marker(node) || node->kind != QUORVEL_NODE_DOCUMENT) return false;
  for (const XsltDocumentCell *cell = state->scratch_documents; cell != nullptr; cell = cell->next)
    if (quorvel_document_get_node(cell->document) == node) return true;
  return false;
}

}  // namespace

bool xslt_is_result_tree_fragment(const XsltTransformState *state, XPathAstNode **args, size_t nargs, size_t index,
                                  const QuorvelXPathResult *value) {
  // A variable bound to a tree built by its content is a result tree
  // fragment; the same tree through exsl:node-set() is a node set.
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET) return false;
  bool variable = index < nargs && args[index] != nullptr && args[index]->kind == XPATH_AST_VARIABLE;
  const XPathNodeArray *nodes = value->value.nodes;
  return variable && nodes != nullptr && nodes->count == 1 && fragment_root(state, nodes->items[0]);
}

XSLT_FUNCTION_HANDLER(xslt_fn_dyn_evaluate) {
  (void)user_data, (void)min_args, (void)max_args;
  char *text = xslt_fn_arg_string(ctx, args, nargs, 0);
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *value = evaluate_text(ctx, text, ctx->context_node);
  qv::rt_free(text);
  return value;
}

XSLT_FUNCTION_HANDLER(xslt_fn_dyn_map) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *nodes = fn_eval_arg(ctx, args, nargs, 0);
  if (nodes == nullptr) return nullptr;
  char *text = xslt_fn_arg_string(ctx, args, nargs, 1);
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = text != nullptr && out != nullptr;
  // Node sets are joined in turn; a string, number or boolean becomes a
  // string item of its text (false gives "").
  const XPathNodeArray *members = nodes->kind == QUORVEL_XPATH_NODESET ? nodes->value.nodes : nullptr;
  for (uint64_t i = 0; ok && members != nullptr && i < members->count; ++i) {
    if (xpath_item_is_marker(members->items[i])) continue;
    QuorvelXPathResult *value = evaluate_text(ctx, text, members->items[i]);
    if (value == nullptr) {
      ok = false;
      break;
    }
    if (value->kind == QUORVEL_XPATH_NODESET) {
      if (value->value.nodes != nullptr) ok = xpath_nodeset_move_items(out, value->value.nodes) == QUORVEL_OK;
    } else {
      char *piece = value->kind == QUORVEL_XPATH_BOOLEAN && !value->value.boolean ? qv::rt_strdup("")
                                                                                   : result_to_string(value);
      StringSequence one{};
      if (piece != nullptr) string_sequence_push(&one, piece, std::strlen(piece));
      QuorvelXPathResult *item = piece != nullptr ? string_sequence_finish(&one, false) : nullptr;
      ok = item != nullptr && xpath_nodeset_move_items(out, item->value.nodes) == QUORVEL_OK;
      xpath_result_free(item);
      qv::rt_free(piece);
    }
    xpath_result_free(value);
  }
  qv::rt_free(text);
  xpath_result_free(nodes);
  if (!ok) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return fn_nodeset_result(out);
}

XSLT_FUNCTION_HANDLER(xslt_fn_object_type) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  const char *type = "external";
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET:
      type = xslt_is_result_tree_fragment(state, args, nargs, 0, value) ? "RTF" : "node-set";
      break;
    case QUORVEL_XPATH_BOOLEAN:
      type = "boolean";
      break;
    case QUORVEL_XPATH_NUMBER:
      type = "number";
      break;
    case QUORVEL_XPATH_STRING:
      type = "string";
      break;
    default:
      break;
  }
  xpath_result_free(value);
  return fn_string_result_copy(type);
}
