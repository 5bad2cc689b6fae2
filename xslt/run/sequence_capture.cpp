// Content run as a sequence constructor (a variable or parameter declared
// with `as`): the value is the sequence of items the content makes, not a
// temporary tree. Nodes built at the top level are items of their own,
// each text instruction making its own text node; xsl:sequence hands its
// items over unchanged (nodes by identity, atomic values as they are);
// xsl:attribute makes a parentless attribute.
//
// Top-level nodes are built in a scratch document as in a temporary tree.
// Whenever items come from elsewhere, the nodes built so far join the
// sequence first and a fresh scratch document takes the ones after, so the
// items keep the order they were made in.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/run/accumulator_copies.h"
#include "xslt/model/engine.h"
#include "xslt/output/text_joining.h"

namespace {

// Room of a scratch document's first arena: sequences mostly hold a few
// small nodes.
constexpr size_t kSequenceScratchArena = 0x1000;

// A new scratch document listed with the run's temporary trees; NULL when
// memory runs out.
QuorvelDocument *new_scratch(XsltTransformState *state) {
  QuorvelDocument *document = quorvel_document_create_with_arena_size(kSequenceScratchArena);
  auto *cell = document ? static_cast<XsltDocumentCell *>(qv::rt_calloc(1, sizeof(XsltDocumentCell))) : nullptr;
  if (!cell) {
    quorvel_document_free(document);
    return nullptr;
  }
  *cell = XsltDocumentCell{document, state->scratch_documents};
  state->scratch_documents = cell;
  return document;
}

bool add_item(XsltTransformState *state, QuorvelNode *item) {
  if (!xpath_is_pseudo_node(item)) xslt_fragments_escape_node(state, item);
  if (xpath_nodeset_add_item_copy(state->sequence_items, item)) return true;
  xslt_fail(state, "out of memory while building a sequence");
  return false;
}

// Adds a new attribute or namespace node (taken over and disposed of): the
// sequence holds a copy of it.
bool add_fresh_pseudo(XsltTransformState *state, QuorvelNode *fresh) {
  bool added = fresh && xpath_nodeset_add_item_copy(state->sequence_items, fresh);
  if (fresh) xpath_nodeset_dispose_node(fresh);
  if (!added) xslt_fail(state, "out of memory while building a sequence");
  return added;
}

// Adds a copy of an attribute or namespace node that has no parent: a new
// node of its own, as xsl:copy-of and xsl:copy make at the top level.
bool add_parentless(XsltTransformState *state, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) {
    XPathAttributeNode *a = as_attribute_node(node);
    return add_fresh_pseudo(state, xpath_attribute_node_new(a->name, a->value ? a->value : "", a->namespace_uri, nullptr));
  }
  XPathNamespaceNode *n = as_namespace_node(node);
  return add_fresh_pseudo(state, xpath_namespace_node_new(n->prefix, n->uri ? n->uri : "", nullptr));
}

// Moves the top-level nodes built so far into the sequence; with `more`,
// later nodes go into a fresh scratch document.
bool flush_top_level(XsltTransformState *state, bool more) {
  QuorvelDocument *document = state->result_document;
  xslt_link_pre_root_nodes(state);
  QuorvelNode *first = quorvel_node_first_child(quorvel_document_get_node(document));
  if (!first) return true;
  // The nodes are items of their own: each is the root of its tree.
  document->rootless = 1;
  for (QuorvelNode *node = first; node; node = quorvel_node_next_sibling(node))
    if (!add_item(state, node)) return false;
  if (!more) return true;
  // The fresh document may be made inside a nested instruction list: it
  // and the nodes in it must outlive that list.
  xslt_fragments_escape(state);
  QuorvelDocument *fresh = new_scratch(state);
  if (!fresh) {
    xslt_fail(state, "out of memory while building a sequence");
    return false;
  }
  state->result_document = fresh;
  state->sequence_document = fresh;
  state->placement = XsltPlacement{};
  return true;
}

// The items with every node replaced by its string value as an untyped
// atomic value; NULL when memory runs out.
XPathNodeArray *atomized(XPathNodeArray *items) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (!out) return nullptr;
  out->sequence = 1;
  out->owns_carriers = 1;
  for (size_t i = 0; i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (item->kind == QUORVEL_NODE_ITEM) {
      if (!xpath_nodeset_add_item_copy(out, item)) break;
      continue;
    }
    char *text = get_node_text(item);
    QuorvelNode *carrier = text ? xpath_carrier_plain_new(text) : nullptr;
    qv::rt_free(text);
    if (!carrier || xpath_nodeset_add(out, carrier) != QUORVEL_OK) {
      if (carrier) xpath_nodeset_dispose_node(carrier);
      xpath_nodeset_free(out);
      return nullptr;
    }
  }
  return out;
}

}  // namespace

bool xslt_sequence_capture_here(const XsltTransformState *state) {
  return state->sequence_items != nullptr && state->output_parent == nullptr &&
         state->result_document == state->sequence_document;
}

int xslt_sequence_capture_add(XsltTransformState *state, QuorvelXPathResult *value) {
  if (!flush_top_level(state, true)) {
    xslt_release_value(value);
    return -1;
  }
  XPathNodeArray *items = xpath_result_take_items(nullptr, value);
  if (!items) {
    xslt_fail(state, "out of memory while building a sequence");
    return -1;
  }
  for (size_t i = 0; i < items->count; ++i)
    if (!xpath_item_is_marker(items->items[i]) && !add_item(state, items->items[i])) break;
  xpath_nodeset_free(items);
  return state->failed ? -1 : 0;
}

int xslt_sequence_capture_namespace(XsltTransformState *state, const char *prefix, const char *uri) {
  if (!flush_top_level(state, true)) return -1;
  return add_fresh_pseudo(state, xpath_namespace_node_new(*prefix ? prefix : nullptr, uri, nullptr)) ? 0 : -1;
}

int xslt_sequence_capture_attribute(XsltTransformState *state, const XsltInstruction *instruction,
                                    QuorvelNode *context) {
  if (!flush_top_level(state, true)) return -1;
  // The attribute is made on an element that is never placed: its holder,
  // from which a parentless copy is taken as an item of its own.
  QuorvelElement *holder = quorvel_element_create(state->result_document, "attribute-holder");
  if (!holder) {
    xslt_fail(state, "xsl:attribute: out of memory");
    return -1;
  }
  state->output_parent = holder;
  int result = op_attribute(state, instruction, context);
  state->output_parent = nullptr;
  if (result != 0 || state->failed) return state->failed ? -1 : result;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(holder); a; a = quorvel_attribute_next(a)) {
    if (!add_fresh_pseudo(state, xpath_attribute_node_new(quorvel_attribute_get_name(a),
                                                          quorvel_attribute_get_value(holder, a),
                                                          quorvel_attribute_namespace_uri(a), nullptr)))
      return -1;
  }
  return 0;
}

namespace {

// A sequence being built: the output goes into its scratch document from
// construction until finish(), which hands over the items.
class SequenceBuild {
 public:
  explicit SequenceBuild(XsltTransformState *state)
      : state_(state), outer_items_(state->sequence_items), outer_document_(state->sequence_document),
        direct_mode_(state->direct_mode) {
    items_ = xpath_nodeset_new();
    QuorvelDocument *scratch = items_ ? new_scratch(state) : nullptr;
    xslt_output_save(state, &save_);
    if (!scratch) {
      xslt_fail(state, "out of memory while building a sequence");
      return;
    }
    items_->sequence = 1;
    items_->owns_carriers = 1;
    state->result_document = scratch;
    state->capturing = kXsltCaptureNodes;
    state->direct_mode = 0;
    state->sequence_items = items_;
    state->sequence_document = scratch;
  }
  SequenceBuild(const SequenceBuild &) = delete;
  SequenceBuild &operator=(const SequenceBuild &) = delete;
  ~SequenceBuild() {
    restore();
    if (items_) xpath_nodeset_free(items_);
  }

  // The items made (the caller owns them); NULL when the run failed.
  XPathNodeArray *finish() {
    if (!state_->failed) flush_top_level(state_, false);
    if (!state_->failed) join_element_text();
    restore();
    if (state_->failed) return nullptr;
    XPathNodeArray *items = items_;
    items_ = nullptr;
    return items;
  }

 private:
  // The elements built here hold their text joined, as any tree XPath
  // reads (the items made elsewhere are joined already).
  void join_element_text() {
    QuorvelDocument *scratch = state_->sequence_document;
    for (size_t i = 0; items_ && i < items_->count && !state_->failed; ++i) {
      QuorvelNode *item = items_->items[i];
      if (xpath_item_is_marker(item) || xpath_is_pseudo_node(item) || item->kind != QUORVEL_NODE_ELEMENT) continue;
      auto *element = reinterpret_cast<QuorvelElement *>(item);
      if (quorvel_element_get_document(element) == scratch) xslt_join_element_text(state_, scratch, element);
    }
  }

  void restore() {
    if (restored_) return;
    restored_ = true;
    state_->sequence_items = outer_items_;
    state_->sequence_document = outer_document_;
    xslt_output_restore(state_, &save_);
    state_->direct_mode = direct_mode_;
  }

  XsltTransformState *state_;
  XPathNodeArray *outer_items_;
  QuorvelDocument *outer_document_;
  int32_t direct_mode_;
  XsltOutputSave save_{};
  XPathNodeArray *items_ = nullptr;
  bool restored_ = false;
};

}  // namespace

QuorvelXPathResult *xslt_copy_of_items(XsltTransformState *state, const XPathNodeArray *items) {
  SequenceBuild build(state);
  for (size_t i = 0; items && i < items->count && !state->failed; ++i) {
    QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (xpath_is_pseudo_node(item)) {
      if (item->kind == QUORVEL_NODE_ITEM) add_item(state, item);
      else add_parentless(state, item);
      continue;
    }
    // Each copy is a tree of its own: a document node stays one.
    QuorvelNode *document = quorvel_document_get_node(state->result_document);
    if (item->kind != QUORVEL_NODE_DOCUMENT) xslt_copy_item(state, item);
    for (QuorvelNode *child = item->kind == QUORVEL_NODE_DOCUMENT ? quorvel_node_first_child(item) : nullptr; child;
         child = quorvel_node_next_sibling(child))
      copy_node_deep(state, child, nullptr);
    if (item->kind == QUORVEL_NODE_DOCUMENT) {
      xslt_link_pre_root_nodes(state);
      if (!add_item(state, document)) break;
      QuorvelDocument *fresh = new_scratch(state);
      if (!fresh) {
        xslt_fail(state, "out of memory while copying");
        break;
      }
      state->result_document = fresh;
      state->sequence_document = fresh;
      state->placement = XsltPlacement{};
    } else {
      flush_top_level(state, true);
    }
  }
  XPathNodeArray *copies = build.finish();
  if (!copies) return nullptr;
  xslt_fragments_escape(state);
  QuorvelXPathResult *result = xpath_nodeset_result(copies);
  if (!result) xslt_fail(state, "out of memory while copying");
  return result;
}

int xslt_sequence_capture_copies(XsltTransformState *state, QuorvelXPathResult *value, bool keep_accumulators) {
  XPathNodeArray *items = xpath_result_take_items(nullptr, value);
  QuorvelXPathResult *copies = items ? xslt_copy_of_items(state, items) : nullptr;
  if (copies != nullptr && keep_accumulators && copies->kind == QUORVEL_XPATH_NODESET &&
      !xslt_acc_copies_note(state, items, copies->value.nodes)) {
    xslt_release_value(copies);
    xpath_nodeset_free(items);
    return -1;
  }
  xpath_nodeset_free(items);
  if (!copies) {
    if (!state->failed) xslt_fail(state, "out of memory while copying");
    return -1;
  }
  return xslt_sequence_capture_add(state, copies);
}

QuorvelXPathResult *xslt_capture_sequence(XsltTransformState *state, const XsltInstruction *first,
                                          QuorvelNode *context, bool atomize) {
  XPathNodeArray *items = nullptr;
  {
    SequenceBuild build(state);
    if (!state->failed) xslt_exec_instrs(state, first, context);
    items = build.finish();
  }
  if (!items) return nullptr;
  if (atomize) {
    XPathNodeArray *atoms = atomized(items);
    xpath_nodeset_free(items);
    if (!atoms) {
      xslt_fail(state, "out of memory while building a sequence");
      return nullptr;
    }
    items = atoms;
  }
  QuorvelXPathResult *result = xpath_nodeset_result(items);
  if (!result) xslt_fail(state, "out of memory while building a sequence");
  return result;
}

int xslt_capture_run(XsltTransformState *state, int (*run)(XsltTransformState *, void *), void *data,
                     QuorvelXPathResult **items) {
  *items = nullptr;
  XPathNodeArray *made = nullptr;
  int outcome = -1;
  {
    SequenceBuild build(state);
    if (!state->failed) outcome = run(state, data);
    made = build.finish();
  }
  if (!made) return outcome;
  *items = xpath_nodeset_result(made);
  if (!*items) xslt_fail(state, "out of memory while building a sequence");
  return outcome;
}

QuorvelXPathResult *xslt_capture_instruction(XsltTransformState *state, const XsltInstruction *in,
                                             QuorvelNode *context) {
  XPathNodeArray *items = nullptr;
  {
    SequenceBuild build(state);
    if (!state->failed) xslt_run_instruction(state, in, context);
    items = build.finish();
  }
  if (!items) return nullptr;
  QuorvelXPathResult *result = xpath_nodeset_result(items);
  if (!result) xslt_fail(state, "out of memory while building a sequence");
  return result;
}

QuorvelXPathResult *xslt_content_value(XsltTransformState *state, const XsltInstruction *instruction,
                                       QuorvelNode *context) {
  if (instruction->sequence_content && !instruction->body) return xpath_empty_sequence();
  if (instruction->sequence_content)
    return xslt_capture_sequence(state, instruction->body, context, instruction->atomize_content != 0);
  return xslt_capture_content(state, instruction->body, context);
}
