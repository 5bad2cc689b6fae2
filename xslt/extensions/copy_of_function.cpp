// copy-of(): deep copies of the argument's nodes (of the context item when
// there is no argument), each a tree of its own; atomic values as they are.
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/run/accumulator_copies.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

XSLT_FUNCTION_HANDLER(xslt_fn_copy_of) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  if (state == nullptr) return nullptr;
  XPathNodeArray *items = nullptr;
  if (nargs == 0) {
    items = xpath_nodeset_new();
    if (items && ctx->context_node && xpath_nodeset_add(items, ctx->context_node) != QUORVEL_OK) {
      xpath_nodeset_free(items);
      items = nullptr;
    }
  } else {
    QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
    if (value == nullptr) return nullptr;
    items = xpath_result_take_items(ctx, value);
  }
  if (items == nullptr) return nullptr;
  QuorvelXPathResult *copies = xslt_copy_of_items(state, items);
  // The copies keep the accumulator values of the originals (XSLT 3.0 §18.3).
  if (copies != nullptr && copies->kind == QUORVEL_XPATH_NODESET &&
      !xslt_acc_copies_note(state, items, copies->value.nodes)) {
    xpath_result_free(copies);
    copies = nullptr;
  }
  xpath_nodeset_free(items);
  if (copies == nullptr) xpath_context_error(ctx, "%s", state->message);
  return copies;
}
