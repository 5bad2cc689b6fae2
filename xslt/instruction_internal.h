// Pieces of the instruction compiler shared between its files.
#pragma once

#include "xslt/xslt_compile.h"

// A literal result element: its name, namespace, copied attributes,
// attribute sets, namespace copies and body.
XsltInstruction *compile_literal_element(XsltCompileContext *ctx, QuorvelElement *element);
