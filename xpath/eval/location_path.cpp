// Location paths: relative paths from the context node, absolute paths
// from the document node, and paths that start with a primary expression.
// Steps replace the working set one after another.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "xpath/context/axes.h"
#include "xpath/eval/map_over.h"
#include "xpath/index/step_fusion.h"
#include "xpath/eval/tree_root.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/path_operands.h"

namespace {

// Replaces the working set with the step's result; false (the working set
// released) when the step fails. *level tells whether the working set is
// level (evaluate_step_level), before and after.
bool run_step(XPathEvalContext *ctx, XPathNodeArray **working, const XPathAstNode *step, bool *level) {
  QuorvelXPathResult *result =
      xpath_path_set_is_nodes(ctx, *working) ? evaluate_step_level(ctx, step, *working, level) : nullptr;
  xpath_nodeset_free(*working);
  *working = nullptr;
  if (result == nullptr) return false;
  *working = result->value.nodes;
  result->value.nodes = nullptr;
  xpath_result_free(result);
  if (*working == nullptr) *working = xpath_nodeset_new();
  return *working != nullptr;
}

// The steps of a path's children in order: a relative-path child
// contributes its own children.
class StepCursor {
 public:
  StepCursor(XPathAstNode *const *children, size_t count) : children_(children), count_(count) {}
  // The next child (NULL at the end); `inner` walks into relative paths.
  const XPathAstNode *peek() const {
    size_t outer = outer_, inner = inner_;
    const XPathAstNode *node = at(outer, inner);
    return node;
  }
  const XPathAstNode *next() {
    const XPathAstNode *node = at(outer_, inner_);
    if (node != nullptr) advance();
    return node;
  }
  bool done() const {
    size_t outer = outer_, inner = inner_;
    at(outer, inner);
    return outer >= count_;
  }

 private:
  // Skips empty relative paths and finds the node at (outer, inner).
  const XPathAstNode *at(size_t &outer, size_t &inner) const {
    while (outer < count_) {
      const XPathAstNode *child = children_[outer];
      if (child == nullptr || child->kind != XPATH_AST_RELATIVE_PATH) return child;
      if (inner < child->child_count) return child->children[inner];
      ++outer;
      inner = 0;
    }
    return nullptr;
  }
  void advance() {
    const XPathAstNode *child = children_[outer_];
    if (child != nullptr && child->kind == XPATH_AST_RELATIVE_PATH) {
      ++inner_;
    } else {
      ++outer_;
      inner_ = 0;
    }
  }
  XPathAstNode *const *children_;
  size_t count_;
  size_t outer_ = 0;
  size_t inner_ = 0;
};

// Runs every step of the children in turn, fusing `//name` pairs into one
// descendant step. A child that is no step fails the path.
bool run_path_children(XPathEvalContext *ctx, XPathNodeArray **working, XPathAstNode *const *children,
                       size_t count, bool *level) {
  StepCursor cursor(children, count);
  while (!cursor.done()) {
    const XPathAstNode *step = cursor.next();
    if (step == nullptr || step->kind != XPATH_AST_STEP) {
      xpath_nodeset_free(*working);
      *working = nullptr;
      return false;
    }
    XPathAstNode fused;
    if (fuse_descendant_steps(step, cursor.peek(), &fused)) {
      cursor.next();
      step = &fused;
    }
    if (!run_step(ctx, working, step, level)) return false;
  }
  return true;
}

// The context node as the start of a relative path; NULL when the focus
// is absent (XPDY0002) or no node (XPTY0020).
XPathNodeArray *context_set(XPathEvalContext *ctx, const XPathAstNode *first) {
  while (first != nullptr && first->kind == XPATH_AST_RELATIVE_PATH)
    first = first->child_count > 0 ? first->children[0] : nullptr;
  if (!xpath_focus_is_node(ctx, first, "a relative path")) return nullptr;
  XPathNodeArray *set = xpath_nodeset_new();
  if (set != nullptr) xpath_nodeset_add(set, ctx->context_node);
  return set;
}

QuorvelXPathResult *nodeset_result(XPathNodeArray *set) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  result->value.nodes = set;
  return result;
}

// The working set of a path that starts with a primary expression; NULL
// with *empty set when the primary is no node set (an empty result under
// the XPath 1.0 rules, XPTY0019 from XPath 2.0 on).
QuorvelXPathResult *primary_start(XPathEvalContext *ctx, const XPathAstNode *primary, XPathNodeArray **working) {
  QuorvelXPathResult *value = evaluate_expr(ctx, primary);
  if (value == nullptr) return nullptr;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    if (!xpath_path_value_is_nodes(ctx, value)) {
      xpath_result_free(value);
      return nullptr;
    }
    xpath_result_free(value);
    return xpath_result_new(QUORVEL_XPATH_NODESET);
  }
  XPathNodeArray *source = value->value.nodes;
  if (source == nullptr) {
    *working = xpath_nodeset_new();
  } else if (source->owns_attributes || source->owns_namespaces || source->owns_carriers) {
    *working = xpath_nodeset_deep_copy(source);
  } else {
    *working = xpath_nodeset_new_with_capacity(source->count);
    if (*working != nullptr)
      for (uint64_t i = 0; i < source->count; ++i) xpath_nodeset_add(*working, source->items[i]);
  }
  xpath_result_free(value);
  return nullptr;
}

bool run_after_primary(XPathEvalContext *ctx, XPathNodeArray **working, const XPathAstNode *path) {
  // The primary's nodes come in any order.
  bool level = false;
  for (uint64_t i = 1; i < path->child_count; ++i) {
    const XPathAstNode *child = path->children[i];
    if (child == nullptr) continue;
    if (child->kind == XPATH_AST_STEP || child->kind == XPATH_AST_RELATIVE_PATH) {
      // Steps up to the next non-step run together so that `//` pairs fuse.
      uint64_t end = i;
      while (end < path->child_count && path->children[end] != nullptr &&
             (path->children[end]->kind == XPATH_AST_STEP || path->children[end]->kind == XPATH_AST_RELATIVE_PATH))
        ++end;
      if (!run_path_children(ctx, working, path->children + i, end - i, &level)) return false;
      i = end - 1;
      continue;
    }
    if (child->kind == XPATH_AST_OPERATOR && ast_operator(child) == XPATH_OP_SIMPLE_MAP && child->child_count == 2) {
      const XPathAstNode *left = child->children[0];
      if (left != nullptr && left->kind == XPATH_AST_RELATIVE_PATH &&
          !run_path_children(ctx, working, left->children, left->child_count, &level))
        return false;
      XPathNodeArray *mapped = xpath_map_fn_over(ctx, *working, child->children[1]);
      level = false;
      xpath_nodeset_free(*working);
      *working = mapped;
      if (mapped == nullptr) return false;
    }
  }
  return true;
}

}  // namespace

QuorvelXPathResult *evaluate_location_path(XPathEvalContext *ctx, const XPathAstNode *path) {
  if (ctx == nullptr || path == nullptr) return nullptr;
  XPathNodeArray *working = nullptr;
  bool ok;
  if (path->kind == XPATH_AST_ABSOLUTE_PATH) {
    // `/` is the root of the context node's tree: none without a focus.
    if (ctx->context_node == nullptr) {
      xpath_absent_focus_error(ctx, "a path from the root");
      return nullptr;
    }
    QuorvelDocument *doc = nullptr;
    if (!xpath_path_root_document(ctx, &doc)) return nullptr;
    working = xpath_nodeset_new();
    if (working == nullptr) return nullptr;
    QuorvelNode *start = doc != nullptr && doc->pool != nullptr ? quorvel_document_get_node(doc) : nullptr;
    if (start != nullptr) xpath_nodeset_add(working, start);
    bool level = true;  // one node
    ok = run_path_children(ctx, &working, path->children, path->child_count, &level);
  } else if (path->kind == XPATH_AST_RELATIVE_PATH ||
             (path->kind == XPATH_AST_PATH && path->child_count > 0 && path->children[0] != nullptr &&
              (path->children[0]->kind == XPATH_AST_STEP || path->children[0]->kind == XPATH_AST_RELATIVE_PATH))) {
    // A path headed by steps runs from the context node. A head that is a
    // path of its own (`(//a)/@href`, the `//*` shortcut followed by more
    // steps) is a primary expression and goes through primary_start.
    working = context_set(ctx, path->child_count > 0 ? path->children[0] : nullptr);
    if (working == nullptr) return nullptr;
    bool level = true;  // the context node alone
    ok = run_path_children(ctx, &working, path->children, path->child_count, &level);
  } else if (path->kind == XPATH_AST_PATH && path->child_count > 0) {
    if (QuorvelXPathResult *early = primary_start(ctx, path->children[0], &working)) return early;
    if (working == nullptr) return nullptr;
    ok = run_after_primary(ctx, &working, path);
  } else {
    return nullptr;
  }
  if (!ok) {
    xpath_nodeset_free(working);
    return nullptr;
  }
  return nodeset_result(working);
}
