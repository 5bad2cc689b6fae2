// accumulator-before() and accumulator-after(): an accumulator is folded
// once over a whole document, in document order, keeping for every node a
// copy of the value before its subtree and after it. The fold walks the
// tree with an explicit stack of open nodes, never by recursion.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/tree/tree_walk.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/user_functions.h"
#include "xslt/run/accumulator_copies.h"
#include "xslt/run/accumulator_values.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"
#include "xslt/run/key_functions.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The capacity must be a power of two, since the mask replaces a division: 16 slots give the mask
// 15 and slots 0 to 15. The shifts bring high pointer bits down, as the low bits of aligned
// addresses hardly differ.
size_t slot_of(const QuorvelNode *node, size_t capacity) {
  auto p = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
  uint64_t h = (p ^ (p >> 33)) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h ^= h >> 32;
  return static_cast<size_t>(h & (capacity - 1));
}

// Does not touch the state's list, so a listed set must be unlinked first. After a fold that
// stopped early, some records have no before or after value.
void values_free(XsltAccumulatorValues *values) {
  for (size_t i = 0; i < values->record_count; ++i) {
    xpath_result_free(values->records[i].before);
    xpath_result_free(values->records[i].after);
  }
  qv::rt_free(values->records);
  qv::rt_free(values->slots);
  qv::rt_free(values);
}

// Walks the links rather than the sets, so removing the head needs no case of its own. Nothing is
// freed here.
void unlink_values(XsltTransformState *state, XsltAccumulatorValues *values) {
  for (XsltAccumulatorValues **link = &state->accumulator_values; *link; link = &(*link)->next)
    if (*link == values) {
      *link = values->next;
      return;
    }
}

bool build_slots(XsltAccumulatorValues *values) {
  // At least two slots per record keep the table half empty or more, so that probing always meets
  // an empty slot and ends. For 20 records the capacity goes 16, 32, 64.
  size_t capacity = 16;
  while (capacity < 2 * values->record_count) capacity *= 2;
  values->slots = static_cast<size_t *>(qv::rt_calloc(capacity, sizeof(size_t)));
  if (!values->slots) return false;
  values->slot_count = capacity;
  for (size_t i = 0; i < values->record_count; ++i) {
    size_t slot = slot_of(values->records[i].node, capacity);
    while (values->slots[slot]) slot = (slot + 1) & (capacity - 1);
    // The index is stored plus one because zero, which the allocation fills in, marks an empty
    // slot.
    values->slots[slot] = i + 1;
  }
  return true;
}

// One open node of the fold: its record and the next child to fold.
struct OpenNode {
  // An index and not a pointer, because the record array may move when it grows.
  size_t record;
  QuorvelNode *next_child;
};

// Only elements and the document node are descended into; the fold treats other nodes as leaves.
QuorvelNode *first_child(QuorvelNode *node) {
  if (node->kind != QUORVEL_NODE_ELEMENT && node->kind != QUORVEL_NODE_DOCUMENT) return nullptr;
  return quorvel_node_first_child_internal(node);
}

// Carries one running value through the document. For a document holding a with the child b,
// before values are stored for the document, a, b and after values for b, a, the document. Every
// record gets its own copy, and any failure sets failed_, which ends the walk.
class Fold {
 public:
  Fold(XsltTransformState *state, XsltAccumulatorValues *values, QuorvelDocument *document)
      : state_(state), values_(values), document_(document) {}
  // The records are not released here: they belong to the value set, which outlives the fold.
  ~Fold() {
    xpath_result_free(current_);
    qv::rt_free(open_);
  }
  Fold(const Fold &) = delete;
  Fold &operator=(const Fold &) = delete;

  // Folds the document; false on failure.
  bool run() {
    QuorvelNode *document_node = quorvel_document_get_node(document_);
    if (!document_node) return false;
    const XsltAccumulator *accumulator = values_->accumulator;
    state_->current_node = document_node;
    // Without an initial value the accumulator starts as an empty node set.
    current_ = accumulator->initial_value
                   ? xslt_binding_value(state_, accumulator->initial_value, document_node, "XTTE0570")
                   : xpath_result_new(QUORVEL_XPATH_NODESET);
    if (!current_) return false;
    open(document_node);
    while (open_count_ > 0 && !failed_) {
      OpenNode &top = open_[open_count_ - 1];
      if (QuorvelNode *child = top.next_child) {
        // The sibling is stored before open() runs, because open() may reallocate the stack and
        // leave `top` dangling.
        top.next_child = quorvel_node_get_next_sibling(child);
        open(child);
      } else {
        close();
      }
    }
    return !failed_;
  }

 private:
  void open(QuorvelNode *node) {
    // Room on both arrays is secured first, so the record and the stack entry below can be written
    // without a check.
    if (!grow_records() || !grow_open()) {
      failed_ = true;
      return;
    }
    size_t index = values_->record_count++;
    values_->records[index] = {node, nullptr, nullptr};
    // The start rules fire before the copy is taken, so a node's before value already includes the
    // effect of its own start rule.
    fire_rules(node, 0);
    if (failed_) return;
    values_->records[index].before = copy_current();
    open_[open_count_++] = {index, first_child(node)};
  }

  void close() {
    OpenNode top = open_[--open_count_];
    // The reference stays good while the rules run: only open() grows this array, and a rule
    // asking for the same accumulator over this document is refused.
    XsltAccumulatorRecord &record = values_->records[top.record];
    fire_rules(record.node, 1);
    if (failed_) return;
    values_->records[top.record].after = copy_current();
  }

  // A copy is needed because current_ is freed as soon as the next rule fires.
  QuorvelXPathResult *copy_current() {
    QuorvelXPathResult *copy = acc_result_copy(current_);
    if (!copy) failed_ = true;
    return copy;
  }

  // The last rule of the phase that matches the node fires.
  void fire_rules(QuorvelNode *node, uint32_t phase_end) {
    // The loop goes on after a match, so when two rules match the later one replaces the earlier
    // and just one fires. With no match the value stays as it is.
    const XsltAccumulatorRule *fired = nullptr;
    for (const XsltAccumulatorRule *rule = values_->accumulator->rules; rule; rule = rule->next) {
      if (rule->phase_end != phase_end || !rule->match) continue;
      XsltMatchPattern pattern{};
      pattern.expression = rule->match;
      QuorvelNode *saved_current = state_->current_node;
      state_->current_node = node;  // current() within the pattern
      if (xslt_pattern_matches_ex(&pattern, node, document_, nullptr, pattern_eval_with_vars, state_)) fired = rule;
      state_->current_node = saved_current;
      // A pattern that failed the transform ends the fold, even if an earlier rule had matched.
      if (state_->failed) {
        failed_ = true;
        return;
      }
    }
    if (fired) fire(fired, node);
  }

  // Computes the new value with the old one bound to $value. With an initial 0 and the rule $value
  // + 1, two matching nodes give 1 and then 2.
  void fire(const XsltAccumulatorRule *rule, QuorvelNode *node) {
    state_->current_node = node;
    // The variable gets a copy, so current_ stays whole until the new value exists.
    QuorvelXPathResult *previous = acc_result_copy(current_);
    if (!previous) {
      failed_ = true;
      return;
    }
    xslt_push_var(state_, "value", previous);
    QuorvelXPathResult *next = rule->value ? xslt_binding_value(state_, rule->value, node, "XTTE0570")
                                           : xpath_result_new(QUORVEL_XPATH_NODESET);
    // Popped before the result is tested, so a failed evaluation leaves no variable behind.
    xslt_pop_var(state_);
    if (!next) {
      failed_ = true;
      return;
    }
    xpath_result_free(current_);
    current_ = next;
  }

  // Capacity goes 64, 128, 256. If the reallocation fails, the old array and its capacity stay
  // valid and are released with the value set.
  bool grow_records() {
    if (values_->record_count < values_->record_capacity) return true;
    size_t capacity = values_->record_capacity ? values_->record_capacity * 2 : 64;
    auto *grown = static_cast<XsltAccumulatorRecord *>(
        qv::rt_realloc(values_->records, capacity * sizeof(XsltAccumulatorRecord)));
    if (!grown) return false;
    values_->records = grown;
    values_->record_capacity = capacity;
    return true;
  }

  // This stack grows with the depth of the tree, not with its number of nodes.
  bool grow_open() {
    if (open_count_ < open_capacity_) return true;
    size_t capacity = open_capacity_ ? open_capacity_ * 2 : 64;
    auto *grown = static_cast<OpenNode *>(qv::rt_realloc(open_, capacity * sizeof(OpenNode)));
    if (!grown) return false;
    open_ = grown;
    open_capacity_ = capacity;
    return true;
  }

  XsltTransformState *state_;
  XsltAccumulatorValues *values_;
  QuorvelDocument *document_;
  QuorvelXPathResult *current_ = nullptr;
  OpenNode *open_ = nullptr;
  size_t open_count_ = 0;
  size_t open_capacity_ = 0;
  bool failed_ = false;
};

// While a document other than the source is folded, its evaluations need
// the transform's functions (current(), key(), the accumulators): the
// transform is linked into it for the fold when nothing else is.
class DocumentLink {
 public:
  DocumentLink(XsltTransformState *state, QuorvelDocument *document) {
    // Returning early leaves document_ null, which tells the destructor to undo nothing. A
    // document already linked to a transform keeps its link.
    if (document == state->source_document || document->transform_state) return;
    document_ = document;
    // The registry is dropped on linking and again on unlinking, so that one set up under the
    // other state of the link is not used.
    xpath_document_drop_registry(document);
    document->transform_state = state;
  }
  ~DocumentLink() {
    if (!document_) return;
    document_->transform_state = nullptr;
    xpath_document_drop_registry(document_);
  }
  DocumentLink(const DocumentLink &) = delete;
  DocumentLink &operator=(const DocumentLink &) = delete;

 private:
  QuorvelDocument *document_ = nullptr;
};

// Folds the accumulator over the document and files the values in the
// state; NULL when the fold failed (nothing is kept then).
XsltAccumulatorValues *compute(XsltTransformState *state, const XsltAccumulator *accumulator,
                               QuorvelDocument *document) {
  auto *values = static_cast<XsltAccumulatorValues *>(qv::rt_calloc(1, sizeof(XsltAccumulatorValues)));
  if (!values) return nullptr;
  values->accumulator = accumulator;
  values->document = document;
  // The set is listed and marked before the fold, so that a rule reading the same accumulator over
  // this document finds the mark and is refused instead of recursing without end.
  values->computing = 1;
  XsltAccumulatorValues **tail = &state->accumulator_values;
  while (*tail) tail = &(*tail)->next;
  *tail = values;
  xslt_fragments_escape(state);  // the values, and the document, are kept for the run
  bool ok;
  {
    XsltNestedRun nested(state);
    // Must come before source_document is changed: the link compares the document with it and
    // would otherwise never be made. The objects are destroyed in reverse, so the link is undone
    // while the nested run is still in force.
    DocumentLink link(state, document);
    state->source_document = document;
    Fold fold(state, values, document);
    ok = fold.run();
  }
  values->computing = 0;
  // Slots are built only after a complete fold, when the record count is final. On failure the set
  // is unlinked before it is freed, so the list never holds a dangling entry.
  if (ok && build_slots(values)) return values;
  unlink_values(state, values);
  values_free(values);
  return nullptr;
}

// The function's own user data wins over the context's; the result may be null, which
// accumulator_value tests.
XsltTransformState *state_of(XPathEvalContext *ctx, void *user_data) {
  return static_cast<XsltTransformState *>(user_data ? user_data : ctx->function_data);
}

// Records the transform's failure and gives the evaluation the same text.
QuorvelXPathResult *fail(XPathEvalContext *ctx, XsltTransformState *state, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
QuorvelXPathResult *fail(XPathEvalContext *ctx, XsltTransformState *state, const char *format, ...) {
  char message[kXsltMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  // The finished message goes through "%s" because it may hold percent signs from a name. Text
  // beyond the buffer is cut off.
  xslt_fail(state, "%s", message);
  xpath_context_error(ctx, "%s", message);
  return nullptr;
}

// Names are compared in the form the accumulator is stored under. Null entries are skipped, and an
// empty list makes none applicable.
bool applicable(const XsltCompiledStylesheet *sheet, const char *name) {
  if (sheet->use_all_accumulators) return true;
  for (size_t i = 0; i < sheet->use_accumulator_count; ++i)
    if (sheet->use_accumulators[i] && std::strcmp(sheet->use_accumulators[i], name) == 0) return true;
  return false;
}

// Resolves the name, moves from a copied node to its original, finds or computes the values for
// that document and returns a copy of the node's value. The checks on the context item come first,
// before the argument is evaluated.
QuorvelXPathResult *accumulator_value(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                                      int phase) {
  XsltTransformState *state = state_of(ctx, user_data);
  if (!state || nargs == 0) return nullptr;
  const char *which = phase == 0 ? "before" : "after";
  QuorvelNode *node = ctx->context_node;
  if (!node) return fail(ctx, state, "XTDE3350: accumulator-%s: no context item", which);
  if (node->kind == QUORVEL_NODE_ATTRIBUTE)
    return fail(ctx, state, "XTTE3360: accumulator-%s: the context item is an attribute node", which);
  char *written = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 0, &written)) return nullptr;
  // Found by its expanded name, the prefix bound by the expression's namespaces.
  char *name = xslt_expanded_name_in(ctx->namespaces, written);
  qv::rt_free(written);
  if (!name) return nullptr;
  const XsltAccumulator *accumulator = state->stylesheet ? state->stylesheet->accumulators : nullptr;
  while (accumulator && !(accumulator->name && std::strcmp(accumulator->name, name) == 0))
    accumulator = accumulator->next;
  if (!accumulator) {
    // The message uses the name, so it is built before the name is freed.
    QuorvelXPathResult *failure = fail(ctx, state, "XTDE3340: accumulator '%s' is not declared", name);
    qv::rt_free(name);
    return failure;
  }
  qv::rt_free(name);
  // A node of a copy that keeps accumulator values reads them on its original.
  node = xslt_acc_copy_original(state, node);
  QuorvelDocument *document = xslt_node_document(node, state->source_document);
  if (!document) return nullptr;
  // The use-accumulators test is made for the source document alone; other documents pass without
  // it.
  if (document == state->source_document && !applicable(state->stylesheet, accumulator->name))
    return fail(ctx, state,
                "XTDE3362: accumulator '%s' is not applicable to the current document (use-accumulators)",
                accumulator->name);
  // Values are kept per pair of accumulator and document, so one accumulator read in two documents
  // is folded twice, once for each.
  XsltAccumulatorValues *values = state->accumulator_values;
  while (values && !(values->accumulator == accumulator && values->document == document)) values = values->next;
  if (values && values->computing)
    return fail(ctx, state, "XTDE3400: accumulator '%s' refers to itself", accumulator->name);
  if (!values) values = compute(state, accumulator, document);
  if (!values) {
    // A message the evaluation already has is kept; otherwise it takes the transform's.
    if (!ctx->message[0]) xpath_context_error(ctx, "%s", state->message);
    return nullptr;
  }
  const XsltAccumulatorRecord *record = acc_val_for(values, node);
  if (!record) return nullptr;
  QuorvelXPathResult *copy = acc_result_copy(phase == 0 ? record->before : record->after);
  if (!copy) xpath_context_error(ctx, "accumulator-%s: out of memory", which);
  return copy;
}

}  // namespace

// The caller owns the copy. When a part cannot be copied, the half-made result is freed, so a
// partial value is never returned.
QuorvelXPathResult *acc_result_copy(const QuorvelXPathResult *value) {
  if (!value) return nullptr;
  int32_t kind = value->kind;
  // A kind outside the known range gives an empty node set, since the switch below then copies
  // nothing.
  if (kind < QUORVEL_XPATH_NODESET || kind > QUORVEL_XPATH_STRING) kind = QUORVEL_XPATH_NODESET;
  QuorvelXPathResult *copy = xpath_result_new(kind);
  if (!copy) return nullptr;
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET:
      if (value->value.nodes) {
        copy->value.nodes = xpath_nodeset_deep_copy(value->value.nodes);
        if (!copy->value.nodes) {
          xpath_result_free(copy);
          return nullptr;
        }
      }
      break;
    case QUORVEL_XPATH_BOOLEAN:
      copy->value.boolean = value->value.boolean;
      break;
    case QUORVEL_XPATH_NUMBER:
      copy->value.number = value->value.number;
      break;
    case QUORVEL_XPATH_STRING:
      // A null string is copied as an empty one, so a string copy always has text.
      copy->value.string = qv::rt_strdup(value->value.string ? value->value.string : "");
      if (!copy->value.string) {
        xpath_result_free(copy);
        return nullptr;
      }
      break;
    default:
      break;
  }
  return copy;
}

// Follows the same probe order as build_slots, so reaching an empty slot proves the node has no
// record. Before the slots exist the answer is NULL.
const XsltAccumulatorRecord *acc_val_for(const XsltAccumulatorValues *values, const QuorvelNode *node) {
  if (!values->slots) return nullptr;
  for (size_t slot = slot_of(node, values->slot_count); values->slots[slot];
       slot = (slot + 1) & (values->slot_count - 1)) {
    const XsltAccumulatorRecord &record = values->records[values->slots[slot] - 1];
    if (record.node == node) return &record;
  }
  return nullptr;
}

void xslt_accs_free(XsltTransformState *state) {
  if (!state) return;
  for (XsltAccumulatorValues *values = state->accumulator_values; values;) {
    // The next pointer is read first because values_free releases the set that holds it.
    XsltAccumulatorValues *next = values->next;
    values_free(values);
    values = next;
  }
  // Clearing the list makes a second call harmless. The records of copies are released along with
  // the values.
  state->accumulator_values = nullptr;
  xslt_acc_copies_free(state);
}

QuorvelXPathResult *xslt_fn_accumulator_before(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                               void *user_data, int, int) {
  // Phase 0 selects the value before the node's subtree, phase 1 the value after it.
  return accumulator_value(ctx, args, nargs, user_data, 0);
}

QuorvelXPathResult *xslt_fn_accumulator_after(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                              void *user_data, int, int) {
  return accumulator_value(ctx, args, nargs, user_data, 1);
}
