// Global variables and parameters bound when first read (global_values.cpp).
#pragma once

#include "quorvel.h"

struct XsltTransformState;
struct XsltVariableBinding;
struct XPathVariableEntry;

// Lists the run's globals in force, checks their selects' references
// (undeclared names and circles fail the run) and makes the set of the
// globals evaluate each one when an expression first reads it. False when
// the run failed.
bool xslt_globals_prepare(XsltTransformState *state, QuorvelNode *document_node);
// Releases the globals' table and their values.
void xslt_globals_free(XsltTransformState *state);
// Adds a copy of the bound global's value to the set of the globals; the
// entry, or NULL when the value has no place in a variable set or memory
// ran out.
XPathVariableEntry *xslt_global_entry(XsltTransformState *state, const XsltVariableBinding *binding);
// Evaluates a pattern's expression at the node with the globals alone in
// view (an XsltEvalFunction; `state` is the run, state->namespaces in force).
QuorvelXPathResult *xslt_eval_with_globals(void *state, const QuorvelXPathCompiled *expression,
                                           QuorvelDocument *document, QuorvelNode *node);
