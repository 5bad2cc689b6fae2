// Variable sets: growable arrays of named, typed entries searched by exact
// name, and the exported setters callers use to fill them.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "quorvel.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/eval/external_strings.h"
#include "xpath/context/operators.h"
#include "xpath/eval/variable_scope.h"
#include "xpath/values/result.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"

namespace {

constexpr uint64_t kInitialCapacity = 8;
// Sets up to this many entries are scanned; larger ones get the index.
constexpr uint64_t kIndexedFrom = 16;

bool valid_kind(int32_t kind) { return kind >= XPATH_VAR_BOOLEAN && kind <= XPATH_VAR_NODESET; }

uint64_t hash_name(const char *name) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) h = (h ^ *p) * 1099511628211ull;
  return h;
}

bool same_name(const XPathVariableEntry *e, const char *name) {
  return e != nullptr && e->name != nullptr && std::strcmp(e->name, name) == 0;
}

uint64_t scan_for(const QuorvelXPathVariableSet *set, const char *name) {
  for (uint64_t i = 0; i < set->count; ++i)
    if (same_name(set->entries[i], name)) return i;
  return set->count;
}

// The slot that holds the name's place, or the free slot that ends its probe.
uint64_t probe(const QuorvelXPathVariableSet *set, const char *name) {
  uint64_t mask = set->slot_capacity - 1;
  for (uint64_t at = hash_name(name) & mask;; at = (at + 1) & mask) {
    uint64_t v = set->slots[at];
    if (v == 0) return at;
    if (same_name(set->entries[v - 1], name)) return at;
  }
}

uint64_t index_of(const QuorvelXPathVariableSet *set, const char *name) {
  if (set->slots == nullptr) return scan_for(set, name);
  uint64_t v = set->slots[probe(set, name)];
  return v == 0 ? set->count : v - 1;
}

// Files the place of a name that has none yet.
void slot_insert(QuorvelXPathVariableSet *set, uint64_t index) {
  const char *name = set->entries[index]->name;
  if (name == nullptr) return;
  uint64_t mask = set->slot_capacity - 1;
  uint64_t at = hash_name(name) & mask;
  while (set->slots[at] != 0) {
    if (same_name(set->entries[set->slots[at] - 1], name)) return;  // the first of that name stays
    at = (at + 1) & mask;
  }
  ++set->slot_used;
  set->slots[at] = index + 1;
}

// Builds the index afresh for the entries there are; without memory the
// set is scanned instead.
void rebuild_index(QuorvelXPathVariableSet *set) {
  qv::rt_free(set->slots);
  set->slots = nullptr;
  set->slot_capacity = 0;
  set->slot_used = 0;
  if (set->count < kIndexedFrom) return;
  uint64_t capacity = 64;
  while (capacity < set->count * 4) capacity *= 2;
  set->slots = static_cast<uint64_t *>(qv::rt_calloc(capacity, sizeof(uint64_t)));
  if (set->slots == nullptr) return;
  set->slot_capacity = capacity;
  for (uint64_t i = 0; i < set->count; ++i) slot_insert(set, i);
}

// Records the entry just appended at the end.
void index_appended(QuorvelXPathVariableSet *set) {
  if (set->slots == nullptr || (set->slot_used + 1) * 2 > set->slot_capacity) {
    if (set->count >= kIndexedFrom) rebuild_index(set);
    return;
  }
  slot_insert(set, set->count - 1);
}

// Takes the place of the last entry out of the index, if it holds one (a
// later entry of a name already there has none). Places are filed in the
// order of the entries, so no probe for an earlier entry passes the last
// one's place: clearing it breaks no run.
void slot_erase_last(QuorvelXPathVariableSet *set) {
  const uint64_t last = set->count;  // the last entry's place, as the slots hold it
  const uint64_t mask = set->slot_capacity - 1;
  for (uint64_t at = hash_name(set->entries[last - 1]->name) & mask; set->slots[at] != 0; at = (at + 1) & mask) {
    if (set->slots[at] != last) continue;
    set->slots[at] = 0;
    --set->slot_used;
    return;
  }
}

// Takes the entry at the index out of the array, keeping the order. The
// last one (a scope ending) leaves the index by itself; before it, the
// places after it move and the index is built again.
XPathVariableEntry *take_at(QuorvelXPathVariableSet *set, uint64_t index) {
  XPathVariableEntry *entry = set->entries[index];
  if (index + 1 == set->count && set->slots != nullptr && entry->name != nullptr) {
    slot_erase_last(set);
    --set->count;
    return entry;
  }
  std::memmove(set->entries + index, set->entries + index + 1, (set->count - index - 1) * sizeof *set->entries);
  --set->count;
  rebuild_index(set);
  return entry;
}

// The entry a public setter writes: -4 for NULL arguments, -1 for an empty
// name, a clash of kinds or no memory (through *status).
XPathVariableEntry *setter_entry(QuorvelXPathVariableSet *set, const char *name, int32_t kind, int *status) {
  if (set == nullptr || name == nullptr) {
    *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  XPathVariableEntry *entry = xpath_variable_set_add(set, name, kind);
  *status = entry != nullptr ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
  return entry;
}

}  // namespace

XPathVariableEntry *xpath_variable_new(const char *name, int32_t kind) {
  if (name == nullptr || name[0] == '\0' || !valid_kind(kind)) return nullptr;
  auto *entry = static_cast<XPathVariableEntry *>(qv::rt_calloc(1, sizeof(XPathVariableEntry)));
  if (entry == nullptr) return nullptr;
  entry->kind = kind;
  entry->name = qv::rt_strdup(name);
  if (kind == XPATH_VAR_NUMBER) entry->value.number = std::nan("");
  if (kind == XPATH_VAR_STRING) entry->value.string = qv::rt_strdup("");
  if (entry->name == nullptr || (kind == XPATH_VAR_STRING && entry->value.string == nullptr)) {
    xpath_variable_free(entry);
    return nullptr;
  }
  return entry;
}

void xpath_variable_free(XPathVariableEntry *entry) {
  if (entry == nullptr) return;
  if (entry->kind == XPATH_VAR_STRING) qv::rt_free(entry->value.string);
  if (entry->kind == XPATH_VAR_NODESET && entry->value.nodes != nullptr) xpath_nodeset_free(entry->value.nodes);
  qv::rt_free(entry->name);
  qv::rt_free(entry);
}

int xpath_variable_set_string(XPathVariableEntry *entry, const char *text) {
  if (entry == nullptr || entry->kind != XPATH_VAR_STRING) return 0;
  char *copy = qv::rt_strdup(text != nullptr ? text : "");
  if (copy == nullptr) return 0;
  qv::rt_free(entry->value.string);
  entry->value.string = copy;
  return 1;
}

QuorvelXPathVariableSet *xpath_variable_set_new() {
  auto *set = static_cast<QuorvelXPathVariableSet *>(qv::rt_calloc(1, sizeof(QuorvelXPathVariableSet)));
  if (set == nullptr) return nullptr;
  set->entries = static_cast<XPathVariableEntry **>(qv::rt_calloc(kInitialCapacity, sizeof(XPathVariableEntry *)));
  if (set->entries == nullptr) {
    qv::rt_free(set);
    return nullptr;
  }
  set->capacity = kInitialCapacity;
  return set;
}

void xpath_variable_set_clear(QuorvelXPathVariableSet *set) {
  if (set == nullptr) return;
  for (uint64_t i = 0; i < set->count; ++i) xpath_variable_free(set->entries[i]);
  set->count = 0;
  rebuild_index(set);
}

void xpath_variable_set_free(QuorvelXPathVariableSet *set) {
  if (set == nullptr) return;
  xpath_variable_set_clear(set);
  qv::rt_free(set->entries);
  qv::rt_free(set);
}

bool xpath_variable_set_attach(QuorvelXPathVariableSet *set, XPathVariableEntry *entry) {
  if (set == nullptr || entry == nullptr) return false;
  if (set->count == set->capacity) {
    uint64_t capacity = set->capacity == 0 ? kInitialCapacity : set->capacity * 2;
    void *grown = qv::rt_realloc(set->entries, capacity * sizeof(XPathVariableEntry *));
    if (grown == nullptr) return false;
    set->entries = static_cast<XPathVariableEntry **>(grown);
    set->capacity = capacity;
  }
  set->entries[set->count++] = entry;
  index_appended(set);
  return true;
}

XPathVariableEntry *xpath_variable_set_add(QuorvelXPathVariableSet *set, const char *name, int32_t kind) {
  if (set == nullptr || name == nullptr || name[0] == '\0' || !valid_kind(kind)) return nullptr;
  uint64_t at = index_of(set, name);
  if (at < set->count) return set->entries[at]->kind == kind ? set->entries[at] : nullptr;
  XPathVariableEntry *entry = xpath_variable_new(name, kind);
  if (entry != nullptr && !xpath_variable_set_attach(set, entry)) {
    xpath_variable_free(entry);
    return nullptr;
  }
  return entry;
}

XPathVariableEntry *xpath_variable_set_get(const QuorvelXPathVariableSet *set, const char *name) {
  if (name == nullptr) return nullptr;
  for (const QuorvelXPathVariableSet *s = set; s != nullptr; s = s->fallback) {
    uint64_t i = index_of(s, name);
    if (i < s->count) return s->entries[i];
  }
  for (; set != nullptr; set = set->fallback)
    if (set->resolve != nullptr)
      if (XPathVariableEntry *entry = set->resolve(set->resolve_data, name)) return entry;
  return nullptr;
}

uint64_t xpath_variable_set_find(const QuorvelXPathVariableSet *set, const char *name) {
  if (set == nullptr) return 0;
  return name != nullptr ? index_of(set, name) : set->count;
}

XPathVariableEntry *xpath_variable_set_swap(QuorvelXPathVariableSet *set, uint64_t index, XPathVariableEntry *entry) {
  XPathVariableEntry *old = set->entries[index];
  set->entries[index] = entry;
  return old;
}

XPathVariableEntry *xpath_variable_set_detach(QuorvelXPathVariableSet *set, const char *name) {
  if (set == nullptr || name == nullptr) return nullptr;
  uint64_t i = index_of(set, name);
  return i < set->count ? take_at(set, i) : nullptr;
}

int xpath_variable_set_remove(QuorvelXPathVariableSet *set, const char *name) {
  XPathVariableEntry *entry = xpath_variable_set_detach(set, name);
  if (entry == nullptr) return 0;
  xpath_variable_free(entry);
  return 1;
}

extern "C" QuorvelXPathVariableSet *quorvel_xpath_variable_set_new(void) { return xpath_variable_set_new(); }

extern "C" void quorvel_xpath_variable_set_free(QuorvelXPathVariableSet *set) { xpath_variable_set_free(set); }

extern "C" QuorvelStatus quorvel_xpath_variable_set_boolean(QuorvelXPathVariableSet *set, const char *name, int value) {
  int status;
  if (XPathVariableEntry *entry = setter_entry(set, name, XPATH_VAR_BOOLEAN, &status))
    entry->value.boolean = value != 0 ? 1 : 0;
  return status;
}

extern "C" QuorvelStatus quorvel_xpath_variable_set_number(QuorvelXPathVariableSet *set, const char *name, double value) {
  int status;
  if (XPathVariableEntry *entry = setter_entry(set, name, XPATH_VAR_NUMBER, &status)) {
    entry->value.number = value;
    entry->double_typed = 1;
  }
  return status;
}

extern "C" QuorvelStatus quorvel_xpath_variable_set_integer(QuorvelXPathVariableSet *set, const char *name,
                                                            int64_t value) {
  if (set == nullptr || name == nullptr) return QUORVEL_ERROR_NULL;
  // An xs:integer is held as other typed atomics are: a one-item sequence.
  QuorvelXPathResult *number = xpath_number_result(static_cast<double>(value));
  if (number == nullptr) return QUORVEL_ERROR_MEMORY;
  number->integer_flag = 1;
  number->exact_integer = value;
  number->type_name = xq_atomic_type_stable("xs:integer");
  XPathNodeArray *item = xpath_typed_atomic_set(number);
  xpath_result_free(number);
  if (item == nullptr) return QUORVEL_ERROR_MEMORY;
  int status;
  XPathVariableEntry *entry = setter_entry(set, name, XPATH_VAR_NODESET, &status);
  if (entry == nullptr) {
    xpath_nodeset_free(item);
    return status;
  }
  if (entry->value.nodes != nullptr) xpath_nodeset_free(entry->value.nodes);
  entry->value.nodes = item;
  return QUORVEL_OK;
}

extern "C" QuorvelStatus quorvel_xpath_variable_set_string(QuorvelXPathVariableSet *set, const char *name, const char *text) {
  if (set != nullptr && name != nullptr && !xpath_external_string_ok(text, "string variable", name))
    return QUORVEL_ERROR_INVALID;
  int status;
  XPathVariableEntry *entry = setter_entry(set, name, XPATH_VAR_STRING, &status);
  if (entry != nullptr && !xpath_variable_set_string(entry, text)) return QUORVEL_ERROR_MEMORY;
  return status;
}
