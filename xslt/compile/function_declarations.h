// xsl:function declarations: compiled with the other declarations, then
// settled once every module is read.
#pragma once

#include <cstddef>

#include "quorvel.h"

struct XsltCompileContext;
struct XsltCompiledStylesheet;
struct XsltFunction;

// Compiles the xsl:function element into the stylesheet's function list;
// ctx->failed is set, with the last error, for a static error.
void xslt_compile_stylesheet_function(XsltCompileContext *ctx, QuorvelElement *element);
// After import precedence is known: marks the declarations a higher one
// overrides and chains the arities of each name. False, with the last
// error (XTSE0770), when two declarations of one name and arity have the
// same precedence.
bool xslt_settle_functions(XsltCompiledStylesheet *sheet);
// The declaration of `arity` parameters on the chain `head` starts; NULL
// when the name has no such arity.
const XsltFunction *xslt_function_of_arity(const XsltFunction *head, size_t arity);
