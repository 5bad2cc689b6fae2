// What happens to a node that no template rule matches in the unnamed
// mode: the mode's on-no-match setting, or the classic built-in rules.
#include <cstring>

#include "core/records/element.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// Answer that hands the node to the classic built-in rules.
constexpr int kClassicRules = -1;

// Runs the templates that match the element's attributes; an attribute
// without one goes to the mode's on-no-match (copied or skipped).
int process_attributes(XsltTransformState *state, const char *mode, QuorvelNode *element) {
  QuorvelXPathCompiled *all = quorvel_xpath_compile("@*");
  if (!all) return 0;
  QuorvelXPathResult *attributes = xslt_eval(state, all, element);
  quorvel_xpath_compiled_free(all);
  if (!attributes) return 0;
  int result = 0;
  const XPathNodeArray *nodes = attributes->kind == QUORVEL_XPATH_NODESET ? attributes->value.nodes : nullptr;
  for (uint64_t i = 0; nodes && i < nodes->count && result == 0; ++i) {
    QuorvelNode *attribute = nodes->items[i];
    if (xpath_item_is_marker(attribute)) continue;
    const XsltTemplate *tmpl = xslt_select_template(state, attribute, mode, 0);
    if (tmpl) {
      result = xslt_invoke_template(state, tmpl, attribute, nullptr);
    } else {
      int fallback = builtin_no_match(state, mode, attribute);
      if (fallback > 0) result = fallback;
    }
  }
  xslt_release_value(attributes);
  return result;
}

// Declares the copy's namespace unless an ancestor in the result already
// does; an element in no namespace undeclares an inherited default one.
void declare_namespace(QuorvelElement *copy, const char *prefix, const char *uri) {
  if (uri && *uri) {
    if (!result_ns_in_scope(copy, prefix, uri)) quorvel_element_add_namespace_definition(copy, prefix, uri);
    return;
  }
  if (prefix && *prefix) return;
  QuorvelNode *parent = quorvel_node_parent(quorvel_element_as_node(copy));
  QuorvelElement *parent_element = parent ? quorvel_node_as_element(parent) : nullptr;
  const char *inherited = parent_element ? quorvel_element_lookup_namespace(parent_element, nullptr) : nullptr;
  if (inherited && *inherited) quorvel_element_add_namespace_definition(copy, "", "");
}

// A new element with the source's name, prefix and namespace at the
// output position, its prefix declared; NULL when it cannot be made.
QuorvelElement *shallow_copy_shell(XsltTransformState *state, QuorvelElement *source) {
  const char *name = quorvel_element_get_name(source);
  QuorvelElement *copy = name ? quorvel_element_create(state->result_document, name) : nullptr;
  if (!copy) return nullptr;
  const char *prefix = quorvel_element_get_prefix(source);
  if (prefix && !*prefix) prefix = nullptr;
  if (prefix) quorvel_element_set_prefix(copy, prefix);
  const char *uri = quorvel_element_get_namespace_uri(source);
  if (uri && *uri) quorvel_element_set_namespace_uri(copy, uri);
  out_place_elem(state, state->output_parent, copy);
  declare_namespace(copy, prefix, uri);
  return copy;
}

int shallow_copy(XsltTransformState *state, const char *mode, QuorvelNode *node) {
  QuorvelElement *copy = shallow_copy_shell(state, quorvel_node_as_element(node));
  if (!copy) return 0;
  QuorvelElement *saved_parent = state->output_parent;
  state->output_parent = copy;
  int result = process_attributes(state, mode, node);
  if (result == 0) result = xslt_apply_to_node(state, mode, node, nullptr);
  out_leave_element(state, saved_parent, copy);
  return result;
}

int shallow_skip(XsltTransformState *state, const char *mode, QuorvelNode *node) {
  int result = process_attributes(state, mode, node);
  // Every child, of every kind: a text or comment child goes to its
  // template as an element child does (XSLT 3.0 shallow-skip).
  for (QuorvelNode *child_node = quorvel_node_first_child(node); child_node && result == 0;
       child_node = quorvel_node_next_sibling(child_node)) {
    XsltCallDepth depth(state);
    if (!depth.entered()) return -1;
    const XsltTemplate *tmpl = xslt_select_template(state, child_node, mode, 0);
    if (tmpl) {
      result = xslt_invoke_template(state, tmpl, child_node, nullptr);
      continue;
    }
    result = builtin_no_match(state, mode, child_node);
    if (result < 0) result = xslt_apply_to_node(state, mode, child_node, nullptr);
  }
  return result;
}

// The on-no-match of a mode: the unnamed mode's, or a named mode's
// declaration.
int32_t on_no_match_of(const XsltCompiledStylesheet *sheet, const char *mode) {
  if (!mode || !*mode) return sheet->on_no_match;
  for (const XsltModeSetting *setting = sheet->mode_settings; setting; setting = setting->next)
    if (std::strcmp(setting->name, mode) == 0) return setting->on_no_match;
  return kXsltOnNoMatchUnset;
}

}  // namespace

int builtin_no_match(XsltTransformState *state, const char *mode, QuorvelNode *node) {
  if (!state || !node) return 0;
  bool element = node->kind == QUORVEL_NODE_ELEMENT;
  bool document = node->kind == QUORVEL_NODE_DOCUMENT;
  switch (on_no_match_of(state->stylesheet, mode)) {
    case kXsltOnNoMatchFail: {
      const char *name = element ? quorvel_element_get_name(quorvel_node_as_element(node)) : nullptr;
      xslt_fail(state, "XTDE0555: no template rule matches %s in mode %s (on-no-match=\"fail\")",
                name ? name : "a node", mode && *mode ? mode : "#unnamed");
      return 1;
    }
    case kXsltOnNoMatchDeepSkip:
      return document ? kClassicRules : 0;
    case kXsltOnNoMatchDeepCopy:
      xslt_copy_item(state, node);
      return 0;
    case kXsltOnNoMatchShallowCopy:
      if (document) return kClassicRules;
      if (element) return shallow_copy(state, mode, node);
      xslt_copy_item(state, node);
      return 0;
    case kXsltOnNoMatchShallowSkip:
      if (element) return shallow_skip(state, mode, node);
      return document ? kClassicRules : 0;
    default:
      return kClassicRules;
  }
}
