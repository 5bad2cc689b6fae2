// Evaluation helpers shared by the instructions that test patterns or
// evaluate expressions of their own in the middle of another evaluation.
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/pseudo_node.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

QuorvelXPathResult *pattern_eval_with_vars(void *state, const QuorvelXPathCompiled *expression, QuorvelDocument *,
                                           QuorvelNode *node) {
  // current() stays the node being matched, whichever node the part of the
  // pattern is evaluated at.
  auto *run = static_cast<XsltTransformState *>(state);
  XsltRegexGroupsHidden hidden(run);
  return xslt_eval_current(run, expression, node, run->current_node ? run->current_node : node);
}

bool xslt_node_matches(XsltTransformState *state, const XsltMatchPattern *patterns, QuorvelNode *node,
                       QuorvelXPathNamespaceSet *namespaces) {
  if (!patterns || !node) return false;
  // Within a pattern, current() is the node being matched.
  QuorvelXPathNamespaceSet *saved = state->namespaces;
  QuorvelNode *saved_current = state->current_node;
  state->namespaces = namespaces;
  state->current_node = node;
  int matched =
      xslt_pattern_matches_ex(patterns, node, state->source_document, namespaces, pattern_eval_with_vars, state);
  state->namespaces = saved;
  state->current_node = saved_current;
  return matched != 0;
}

XsltNestedRun::XsltNestedRun(XsltTransformState *state)
    : state_(state),
      view_(state->view),
      current_node_(state->current_node),
      position_(state->position),
      size_(state->size),
      namespaces_(state->namespaces),
      source_document_(state->source_document) {
  // A view of its own, filled from the stack by the next evaluation: the
  // outer one may hold the bindings of the evaluation this one runs inside.
  state->view = {};
}

XsltNestedRun::~XsltNestedRun() {
  xslt_view_free(&state_->view);
  state_->view = view_;
  state_->current_node = current_node_;
  state_->position = position_;
  state_->size = size_;
  state_->namespaces = namespaces_;
  state_->source_document = source_document_;
}

