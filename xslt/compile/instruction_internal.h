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
// The select of xsl:source-document run as a for-each: doc() of its href
// value template. NULL, with the stylesheet failed and the error set, for
// validation this processor cannot do (XTSE1660), a missing or malformed
// href, or an expression that does not compile.
QuorvelXPathCompiled *xslt_source_document_select(XsltCompileContext *ctx, QuorvelElement *element);
