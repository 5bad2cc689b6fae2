// xsl:if, xsl:choose and xsl:for-each.
#include "xpath/values/conversions.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// The truth of a test; an evaluation without result counts as false (the
// run has failed then and stops anyway).
bool test_holds(XsltTransformState *state, const QuorvelXPathCompiled *test, QuorvelNode *context) {
  if (!test) return false;
  QuorvelXPathResult *result = xslt_eval(state, test, context);
  if (!result) return false;
  // A function item is never true.
  bool holds = quorvel_xpath_result_type(result) <= QUORVEL_XPATH_STRING && xpath_to_boolean(result) != 0;
  xslt_release_value(result);
  return holds;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_if) {
  if (!state || !instruction) return 0;
  return test_holds(state, instruction->test, context) ? xslt_exec_instrs(state, instruction->body, context) : 0;
}

QUORVEL_XSLT_HANDLER(op_choose) {
  if (!state || !instruction) return 0;
  for (const XsltInstruction *branch = instruction->body; branch; branch = branch->next) {
    if (branch->opcode == kXsltOtherwise) return xslt_exec_instrs(state, branch->body, context);
    if (branch->opcode == kXsltWhen) {
      // The test reads prefixes declared on the xsl:when element itself.
      QuorvelXPathNamespaceSet *saved = state->namespaces;
      if (branch->namespaces) state->namespaces = branch->namespaces;
      bool holds = test_holds(state, branch->test, context);
      state->namespaces = saved;
      if (holds) return xslt_exec_instrs(state, branch->body, context);
    }
    if (state->failed) return -1;
  }
  return 0;
}

QUORVEL_XSLT_HANDLER(op_for_each) {
  if (!state || !instruction) return 0;
  XsltRuleAbsent absent(state);
  return xslt_for_each_selected(state, instruction, context, [](XsltTransformState *s, const XsltInstruction *in,
                                                                QuorvelNode *node) {
    return xslt_exec_instrs(s, in->body, node);
  });
}
