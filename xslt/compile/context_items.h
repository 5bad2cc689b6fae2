// xsl:context-item (of a template) and xsl:global-context-item: what the
// context item must be, and whether there is one.
#pragma once

#include "quorvel.h"

struct XsltCompileContext;
struct XsltTemplate;

// Reads the template's xsl:context-item child, if it has one, into the
// template; ctx->failed is set, with the last error, for a static error.
void xslt_compile_template_context_item(XsltCompileContext *ctx, QuorvelElement *element, XsltTemplate *tmpl);
// Reads an xsl:global-context-item declaration into the stylesheet; two
// that disagree fail the compile (XTSE3087).
void xslt_compile_global_context_item(XsltCompileContext *ctx, QuorvelElement *element);
