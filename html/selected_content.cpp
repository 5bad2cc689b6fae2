// The selectedcontent pass. An option's end (it leaves the open-element
// stack) copies its content into the selectedcontent of its select when the
// option is selected at that moment: it carries the selected attribute, or
// no option before it does and it is the first option that is not
// disabled. The last such option whose select already holds a
// selectedcontent in front of it is the one whose copy stays. Options end
// in tree order, so one walk over the finished tree decides it.
#include "html/selected_content.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/element_copy.h"
#include "html/context.h"
#include "html/formatting.h"

namespace {

constexpr int kSelectLimit = 64;

struct SelectState {
  QuorvelElement *select;
  QuorvelElement *selected_content;
  QuorvelElement *chosen;
  bool selected_seen;    // an option with the selected attribute came
  bool enabled_seen;     // an option that is not disabled came
};

bool html_named(QuorvelElement *element, const char *name) {
  return std::strcmp(element_local_name(element), name) == 0 && !quorvel_element_get_namespace_uri(element);
}

bool has_attribute(const QuorvelElement *element, const char *name) {
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a))
    if (std::strcmp(attribute_name(a), name) == 0) return true;
  return false;
}

QuorvelElement *parent_element(const QuorvelNode *node) {
  QuorvelNode *parent = node_get_parent(node);
  return parent && parent->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<QuorvelElement *>(parent) : nullptr;
}

QuorvelElement *nearest_select(QuorvelElement *element) {
  for (QuorvelElement *e = parent_element(&element->header); e; e = parent_element(&e->header))
    if (html_named(e, "select")) return e;
  return nullptr;
}

bool option_disabled(QuorvelElement *option) {
  if (has_attribute(option, "disabled")) return true;
  QuorvelElement *parent = parent_element(&option->header);
  return parent && html_named(parent, "optgroup") && has_attribute(parent, "disabled");
}

struct States {
  SelectState entry[kSelectLimit];
  int count = 0;

  SelectState *find(const QuorvelElement *select) {
    for (int k = 0; k < count; ++k)
      if (entry[k].select == select) return &entry[k];
    return nullptr;
  }
  SelectState *add(QuorvelElement *select) {
    if (count == kSelectLimit) return nullptr;
    entry[count] = SelectState{select, nullptr, nullptr, false, false};
    return &entry[count++];
  }
};

void visit(States &states, QuorvelElement *element) {
  if (html_named(element, "selectedcontent")) {
    QuorvelElement *select = nearest_select(element);
    if (!select || has_attribute(select, "multiple") || states.find(select)) return;
    if (SelectState *state = states.add(select)) state->selected_content = element;
    return;
  }
  if (!html_named(element, "option")) return;
  QuorvelElement *select = nearest_select(element);
  if (!select) return;
  SelectState *state = states.find(select);
  bool selected = has_attribute(element, "selected");
  bool disabled = option_disabled(element);
  if (!state) {
    // Options before the selectedcontent still decide which later option
    // is selected.
    state = states.add(select);
    if (!state) return;
  }
  bool chosen = selected || (!state->selected_seen && !state->enabled_seen && !disabled);
  state->selected_seen = state->selected_seen || selected;
  state->enabled_seen = state->enabled_seen || !disabled;
  if (chosen && state->selected_content) state->chosen = element;
}

// The next node of a preorder walk of the tree under the top-level list.
QuorvelNode *next_in_order(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT)
    if (QuorvelNode *child = element_first_child(reinterpret_cast<QuorvelElement *>(node))) return child;
  for (QuorvelNode *n = node; n; n = node_get_parent(n))
    if (QuorvelNode *next = quorvel_node_get_next_sibling(n)) return next;
  return nullptr;
}

void copy_content(HtmlParserContext *ctx, QuorvelElement *option, QuorvelElement *target) {
  QuorvelElement *copy = copy_subtree(option, kCopyEverything, ctx->pool, ctx->document);
  if (!copy) return;
  link_store_doc(target, &target->first_child, nullptr, ctx->document);
  target->child_count = 0;
  target->header.flags += kElementStampStep;
  QuorvelNode *last = nullptr;
  while (QuorvelNode *child = element_first_child(copy)) {
    h_detach(ctx, child);
    quorvel_element_append_child_hint_doc(target, child, ctx->document, last);
    last = child;
  }
}

}  // namespace

void h_fill_selected_content(HtmlParserContext *ctx) {
  if (!ctx->selected_content_seen) return;
  States states;
  for (QuorvelNode *n = ctx->document->first_top; n; n = next_in_order(n))
    if (n->kind == QUORVEL_NODE_ELEMENT) visit(states, reinterpret_cast<QuorvelElement *>(n));
  for (int k = 0; k < states.count; ++k)
    if (states.entry[k].chosen) copy_content(ctx, states.entry[k].chosen, states.entry[k].selected_content);
}
