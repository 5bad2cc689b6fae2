// Routing of the binding, value and type forms of the operator dispatch.
#include "xpath/eval/form_dispatch.h"

#include "xpath/eval/declared_conversion.h"

// Picks the evaluator for a syntax node by its operator code and hands that evaluator's result,
// which the caller then owns, back through the out parameter. The return value says only whether
// the operator belongs here, not whether evaluation succeeded: a failed form still gives true,
// with a null result.
bool xpath_special_form(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult **result) {
  switch (ast_operator(node)) {
    case XPATH_OP_IF: *result = evaluate_if(ctx, node); return true;
    case XPATH_OP_FOR: *result = evaluate_for(ctx, node); return true;
    case XPATH_OP_LET: *result = evaluate_let(ctx, node); return true;
    case XPATH_OP_FLWOR: *result = evaluate_flwor(ctx, node); return true;
    // Both quantifiers share one evaluator; the flag alone tells it which one applies.
    case XPATH_OP_SOME: *result = evaluate_quantified(ctx, node, false); return true;
    case XPATH_OP_EVERY: *result = evaluate_quantified(ctx, node, true); return true;
    // Claimed with a null result, since returning false would report the operator as not being a
    // special form.
    case XPATH_OP_BINDING: *result = nullptr; return true;  // only inside some and every
    case XPATH_OP_SWITCH: *result = evaluate_switch(ctx, node); return true;
    case XPATH_OP_SIMPLE_MAP: *result = evaluate_simple_map(ctx, node); return true;
    case XPATH_OP_SEQUENCE: *result = evaluate_sequence(ctx, node); return true;
    case XPATH_OP_MAP: *result = evaluate_map(ctx, node); return true;
    case XPATH_OP_SQUARE_ARRAY: *result = evaluate_square_array(ctx, node); return true;
    case XPATH_OP_CURLY_ARRAY: *result = evaluate_curly_array(ctx, node); return true;
    case XPATH_OP_LOOKUP: *result = evaluate_lookup(ctx, node); return true;
    // The operator code is not passed on, so the shared evaluator has to tell the kinds apart from
    // the node.
    case XPATH_OP_ELEMENT_CONSTRUCTOR:
    case XPATH_OP_ATTRIBUTE_CONSTRUCTOR:
    case XPATH_OP_TEXT_CONSTRUCTOR:
    case XPATH_OP_DOCUMENT_CONSTRUCTOR:
    case XPATH_OP_PI_CONSTRUCTOR:
    case XPATH_OP_COMMENT_CONSTRUCTOR: *result = evaluate_constructor(ctx, node); return true;
    case XPATH_OP_INSTANCE_OF:
    case XPATH_OP_CASTABLE_AS:
    case XPATH_OP_CAST_AS:
    case XPATH_OP_TREAT_AS: *result = evaluate_type_operator(ctx, node); return true;
    case XPATH_OP_TYPESWITCH: *result = evaluate_typeswitch(ctx, node); return true;
    case XPATH_OP_TRY: *result = evaluate_try(ctx, node); return true;
    case XPATH_OP_INLINE_FUNCTION:
    case XPATH_OP_NAMED_FUNCTION_REF: *result = evaluate_function_item(ctx, node); return true;
    case XPATH_OP_DYNAMIC_CALL: *result = evaluate_dynamic_call(ctx, node); return true;
    // The count is tested first because child_count - 1 would wrap around at zero. With three
    // children, child 0 is the body and child 2 the type.
    case XPATH_OP_DECLARED_SIGNATURE:
      // Evaluated as an expression (a bound value with a declared type):
      // the body's value converted to the type declared last.
      *result = node->child_count == 0 ? nullptr
                : xpath_declared_value(ctx, node->children[node->child_count - 1], evaluate_expr(ctx, node->children[0]));
      return true;
    case XPATH_OP_DECLARED_TYPE: *result = nullptr; return true;  // read only by its signature
    // *result is left unwritten here, so callers must not read it after false.
    default: return false;
  }
}
