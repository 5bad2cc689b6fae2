// The value rule of iteration and evaluate parameters.
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"

// A declared type comes first, whether or not there is a select; otherwise select wins over body.
// With none of them the result is null and no failure is recorded here.
QuorvelXPathResult *xslt_select_or_content(XsltTransformState *state, const XsltInstruction *instruction,
                                           QuorvelNode *context) {
  if (instruction->declared_type != nullptr) return xslt_binding_value(state, instruction, context, "XTTE0570");
  if (instruction->select != nullptr) return xslt_eval(state, instruction->select, context);
  if (instruction->body != nullptr) return xslt_capture_content(state, instruction->body, context);
  return nullptr;
}
