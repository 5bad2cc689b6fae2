// Identity constraints over the whole document: key and unique tuples are
// gathered into tables named by the constraint, keyref tuples into tables
// named by the key they refer to, and every keyref tuple must then be
// found among its key's tuples. Key and unique tuples must differ within
// each element that carries the constraint; the tables the keyrefs are
// resolved against are shared by the whole document.
// Each table keeps a hash index of its tuples, so lookups cost constant
// time while the messages and their order stay those of a linear search.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/validation/validate.h"
#include "xpath/values/pseudo_node.h"

namespace {

struct Tuple {
  char *fields[kXsdMaxFields];
  size_t count;
  uint64_t hash;
  QuorvelElement *selected;  // the node the selector chose, for messages
};

struct Table {
  const char *name;  // borrowed from the schema
  Tuple *tuples;
  size_t count;
  size_t capacity;
  uint32_t *slots;  // tuple index + 1, 0 empty
  size_t slot_count;
};

struct Tables {
  Table *items = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

uint64_t tuple_hash(const Tuple &t) {
  uint64_t h = 1469598103934665603ULL ^ t.count;
  for (size_t i = 0; i < t.count; ++i) {
    for (const char *p = t.fields[i]; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    h = (h ^ 0x1F) * 1099511628211ULL;  // field separator
  }
  return h;
}

bool tuple_equal(const Tuple &a, const Tuple &b) {
  if (a.hash != b.hash || a.count != b.count) return false;
  for (size_t i = 0; i < a.count; ++i)
    if (std::strcmp(a.fields[i], b.fields[i]) != 0) return false;
  return true;
}

void tuple_free(Tuple &t) {
  for (size_t i = 0; i < t.count; ++i) qv::rt_free(t.fields[i]);
  t.count = 0;
}

Table *find_table(Tables &tables, const char *name) {
  for (size_t i = 0; i < tables.count; ++i)
    if (std::strcmp(tables.items[i].name, name) == 0) return &tables.items[i];
  return nullptr;
}

Table *table_named(Tables &tables, const char *name) {
  if (Table *t = find_table(tables, name)) return t;
  if (tables.count == tables.capacity) {
    size_t capacity = tables.capacity ? tables.capacity * 2 : 4;
    auto *grown = static_cast<Table *>(qv::rt_realloc(tables.items, capacity * sizeof(Table)));
    if (!grown) return nullptr;
    tables.items = grown;
    tables.capacity = capacity;
  }
  Table *t = &tables.items[tables.count++];
  *t = Table{};
  t->name = name;
  return t;
}

// Whether the table holds the tuple at an index from `from` on.
bool contains(const Table &table, const Tuple &tuple, size_t from = 0) {
  if (!table.slot_count) return false;
  size_t mask = table.slot_count - 1;
  for (size_t i = tuple.hash & mask; table.slots[i]; i = (i + 1) & mask)
    if (table.slots[i] - 1 >= from && tuple_equal(table.tuples[table.slots[i] - 1], tuple)) return true;
  return false;
}

void index_tuple(Table &table, size_t index) {
  size_t mask = table.slot_count - 1;
  size_t i = table.tuples[index].hash & mask;
  while (table.slots[i]) i = (i + 1) & mask;
  table.slots[i] = static_cast<uint32_t>(index + 1);
}

// Appends the tuple (the table takes over its strings); false when memory
// runs out (the tuple is then released).
bool add_tuple(Table &table, Tuple &tuple) {
  if (table.count >= UINT32_MAX - 1) {
    tuple_free(tuple);
    return false;
  }
  if (table.count == table.capacity) {
    size_t capacity = table.capacity ? table.capacity * 2 : 16;
    auto *grown = static_cast<Tuple *>(qv::rt_realloc(table.tuples, capacity * sizeof(Tuple)));
    if (!grown) {
      tuple_free(tuple);
      return false;
    }
    table.tuples = grown;
    table.capacity = capacity;
  }
  if ((table.count + 1) * 2 > table.slot_count) {
    size_t slot_count = table.slot_count ? table.slot_count * 2 : 32;
    auto *slots = static_cast<uint32_t *>(qv::rt_calloc(slot_count, sizeof(uint32_t)));
    if (!slots) {
      tuple_free(tuple);
      return false;
    }
    qv::rt_free(table.slots);
    table.slots = slots;
    table.slot_count = slot_count;
    for (size_t i = 0; i < table.count; ++i) index_tuple(table, i);
  }
  table.tuples[table.count] = tuple;
  index_tuple(table, table.count++);
  return true;
}

void tables_free(Tables &tables) {
  for (size_t i = 0; i < tables.count; ++i) {
    Table &t = tables.items[i];
    for (size_t j = 0; j < t.count; ++j) tuple_free(t.tuples[j]);
    qv::rt_free(t.tuples);
    qv::rt_free(t.slots);
  }
  qv::rt_free(tables.items);
  tables = Tables{};
}

// The selector and fields of one constraint, compiled once per run. A text
// that does not compile (NULL) is evaluated from its text each time, with
// the same outcome as before.
struct Compiled {
  const XsdIdentityConstraint *constraint;
  QuorvelXPathCompiled *selector;
  QuorvelXPathCompiled *fields[kXsdMaxFields];
  QuorvelXPathNamespaceSet *ns;  // the schema's prefixes; NULL: none used
};

class CompiledPaths {
 public:
  CompiledPaths() = default;
  ~CompiledPaths() {
    for (size_t i = 0; i < list_.size(); ++i) {
      quorvel_xpath_compiled_free(list_[i].selector);
      for (QuorvelXPathCompiled *f : list_[i].fields) quorvel_xpath_compiled_free(f);
      quorvel_xpath_ns_set_free(list_[i].ns);
    }
  }
  CompiledPaths(const CompiledPaths &) = delete;
  CompiledPaths &operator=(const CompiledPaths &) = delete;

  // The compiled paths of the constraint; NULL when memory runs out.
  const Compiled *of(const XsdIdentityConstraint *c) {
    for (size_t i = 0; i < list_.size(); ++i)
      if (list_[i].constraint == c) return &list_[i];
    Compiled entry{c, quorvel_xpath_compile(c->selector), {}, nullptr};
    for (size_t i = 0; i < c->field_count && i < kXsdMaxFields; ++i) entry.fields[i] = quorvel_xpath_compile(c->fields[i]);
    bool ns_lost = false;
    if (c->ns_pair_count) {
      entry.ns = quorvel_xpath_ns_set_new_from_pairs(c->ns_pairs, c->ns_pair_count / 2);
      ns_lost = !entry.ns;
    }
    if (ns_lost || !list_.push(entry)) {
      quorvel_xpath_compiled_free(entry.selector);
      for (QuorvelXPathCompiled *f : entry.fields) quorvel_xpath_compiled_free(f);
      quorvel_xpath_ns_set_free(entry.ns);
      return nullptr;
    }
    return &list_.back();
  }

 private:
  qv::GrowableArray<Compiled, 8> list_;
};

// An expression evaluated at a node: compiled when it could be, else from
// its text.
QuorvelXPathResult *evaluate(QuorvelDocument *doc, QuorvelElement *at, const QuorvelXPathCompiled *compiled,
                             const char *text, QuorvelXPathNamespaceSet *ns) {
  QuorvelNode *context = quorvel_element_as_node(at);
  if (ns)
    return compiled ? quorvel_xpath_compiled_eval_ns(compiled, doc, context, ns)
                    : quorvel_xpath_eval_ns(doc, context, text, ns);
  return compiled ? quorvel_xpath_compiled_eval(compiled, doc, context) : quorvel_xpath_eval(doc, context, text);
}

struct IdentityRun {
  XsdRun *run;
  Tables keys;     // key and unique, by constraint name
  Tables keyrefs;  // keyref, by the name referred to
  CompiledPaths paths;
};

enum class TupleOutcome { kMade, kMissing, kSeveral, kUnassessed };

// Whether the element lies in a subtree no declaration governs (the run's
// list, sorted by address).
bool in_unassessed(const XsdRun &run, QuorvelElement *element) {
  if (run.unassessed.empty()) return false;
  const QuorvelElement *const *begin = run.unassessed.data();
  const QuorvelElement *const *end = begin + run.unassessed.size();
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e))
    if (std::binary_search(begin, end, e)) return true;
  return false;
}

// Whether the attributes of the element have no type (its own is
// xs:anyType).
bool any_typed(const XsdRun &run, QuorvelElement *element) {
  return std::binary_search(run.any_typed.data(), run.any_typed.data() + run.any_typed.size(), element);
}

// Evaluates the fields with the selected element as context. Made when
// every field is present (its value a non-empty string value of exactly
// one node); otherwise the tuple is left empty and the outcome tells
// whether a field was missing or selected several nodes, or selected a
// node that was not assessed: such a node has no type, so no value, and
// the selected element is no member of the qualified node set (as in
// neither peer, it is not reported either).
TupleOutcome make_tuple(const XsdRun &run, QuorvelElement *selected, const XsdIdentityConstraint *c,
                        const Compiled &paths, Tuple *tuple) {
  QuorvelDocument *doc = run.doc;
  const XsdValueTypes &types = run.value_types;
  *tuple = Tuple{};
  tuple->selected = selected;
  for (size_t i = 0; i < c->field_count && i < kXsdMaxFields; ++i) {
    QuorvelXPathResult *r = evaluate(doc, selected, paths.fields[i], c->fields[i], paths.ns);
    char *value = nullptr;
    size_t nodes = r && quorvel_xpath_result_type(r) == QUORVEL_XPATH_NODESET ? quorvel_xpath_result_count(r) : 0;
    if (nodes == 1) {
      // The value in its type's value space, where the run noted the type.
      const char *root = nullptr;
      const int kind = quorvel_xpath_result_node_kind(r, 0);
      QuorvelElement *holder = nullptr;  // the element, or the attribute's owner
      if (kind == QUORVEL_XPATH_ITEM_ELEMENT) {
        holder = quorvel_xpath_result_get(r, 0);
        root = types.find(holder, nullptr);
      } else if (kind == QUORVEL_XPATH_ITEM_ATTRIBUTE) {
        const auto *a = reinterpret_cast<const XPathAttributeNode *>(quorvel_xpath_result_get_node(r, 0));
        holder = a->owner;
        root = types.find(a->owner, a->name ? xsd_qname_local(a->name) : nullptr);
      }
      if (holder && (in_unassessed(run, holder) || (kind == QUORVEL_XPATH_ITEM_ATTRIBUTE && any_typed(run, holder)))) {
        quorvel_xpath_result_free(r);
        tuple_free(*tuple);
        return TupleOutcome::kUnassessed;
      }
      char *text = quorvel_xpath_result_string(r);
      value = root && text && *text ? xsd_key_value(root, text) : text;
      if (value != text) qv::rt_free(text);
    }
    quorvel_xpath_result_free(r);
    if (value && !*value) {
      qv::rt_free(value);
      value = nullptr;
    }
    if (!value) {
      tuple_free(*tuple);
      return nodes > 1 ? TupleOutcome::kSeveral : TupleOutcome::kMissing;
    }
    tuple->fields[tuple->count++] = value;
  }
  tuple->hash = tuple_hash(*tuple);
  return TupleOutcome::kMade;
}

// The name a keyref refers to, without its prefix: key tables are named by
// the constraints' own names.
const char *referred_name(const XsdIdentityConstraint *c) {
  if (!c->refer) return "";
  const char *colon = std::strrchr(c->refer, ':');
  return colon ? colon + 1 : c->refer;
}

void apply(IdentityRun &ir, QuorvelElement *element, const XsdIdentityConstraint *c, bool keyref_pass) {
  QuorvelDocument *doc = ir.run->doc;
  const Compiled *paths = ir.paths.of(c);
  if (!paths) return;  // memory ran out: the run reports it
  QuorvelXPathResult *selected = evaluate(doc, element, paths->selector, c->selector, paths->ns);
  if (!selected) return;
  if (quorvel_xpath_result_type(selected) != QUORVEL_XPATH_NODESET) {
    quorvel_xpath_result_free(selected);
    return;
  }
  const char *word = c->kind == 0 ? "key" : "unique";
  size_t count = quorvel_xpath_result_count(selected);
  // Tuples must differ within the scope of one element carrying the
  // constraint; the table gathers every scope's for the keyrefs.
  size_t scope_start = 0;
  if (!keyref_pass)
    if (const Table *t = find_table(ir.keys, c->name)) scope_start = t->count;
  for (size_t i = 0; i < count; ++i) {
    QuorvelElement *item = quorvel_xpath_result_get(selected, i);
    if (!item) continue;
    Tuple tuple;
    TupleOutcome outcome = make_tuple(*ir.run, item, c, *paths, &tuple);
    if (outcome == TupleOutcome::kUnassessed) continue;
    if (outcome == TupleOutcome::kSeveral) {
      xsd_report_at(ir.run, item, keyref_pass ? "keyref" : word, c->name, nullptr,
                    "a field selects more than one node");
      continue;
    }
    if (outcome == TupleOutcome::kMissing) {
      if (c->kind == 0) xsd_report_at(ir.run, item, "key", c->name, nullptr, "a selected node is missing a field value");
      continue;
    }
    if (keyref_pass) {
      if (Table *t = table_named(ir.keyrefs, referred_name(c)))
        add_tuple(*t, tuple);
      else
        tuple_free(tuple);
      continue;
    }
    Table *t = table_named(ir.keys, c->name);
    if (!t) {
      tuple_free(tuple);
      continue;
    }
    if (contains(*t, tuple, scope_start)) xsd_report_at(ir.run, item, word, c->name, nullptr, "duplicate key tuple");
    add_tuple(*t, tuple);
  }
  quorvel_xpath_result_free(selected);
}

// The next element after `e` in document order within the subtree of
// `root`, NULL at the end.
QuorvelElement *next_in_document(QuorvelElement *e, QuorvelElement *root) {
  if (QuorvelElement *child = quorvel_element_first_child_any(e)) return child;
  for (; e && e != root; e = quorvel_element_parent(e))
    if (QuorvelElement *sibling = quorvel_element_next_sibling_any(e)) return sibling;
  return nullptr;
}

// The constraint set of each expanded name, remembered by the pointers of
// the name and namespace: documents that share one string per name answer
// repeated names without comparing bytes; equal pointers always hold equal
// names.
class SetMemo {
 public:
  const XsdIdentityConstraintSet *find(const QuorvelXsd *xsd, const char *local, const char *ns) {
    Slot &slot = slots_[(reinterpret_cast<uintptr_t>(local) >> 3) % kSlots];
    if (slot.name != local || slot.ns != ns) slot = Slot{local, ns, xsd_identity_set(xsd, local, ns)};
    return slot.set;
  }

 private:
  static constexpr size_t kSlots = 512;
  struct Slot {
    const char *name = nullptr;  // borrowed from the document
    const char *ns = nullptr;
    const XsdIdentityConstraintSet *set = nullptr;
  };
  Slot slots_[kSlots];
};

// The elements that own constraints, in document order; false when memory
// runs out.
bool owners(const QuorvelXsd *xsd, QuorvelElement *root, qv::GrowableArray<XsdIdentityOwner, 16> &out) {
  SetMemo memo;
  for (QuorvelElement *e = root; e; e = next_in_document(e, root))
    if (const XsdIdentityConstraintSet *set = memo.find(xsd, quorvel_element_name(e), quorvel_element_namespace(e)))
      if (!out.push({e, set})) return false;
  return true;
}

void walk(IdentityRun &ir, const qv::GrowableArray<XsdIdentityOwner, 16> &list, bool keyref_pass) {
  for (size_t i = 0; i < list.size(); ++i) {
    for (const XsdIdentityConstraint *c = list[i].set->constraints; c; c = c->next) {
      if (!c->name || !c->selector) continue;
      if ((c->kind == 2) == keyref_pass) apply(ir, list[i].element, c, keyref_pass);
    }
  }
}

}  // namespace

const XsdIdentityConstraintSet *xsd_identity_set(const QuorvelXsd *xsd, const char *local, const char *ns) {
  for (const XsdIdentityConstraintSet *s = xsd->identity_sets; s; s = s->next)
    if (s->element_name && std::strcmp(s->element_name, local) == 0 &&
        std::strcmp(s->element_ns ? s->element_ns : "", ns ? ns : "") == 0)
      return s;
  return nullptr;
}

void xsd_check_identity(XsdRun *run, QuorvelElement *root) {
  if (!run->xsd->identity_sets) return;
  // The tree walk's list when it met every element, else a walk of its own.
  qv::GrowableArray<XsdIdentityOwner, 16> own;
  if (!run->owners_complete && !owners(run->xsd, root, own)) return;  // no room: memory ran out
  const qv::GrowableArray<XsdIdentityOwner, 16> &list = run->owners_complete ? run->owners : own;
  std::sort(run->unassessed.data(), run->unassessed.data() + run->unassessed.size());
  std::sort(run->any_typed.data(), run->any_typed.data() + run->any_typed.size());
  IdentityRun ir{run, {}, {}, {}};
  walk(ir, list, false);
  walk(ir, list, true);
  // Newest keyref table first.
  for (size_t i = ir.keyrefs.count; i-- > 0;) {
    const Table &refs = ir.keyrefs.items[i];
    const Table *keys = find_table(ir.keys, refs.name);
    if (!keys) continue;
    for (size_t j = 0; j < refs.count; ++j)
      if (!contains(*keys, refs.tuples[j]))
        xsd_report_at(run, refs.tuples[j].selected, "keyref", refs.name, nullptr,
                      "reference does not resolve to any key");
  }
  tables_free(ir.keys);
  tables_free(ir.keyrefs);
}
