// The sink of a sequence constructor run for a typed value: what
// instructions give at its top level joins it as items.
#pragma once

#include "xslt/engine.h"

// Whether the instruction running now stands at the top level of such a
// constructor.
inline bool xslt_sinking(const XsltTransformState *state) {
  return state->sequence_sink && !state->output_parent && state->result_document == state->sequence_sink_document;
}

// xsl:sequence's value (taken over) joins the sink: nodes keep their
// identity, atomic values their type. 0, or -1 with the run failed.
int xslt_sink_items(XsltTransformState *state, const XsltInstruction *instruction, QuorvelXPathResult *value);

// xsl:attribute makes a parentless attribute that joins the sink. 0, or -1
// with the run failed.
int xslt_sink_attribute(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context);
