// The required type of a variable, parameter or with-param (its `as`
// attribute): compiled with the declaration, applied to each value bound.
#pragma once

#include <cstdint>

#include "quorvel.h"

struct XsltCompileContext;
struct XsltTransformState;
struct XsltInstruction;

struct XsltDeclaredType {
  char *text;                     // the sequence type as written, trimmed
  QuorvelXPathCompiled *check;    // whether the bound value is an instance of the type; NULL for item()*
  QuorvelXPathCompiled *convert;  // atomization, casts of untyped values and promotions; NULL unless atomic
  uint32_t allows_empty;          // the occurrence admits the empty sequence
};

// The declared type of the element's `as` attribute; NULL when it has none
// (or, with ctx->failed set, when the type does not compile).
XsltDeclaredType *xslt_compile_declared_type(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_declared_type_free(XsltDeclaredType *type);

// Whether a parameter needs a value from its caller: it is required, or
// it has no default (no select, no content) while its declared type
// refuses the empty sequence, the implicit default (implicitly mandatory,
// XSLT 3.0 §9.2).
bool xslt_param_mandatory(const XsltInstruction *param);

// Where a declared type applies, for its type error: the W3C code, what
// the value is ("the result of the template") and the declaring line.
struct XsltTypeUse {
  const char *code;
  const char *what;
  int32_t line;
};

// The value converted to `type` by the function conversion rules
// (atomized and cast from xs:untypedAtomic, numbers and URIs promoted),
// then checked against it. A missing value counts as the empty sequence.
// When the value does not fit the run fails with the type error `use`
// names and NULL is returned. Without a type the value is returned as it
// is.
QuorvelXPathResult *xslt_value_as_type(XsltTransformState *state, const XsltDeclaredType *type,
                                       QuorvelXPathResult *value, QuorvelNode *context, const XsltTypeUse &use);

// The value converted to the instruction's declared type by the function
// conversion rules: atomized and cast from xs:untypedAtomic, numbers and
// URIs promoted, then checked against the type. A missing value counts as
// the empty sequence. `code` names the type error raised when the value
// does not fit (the run fails with it; NULL is returned). Without a
// declared type the value is returned as it is.
QuorvelXPathResult *xslt_declared_value(XsltTransformState *state, const XsltInstruction *instruction,
                                        QuorvelXPathResult *value, QuorvelNode *context, const char *code);

// The value of a variable-binding element: its select, else its content
// (a sequence of items when the element declares a type, else a temporary
// tree), converted to its declared type (code as above); NULL when it has
// neither and no type.
QuorvelXPathResult *xslt_binding_value(XsltTransformState *state, const XsltInstruction *instruction,
                                       QuorvelNode *context, const char *code);
