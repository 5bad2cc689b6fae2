// Recording, rebinding and releasing binding tuples.
#include "xquery/tuple.h"

#include "core/alloc.h"
#include "xpath/node_array.h"
#include "xpath/value_carrier.h"

namespace {

// One variable of a clause. The name is null when the clause leaves that variable out, and
// first_only limits the recorded value to its first item.
struct RecordedName {
  const char *name;
  bool first_only;
};

// The variables a clause binds, in recording order.
size_t clause_names(const XQueryClause &clause, RecordedName out[5]) {
  switch (clause.kind) {
    case XQ_CLAUSE_FOR:
      out[0] = {clause.variable, true};
      out[1] = {clause.position_variable, true};
      return 2;
    case XQ_CLAUSE_LET:
      out[0] = {clause.variable, false};
      return 1;
    // Window clauses end up here. Five names is the most a clause gives, and the size of the
    // callers' arrays and of the list in XqClauseNames::load rests on it.
    default:
      out[0] = {clause.window_variable, false};
      out[1] = {clause.start_variable, true};
      out[2] = {clause.start_position_variable, true};
      out[3] = {clause.end_variable, true};
      out[4] = {clause.end_position_variable, true};
      return 5;
  }
}

// Gives null for an absent name, an unbound variable and a value that is not a node set. Both
// passes of xq_tuple_record use this one test, so the count of the first matches what the second
// stores.
const XPathVariableEntry *bound_entry(const QuorvelXPathVariableSet *set, const char *name) {
  if (name == nullptr) return nullptr;
  const XPathVariableEntry *entry = xpath_variable_set_get(set, name);
  return entry != nullptr && entry->kind == XPATH_VAR_NODESET ? entry : nullptr;
}

}  // namespace

// On failure `to` keeps the copies made so far, and the caller has to free it.
bool xq_copy_items(XPathNodeArray *to, const XPathNodeArray *from, bool first_only) {
  if (from == nullptr) return true;
  uint64_t count = first_only && from->count > 1 ? 1 : from->count;
  for (uint64_t i = 0; i < count; ++i)
    if (!xpath_nodeset_add_item_copy(to, from->items[i])) return false;
  return true;
}

// The parameter only sizes the array: var_count in the new tuple stays 0 and the caller raises it
// as it fills entries. That way xq_tuple_free visits only entries in use.
XqTuple *xq_tuple_new(uint32_t var_count) {
  auto *tuple = static_cast<XqTuple *>(qv::rt_calloc(1, sizeof(XqTuple)));
  if (tuple == nullptr) return nullptr;
  if (var_count > 0) {
    tuple->vars = static_cast<XqTupleVar *>(qv::rt_calloc(var_count, sizeof(XqTupleVar)));
    if (tuple->vars == nullptr) {
      qv::rt_free(tuple);
      return nullptr;
    }
  }
  return tuple;
}

void xq_tuple_free(XqTuple *tuple) {
  if (tuple == nullptr) return;
  for (uint32_t i = 0; i < tuple->var_count; ++i) xpath_nodeset_free(tuple->vars[i].items);
  qv::rt_free(tuple->vars);
  if (tuple->keys != nullptr)
    for (uint32_t k = 0; k < tuple->key_count; ++k) qv::rt_free(tuple->keys[k].text);
  qv::rt_free(tuple->keys);
  qv::rt_free(tuple);
}

// Counts the bound variables first, then allocates exactly that many and copies their values. A
// name bound by two clauses is recorded twice, both times from the entry bound now.
XqTuple *xq_tuple_record(XqEvaluation *ev) {
  const QuorvelXQuery *query = ev->query;
  const QuorvelXPathVariableSet *set = ev->ctx.variables;
  RecordedName names[5];
  uint32_t count = 0;
  for (uint64_t c = 0; c < query->clause_count; ++c) {
    size_t n = clause_names(query->clauses[c], names);
    for (size_t i = 0; i < n; ++i) count += bound_entry(set, names[i].name) != nullptr;
  }
  XqTuple *tuple = xq_tuple_new(count);
  if (tuple == nullptr) return nullptr;
  for (uint64_t c = 0; c < query->clause_count; ++c) {
    size_t n = clause_names(query->clauses[c], names);
    for (size_t i = 0; i < n; ++i) {
      const XPathVariableEntry *entry = bound_entry(set, names[i].name);
      if (entry == nullptr) continue;
      // The entry is counted before its items exist, so the cleanup below also frees a partly
      // copied value.
      XqTupleVar &var = tuple->vars[tuple->var_count++];
      var.name = names[i].name;
      var.items = xpath_nodeset_new();
      if (var.items == nullptr || !xq_copy_items(var.items, entry->value.nodes, names[i].first_only)) {
        xq_tuple_free(tuple);
        return nullptr;
      }
      var.items->sequence = 1;
    }
  }
  return tuple;
}

bool xq_rebind(XqEvaluation *ev, const XqClauseNames &names, const XqTuple *tuple) {
  // Clearing first keeps a variable this tuple lacks from showing the value of the tuple bound
  // before it.
  xq_unbind_all(ev, names);
  for (uint32_t i = 0; i < tuple->var_count; ++i) {
    // The variable set gets a copy, so the tuple keeps its own items and can be bound again, for
    // instance once for the post-group `where` and once for the return expression.
    XPathNodeArray *copy = xpath_nodeset_deep_copy(tuple->vars[i].items);
    if (copy == nullptr || !xq_bind_nodes(ev->ctx.variables, tuple->vars[i].name, copy)) return false;
  }
  return true;
}

void xq_unbind_all(XqEvaluation *ev, const XqClauseNames &names) {
  for (size_t i = 0; i < names.count; ++i) xpath_variable_set_remove(ev->ctx.variables, names.names[i]);
}

// Only the array is freed, since the strings in it belong to the query.
XqClauseNames::~XqClauseNames() { qv::rt_free(names); }

// Call this once per object, as it neither frees an earlier array nor resets count.
bool XqClauseNames::load(const QuorvelXQuery *query) {
  // An upper bound: two clauses and one grouping key reserve 11 slots, though two `for` clauses
  // fill at most 5 of them.
  size_t capacity = static_cast<size_t>(query->clause_count) * 5 + static_cast<size_t>(query->group_key_count);
  if (capacity == 0) return true;
  names = static_cast<const char **>(qv::rt_calloc(capacity, sizeof(const char *)));
  if (names == nullptr) return false;
  RecordedName recorded[5];
  for (uint64_t c = 0; c < query->clause_count; ++c) {
    size_t n = clause_names(query->clauses[c], recorded);
    for (size_t i = 0; i < n; ++i)
      if (recorded[i].name != nullptr) names[count++] = recorded[i].name;
  }
  for (uint64_t g = 0; g < query->group_key_count; ++g) names[count++] = query->group_names[g];
  return true;
}

// The tuple is taken over even on failure, so callers must not free it after a false return. The
// tuples already stored stay in the list for clear() to free.
bool XqTupleList::append(XqTuple *tuple) {
  if (count == capacity) {
    size_t grown_capacity = capacity ? capacity * 2 : 8;
    auto *grown = static_cast<XqTuple **>(qv::rt_realloc(items, grown_capacity * sizeof(XqTuple *)));
    if (grown == nullptr) {
      xq_tuple_free(tuple);
      return false;
    }
    items = grown;
    capacity = grown_capacity;
  }
  items[count++] = tuple;
  return true;
}

void XqTupleList::clear() {
  for (size_t i = 0; i < count; ++i) xq_tuple_free(items[i]);
  qv::rt_free(items);
  items = nullptr;
  count = capacity = 0;
}

// The array moves over without copying any tuple. `other` must be a different list, because
// clear() runs before its fields are read; it is left empty and can still be destroyed or reused.
void XqTupleList::replace_with(XqTupleList &other) {
  clear();
  items = other.items;
  count = other.count;
  capacity = other.capacity;
  other.items = nullptr;
  other.count = other.capacity = 0;
}
