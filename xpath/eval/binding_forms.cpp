// Binding forms: for (with a positional variable and ordering keys), let,
// some and every. Every binding hides a variable of the same name for its
// duration and puts it back afterwards.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <new>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/stable_sort.h"
#include "xpath/values/value_carrier.h"
#include "xpath/eval/variable_scope.h"

namespace {

constexpr size_t kMaxBoundName = 127;

// The items a domain offers: a node set's items, or the typed carrier of
// any other value, which `items` then owns.
struct Domain {
  QuorvelXPathResult *value = nullptr;
  XPathNodeArray *own = nullptr;  // holds the carrier of a non-node value
  const XPathNodeArray *items = nullptr;

  bool load(QuorvelXPathResult *v) {
    value = v;
    if (v->kind == QUORVEL_XPATH_NODESET) {
      items = v->value.nodes;
      return true;
    }
    own = xpath_nodeset_new();
    QuorvelNode *carrier = own != nullptr ? xpath_value_carrier(nullptr, v) : nullptr;
    if (carrier == nullptr || xpath_nodeset_add(own, carrier) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(carrier);
      return false;
    }
    own->owns_carriers = 1;
    items = own;
    return true;
  }
  uint64_t count() const { return items != nullptr ? items->count : 0; }
  void clear() {
    xpath_nodeset_free(own);
    xpath_result_free(value);
    value = nullptr;
    own = nullptr;
    items = nullptr;
  }
  ~Domain() { clear(); }
};

// Binds the name to a set holding one item (a pseudo-node as a copy).
bool bind_item(QuorvelXPathVariableSet *set, const char *name, QuorvelNode *item, XPathHiddenVariable *hidden) {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes == nullptr) return false;
  nodes->sequence = 1;
  if (!xpath_nodeset_add_item_copy(nodes, item)) {
    xpath_nodeset_free(nodes);
    return false;
  }
  return xpath_bind_nodes(set, name, nodes, hidden);
}

bool bind_position(QuorvelXPathVariableSet *set, const char *name, uint64_t position, XPathHiddenVariable *hidden) {
  char text[32] = {kCarrierMark, kCarrierNumber};
  int length = std::snprintf(text + 2, sizeof text - 2, "%llu", static_cast<unsigned long long>(position));
  XPathNodeArray *nodes = xpath_single_carrier_set(text, static_cast<size_t>(length) + 2);
  return nodes != nullptr && xpath_bind_nodes(set, name, nodes, hidden);
}

// ---- ordering keys of for ----

struct OrderedItem {
  QuorvelNode *carrier;
  char **keys;  // one heap string per key
};

struct OrderKeys {
  const XPathAstNode *const *pairs;  // (key expression, flags) pairs
  uint64_t count;
  bool *string_typed;  // the key gave a string for the first item
};

bool parses_as_number(const char *text, double *value) {
  size_t length = std::strlen(text), consumed = 0;
  *value = xpath_read_double(std::string_view(text, length), &consumed);
  return length > 0 && consumed == length;
}

int compare_times_or_bytes(const char *a, const char *b) {
  double ta, tb;
  if (quorvel_time_norm_seconds(a, &ta, nullptr) && quorvel_time_norm_seconds(b, &tb, nullptr))
    return ta < tb ? -1 : ta > tb ? 1 : 0;
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare_key(const char *a, const char *b, bool string_typed, int flags) {
  bool ea = a[0] == '\0', eb = b[0] == '\0';
  int outcome;
  if (ea || eb) {
    outcome = ea == eb ? 0 : ((ea ? 1 : -1) * ((flags & 2) ? -1 : 1));
  } else if (string_typed) {
    outcome = compare_times_or_bytes(a, b);
  } else {
    double na, nb;
    if (parses_as_number(a, &na) && parses_as_number(b, &nb)) {
      if (std::isnan(na) || std::isnan(nb))
        outcome = std::isnan(na) == std::isnan(nb) ? 0 : std::isnan(na) ? -1 : 1;
      else if (na == nb)
        outcome = xq_dec_str_cmp(a, b);  // integers and decimals a double cannot tell apart
      else
        outcome = na < nb ? -1 : na > nb ? 1 : 0;
    } else {
      outcome = compare_times_or_bytes(a, b);
    }
  }
  return (flags & 1) ? -outcome : outcome;
}

bool ordered_before(const OrderKeys &keys, const OrderedItem &a, const OrderedItem &b) {
  for (uint64_t k = 0; k < keys.count; ++k) {
    int flags = static_cast<int>(keys.pairs[2 * k + 1]->number);
    int c = compare_key(a.keys[k], b.keys[k], keys.string_typed[k], flags);
    if (c != 0) return c < 0;
  }
  return false;
}

struct OrderedList {
  OrderedItem *items = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;
  uint64_t key_count = 0;
  bool push(QuorvelNode *carrier, char **key_texts) {
    if (count == capacity) {
      uint64_t grown = capacity == 0 ? 8 : capacity * 2;
      void *p = qv::rt_realloc(items, grown * sizeof(OrderedItem));
      if (p == nullptr) return false;
      items = static_cast<OrderedItem *>(p);
      capacity = grown;
    }
    items[count++] = {carrier, key_texts};
    return true;
  }
  ~OrderedList() {
    for (uint64_t i = 0; i < count; ++i) {
      xpath_nodeset_dispose_node(items[i].carrier);
      for (uint64_t k = 0; k < key_count; ++k) qv::rt_free(items[i].keys[k]);
      qv::rt_free(items[i].keys);
    }
    qv::rt_free(items);
  }
};

// The string values of the keys under the current bindings ("" for a key
// whose evaluation error is absorbed); NULL when memory runs out.
char **key_texts(XPathEvalContext *ctx, OrderKeys &keys, bool first) {
  auto **texts = static_cast<char **>(qv::rt_calloc(keys.count, sizeof(char *)));
  if (texts == nullptr) return nullptr;
  for (uint64_t k = 0; k < keys.count; ++k) {
    bool hard = false;
    QuorvelXPathResult *value = xpath_evaluate_operand(ctx, keys.pairs[2 * k], &hard);
    if (first) keys.string_typed[k] = value != nullptr && value->kind == QUORVEL_XPATH_STRING;
    texts[k] = value != nullptr ? xpath_value_text(ctx, value) : hard ? nullptr : qv::rt_strdup("");
    xpath_result_free(value);
    if (texts[k] == nullptr) {
      for (uint64_t j = 0; j < k; ++j) qv::rt_free(texts[j]);
      qv::rt_free(texts);
      return nullptr;
    }
  }
  return texts;
}

// What one iteration's return value adds to the output (and, with keys, to
// the ordered list): its items as they are, nodes as nodes (pseudo-nodes as
// copies the output owns) and an atomic value as its typed carrier.
bool contribute(XPathEvalContext *ctx, QuorvelXPathResult *value, XPathNodeArray *out, OrderedList *ordered,
                OrderKeys &keys, bool first) {
  auto add_item = [&](QuorvelNode *item) {
    if (item == nullptr) return false;
    if (keys.count > 0) {
      char **texts = key_texts(ctx, keys, first);
      if (texts != nullptr && ordered->push(item, texts)) return true;
      if (texts != nullptr)
        for (uint64_t k = 0; k < keys.count; ++k) qv::rt_free(texts[k]);
      qv::rt_free(texts);
    } else if (xpath_nodeset_add(out, item) == QUORVEL_OK) {
      return true;
    }
    xpath_nodeset_dispose_node(item);
    return false;
  };
  if (value->kind != QUORVEL_XPATH_NODESET) return add_item(xpath_value_carrier(ctx, value));
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i) {
    QuorvelNode *item = nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    if (!add_item(xpath_is_pseudo_node(item) ? xpath_pseudo_node_copy(item) : item)) return false;
  }
  return true;
}

// The names of a for: the variable (cut to 127 bytes when a positional
// variable follows) and the positional variable, as new heap strings (the
// second "" when absent). False when memory runs out.
bool split_for_names(const char *text, char **name, char **position) {
  const char *separator = std::strchr(text, '\x01');
  size_t length = separator != nullptr ? static_cast<size_t>(separator - text) : std::strlen(text);
  if (separator != nullptr && length > kMaxBoundName) length = kMaxBoundName;
  *name = qv::rt_strndup(text, length);
  *position = qv::rt_strdup(separator != nullptr ? separator + 1 : "");
  return *name != nullptr && *position != nullptr;
}

}  // namespace

QuorvelXPathResult *evaluate_for(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->text == nullptr || node->text[0] == '\0' || node->child_count < 2) return nullptr;
  QuorvelXPathResult *input = evaluate_expr(ctx, node->children[0]);
  if (input == nullptr) return nullptr;
  Domain domain;
  char *name = nullptr, *position_name = nullptr;
  XPathScope scope;
  if (!domain.load(input) || !split_for_names(node->text, &name, &position_name) ||
      !xpath_scope_open(&scope, ctx)) {
    qv::rt_free(name);
    qv::rt_free(position_name);
    return nullptr;
  }
  OrderKeys keys{node->children + 2, (node->child_count - 2) / 2, nullptr};
  bool string_typed[64] = {};
  bool *typed = keys.count <= 64 ? string_typed : static_cast<bool *>(qv::rt_calloc(keys.count, sizeof(bool)));
  keys.string_typed = typed;
  OrderedList ordered;
  ordered.key_count = keys.count;
  XPathNodeArray *out = typed != nullptr ? xpath_nodeset_new() : nullptr;
  bool ok = out != nullptr;
  if (ok) {
    out->owns_attributes = out->owns_namespaces = out->owns_carriers = 1;
    out->sequence = 1;
  }
  for (uint64_t i = 0; ok && i < domain.count(); ++i) {
    QuorvelXPathVariableSet *set = ctx->variables;
    XPathHiddenVariable hidden, hidden_position;
    ok = bind_item(set, name, domain.items->items[i], &hidden) &&
         (position_name[0] == '\0' || bind_position(set, position_name, i + 1, &hidden_position));
    if (ok) {
      // A failing return expression fails the whole for, rather than
      // dropping its item from the answer.
      QuorvelXPathResult *value = evaluate_expr(ctx, node->children[1]);
      ok = value != nullptr && contribute(ctx, value, out, &ordered, keys, ordered.count == 0);
      xpath_result_free(value);
    }
    xpath_unbind(set, position_name, &hidden_position);
    xpath_unbind(set, name, &hidden);
  }
  if (ok && keys.count > 0) {
    ok = xpath_stable_sort(ordered.items, ordered.count,
                           [&](const OrderedItem &a, const OrderedItem &b) { return ordered_before(keys, a, b); });
    for (uint64_t i = 0; ok && i < ordered.count; ++i) {
      if (xpath_nodeset_add(out, ordered.items[i].carrier) != QUORVEL_OK) ok = false;
      else ordered.items[i].carrier = nullptr;
    }
  }
  if (typed != string_typed) qv::rt_free(typed);
  qv::rt_free(name);
  qv::rt_free(position_name);
  xpath_scope_close(&scope);
  if (!ok) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return xpath_nodeset_result(out);
}

QuorvelXPathResult *evaluate_let(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->text == nullptr || node->child_count < 2) return nullptr;
  uint64_t bindings = node->child_count - 1;
  char *names = qv::rt_strdup(node->text);  // cut into one name per binding
  size_t names_length = std::strlen(node->text);
  XPathScope scope;
  if (names == nullptr || !xpath_scope_open(&scope, ctx)) {
    qv::rt_free(names);
    return nullptr;
  }
  auto *hidden = static_cast<XPathHiddenVariable *>(qv::rt_calloc(bindings, sizeof(XPathHiddenVariable)));
  // Name offsets into the text, one per value child.
  auto *starts = static_cast<size_t *>(qv::rt_calloc(bindings, sizeof(size_t)));
  auto *lengths = static_cast<size_t *>(qv::rt_calloc(bindings, sizeof(size_t)));
  bool ok = hidden != nullptr && starts != nullptr && lengths != nullptr;
  uint64_t made = 0;
  size_t cursor = 0;
  QuorvelXPathResult *result = nullptr;
  for (uint64_t i = 0; ok && i < bindings; ++i) {
    const char *blank = std::strchr(names + cursor, ' ');
    size_t end = blank != nullptr ? static_cast<size_t>(blank - names) : names_length;
    starts[i] = cursor;
    lengths[i] = end - cursor;
    cursor = end < names_length ? end + 1 : end;
    if (lengths[i] == 0 || lengths[i] > kMaxBoundName) {
      ok = false;
      break;
    }
    QuorvelXPathResult *value = evaluate_expr(ctx, node->children[i]);
    if (value == nullptr) {
      ok = false;
      break;
    }
    names[starts[i] + lengths[i]] = '\0';
    ok = xpath_bind_result(ctx->variables, names + starts[i], value, &hidden[i]);
    made = i + 1;
  }
  if (ok) result = evaluate_expr(ctx, node->children[bindings]);
  for (uint64_t i = made; i-- > 0;) xpath_unbind(ctx->variables, names + starts[i], &hidden[i]);
  qv::rt_free(hidden);
  qv::rt_free(starts);
  qv::rt_free(lengths);
  qv::rt_free(names);
  xpath_scope_close(&scope);
  return result;
}

// some and every (XPath 3.1 §3.14): the bindings nest as the clauses of a
// for do, each domain evaluated with the variables before it bound, and
// the test's effective boolean value read for each combination until one
// decides. Iterative: one level per binding, the last varying fastest.
QuorvelXPathResult *evaluate_quantified(XPathEvalContext *ctx, const XPathAstNode *node, bool every) {
  bool answer = every;  // some: false, every: true, when no combination decides
  if (node->child_count < 2) return xpath_boolean_result(answer);
  uint64_t n = node->child_count - 1;
  for (uint64_t i = 0; i < n; ++i) {
    const XPathAstNode *clause = node->children[i];
    if (clause->kind != XPATH_AST_OPERATOR || ast_operator(clause) != XPATH_OP_BINDING || clause->text == nullptr ||
        clause->child_count == 0)
      return xpath_boolean_result(answer);
  }
  auto *domains = static_cast<Domain *>(qv::rt_alloc(n * sizeof(Domain)));
  auto *at = static_cast<uint64_t *>(qv::rt_calloc(n, sizeof(uint64_t)));
  auto *hidden = static_cast<XPathHiddenVariable *>(qv::rt_calloc(n, sizeof(XPathHiddenVariable)));
  XPathScope scope;
  const bool scoped = domains != nullptr && at != nullptr && hidden != nullptr && xpath_scope_open(&scope, ctx);
  if (domains != nullptr)
    for (uint64_t i = 0; i < n; ++i) new (&domains[i]) Domain();
  bool failed = !scoped;
  // Evaluates the domain of a level, its variables before it bound.
  auto load = [&](uint64_t level) {
    at[level] = 0;
    bool hard = false;
    QuorvelXPathResult *value = xpath_evaluate_operand(ctx, node->children[level]->children[0], &hard);
    return value != nullptr && domains[level].load(value);
  };
  uint64_t level = 0;  // the variables below it are bound
  if (!failed) failed = !load(0);
  while (!failed) {
    if (level == n) {
      bool hard = false;
      QuorvelXPathResult *test = xpath_evaluate_operand(ctx, node->children[n], &hard);
      failed = test == nullptr || xpath_ebv_refused(ctx, test, "the test of some or every");
      const bool verdict = !failed && xpath_to_boolean(test) != 0;
      xpath_result_free(test);
      if (failed) break;
      if (verdict != every) {
        answer = verdict;
        break;
      }
      --level;
      xpath_unbind(ctx->variables, node->children[level]->text, &hidden[level]);
      continue;
    }
    Domain &domain = domains[level];
    if (at[level] == domain.count()) {
      domain.clear();
      if (level == 0) break;
      --level;
      xpath_unbind(ctx->variables, node->children[level]->text, &hidden[level]);
      continue;
    }
    if (!bind_item(ctx->variables, node->children[level]->text, domain.items->items[at[level]++], &hidden[level])) {
      failed = true;
      break;
    }
    ++level;
    if (level < n) failed = !load(level);
  }
  for (uint64_t i = level; i-- > 0;) xpath_unbind(ctx->variables, node->children[i]->text, &hidden[i]);
  if (scoped) xpath_scope_close(&scope);
  if (domains != nullptr)
    for (uint64_t i = 0; i < n; ++i) domains[i].~Domain();
  qv::rt_free(domains);
  qv::rt_free(at);
  qv::rt_free(hidden);
  return failed ? nullptr : xpath_boolean_result(answer);
}
