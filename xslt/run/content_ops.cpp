// Instructions that only run their content (xsl:on-non-empty, xsl:document,
// unknown and extension elements), and the attribute-set reference.
#include "core/records/document.h"
#include "core/records/element.h"
#include "xslt/model/engine.h"

QUORVEL_XSLT_HANDLER(op_on_non_empty) {
  return instruction->body ? xslt_exec_instrs(state, instruction->body, context) : 0;
}

QUORVEL_XSLT_HANDLER(op_document) {
  // An item of a sequence being built: a document node of its own.
  if (xslt_sequence_capture_here(state)) {
    QuorvelXPathResult *document = xslt_capture_content(state, instruction->body, context);
    if (!document) return -1;
    xslt_fragments_escape(state);
    return xslt_sequence_capture_add(state, document);
  }
  return instruction->body ? xslt_exec_instrs(state, instruction->body, context) : 0;
}

// The content of an unknown element is its xsl:fallback content; an
// extension element without xsl:fallback is an error once instantiated.
QUORVEL_XSLT_HANDLER(op_unknown_xsl) {
  if (instruction->terminate) {
    char where[160];
    xslt_describe_template(state->current_template, where, sizeof where);
    const char *file = state->module && state->module->uri ? state->module->uri : nullptr;
    xslt_fail(state, "XTDE1450: extension element %s is not available and has no xsl:fallback (%s%sline %d, %s)",
              instruction->text ? instruction->text : instruction->name, file ? file : "", file ? " " : "",
              static_cast<int>(instruction->line), where);
    return -1;
  }
  return instruction->body ? xslt_exec_instrs(state, instruction->body, context) : 0;
}

// The compiler never produces this instruction: attribute sets are applied
// by the instructions that name them.
QUORVEL_XSLT_HANDLER(op_attr_set_ref) {
  (void)state;
  (void)instruction;
  (void)context;
  return 0;
}
