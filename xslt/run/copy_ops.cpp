// The xsl:copy-of and xsl:copy handlers.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "xpath/values/carrier_text.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/run/accumulator_copies.h"
#include "xslt/model/engine.h"

namespace {

constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

void write_node_text(XsltTransformState *state, QuorvelNode *node) {
  xslt_copy_text_node(state, state->output_parent, node);
}

void copy_attribute_node(XsltTransformState *state, QuorvelNode *node) {
  XPathAttributeNode *attribute = as_attribute_node(node);
  QuorvelElement *parent = state->output_parent;
  if (!attribute->name || xslt_attribute_misplaced(state, parent, "copying an attribute", 0)) return;
  const char *value = attribute->value ? attribute->value : "";
  const char *uri = attribute->namespace_uri;
  if (!uri || !*uri) {
    if (quorvel_element_set_attribute(parent, attribute->name, value) == QUORVEL_ERROR_MEMORY)
      xslt_fail(state, "out of memory copying an attribute");
    return;
  }
  // A namespaced attribute takes its namespace along: the prefix is
  // declared on the parent (or another chosen where that one is taken).
  char *name = qv::rt_strdup(attribute->name);
  name = name ? xslt_attribute_result_name(state, parent, name, uri) : nullptr;
  if (!name || quorvel_element_set_attribute(parent, name, value) == QUORVEL_ERROR_MEMORY)
    xslt_fail(state, "out of memory copying an attribute");
  qv::rt_free(name);
}

// One item of a copied node set, by its kind; a document node copies its
// top-level nodes (which are never document nodes themselves). With
// `keep_accumulators` a copied element keeps the accumulator values of the
// original.
void copy_item(XsltTransformState *state, QuorvelNode *item, bool keep_accumulators = false) {
  QuorvelElement *parent = state->output_parent;
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *copy = copy_node_deep(state, item, parent);
      if (keep_accumulators && copy != nullptr && !(state->direct_mode && !state->capturing))
        xslt_acc_copy_note(state, item, quorvel_element_as_node(copy));
      return;
    }
    case QUORVEL_NODE_TEXT:
      write_node_text(state, item);
      return;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
      out_copy_leaf(state, parent, item);
      return;
    case QUORVEL_NODE_ATTRIBUTE:
      copy_attribute_node(state, item);
      return;
    case QUORVEL_NODE_NAMESPACE: {
      XPathNamespaceNode *ns = as_namespace_node(item);
      if (!ns->prefix || !*ns->prefix || !ns->uri) return;
      if (xslt_attribute_misplaced(state, parent, "copying a namespace node", 0)) return;
      if (std::strcmp(ns->prefix, "xml") == 0 && std::strcmp(ns->uri, kXmlNamespace) == 0) return;
      // As xsl:namespace: a clash with the parent's own prefix moves a
      // generated element prefix aside, or is XTDE0430.
      xslt_add_namespace_node(state, parent, ns->prefix, ns->uri);
      return;
    }
    case QUORVEL_NODE_DOCUMENT: {
      QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(item)->document;
      if (!doc) return;
      for (QuorvelNode *n = xpath_document_first_child(doc); n; n = xpath_next_top_level(n))
        if (n->kind != QUORVEL_NODE_DOCUMENT) copy_item(state, n, keep_accumulators);
      return;
    }
    default:
      return;
  }
}

void copy_of_result(XsltTransformState *state, QuorvelXPathResult *result, bool keep_accumulators = false) {
  const XPathNodeArray *nodes = result->kind == QUORVEL_XPATH_NODESET ? result->value.nodes : nullptr;
  if (!nodes || nodes->count == 0) {
    if (result->kind == QUORVEL_XPATH_NODESET) return;
    char *text = quorvel_xpath_result_string(result);
    if (!text) {
      xslt_fail(state, "out of memory in xsl:copy-of");
      return;
    }
    xslt_write_atomic_text(state, text, std::strlen(text));
    quorvel_free_string(text);
    return;
  }
  // Atomic values are written as text, one space between neighbours (also
  // next to those written before and after this value). Where the output's
  // place cannot be told, the neighbours within the value still join.
  bool after_atomic = false;
  for (uint64_t i = 0; i < nodes->count && !state->failed; ++i) {
    QuorvelNode *item = nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (item->kind != QUORVEL_NODE_ITEM) {
      after_atomic = false;
      copy_item(state, item, keep_accumulators);
      continue;
    }
    char *text = get_node_text(item);
    if (!text) {
      xslt_fail(state, "out of memory in xsl:copy-of");
      return;
    }
    if (after_atomic && !state->atomic_mark.where) xslt_write_text(state, " ", 1, false);
    xslt_write_atomic_text(state, text, std::strlen(text));
    qv::rt_free(text);
    after_atomic = true;
  }
}

int copy_element_shell(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *source,
                       QuorvelNode *context) {
  QuorvelElement *parent = state->output_parent;
  QuorvelElement *copy = out_copy_elem(state, parent, source);
  if (!copy) {
    xslt_fail(state, "cannot copy the element %s", element_local_name(source));
    return -1;
  }
  // copy-namespaces="no" leaves the copy only the namespaces its name needs
  // (XSLT 3.0 §11.9.1).
  if (!instruction->drop_namespaces) copy_in_scope_namespaces(source, copy, true);
  declare_used_prefixes(source, copy);
  if (instruction->attribute_set_count) xslt_apply_attr_sets(state, instruction, copy, context);
  state->output_parent = copy;
  int result = xslt_exec_instrs(state, instruction->body, context);
  out_leave_element(state, parent, copy);
  return result;
}

// The node copied as an item of the sequence being built.
int copy_node_item(XsltTransformState *state, QuorvelNode *node) {
  XPathNodeArray *one = xpath_nodeset_new();
  if (!one || xpath_nodeset_add(one, node) != QUORVEL_OK) {
    xpath_nodeset_free(one);
    xslt_fail(state, "out of memory in xsl:copy");
    return -1;
  }
  QuorvelXPathResult *value = xpath_nodeset_result(one);
  if (!value) {
    xslt_fail(state, "out of memory in xsl:copy");
    return -1;
  }
  return xslt_sequence_capture_copies(state, value);
}

}  // namespace

void xslt_copy_item(XsltTransformState *state, QuorvelNode *item) {
  if (state && item) copy_item(state, item);
}

void xslt_copy_of_value(XsltTransformState *state, QuorvelXPathResult *value) {
  if (state && value) copy_of_result(state, value);
}

QUORVEL_XSLT_HANDLER(op_copy_of) {
  QuorvelXPathResult *result = xslt_eval(state, instruction->select, context);
  if (!result) return 0;
  // Items of a sequence being built: each copy a node of its own, without
  // a parent (an attribute or a document node stays one).
  const bool outer = state->copying_without_namespaces;
  state->copying_without_namespaces = instruction->drop_namespaces != 0;
  const bool captured = xslt_sequence_capture_here(state);
  int status = 0;
  if (captured)
    status = xslt_sequence_capture_copies(state, result, instruction->copy_accumulators != 0);
  else
    copy_of_result(state, result, instruction->copy_accumulators != 0);
  state->copying_without_namespaces = outer;
  if (!captured) xslt_release_value(result);
  return status;
}

namespace {

int copy_shallow(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context);

// xsl:copy select="E" (XSLT 3.0 §11.9.1): the one item E selects is copied
// as the context item would be (nothing for none, XTTE3180 for more),
// its content evaluated with that item as the focus and no current
// template rule (XSLT 3.0 §6.8). An atomic value is copied as it is.
int copy_selected(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  QuorvelXPathResult *selected = xslt_eval(state, instruction->select, context);
  if (!selected) return -1;
  const XPathNodeArray *nodes = selected->kind == QUORVEL_XPATH_NODESET ? selected->value.nodes : nullptr;
  QuorvelNode *item = nullptr;
  size_t count = 0;
  for (uint64_t i = 0; nodes && i < nodes->count; ++i)
    if (!xpath_item_is_marker(nodes->items[i]) && count++ == 0) item = nodes->items[i];
  int result = 0;
  if (count > 1) {
    xslt_fail(state, "XTTE3180: xsl:copy: the select expression gives %zu items, not one (line %d)", count,
              static_cast<int>(instruction->line));
    result = -1;
  } else if (!nodes || (item && item->kind == QUORVEL_NODE_ITEM)) {
    if (xslt_sequence_capture_here(state)) return xslt_sequence_capture_copies(state, selected);
    copy_of_result(state, selected);
  } else if (item) {
    XsltRuleAbsent absent(state);
    uint64_t saved_position = state->position, saved_size = state->size;
    state->position = 1;
    state->size = 1;
    result = copy_shallow(state, instruction, item);
    state->position = saved_position;
    state->size = saved_size;
  }
  xslt_release_value(selected);
  return result;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_copy) {
  if (instruction->select) return copy_selected(state, instruction, context);
  return copy_shallow(state, instruction, context);
}

namespace {

int copy_shallow(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (!context) return xslt_focus_present(state, context, "XTTE0945", "xsl:copy") ? 0 : -1;
  if (state->direct_mode && !state->capturing) return xslt_direct_copy(state, instruction, context);
  switch (context->kind) {
    case QUORVEL_NODE_ELEMENT: {
      auto *element = reinterpret_cast<QuorvelElement *>(context);
      const char *name = element_local_name(element);
      if (!name || !*name) return 0;
      return copy_element_shell(state, instruction, element, context);
    }
    case QUORVEL_NODE_TEXT:
      write_node_text(state, context);
      return 0;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
      out_copy_leaf(state, state->output_parent, context);
      return 0;
    case QUORVEL_NODE_ATTRIBUTE:
      if (xslt_sequence_capture_here(state)) return copy_node_item(state, context);
      copy_attribute_node(state, context);
      return 0;
    case QUORVEL_NODE_DOCUMENT:
      // An item of a sequence being built: a new document node.
      if (xslt_sequence_capture_here(state)) {
        QuorvelXPathResult *document = xslt_capture_content(state, instruction->body, context);
        if (!document) return -1;
        xslt_fragments_escape(state);
        return xslt_sequence_capture_add(state, document);
      }
      // A document node has no shell to copy: its content runs in place
      // (attribute sets are used only when an element is copied), where
      // no attribute or namespace node may go.
      {
        QuorvelElement *saved_parent = state->document_copy_parent;
        bool saved_in = state->in_document_copy;
        state->document_copy_parent = state->output_parent;
        state->in_document_copy = true;
        int result = xslt_exec_instrs(state, instruction->body, context);
        state->document_copy_parent = saved_parent;
        state->in_document_copy = saved_in;
        return result;
      }
    case QUORVEL_NODE_NAMESPACE: {
      if (xslt_sequence_capture_here(state)) return copy_node_item(state, context);
      XPathNamespaceNode *ns = as_namespace_node(context);
      const char *prefix = ns->prefix ? ns->prefix : "";
      if (!ns->uri || !*ns->uri || std::strcmp(prefix, "xml") == 0 ||
          xslt_attribute_misplaced(state, state->output_parent, "xsl:copy", static_cast<int>(instruction->line)))
        return state->failed ? -1 : 0;
      if (state->output_parent)
        xslt_add_namespace_node(state, state->output_parent, prefix, ns->uri);
      return state->failed ? -1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace
