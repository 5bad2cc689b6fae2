// Applying function items (inline functions and named function
// references) to argument values, for the higher-order functions of the
// function library and the XQuery processor.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"

// Applies the function item to arguments given as item texts. The result
// is owned by the caller; NULL when the text is not a function item (no
// message) or the call fails (its message).
QuorvelXPathResult *xpath_call_function_item(XPathEvalContext *ctx, const char *function_item, char **argument_texts,
                                             size_t count);
// The item text of an inline function with these parameter names (joined
// by the byte 0x01; NULL for none) and this body, which must outlive every
// call through the text. New heap string; NULL when memory runs out.
char *xpath_inline_function_text(const char *parameters, const XPathAstNode *body);
