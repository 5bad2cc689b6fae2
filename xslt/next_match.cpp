// xsl:next-match: the best template that ranks below the running one.
#include "xslt/engine.h"
#include "xslt/template_select.h"

// Searches the current mode's index with the running template and its top priority as the bound,
// then invokes the best candidate. Without a running rule, an index or a candidate,
// xslt_apply_to_node takes the node, with a null mode in the first case.
QUORVEL_XSLT_HANDLER(op_next_match) {
  (void)instruction;
  if (!state) return 0;
  const XsltTemplate *running = state->current_rule;
  if (!running) return xslt_apply_to_node(state, nullptr, context, nullptr);
  const XsltModeIndex *mode = xslt_find_mode(state->stylesheet, state->current_mode);
  if (!mode) return xslt_apply_to_node(state, state->current_mode, context, nullptr);
  XsltSelectionSearch search{};
  search.below = running;
  search.below_priority = xslt_template_top_priority(running);
  xslt_search_candidates(state, mode, context, &search);
  if (search.best) return xslt_invoke_template(state, search.best, context, nullptr);
  return xslt_apply_to_node(state, state->current_mode, context, nullptr);
}
