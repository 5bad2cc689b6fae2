// Instructions that read the context item themselves where the focus is
// absent (xsl:on-completion, a stylesheet function's body).
#include "xslt/model/engine.h"

bool xslt_focus_present(XsltTransformState *state, const QuorvelNode *context, const char *code, const char *what) {
  if (context != nullptr || state == nullptr || !state->focus_absent) return true;
  const int line = state->instruction != nullptr ? static_cast<int>(state->instruction->line) : 0;
  xslt_fail(state, "%s: %s: the context item is absent (line %d)", code, what, line);
  return false;
}
