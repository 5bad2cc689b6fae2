// xsl:next-match: the best template that ranks below the running one, or
// the built-in rule, given the instruction's xsl:with-param children.
#include "xslt/model/engine.h"
#include "xslt/run/template_select.h"

QUORVEL_XSLT_HANDLER(op_next_match) {
  if (!state) return 0;
  const XsltInstruction *params = instruction ? instruction->body : nullptr;
  XsltPreparedParams prepared(state, params, context);
  if (state->failed) return -1;
  const XsltTemplate *running = state->current_rule;
  if (!running) return xslt_rule_absent(state, "xsl:next-match");
  const XsltModeIndex *mode = xslt_find_mode(state->stylesheet, state->current_mode);
  if (!mode) return xslt_apply_builtin_rule(state, state->current_mode, context, params);
  XsltSelectionSearch search{};
  search.below = running;
  if (state->current_rule_priority_known) {
    search.below_priority = state->current_rule_priority;
    search.below_alternative = state->current_rule_alternative;
  } else {
    xslt_matched_priority(state, running, context, &search.below_priority, &search.below_alternative);
  }
  xslt_search_candidates(state, mode, context, &search);
  if (search.best) {
    // Each alternative of a union pattern is a rule of its own: the one
    // chosen may be another alternative of the running template.
    state->next_rule_priority = search.best_priority;
    state->next_rule_alternative = search.best_alternative;
    state->next_rule_priority_set = 1;
    return xslt_invoke_template(state, search.best, context, params);
  }
  return xslt_apply_builtin_rule(state, state->current_mode, context, params);
}
