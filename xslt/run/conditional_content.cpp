// Conditional content (XSLT 3.0 §8.4): xsl:where-populated, and a
// sequence constructor holding xsl:on-empty or xsl:on-non-empty. Each other instruction's items are captured in order;
// once all are known, xsl:on-non-empty contributes only when one of them is
// not vacuous, xsl:on-empty (always last) only when none is, and then it
// is the whole result. The items are then written out together, so that
// adjacent atomic values still join with a space.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "xpath/values/carrier_text.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"

namespace {

bool is_conditional(const XsltInstruction *in) {
  return in->opcode == kXsltOnEmpty || in->opcode == kXsltOnNonEmpty;
}

// A zero-length text node, a document node without children, or an atomic
// value whose string is zero-length.
bool vacuous(QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return true;
  switch (item->kind) {
    case QUORVEL_NODE_DOCUMENT: {
      QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(item)->document;
      return !doc || !xpath_document_first_child(doc);
    }
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ITEM: {
      char *text = get_node_text(item);
      bool empty = !text || !*text;
      qv::rt_free(text);
      return empty;
    }
    default:
      return false;
  }
}

// An element or document node without children, another node or an
// atomic value whose string is zero-length.
bool deemed_empty(QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return true;
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT:
      return !quorvel_node_first_child(item);
    case QUORVEL_NODE_DOCUMENT:
      return vacuous(item);
    default: {
      char *text = get_node_text(item);
      bool empty = !text || !*text;
      qv::rt_free(text);
      return empty;
    }
  }
}

bool all_vacuous(const QuorvelXPathResult *value) {
  if (!value) return true;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    char *text = quorvel_xpath_result_string(value);
    bool empty = !text || !*text;
    quorvel_free_string(text);
    return empty;
  }
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; nodes && i < nodes->count; ++i)
    if (!vacuous(nodes->items[i])) return false;
  return true;
}

// Whether a variable is bound after `in` in its list: content that must
// see the bindings before it then runs in its place, ahead of knowing
// whether it counts.
bool variable_follows(const XsltInstruction *in) {
  for (const XsltInstruction *next = in->next; next; next = next->next)
    if (next->opcode == kXsltVariable) return true;
  return false;
}

// The items of an xsl:on-empty or xsl:on-non-empty: its select, else its
// content as a sequence.
QuorvelXPathResult *conditional_items(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context) {
  if (in->select) return xslt_eval(state, in->select, context);
  if (!in->body) return nullptr;
  return xslt_capture_sequence(state, in->body, context, false);
}

// The captured values of a list, one slot per instruction.
class Slots {
 public:
  explicit Slots(size_t count)
      : values_(static_cast<QuorvelXPathResult **>(qv::rt_calloc(count ? count : 1, sizeof(QuorvelXPathResult *)))),
        count_(count) {}
  Slots(const Slots &) = delete;
  Slots &operator=(const Slots &) = delete;
  ~Slots() {
    for (size_t i = 0; values_ && i < count_; ++i) xslt_release_value(values_[i]);
    qv::rt_free(values_);
  }
  bool ok() const { return values_ != nullptr; }
  QuorvelXPathResult *&operator[](size_t i) { return values_[i]; }
  void drop(size_t i) {
    xslt_release_value(values_[i]);
    values_[i] = nullptr;
  }

  // Every value's items in slot order, as one sequence; NULL when memory
  // runs out.
  QuorvelXPathResult *joined(XsltTransformState *state) {
    XPathNodeArray *all = xpath_nodeset_new();
    if (!all) return nullptr;
    all->sequence = 1;
    all->owns_carriers = 1;
    for (size_t i = 0; i < count_; ++i) {
      QuorvelXPathResult *value = values_[i];
      if (!value) continue;
      if (value->kind != QUORVEL_XPATH_NODESET) {
        values_[i] = nullptr;
        XPathNodeArray *items = xpath_result_take_items(nullptr, value);
        if (!items) break;
        values_[i] = xpath_nodeset_result(items);
        if (!values_[i]) break;
        value = values_[i];
      }
      const XPathNodeArray *nodes = value->value.nodes;
      for (uint64_t k = 0; nodes && k < nodes->count; ++k) {
        QuorvelNode *item = nodes->items[k];
        if (xpath_item_is_marker(item)) continue;
        if (!xpath_nodeset_add_item_copy(all, item)) {
          xpath_nodeset_free(all);
          return nullptr;
        }
      }
    }
    QuorvelXPathResult *result = xpath_nodeset_result(all);
    if (!result) xslt_fail(state, "out of memory while building a sequence");
    return result;
  }

 private:
  QuorvelXPathResult **values_;
  size_t count_;
};

size_t list_length(const XsltInstruction *first) {
  size_t count = 0;
  for (const XsltInstruction *in = first; in; in = in->next) ++count;
  return count;
}

int write_out(XsltTransformState *state, QuorvelXPathResult *value) {
  if (!value) return state->failed ? -1 : 0;
  if (xslt_sequence_capture_here(state)) return xslt_sequence_capture_add(state, value);
  xslt_copy_of_value(state, value);
  xslt_release_value(value);
  return state->failed ? -1 : 0;
}

}  // namespace

// The content's items, less those deemed empty.
QUORVEL_XSLT_HANDLER(op_where_populated) {
  if (!instruction->body) return 0;
  QuorvelXPathResult *value = xslt_capture_sequence(state, instruction->body, context, false);
  if (!value) return state->failed ? -1 : 0;
  const XPathNodeArray *nodes = value->kind == QUORVEL_XPATH_NODESET ? value->value.nodes : nullptr;
  if (!nodes) return write_out(state, value);
  XPathNodeArray *kept = xpath_nodeset_new();
  if (kept) {
    kept->sequence = 1;
    kept->owns_carriers = 1;
  }
  for (uint64_t i = 0; kept && i < nodes->count; ++i)
    if (!deemed_empty(nodes->items[i]) && !xpath_nodeset_add_item_copy(kept, nodes->items[i])) {
      xpath_nodeset_free(kept);
      kept = nullptr;
    }
  xslt_release_value(value);
  value = kept ? xpath_nodeset_result(kept) : nullptr;
  if (!value) {
    xslt_fail(state, "out of memory while building a sequence");
    return -1;
  }
  return write_out(state, value);
}

int xslt_exec_conditional(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context) {
  XsltVariableBinding *mark = state->variables;
  const XsltFragmentMark fragments = xslt_fragments_mark(state);
  const size_t count = list_length(first);
  int result = 0;
  {
    Slots slots(count);
    if (!slots.ok()) {
      xslt_fail(state, "out of memory while building a sequence");
      result = -1;
    }
    bool populated = false;
    size_t index = 0;
    const XsltInstruction *on_empty = nullptr;
    size_t on_empty_index = 0;
    for (const XsltInstruction *in = first; in && result == 0; in = in->next, ++index) {
      if (state->function_result_set || state->iteration_control) break;
      if (state->failed || state->stopped) {
        result = -1;
        break;
      }
      if (in->opcode == kXsltVariable) {
        if (!in->is_param) result = xslt_run_instruction(state, in, context);
        continue;
      }
      if (in->opcode == kXsltOnEmpty) {
        on_empty = in;
        on_empty_index = index;
        continue;
      }
      if (in->opcode == kXsltOnNonEmpty) {
        if (variable_follows(in)) slots[index] = conditional_items(state, in, context);
        continue;
      }
      // A namespace node goes to the element being built at once: it is
      // never vacuous, and precedes the children whatever its place.
      if (in->opcode == kXsltNamespace) {
        result = xslt_run_instruction(state, in, context);
        populated = populated || state->output_parent != nullptr;
        continue;
      }
      slots[index] = xslt_capture_instruction(state, in, context);
      if (!slots[index] && state->failed) result = -1;
      if (!populated && !all_vacuous(slots[index])) populated = true;
    }
    if (result == 0 && !state->failed) {
      index = 0;
      for (const XsltInstruction *in = first; in; in = in->next, ++index) {
        if (!is_conditional(in)) {
          if (!populated && on_empty) slots.drop(index);
          continue;
        }
        if (in->opcode != kXsltOnNonEmpty) continue;
        if (!populated)
          slots.drop(index);
        else if (!variable_follows(in))
          slots[index] = conditional_items(state, in, context);
      }
      if (on_empty && !populated) slots[on_empty_index] = conditional_items(state, on_empty, context);
      if (!state->failed) result = write_out(state, slots.joined(state));
    }
    if (state->failed) result = -1;
  }
  xslt_pop_vars_to(state, mark);
  xslt_fragments_release(state, fragments);
  return result;
}
