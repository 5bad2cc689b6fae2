// data(): the typed values of a sequence. Without schema types a node's
// typed value is its string value as xs:untypedAtomic (as xs:string for
// comments, processing instructions and namespace nodes); atomic items stay.
#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "xpath/values/carrier_text.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// The type of a node's typed value (XDM 3.1 §6).
const char *typed_value_type(const QuorvelNode *node) {
  bool string = node->kind == QUORVEL_NODE_COMMENT || node->kind == QUORVEL_NODE_PI ||
                node->kind == QUORVEL_NODE_NAMESPACE;
  return string ? "xs:string" : "xs:untypedAtomic";
}

// The typed value of a node, added to `out`.
bool add_node_value(XPathEvalContext *ctx, XPathNodeArray *out, const QuorvelNode *node) {
  QuorvelXPathResult *text = fn_string_result(get_node_text(node));
  if (text == nullptr) return false;
  text->type_name = typed_value_type(node);
  QuorvelNode *carrier = xpath_value_carrier(ctx, text);
  xpath_result_free(text);
  if (carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(carrier);
  return false;
}

}  // namespace

XPATH_CORE_HANDLER(fn_data) {
  FN_UNUSED_EXTRAS;
  if (nargs == 0) {
    if (ctx->context_node == nullptr) {
      xpath_context_error(ctx, "XPDY0002: data() without a context item");
      return nullptr;
    }
    QuorvelXPathResult *text = fn_string_result(get_node_text(ctx->context_node));
    if (text != nullptr && ctx->context_node->kind != QUORVEL_NODE_ITEM)
      text->type_name = typed_value_type(ctx->context_node);
    return text;
  }
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value != nullptr && !xpath_atomize_arrays(ctx, &value)) {
    xpath_result_free(value);
    return nullptr;
  }
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return value;
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  if (ok) {
    out->owns_carriers = 1;
    out->sequence = 1;
  }
  const XPathNodeArray *items = value->value.nodes;
  for (size_t i = 0; ok && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    ok = item->kind == QUORVEL_NODE_ITEM ? xpath_nodeset_add_item_copy(out, item) : add_node_value(ctx, out, item);
  }
  xpath_result_free(value);
  if (ok) return fn_nodeset_result(out);
  xpath_nodeset_free(out);
  return nullptr;
}
