// xsl:apply-templates, xsl:call-template and xsl:apply-imports, with the
// built-in processing of document nodes, elements and text.
#include <cstdint>
#include <cstring>

#include "core/records/document.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "core/records/element.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool is_text_kind(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
}

const char *text_of(QuorvelNode *node) {
  const char *text = node->kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(node)
                                                     : quorvel_cdata_node_get_content(node);
  return text ? text : "";
}

// The built-in rule for text: written as it stands, except at the top level
// of a tree-mode result (outside a capture, method not text), where the
// result holds top-level text escaped. The direct writer escapes itself.
void write_builtin_text(XsltTransformState *state, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) {
    xslt_copy_text_node(state, state->output_parent, node);
    return;
  }
  const char *text = text_of(node);
  xslt_write_text(state, text, std::strlen(text), false);
}

// What run_selected answers when no template is selected for the node.
constexpr int kNoTemplate = INT32_MIN;
int run_selected(XsltTransformState *state, const char *mode, QuorvelNode *node, const XsltInstruction *with_params) {
  const XsltTemplate *tmpl = xslt_select_template(state, node, mode, 0);
  if (!tmpl) return kNoTemplate;
  const char *saved = state->current_mode;
  state->current_mode = mode;
  int result = xslt_invoke_template(state, tmpl, node, with_params);
  state->current_mode = saved;
  return result;
}

// The mode an xsl:apply-templates applies: its own, or with "#current"
// the mode of the running template rule.
const char *applied_mode(const XsltTransformState *state, const XsltInstruction *in) {
  return in->name && std::strcmp(in->name, "#current") == 0 ? state->current_mode : in->name;
}

// Pushes the tunnel with-params of an instruction for a node that no
// template matched, so that templates reached by the built-in rules see them.
void push_tunnel_params(XsltTransformState *state, const XsltInstruction *children) {
  for (const XsltInstruction *in = children; in; in = in->next) {
    if (in->opcode != kXsltWithParam || !in->tunnel || !in->name) continue;
    xslt_push_binding(&state->tunnel_params, in->name, xslt_copy_value(xslt_prepared_value(state, children, in)));
    xslt_fragments_escape(state);  // tunnel values stay listed after the call
  }
}

// An element: its template, else the on-no-match rule, else the built-in
// processing of its children, which passes the parameters on (XSLT 2.0
// §6.6; libxslt does the same in 1.0).
int process_element(XsltTransformState *state, const char *mode, QuorvelNode *node, const XsltInstruction *with_params) {
  int result = run_selected(state, mode, node, with_params);
  if (result != kNoTemplate) return result;
  push_tunnel_params(state, with_params);
  return xslt_apply_builtin_rule(state, mode, node, with_params);
}

bool empty_text(QuorvelNode *node) { return node->kind == QUORVEL_NODE_TEXT && !*text_of(node); }

int process_child(XsltTransformState *state, const char *mode, QuorvelNode *child, const XsltInstruction *with_params) {
  switch (child->kind) {
    case QUORVEL_NODE_ELEMENT:
      return process_element(state, mode, child, with_params);
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA: {
      int result = run_selected(state, mode, child, with_params);
      if (result != kNoTemplate) return result;
      result = builtin_no_match(state, mode, child);
      if (result >= 0) return result;
      write_builtin_text(state, child);
      return 0;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_PI: {
      int result = run_selected(state, mode, child, with_params);
      if (result != kNoTemplate) return result;
      result = builtin_no_match(state, mode, child);
      return result < 0 ? 0 : result;
    }
    default:
      return 0;
  }
}

// The child after `child` of `parent`: among a document's top-level nodes
// only those that are children of the document node (not the white space
// kept around the root element, nor the document type).
QuorvelNode *next_child(const QuorvelNode *parent, QuorvelNode *child) {
  if (parent->kind != QUORVEL_NODE_DOCUMENT) return quorvel_node_next_sibling(child);
  return xpath_next_top_level(child);
}

int process_children(XsltTransformState *state, const char *mode, QuorvelNode *node, const XsltInstruction *with_params) {
  XsltCallDepth depth(state);
  if (!depth.entered()) return -1;
  uint64_t saved_position = state->position, saved_size = state->size;
  QuorvelNode *first = node->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
  if (node->kind == QUORVEL_NODE_DOCUMENT) {
    // A document's top-level nodes (a result tree fragment's may be text
    // alone), or its root element when the tree keeps no list of them.
    QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    first = xpath_document_first_child(doc);
  }
  uint64_t size = 0;
  for (QuorvelNode *child = first; child; child = next_child(node, child))
    if (!empty_text(child)) ++size;
  state->size = size;
  uint64_t position = 0;
  int result = 0;
  for (QuorvelNode *child = first; child && result == 0; child = next_child(node, child)) {
    if (empty_text(child)) continue;
    state->position = ++position;
    result = process_child(state, mode, child, with_params);
  }
  state->position = saved_position;
  state->size = saved_size;
  return 0;
}

// One selected node: its template, else (after the tunnel with-params are
// recorded) the on-no-match rule, else the built-in processing. In tail
// position, the rule chosen for the last node runs in place of
// the running template.
int apply_to_selected(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *node) {
  const char *mode = applied_mode(state, in);
  // A pseudo-node (an attribute, a namespace node) lives in the selection,
  // which ends with the instruction: it gets an ordinary call.
  if (in->tail_call && state->position == state->size && !xpath_is_pseudo_node(node) && xslt_tail_call_open(state)) {
    if (const XsltTemplate *tmpl = xslt_select_template(state, node, mode, 0))
      return xslt_tail_apply_template(state, tmpl, node, in->body, mode);
  } else if (int result = run_selected(state, mode, node, in->body); result != kNoTemplate) {
    return result;
  }
  push_tunnel_params(state, in->body);
  return xslt_apply_builtin_rule(state, mode, node, in->body);
}

}  // namespace

int xslt_apply_to_node(XsltTransformState *state, const char *mode, QuorvelNode *node,
                       const XsltInstruction *with_params) {
  if (!state || !node) return 0;
  if (is_text_kind(node)) {
    write_builtin_text(state, node);
    return 0;
  }
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) {
    // The built-in rule for attributes writes their value, like text.
    const char *value = as_attribute_node(node)->value;
    if (value && *value) xslt_write_text(state, value, std::strlen(value), false);
    return 0;
  }
  return process_children(state, mode, node, with_params);
}

QUORVEL_XSLT_HANDLER(op_apply_templates) {
  if (!state || !instruction) return 0;
  XsltPreparedParams prepared(state, instruction->body, context);
  if (state->failed) return -1;
  if (instruction->select) return xslt_for_each_selected(state, instruction, context, apply_to_selected);
  // Without select the children are processed: a text or attribute
  // context has none (its built-in rule is not the same thing).
  if (!xslt_focus_present(state, context, "XPDY0002", "xsl:apply-templates without select")) return -1;
  if (!context || (context->kind != QUORVEL_NODE_ELEMENT && context->kind != QUORVEL_NODE_DOCUMENT)) return 0;
  return xslt_apply_to_node(state, applied_mode(state, instruction), context, instruction->body);
}

QUORVEL_XSLT_HANDLER(op_call_template) {
  if (!state || !instruction || !instruction->name) return 0;
  const XsltTemplate *tmpl = xslt_find_named_template(state->stylesheet, instruction->name);
  if (tmpl)
    return instruction->tail_call ? xslt_tail_call_named_template(state, tmpl, context, instruction->body)
                                  : xslt_call_named_template(state, tmpl, context, instruction->body);
  // Only a call in backwards-compatible code gets here (elsewhere the
  // compiler refuses the name).
  xslt_fail(state, "XTSE0650: xsl:call-template: no template is named \"%s\" (line %d)", instruction->name,
            static_cast<int>(instruction->line));
  return -1;
}

QUORVEL_XSLT_HANDLER(op_apply_imports) {
  if (!state) return 0;
  // Its xsl:with-param children go to the template it runs (XSLT 2.0).
  const XsltInstruction *params = instruction ? instruction->body : nullptr;
  XsltPreparedParams prepared(state, params, context);
  if (state->failed) return -1;
  const XsltTemplate *running = state->current_rule;
  if (!running) return xslt_rule_absent(state, "xsl:apply-imports");
  const char *mode = state->current_mode;
  const XsltTemplate *tmpl = xslt_select_imported_template(state, context, mode, running);
  if (tmpl) return xslt_invoke_template(state, tmpl, context, params);
  return xslt_apply_builtin_rule(state, mode, context, params);
}

int xslt_apply_builtin_rule(XsltTransformState *state, const char *mode, QuorvelNode *node,
                            const XsltInstruction *with_params) {
  int result = builtin_no_match(state, mode, node);
  return result < 0 ? xslt_apply_to_node(state, mode, node, with_params) : result;
}
