// The XSLT functions backed by per-run indexes: key() and the two
// accumulator functions. The function registrations name these handlers;
// the key and accumulator indexes implement them.
#pragma once

#include "xpath/eval/function_registry.h"

QuorvelXPathResult *xslt_fn_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                                int min_args, int max_args);
// key($name, $value) reduced to its first node in document order (an empty
// node-set when there is none): `key(...)[1]` without copying the key's
// nodes. Errors as key().
QuorvelXPathResult *xslt_key_first(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data);
QuorvelXPathResult *xslt_fn_accumulator_before(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                               void *user_data, int min_args, int max_args);
QuorvelXPathResult *xslt_fn_accumulator_after(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                              void *user_data, int min_args, int max_args);
