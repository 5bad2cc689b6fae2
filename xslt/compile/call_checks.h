// The function calls of a stylesheet's expressions, resolved before a run
// starts (call_checks.cpp).
#pragma once

#include "quorvel.h"

struct XsltCallCheck;
struct XsltCompileContext;
struct XsltTransformState;

// Records the expression of an attribute of the element for the check
// below when the element is processed as XSLT 2.0 or 3.0 (an XSLT 1.0
// element keeps backwards-compatible behaviour: an unknown function fails
// only the call that is evaluated; a version above 3.0 is
// forwards-compatible and likewise). `owned` (may be NULL) is taken over;
// `expression` is borrowed from a record the stylesheet keeps.
void xslt_note_calls(XsltCompileContext *ctx, QuorvelElement *element, const QuorvelXPathCompiled *expression,
                     QuorvelXPathCompiled *owned);
// False, with the run failed with XPST0017, when a recorded expression
// calls a function that the run's functions do not hold with that number
// of arguments.
bool xslt_check_calls(XsltTransformState *state);
// Releases the records.
void xslt_call_checks_free(XsltCallCheck *list);
