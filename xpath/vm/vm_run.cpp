// The virtual machine's loop: reads each instruction with its operands,
// runs its handler on the operand stack, and hands subtrees it has no
// kernel for to the tree-walking evaluator.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/eval/variable_names.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/values/string_value_check.h"
#include "xpath/context/axes.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/conversions.h"
#include "xpath/context/operators.h"
#include "xpath/eval/tree_root.h"
#include "xpath/values/value_carrier.h"
#include "xpath/eval/variable_entry_view.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/vm/vm_internal.h"

namespace {

// Executes a compiled program on a stack of owned results. vm_run calls step_once until the code
// ends, XOP_END is met or the stack's failed flag is set; step_once decodes one instruction
// through Reader, and its handler pops its inputs and pushes one result. Failure travels by two
// flags: Reader sets bad for a missing or mistyped operand, which step_once turns into failed, and
// pushing NULL sets failed directly. A failed run returns NULL, so that the tree-walker can answer
// instead. Operands must be read in the order they are encoded, as nothing else moves the position
// to the next opcode.
struct Reader {
  const XPathProgram *program;
  uint64_t pc;
  // Nothing clears this flag, so a handler can read several operands and test it once after the
  // last.
  bool bad = false;

  bool has(uint64_t n) const { return pc + n <= program->length; }
  // Past the end this gives 0, which is also a valid byte; only the bad flag tells the two apart.
  uint8_t byte() {
    if (!has(1)) {
      bad = true;
      return 0;
    }
    return program->code[pc++];
  }
  uint16_t word() {
    // The high byte comes first, so 0x01 0x2C reads as 300. Two statements fix the order of the
    // reads, which one expression with two calls would leave open.
    uint16_t high = byte();
    uint16_t low = byte();
    return static_cast<uint16_t>(high << 8 | low);
  }
  double number() {
    double value = 0;
    if (!has(sizeof value)) {
      bad = true;
      return 0;
    }
    // The double is stored in the byte order of the running machine, unlike the words. It is
    // copied out because the position need not be aligned for a double.
    std::memcpy(&value, program->code + pc, sizeof value);
    pc += sizeof value;
    return value;
  }
  const XPathConstant *constant(uint16_t index, XPathConstantKind kind) {
    // The kind is checked along with the index, so that a caller reads only the payload member
    // that belongs to the constant.
    if (index >= program->constant_count || program->constants[index].kind != kind) {
      bad = true;
      return nullptr;
    }
    return &program->constants[index];
  }
  // The text stays with the program's constant; a handler that needs to own it must copy it.
  const char *string() {
    const XPathConstant *c = constant(word(), XPATH_CONST_STRING);
    return c != nullptr ? c->payload.string : nullptr;
  }
  // An optional string operand: NULL for 0xFFFF.
  const char *optional_string() {
    uint16_t index = word();
    // The marker is tested before the lookup, so an absent operand leaves bad unset. A NULL from
    // here is therefore ambiguous until the caller has looked at bad.
    if (index == kXPathNoOperand) return nullptr;
    const XPathConstant *c = constant(index, XPATH_CONST_STRING);
    return c != nullptr ? c->payload.string : nullptr;
  }
  const XPathAstNode *node() {
    const XPathConstant *c = constant(word(), XPATH_CONST_NODE);
    return c != nullptr ? c->payload.node : nullptr;
  }
};

QuorvelXPathResult *context_set(XPathEvalContext *ctx) {
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  // A missing context node would give an empty set here, not a failure; only a failed append gives
  // NULL.
  if (ctx->context_node != nullptr && xpath_nodeset_add(array, ctx->context_node) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return vm_nodes_result(array);
}

// The set holds the root element and not the document node; it is empty when there is no document
// or no root element.
QuorvelXPathResult *root_set(XPathEvalContext *ctx) {
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  QuorvelDocument *doc = ctx->document;
  QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
  if (root != nullptr && xpath_nodeset_add(array, &root->header) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return vm_nodes_result(array);
}

QuorvelXPathResult *step_result(XPathEvalContext *ctx, VmStack *stack, const XPathAstNode *step) {
  // The input is popped even when step is NULL, so both cases are checked together and whatever
  // was popped is freed.
  XPathNodeArray *input = vm_pop_step_input(stack);
  if (input == nullptr || step == nullptr) {
    if (input != nullptr) xpath_nodeset_free(input);
    return nullptr;
  }
  QuorvelXPathResult *result = evaluate_step(ctx, step, input);
  // The input is still owned here after the step, whether the step succeeded or not.
  xpath_nodeset_free(input);
  return result;
}

// The string value of a variable for the document-wide lookup; NULL with
// the message written when it is missing or memory runs out.
char *variable_text(XPathEvalContext *ctx, const char *name) {
  if (ctx->variables == nullptr) {
    xpath_context_error(ctx, "Variable '%s' not found (no variable set provided)", name);
    return nullptr;
  }
  XPathVariableEntry *entry = xpath_variable_lookup(ctx, name);
  if (entry == nullptr) {
    xpath_context_error(ctx, "XPST0008: Undefined variable: %s", name);
    return nullptr;
  }
  // The view is a local record over the entry and is not freed here; the text made from it belongs
  // to the caller.
  const QuorvelXPathResult value = xpath_value_view_of(entry);
  return xpath_value_text(ctx, &value);
}

QuorvelXPathResult *abs_lookup_by_variable(XPathEvalContext *ctx, const char *name, const char *attribute,
                                           const char *variable) {
  char *text = variable_text(ctx, variable);
  // Stopping here matters: passed on as the value, NULL would ask only whether the attribute is
  // present and so match too many elements.
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = vm_abs_descendant_name_attr(ctx, name, attribute, text);
  // The kernel compares against this text while it runs, so it is freed only after the call.
  qv::rt_free(text);
  return result;
}

// Runs a filter on the popped set and pushes what stays.
template <typename Filter>
void filter(VmStack *stack, Filter keep) {
  XPathNodeArray *set = vm_pop_nodes(stack);
  // vm_pop_nodes has set the failed flag already, so there is nothing to free or to mark.
  if (set == nullptr) return;
  // A set whose filter gave up may be only partly filtered, so it is freed and not pushed.
  if (!keep(set)) {
    xpath_nodeset_free(set);
    stack->failed = 1;
    return;
  }
  vm_push(stack, vm_nodes_result(set));
}

// Takes the top value off and owns it: the cases that break reach the common release at the end,
// while count, sum and the name functions are handed the value and return directly. A case that
// breaks before setting result gives NULL, which fails the run when it is pushed.
QuorvelXPathResult *converted(XPathEvalContext *ctx, VmStack *stack, XPathOpcode op) {
  QuorvelXPathResult *value = vm_pop(stack);
  if (value == nullptr) return nullptr;
  // The check comes before the conversion because xpath_to_boolean would give an answer even for a
  // value whose effective boolean value is an error.
  if ((op == XOP_BOOLEAN || op == XOP_NOT) && xpath_ebv_refused(ctx, value, op == XOP_BOOLEAN ? "boolean()" : "not()")) {
    xpath_result_free(value);
    return nullptr;
  }
  QuorvelXPathResult *result = nullptr;
  switch (op) {
    case XOP_STRING: {
      if (xpath_string_value_refused(ctx, value, "string()")) break;
      // Several items: the evaluator raises the type error of the typed rules.
      if (xpath_typed_rules(ctx) && value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr &&
          value->value.nodes->count > 1)
        break;
      char *text = xpath_value_text(ctx, value);
      // The result takes over the text, so it is not freed here.
      result = text != nullptr ? xpath_string_result_take(text) : nullptr;
      break;
    }
    case XOP_NUMBER:
      // An array, a map or a function item: the evaluator atomizes it.
      if (xpath_holds_unatomized_items(value)) break;
      result = xpath_number_result(xpath_number_function_value_in(ctx, value));
      // In XPath 3.1 evaluation number() answers an xs:double.
      if (result != nullptr && xpath_later_rules(ctx)) result->type_name = "xs:double";
      break;
    case XOP_BOOLEAN: result = xpath_boolean_result(xpath_to_boolean(value) != 0); break;
    case XOP_NOT: result = xpath_boolean_result(xpath_to_boolean(value) == 0); break;
    case XOP_COUNT: return vm_count(value);
    case XOP_SUM: return vm_sum(ctx, value);
    // Reached by XOP_NAME, XOP_LOCAL_NAME and XOP_NAMESPACE_URI; vm_name_of tells them apart by
    // the opcode.
    default:
      // Several items or one that is no node: the evaluator raises the
      // type error of the typed rules.
      if (xpath_typed_rules(ctx) && value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr &&
          (value->value.nodes->count > 1 ||
           (value->value.nodes->count == 1 && !xpath_item_is_marker(value->value.nodes->items[0]) &&
            !xpath_item_is_node(value->value.nodes->items[0]))))
        break;
      return vm_name_of(value, op);
  }
  xpath_result_free(value);
  return result;
}

// The instructions that start from the document node of the context
// node's tree.
constexpr bool starts_at_root(XPathOpcode op) {
  // An instruction whose kernel reads the evaluation's document from its root must be listed here.
  // Otherwise step_once skips the tree check, and a context node in another tree would get nodes
  // of the wrong document.
  switch (op) {
    case XOP_PUSH_ROOT:
    case XOP_ALL_NODES:
    case XOP_ALL_ELEMENTS:
    case XOP_ABS_DESCENDANT_NAME_ATTR:
    case XOP_ABS_DESCENDANT_NAME_ATTR_VAR:
    case XOP_ABS_CHILD_NAME:
    case XOP_ABS_CHILD_ANY:
    case XOP_ABS_DESCENDANT_NAME:
    case XOP_ABS_DESCENDANT_ANY:
    case XOP_ABS_DESCENDANT_OR_SELF_NAME:
    case XOP_ABS_DESCENDANT_OR_SELF_ANY:
    case XOP_ABS_NODE_TYPE:
      return true;
    default:
      return false;
  }
}

// Runs one instruction; false at XOP_END.
bool step_once(XPathEvalContext *ctx, VmStack *stack, Reader &in) {
  // The loop in vm_run has checked that at least one byte is left, so the opcode itself cannot be
  // missing.
  auto op = static_cast<XPathOpcode>(in.byte());
  QuorvelDocument *rooted = nullptr;
  if (op > kXPathLastOpcode ||
      (starts_at_root(op) && (!xpath_path_root_document(ctx, &rooted) || rooted != ctx->document))) {
    // The kernels read the evaluation's document: for a context node in
    // another tree (a temporary tree, one without document node) the
    // tree-walker evaluates again, from that tree's root or with XPDY0050.
    stack->failed = 1;
    // False only ends the loop, as it also does for XOP_END; the flag set before it is what makes
    // this a failure.
    return false;
  }
  // Operands are read into locals first: a bad operand fails the run before
  // the handler acts.
  switch (op) {
    case XOP_NOP: return true;
    case XOP_END: return false;
    case XOP_PUSH_NUMBER: {
      const XPathConstant *c = in.constant(in.word(), XPATH_CONST_NUMBER);
      if (c != nullptr) vm_push(stack, xpath_number_result(c->payload.number));
      break;
    }
    case XOP_PUSH_STRING: {
      const char *text = in.string();
      // The constant belongs to the program, which can outlive this result, so the stack gets a
      // copy of its own.
      if (text != nullptr) vm_push(stack, xpath_string_result_take(qv::rt_strdup(text)));
      break;
    }
    case XOP_PUSH_BOOLEAN: {
      uint8_t value = in.byte();
      // A missing byte reads as 0, so without this check a cut-off program would push false.
      if (!in.bad) vm_push(stack, xpath_boolean_result(value != 0));
      break;
    }
    case XOP_PUSH_ROOT: vm_push(stack, root_set(ctx)); break;
    case XOP_PUSH_CONTEXT: vm_push(stack, context_set(ctx)); break;
    case XOP_STEP: {
      const XPathAstNode *step = in.node();
      // The step pops its input before vm_push runs, so the new set takes the place of the old
      // one.
      if (!in.bad) vm_push(stack, step_result(ctx, stack, step));
      break;
    }
    case XOP_CHILD_NAME:
    case XOP_ATTRIBUTE_NAME:
    case XOP_SELF_NAME:
    case XOP_PARENT_NAME:
    case XOP_ANCESTOR_NAME:
    case XOP_ANCESTOR_OR_SELF_NAME:
    case XOP_DESCENDANT_NAME:
    case XOP_DESCENDANT_OR_SELF_NAME: {
      const char *name = in.string();
      if (in.bad) break;
      // Just one of these conditions holds for an opcode, so one kernel runs, popping the context
      // set and giving the set that replaces it.
      if (op == XOP_CHILD_NAME) vm_push(stack, vm_apply_axis_child(ctx, stack, name, false));
      if (op == XOP_ATTRIBUTE_NAME) vm_push(stack, vm_apply_axis_attribute(ctx, stack, name, false));
      if (op == XOP_SELF_NAME) vm_push(stack, vm_apply_axis_self(ctx, stack, name, false));
      if (op == XOP_PARENT_NAME) vm_push(stack, vm_apply_axis_parent(ctx, stack, name, false));
      if (op == XOP_ANCESTOR_NAME || op == XOP_ANCESTOR_OR_SELF_NAME)
        vm_push(stack, vm_apply_axis_ancestor(ctx, stack, name, false, op == XOP_ANCESTOR_OR_SELF_NAME));
      if (op == XOP_DESCENDANT_NAME || op == XOP_DESCENDANT_OR_SELF_NAME)
        vm_push(stack, vm_apply_axis_descendant(ctx, stack, name, false, op == XOP_DESCENDANT_OR_SELF_NAME));
      break;
    }
    case XOP_CHILD_ANY: vm_push(stack, vm_apply_axis_child(ctx, stack, nullptr, true)); break;
    case XOP_ATTRIBUTE_ANY: vm_push(stack, vm_apply_axis_attribute(ctx, stack, nullptr, true)); break;
    case XOP_SELF_ANY: vm_push(stack, vm_apply_axis_self(ctx, stack, nullptr, true)); break;
    case XOP_PARENT_ANY: vm_push(stack, vm_apply_axis_parent(ctx, stack, nullptr, true)); break;
    case XOP_ANCESTOR_ANY: vm_push(stack, vm_apply_axis_ancestor(ctx, stack, nullptr, true, false)); break;
    case XOP_ANCESTOR_OR_SELF_ANY: vm_push(stack, vm_apply_axis_ancestor(ctx, stack, nullptr, true, true)); break;
    case XOP_DESCENDANT_ANY: vm_push(stack, vm_apply_axis_descendant(ctx, stack, nullptr, true, false)); break;
    case XOP_DESCENDANT_OR_SELF_ANY:
      vm_push(stack, vm_apply_axis_descendant(ctx, stack, nullptr, true, true));
      break;
    case XOP_CHILD_NAME_NTH: {
      const char *name = in.string();
      uint16_t n = in.word();
      if (!in.bad) vm_push(stack, vm_apply_child_nth(ctx, stack, name, n));
      break;
    }
    case XOP_ALL_NODES: vm_push(stack, vm_all_nodes(ctx)); break;
    case XOP_ALL_ELEMENTS: vm_push(stack, vm_all_elements(ctx)); break;
    case XOP_DESCENDANT_NAME_ATTR:
    case XOP_ABS_DESCENDANT_NAME_ATTR: {
      const char *name = in.string();
      const char *attribute = in.string();
      // An absent value asks only that the attribute be present; bad is tested next to tell that
      // from an operand that could not be read.
      const char *value = in.optional_string();
      if (in.bad) break;
      // Only the relative form pops a context set; the absolute one leaves the stack as it is and
      // adds a value.
      if (op == XOP_DESCENDANT_NAME_ATTR)
        vm_push(stack, vm_descendant_name_attr(ctx, stack, name, attribute, value));
      else
        vm_push(stack, vm_abs_descendant_name_attr(ctx, name, attribute, value));
      break;
    }
    case XOP_ABS_DESCENDANT_NAME_ATTR_VAR: {
      const char *name = in.string();
      const char *attribute = in.string();
      const char *variable = in.string();
      if (!in.bad) vm_push(stack, abs_lookup_by_variable(ctx, name, attribute, variable));
      break;
    }
    case XOP_DESCENDANT_ANY_HAS_ATTR:
    case XOP_DESCENDANT_OR_SELF_ANY_HAS_ATTR: {
      const char *attribute = in.string();
      if (!in.bad)
        vm_push(stack, vm_apply_axis_descendant_pred_attr(ctx, stack, attribute, nullptr,
                                                          op == XOP_DESCENDANT_OR_SELF_ANY_HAS_ATTR));
      break;
    }
    case XOP_DESCENDANT_ANY_ATTR_EQ:
    case XOP_DESCENDANT_OR_SELF_ANY_ATTR_EQ: {
      const char *attribute = in.string();
      const char *value = in.string();
      if (!in.bad)
        vm_push(stack, vm_apply_axis_descendant_pred_attr(ctx, stack, attribute, value,
                                                          op == XOP_DESCENDANT_OR_SELF_ANY_ATTR_EQ));
      break;
    }
    case XOP_ABS_CHILD_NAME:
    case XOP_ABS_DESCENDANT_NAME:
    case XOP_ABS_DESCENDANT_OR_SELF_NAME: {
      const char *name = in.string();
      // Mode 0 tests the root element and mode 2 every element. The descendant and
      // descendant-or-self forms share mode 2 because the path starts at the document node, which
      // is no element and so adds nothing for a name.
      if (!in.bad) vm_push(stack, vm_apply_absolute(ctx, name, false, op == XOP_ABS_CHILD_NAME ? 0 : 2));
      break;
    }
    case XOP_ABS_CHILD_ANY: vm_push(stack, vm_apply_absolute(ctx, nullptr, true, 0)); break;
    case XOP_ABS_DESCENDANT_ANY:
    case XOP_ABS_DESCENDANT_OR_SELF_ANY: vm_push(stack, vm_apply_absolute(ctx, nullptr, true, 2)); break;
    case XOP_ABS_NODE_TYPE: {
      const char *type = in.string();
      // Without a target every processing instruction matches; for the other types the kernel
      // drops the operand.
      const char *target = in.optional_string();
      if (!in.bad) vm_push(stack, vm_node_type_scan(ctx, type, target));
      break;
    }
    case XOP_COUNT:
    case XOP_STRING:
    case XOP_NUMBER:
    case XOP_BOOLEAN:
    case XOP_NAME:
    case XOP_LOCAL_NAME:
    case XOP_NAMESPACE_URI:
    case XOP_SUM:
    case XOP_NOT: vm_push(stack, converted(ctx, stack, op)); break;
    case XOP_POSITION: vm_push(stack, xpath_number_result(static_cast<double>(ctx->position))); break;
    case XOP_LAST: vm_push(stack, xpath_number_result(static_cast<double>(ctx->size))); break;
    case XOP_TRUE: vm_push(stack, xpath_boolean_result(true)); break;
    case XOP_FALSE: vm_push(stack, xpath_boolean_result(false)); break;
    case XOP_FILTER_HAS_ATTR: {
      const char *name = in.string();
      // The filter returns nothing and cannot fail, so the comma expression supplies the true that
      // the helper expects.
      if (!in.bad) filter(stack, [&](XPathNodeArray *set) { return vm_filter_has_attr(set, name), true; });
      break;
    }
    case XOP_FILTER_ATTR_EQ: {
      const char *name = in.string();
      const char *value = in.string();
      if (!in.bad) filter(stack, [&](XPathNodeArray *set) { return vm_filter_attr_eq(set, name, value), true; });
      break;
    }
    case XOP_FILTER_NTH: {
      // The position is a single byte, so 255 is the largest this instruction can hold. Counting
      // starts at 1, and 0 keeps no item.
      uint8_t n = in.byte();
      if (!in.bad) filter(stack, [&](XPathNodeArray *set) { return vm_filter_nth(set, n), true; });
      break;
    }
    case XOP_FILTER_CHILD_COMPARE: {
      // The operands lie in this order: the code byte, the index of the child's name, then the raw
      // double.
      uint8_t code = in.byte();
      const char *child = in.string();
      double number = in.number();
      if (!in.bad)
        filter(stack, [&](XPathNodeArray *set) { return vm_filter_child_compare(ctx, set, code, child, number); });
      break;
    }
    case XOP_OPERATOR: {
      uint8_t code = in.byte();
      // vm_operator pushes its own result or sets the failed flag, so nothing is pushed here.
      if (!in.bad) vm_operator(ctx, stack, code);
      break;
    }
    case XOP_CALL: {
      const XPathAstNode *call = in.node();
      // The call is evaluated from its syntax tree node, and no arguments are popped from the
      // stack.
      if (!in.bad) vm_push(stack, evaluate_function_call_impl(ctx, call));
      break;
    }
    case XOP_EVAL_NODE: {
      const XPathAstNode *node = in.node();
      if (!in.bad) vm_push(stack, evaluate_expr(ctx, node));
      break;
    }
  }
  // One test covers every case above that left the switch because of a bad operand. The return
  // value stays true, since the loop checks the failed flag before the next instruction.
  if (in.bad) stack->failed = 1;
  return true;
}

}  // namespace

QuorvelXPathResult *vm_run(const XPathProgram *program, XPathEvalContext *ctx) {
  if (program == nullptr || program->code == nullptr || program->length == 0 || ctx == nullptr) return nullptr;
  // Without a focus, or with an item that is no node, the tree-walker
  // evaluates, and fails the steps that need a node there.
  if (ctx->context_node == nullptr || ctx->context_node->kind == QUORVEL_NODE_ITEM) return nullptr;
  // Values still on the stack when the function returns are left to the destructor of this local.
  VmStack stack;
  Reader in{program, 0};
  // The failed flag is tested first, so no instruction runs after a failure. Running off the end
  // of the code without XOP_END is a normal stop.
  while (!stack.failed && in.pc < program->length && step_once(ctx, &stack, in)) {
  }
  QuorvelXPathResult *result = nullptr;
  // Lowering the count moves the top value out of the stack and into the caller's hands. A run
  // that ends with an empty stack returns NULL, just like a failed one.
  if (!stack.failed && stack.count > 0) result = stack.items[--stack.count];
  return result;
}
