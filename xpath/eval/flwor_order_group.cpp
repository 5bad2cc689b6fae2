// The FLWOR clauses that reorder or merge the binding tuples: order by (a
// stable sort on typed keys) and group by (tuples with equal keys merged,
// groups in the order of their first tuple).
#include <cmath>
#include <cstring>

#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/eval/flwor_table.h"
#include "xpath/values/result.h"
#include "xpath/values/stable_sort.h"
#include "xpath/values/typed_compare.h"
#include "xpath/values/value_carrier.h"

namespace {

bool is_empty(const QuorvelXPathResult *value) {
  if (value->kind != QUORVEL_XPATH_NODESET) return false;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i)
    if (!xpath_item_is_marker(nodes->items[i])) return false;
  return true;
}

bool is_nan(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (xpath_typed_value_compare(ctx, XPATH_OP_EQ, value, value) != TypedCompare::Numbers) return false;
  return std::isnan(xpath_to_number(value));
}

// Two non-empty keys: -1, 0 or 1; `*failed` when they have no order.
int compare_values(XPathEvalContext *ctx, const QuorvelXPathResult *a, const QuorvelXPathResult *b, bool *failed) {
  TypedCompare less = xpath_typed_value_compare(ctx, XPATH_OP_LT, a, b);
  if (less == TypedCompare::Numbers) {
    double x = xpath_to_number(a), y = xpath_to_number(b);
    int order = 0;
    if (x == y && xpath_exact_number_order(a, b, &order)) return order;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (less == TypedCompare::True) return -1;
  if (less == TypedCompare::Error || less == TypedCompare::Undecided) {
    *failed = true;
    return 0;
  }
  return xpath_typed_value_compare(ctx, XPATH_OP_GT, a, b) == TypedCompare::True ? 1 : 0;
}

// A key read once: whether it is empty or NaN, and how two keys of the
// same reading compare without reading them again.
struct Key {
  QuorvelXPathResult *value;  // owned
  TypedKeyKind kind;
  char *text;  // a String key's text
  double number;  // a Number key's value
  bool empty;
  bool nan;
};

// Takes the value over, also when it fails.
bool read_key(XPathEvalContext *ctx, QuorvelXPathResult *value, Key *key) {
  *key = Key{value, TypedKeyKind::Other, nullptr, 0, is_empty(value), false};
  if (key->empty) return true;
  if (!xpath_typed_key(value, &key->kind, &key->text)) return false;
  if (key->kind == TypedKeyKind::Number) key->number = xpath_to_number(value);
  key->nan = key->kind == TypedKeyKind::Number ? std::isnan(key->number)
                                               : key->kind == TypedKeyKind::Other && is_nan(ctx, value);
  return true;
}

void free_keys(Key *keys, size_t count) {
  for (size_t i = 0; keys != nullptr && i < count; ++i) {
    qv::rt_free(keys[i].text);
    xpath_result_free(keys[i].value);
  }
  qv::rt_free(keys);
}

// Two non-empty, non-NaN keys: -1, 0 or 1; `*failed` when they have no order.
int compare_keys(XPathEvalContext *ctx, const Key &a, const Key &b, bool *failed) {
  if (a.kind == b.kind && a.kind == TypedKeyKind::Number) {
    // Equal doubles may stand for integers or decimals that differ.
    int order = 0;
    if (a.number == b.number && xpath_exact_number_order(a.value, b.value, &order)) return order;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  }
  if (a.kind == b.kind && a.kind == TypedKeyKind::String) {
    int c = std::strcmp(a.text, b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return compare_values(ctx, a.value, b.value, failed);
}

// Ranks of the keys that sort apart from all values: the empty sequence
// and NaN, below every value or (empty greatest) above.
int rank(const Key &key, bool empty_least) {
  if (key.empty) return empty_least ? 0 : 3;
  if (key.nan) return empty_least ? 1 : 2;
  return empty_least ? 2 : 0;
}

struct OrderContext {
  XPathEvalContext *ctx;
  const XPathAstNode *clause;
  Key *keys;  // key_count per row
  size_t key_count;
  bool failed;
};

bool before(OrderContext &order, size_t a, size_t b) {
  for (size_t k = 0; k < order.key_count; ++k) {
    int flags = static_cast<int>(order.clause->children[2 * k + 1]->number);
    bool empty_least = (flags & 2) != 0;  // empty greatest unless asked otherwise
    const Key &x = order.keys[a * order.key_count + k], &y = order.keys[b * order.key_count + k];
    int rx = rank(x, empty_least), ry = rank(y, empty_least);
    int c = rx != ry ? (rx < ry ? -1 : 1) : (rx == (empty_least ? 2 : 0)) ? compare_keys(order.ctx, x, y, &order.failed) : 0;
    if (flags & 1) c = -c;
    if (c != 0) return c < 0;
  }
  return false;
}

// Moves the rows into the order given (cells moved, not copied).
void permute(FlworTable &table, const size_t *rows) {
  size_t width = table.names.size(), n = table.rows();
  if (width == 0) return;
  auto *cells = static_cast<XPathNodeArray **>(qv::rt_alloc(n * width * sizeof(XPathNodeArray *) + 1));
  if (cells == nullptr) return;  // the caller sees the failed allocation count
  for (size_t r = 0; r < n; ++r) std::memcpy(cells + r * width, table.row(rows[r]), width * sizeof(XPathNodeArray *));
  std::memcpy(table.cells.data(), cells, n * width * sizeof(XPathNodeArray *));
  qv::rt_free(cells);
}

QuorvelXPathResult *cell_value(const XPathNodeArray *cell) {
  XPathNodeArray *copy = xpath_nodeset_deep_copy(cell);
  return copy != nullptr ? xpath_nodeset_result(copy) : nullptr;
}

// Keys equal as grouping compares them: both empty, or equal atomic values
// (NaN equal to NaN); values without a comparison are unequal.
bool same_key(XPathEvalContext *ctx, const Key &a, const Key &b) {
  if (a.empty || b.empty) return a.empty == b.empty;
  if (a.kind == b.kind && a.kind == TypedKeyKind::Number) {
    int order = 0;
    if (a.number == b.number && xpath_exact_number_order(a.value, b.value, &order)) return order == 0;
    return a.number == b.number || (a.nan && b.nan);
  }
  if (a.kind == b.kind && a.kind == TypedKeyKind::String) return std::strcmp(a.text, b.text) == 0;
  TypedCompare equal = xpath_typed_value_compare(ctx, XPATH_OP_EQ, a.value, b.value);
  if (equal == TypedCompare::Numbers) {
    double x = xpath_to_number(a.value), y = xpath_to_number(b.value);
    int order = 0;
    if (x == y && xpath_exact_number_order(a.value, b.value, &order)) return order == 0;
    return x == y || (std::isnan(x) && std::isnan(y));
  }
  if (equal == TypedCompare::Error || equal == TypedCompare::Undecided) {
    ctx->message[0] = '\0';
    ctx->error_code[0] = '\0';
    return false;
  }
  return equal == TypedCompare::True;
}

// A hash that equal keys share: keys of different readings are never
// equal, and those read neither way all hash alike.
uint64_t key_hash(const Key &key) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 1099511628211ull; };
  if (key.empty) {
    mix(1);
  } else if (key.kind == TypedKeyKind::String) {
    mix(2);
    for (const char *p = key.text; *p != '\0'; ++p) mix(static_cast<unsigned char>(*p));
  } else if (key.kind == TypedKeyKind::Number) {
    double x = key.nan ? 0.5 : key.number == 0 ? 0.0 : key.number;  // NaN equals NaN, -0 equals 0
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    mix(3);
    for (unsigned char b : bytes) mix(b);
  } else {
    mix(4);
  }
  return h;
}

// The column a name refers to: its last occurrence.
size_t column_of(const FlworTable &table, const char *name) {
  for (size_t i = table.names.size(); i-- > 0;)
    if (std::strcmp(table.names[i], name) == 0) return i;
  return table.names.size();
}

// The key column atomized in place: a node becomes the xs:untypedAtomic
// item of its string value.
bool atomize_cell(XPathEvalContext *ctx, XPathNodeArray *&cell) {
  if (cell == nullptr || cell->count != 1 || xpath_item_is_marker(cell->items[0]) ||
      cell->items[0]->kind == QUORVEL_NODE_ITEM)
    return true;
  QuorvelXPathResult *text = xpath_result_new(QUORVEL_XPATH_STRING);
  if (text == nullptr) return false;
  text->type_name = "xs:untypedAtomic";
  text->value.string = get_node_text(cell->items[0]);
  XPathNodeArray *atomized = text->value.string != nullptr ? xpath_result_take_items(ctx, text) : nullptr;
  if (text->value.string == nullptr) xpath_result_free(text);
  if (atomized == nullptr) return false;
  xpath_nodeset_free(cell);
  cell = atomized;
  return true;
}

}  // namespace

bool flwor_order(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  size_t n = table.rows(), key_count = clause->child_count / 2;
  if (key_count == 0 || n < 2) return true;
  OrderContext order{ctx, clause, nullptr, key_count, false};
  order.keys = static_cast<Key *>(qv::rt_calloc(n * key_count, sizeof(Key)));
  auto *rows = static_cast<size_t *>(qv::rt_alloc(n * sizeof(size_t)));
  bool ok = order.keys != nullptr && rows != nullptr;
  for (size_t r = 0; ok && r < n; ++r) {
    rows[r] = r;
    FlworBindings bindings(ctx);
    ok = bindings.bind_row(table, r);
    for (size_t k = 0; ok && k < key_count; ++k) {
      QuorvelXPathResult *value = evaluate_expr(ctx, clause->children[2 * k]);
      ok = value != nullptr && read_key(ctx, value, &order.keys[r * key_count + k]);
    }
  }
  unsigned long failures = qv::failed_allocations();
  ok = ok && xpath_stable_sort(rows, n, [&](size_t a, size_t b) { return before(order, a, b); });
  if (ok && order.failed) {
    xpath_context_error(ctx, "XPTY0004: order by keys of types that cannot be compared");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    ok = false;
  }
  if (ok) permute(table, rows);
  ok = ok && qv::failed_allocations() == failures;
  free_keys(order.keys, n * key_count);
  qv::rt_free(rows);
  return ok;
}

namespace {

// The groups found so far: a hash table of their first rows, and each
// row's successor in its group (`n` at the end).
struct Groups {
  XPathEvalContext *ctx;
  const Key *keys;
  size_t key_count;
  size_t n;
  size_t *slots = nullptr;  // a group number plus one, 0 when free
  size_t mask = 0;
  size_t *next_member = nullptr;
  qv::GrowableArray<size_t, 16> leaders;  // the first row of each group
  qv::GrowableArray<size_t, 16> lasts;    // the last row of each group so far
  Groups(XPathEvalContext *c, const Key *k, size_t kc, size_t rows) : ctx(c), keys(k), key_count(kc), n(rows) {}
  Groups(const Groups &) = delete;
  Groups &operator=(const Groups &) = delete;
  ~Groups() {
    qv::rt_free(slots);
    qv::rt_free(next_member);
  }
  bool start() {
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    mask = size - 1;
    slots = static_cast<size_t *>(qv::rt_calloc(size, sizeof(size_t)));
    next_member = static_cast<size_t *>(qv::rt_alloc((n + 1) * sizeof(size_t)));
    return slots != nullptr && next_member != nullptr;
  }
  bool equal_rows(size_t a, size_t b) const {
    for (size_t k = 0; k < key_count; ++k)
      if (!same_key(ctx, keys[a * key_count + k], keys[b * key_count + k])) return false;
    return true;
  }
  // Puts row r in the group of its keys, opening one when none matches.
  bool add(size_t r) {
    uint64_t h = 0;
    for (size_t k = 0; k < key_count; ++k) h = h * 31 + key_hash(keys[r * key_count + k]);
    next_member[r] = n;
    for (size_t at = static_cast<size_t>(h) & mask;; at = (at + 1) & mask) {
      if (slots[at] == 0) {
        if (!leaders.push(r)) return false;
        if (!lasts.push(r)) return false;
        slots[at] = leaders.size();
        return true;
      }
      size_t g = slots[at] - 1;
      if (equal_rows(leaders[g], r)) {
        next_member[lasts[g]] = r;
        lasts[g] = r;
        return true;
      }
    }
  }
};

}  // namespace

bool flwor_group(XPathEvalContext *ctx, const XPathAstNode *clause, FlworTable &table) {
  size_t key_count = clause->child_count;
  // A key with an expression binds its variable as a let clause would.
  for (size_t k = 0; k < key_count; ++k) {
    const XPathAstNode *key = clause->children[k];
    if (key->child_count == 1 && !flwor_add_column(ctx, key->text, key->children[0], table)) return false;
  }
  size_t n = table.rows(), width = table.names.size();
  auto *columns = static_cast<size_t *>(qv::rt_alloc((key_count + 1) * sizeof(size_t)));
  auto *keys = static_cast<Key *>(qv::rt_calloc(n * key_count + 1, sizeof(Key)));
  Groups groups(ctx, keys, key_count, n);
  bool ok = columns != nullptr && keys != nullptr && groups.start();
  for (size_t k = 0; ok && k < key_count; ++k) {
    columns[k] = column_of(table, clause->children[k]->text);
    if (columns[k] == width) {
      xpath_context_error(ctx, "XPST0094: the grouping variable $%s is not bound", clause->children[k]->text);
      ok = false;
    }
  }
  for (size_t r = 0; ok && r < n; ++r) {
    for (size_t k = 0; ok && k < key_count; ++k) {
      ok = atomize_cell(ctx, table.row(r)[columns[k]]);
      if (!ok) break;
      QuorvelXPathResult *value = cell_value(table.row(r)[columns[k]]);
      ok = value != nullptr;
      if (ok && value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr && value->value.nodes->count > 1) {
        xpath_context_error(ctx, "XPTY0004: a grouping key holds more than one item");
        xpath_result_free(value);
        ok = false;
      }
      ok = ok && read_key(ctx, value, &keys[r * key_count + k]);
    }
    ok = ok && groups.add(r);
  }
  FlworTable next;
  ok = ok && flwor_widen_names(table, next, nullptr, 0);
  for (size_t g = 0; ok && g < groups.leaders.size(); ++g) {
    for (size_t c = 0; ok && c < width; ++c) {
      bool is_key = false;
      for (size_t k = 0; k < key_count; ++k) is_key = is_key || columns[k] == c;
      XPathNodeArray *cell = flwor_new_sequence();
      ok = cell != nullptr;
      // Each row joins one group: its items move to the group's cell.
      for (size_t r = groups.leaders[g]; ok && r < n; r = groups.next_member[r]) {
        ok = flwor_take_items(cell, table.row(r)[c]);
        if (is_key) break;
      }
      if (ok && next.cells.push(cell)) continue;
      xpath_nodeset_free(cell);
      ok = false;
    }
    if (ok) ++next.row_count;
  }
  free_keys(keys, n * key_count);
  qv::rt_free(columns);
  return flwor_finish_table(table, next, ok);
}
