// The special forms of the operator dispatch: binding and control forms,
// maps, arrays and lookups, node constructors, try/catch, type operators and
// function items. Each takes its syntax node and returns a new result owned
// by the caller, or NULL (with a message when one is known).
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

// True when the operator code is one of the special forms, with *result set.
bool xpath_special_form(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult **result);

QuorvelXPathResult *evaluate_if(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_for(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_let(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_flwor(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_quantified(XPathEvalContext *ctx, const XPathAstNode *node, bool every);
QuorvelXPathResult *evaluate_switch(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_simple_map(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_sequence(XPathEvalContext *ctx, const XPathAstNode *node);

QuorvelXPathResult *evaluate_map(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_square_array(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_curly_array(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_lookup(XPathEvalContext *ctx, const XPathAstNode *node);
// The value a map or array carrier holds under the key text (a sequence,
// empty when absent), or all its values for a NULL key; NULL when memory
// runs out.
QuorvelXPathResult *xpath_map_lookup(XPathEvalContext *ctx, const QuorvelNode *map_item, const char *key);
QuorvelXPathResult *evaluate_constructor(XPathEvalContext *ctx, const XPathAstNode *node);

QuorvelXPathResult *evaluate_try(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_type_operator(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_typeswitch(XPathEvalContext *ctx, const XPathAstNode *node);

QuorvelXPathResult *evaluate_function_item(XPathEvalContext *ctx, const XPathAstNode *node);
QuorvelXPathResult *evaluate_dynamic_call(XPathEvalContext *ctx, const XPathAstNode *node);
