// Joining adjacent text nodes of built trees (the whole result tree is
// joined through engine.h's xslt_join_adjacent_text).
#pragma once

#include "quorvel.h"

struct XsltTransformState;

// Joins adjacent text children throughout the subtree of an element of
// `doc` (an element item of a sequence being built). Fails the run when
// memory runs out.
void xslt_join_element_text(XsltTransformState *state, QuorvelDocument *doc, QuorvelElement *element);
