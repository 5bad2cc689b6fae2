// Stylesheet functions called in tail position: where such a call stands,
// which values may go with it, and the result types owed meanwhile.
#include "xslt/run/function_tail_calls.h"

#include <cstring>

#include "xpath/entry/compiled.h"
#include "xpath/front/ast.h"
#include "core/records/node.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xslt/compile/declared_types.h"

// The call is known by the address of its argument array, so two calls written alike stay
// distinct. The search goes down from the root of the select and enters only places whose value
// becomes the whole result.
bool xslt_function_call_in_tail(const XsltTransformState *state, XPathAstNode *const *args, size_t nargs) {
  // A call without arguments has no list of its own to be known by.
  const QuorvelXPathCompiled *select = state->function_tail_expression;
  if (args == nullptr || nargs == 0 || select == nullptr || select->tree == nullptr ||
      state->function_tail_depth != state->call_depth || state->function_tail_call.function != nullptr)
    return false;
  // The tail positions branch only at `if`, so a short list of open
  // branches walks them; deeper nests than it holds are not looked into.
  constexpr size_t kMaxOpen = 32;
  const XPathAstNode *open[kMaxOpen];
  size_t count = 0;
  open[count++] = select->tree;
  while (count > 0) {
    const XPathAstNode *node = open[--count];
    if (node == nullptr) continue;
    if (node->kind == XPATH_AST_FUNCTION_CALL) {
      // The arguments of some other call are not searched, because that call still has to use
      // their values.
      if (node->children == args) return true;
      continue;
    }
    if (node->kind != XPATH_AST_OPERATOR || node->child_count == 0) continue;
    const XPathOperatorKind op = ast_operator(node);
    // Child 0 is the condition, which is not a tail position. Popping the node freed one slot, so
    // with 30 left open both branches fit in 32; with 31 the `if` is skipped and a call inside it
    // is reported as not in tail position.
    if (op == XPATH_OP_IF && node->child_count == 3 && count + 2 <= kMaxOpen) {
      open[count++] = node->children[1];
      open[count++] = node->children[2];
    } else if (op == XPATH_OP_LET && node->child_count >= 2) {
      // The last child is the return expression. One push after one pop cannot overflow the array.
      open[count++] = node->children[node->child_count - 1];
    }
  }
  return false;
}

bool xslt_value_reaches_temporary_nodes(const XsltTransformState *state, const QuorvelXPathResult *value) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return false;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *node = nodes->items[i];
    if (node == nullptr) continue;
    if (node->kind == QUORVEL_NODE_ITEM) {
      // An atomic item still counts when its carrier has an anchor.
      if (xpath_item_is_node(node) || as_carrier(node)->anchor != nullptr) return true;
    } else if (xpath_is_pseudo_node(node) || node_public_document(node) != state->source_document) {
      return true;
    }
  }
  return false;
}

// Only the newest entry is compared, so A, B, A takes three places. Both types must be non-null:
// callers test the argument first, and add records no function without one.
bool XsltOwedTypes::owes_same(const XsltFunction *function) const {
  if (count_ == 0) return false;
  const XsltFunction *last = functions_[count_ - 1];
  if (last->declared_type == function->declared_type) return true;
  // Equal text counts only within one module, since another may bind the same prefixes
  // differently.
  return last->module == function->module && last->declared_type->text != nullptr &&
         function->declared_type->text != nullptr &&
         std::strcmp(last->declared_type->text, function->declared_type->text) == 0;
}

bool XsltOwedTypes::room_for(const XsltFunction *function) const {
  return function->declared_type == nullptr || owes_same(function) || count_ < kMaxOwed;
}

// A full list drops the function silently, so room_for must be asked first or its conversion is
// lost.
void XsltOwedTypes::add(const XsltFunction *function) {
  if (function->declared_type == nullptr || owes_same(function) || count_ == kMaxOwed) return;
  functions_[count_++] = function;
}

// If f left its place to g, g's type is applied before f's, as nested calls returning would do.
QuorvelXPathResult *XsltOwedTypes::convert(XsltTransformState *state, QuorvelXPathResult *value) const {
  for (size_t i = count_; i > 0 && value != nullptr; --i) {
    const XsltFunction *function = functions_[i - 1];
    XsltFocusAbsent absent(state);
    value = xslt_value_as_type(state, function->declared_type, value, nullptr,
                               XsltTypeUse{"XTTE0780", "the result of the function", function->line});
  }
  return value;
}
