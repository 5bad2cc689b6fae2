// Pieces of the instruction compiler shared between its files.
#pragma once

#include "xslt/compile/xslt_compile.h"

// A literal result element: its name, namespace, copied attributes,
// attribute sets, namespace copies and body.
XsltInstruction *compile_literal_element(XsltCompileContext *ctx, QuorvelElement *element);
// The element's attributes as written, in order, leaving out those `skipped`
// names; attributes that cannot be copied for want of memory are left out
// (and *incomplete, when given, is set).
XsltLiteralAttribute *xslt_copy_attributes(QuorvelElement *element, bool (*skipped)(const char *name),
                                           bool *incomplete = nullptr);
