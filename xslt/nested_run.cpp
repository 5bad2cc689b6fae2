// Evaluation helpers shared by the instructions that test patterns or
// evaluate expressions of their own in the middle of another evaluation.
#include "core/element.h"
#include "core/node.h"
#include "core/root_registry.h"
#include "xpath/binding_sets.h"
#include "xpath/pseudo_node.h"
#include "xslt/engine.h"
#include "xslt/xslt_compile.h"

// Lets patterns and nested evaluations borrow a transform state that an outer evaluation is still
// using, by swapping fields and putting them back. xslt_node_matches swaps just the namespaces and
// passes pattern_eval_with_vars to the matcher, so callbacks evaluate through xslt_eval on that
// same state. XsltNestedRun saves its fields on construction and restores them on destruction, so
// its lifetime must enclose the nested work.
QuorvelXPathResult *pattern_eval_with_vars(void *state, const QuorvelXPathCompiled *expression, QuorvelDocument *,
                                           QuorvelNode *node) {
  return xslt_eval(static_cast<XsltTransformState *>(state), expression, node);
}

bool xslt_node_matches(XsltTransformState *state, const XsltMatchPattern *patterns, QuorvelNode *node,
                       QuorvelXPathNamespaceSet *namespaces) {
  if (!patterns || !node) return false;
  QuorvelXPathNamespaceSet *saved = state->namespaces;
  state->namespaces = namespaces;
  int matched =
      xslt_pattern_matches_ex(patterns, node, state->source_document, namespaces, pattern_eval_with_vars, state);
  state->namespaces = saved;
  return matched != 0;
}

XsltNestedRun::XsltNestedRun(XsltTransformState *state)
    : state_(state),
      variables_(state->xpath_variables),
      variables_dirty_(state->variables_dirty),
      current_node_(state->current_node),
      position_(state->position),
      size_(state->size),
      namespaces_(state->namespaces),
      source_document_(state->source_document) {
  // A fresh set, built from the stack by the next evaluation.
  state->xpath_variables = nullptr;
  state->variables_dirty = 1;
}

XsltNestedRun::~XsltNestedRun() {
  // Frees the set the nested run left in the state, not the outer one. This must come before the
  // saved pointer goes back, or the outer evaluation would lose its variables.
  xpath_variable_set_free(state_->xpath_variables);
  state_->xpath_variables = variables_;
  state_->variables_dirty = variables_dirty_;
  state_->current_node = current_node_;
  state_->position = position_;
  state_->size = size_;
  state_->namespaces = namespaces_;
  state_->source_document = source_document_;
}

