// The element, notation and attribute tables of a DTD, the list of
// attribute declarations with defaults, and the release of a DTD.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"

namespace {

// Fills and searches the element, notation and attribute tables of a DTD, keeping the first
// declaration of a name and refusing later ones. Elements and notations are keyed by name.
// Attributes use a joined key that two different pairs can share, so records with one key form a
// chain, walked by comparing both names. An attribute declaration with a default is also appended
// to a heap list, in order of addition. Records are kept by pointer and must live as long as the
// DTD; release frees the list, and the pool only when the DTD owns it.
inline constexpr size_t kInitialDefaultedCapacity = 8;
// Keys up to this size are built on the stack.
inline constexpr size_t kInlineKeySize = 256;

// Adds a record to a table under its name unless the name is taken.
int add_named(QuorvelDtd *dtd, PoolHashTable *table, const char *name, void *record, uint64_t *count) {
  if (!dtd || !dtd->pool || !table || !record || !name) return 0;
  const size_t length = std::strlen(name);
  // A taken name gives 0, the same result as bad arguments or a failed insertion. The count moves
  // only once the record is in the table.
  if (length == 0 || quorvel_hash_table_get(table, name, length)) return 0;
  if (!quorvel_hash_table_set(table, name, length, record, dtd->pool)) return 0;
  ++*count;
  return 1;
}

// The key "element.attribute" of an attribute declaration, built in
// `inline_key` when it fits, else on the heap (the caller releases it when
// it differs from inline_key). NULL when no memory.
char *attribute_key(std::string_view element, std::string_view attribute, char *inline_key, size_t *length) {
  // The 2 stands for the dot and the terminator, so that neither the length nor the allocation
  // size below can wrap around.
  if (element.size() > SIZE_MAX - 2 - attribute.size()) return nullptr;
  *length = element.size() + 1 + attribute.size();
  // A key of 255 bytes still fits the 256-byte stack buffer with its terminator; one of 256 goes
  // to the heap.
  char *key = *length < kInlineKeySize ? inline_key : static_cast<char *>(qv::rt_alloc(*length + 1));
  if (!key) return nullptr;
  std::memcpy(key, element.data(), element.size());
  key[element.size()] = '.';
  std::memcpy(key + element.size() + 1, attribute.data(), attribute.size());
  key[*length] = '\0';
  return key;
}

// The key alone does not identify a pair, because names may contain dots: element a.b with
// attribute c and element a with attribute b.c both give "a.b.c".
bool names_equal(const DtdAttributeDeclaration *declaration, std::string_view element, std::string_view attribute) {
  return declaration->element_name == element && declaration->attribute_name == attribute;
}

// Room for one more entry in the defaulted list.
bool reserve_defaulted(QuorvelDtd *dtd) {
  if (dtd->defaulted_count < dtd->defaulted_capacity) return true;
  // Capacity goes 8, 16, 32. On failure the list, its count and its capacity are left as they
  // were.
  const uint64_t capacity = dtd->defaulted_capacity ? dtd->defaulted_capacity * 2 : kInitialDefaultedCapacity;
  if (capacity > SIZE_MAX / sizeof(DtdAttributeDeclaration *)) return false;
  void *grown = qv::rt_realloc(dtd->defaulted, static_cast<size_t>(capacity) * sizeof(DtdAttributeDeclaration *));
  if (!grown) return false;
  dtd->defaulted = static_cast<DtdAttributeDeclaration **>(grown);
  dtd->defaulted_capacity = capacity;
  return true;
}

// A fixed or plain default whose value is null does not count, so such a declaration enters the
// table but not the defaulted list.
bool has_default(const DtdAttributeDeclaration *declaration) {
  return (declaration->default_kind == kDtdDefaultFixed || declaration->default_kind == kDtdDefaultValue) &&
         declaration->default_value != nullptr;
}

}  // namespace

int ttdtd_add_element(QuorvelDtd *dtd, DtdElementDeclaration *declaration) {
  if (!dtd || !declaration) return 0;
  return add_named(dtd, dtd->elements, declaration->name, declaration, &dtd->element_count);
}

int ttdtd_add_notation(QuorvelDtd *dtd, DtdNotationDeclaration *declaration) {
  if (!dtd || !declaration) return 0;
  return add_named(dtd, dtd->notations, declaration->name, declaration, &dtd->notation_count);
}

DtdElementDeclaration *dtd_lookup_element(const QuorvelDtd *dtd, std::string_view name) {
  if (!dtd || !dtd->elements) return nullptr;
  return static_cast<DtdElementDeclaration *>(quorvel_hash_table_get(dtd->elements, name.data(), name.size()));
}

DtdNotationDeclaration *dtd_lookup_notation(const QuorvelDtd *dtd, std::string_view name) {
  if (!dtd || !dtd->notations) return nullptr;
  return static_cast<DtdNotationDeclaration *>(quorvel_hash_table_get(dtd->notations, name.data(), name.size()));
}

// Both names are copied into the pool, and the record starts as an implied CDATA attribute without
// a value. Set its default before ttdtd_add_attribute, which looks at it just once to decide
// whether the record joins the defaulted list.
DtdAttributeDeclaration *dtd_attribute_decl_create_pooled(std::string_view element, std::string_view attribute,
                                                          QuorvelPool *pool) {
  if (!pool || element.empty() || attribute.empty()) return nullptr;
  auto *declaration =
      static_cast<DtdAttributeDeclaration *>(quorvel_pool_alloc(pool, sizeof(DtdAttributeDeclaration)));
  if (!declaration) return nullptr;
  char *element_name = quorvel_pool_strndup(pool, element.data(), element.size());
  char *attribute_name = quorvel_pool_strndup(pool, attribute.data(), attribute.size());
  if (!element_name || !attribute_name) return nullptr;
  *declaration = {element_name, attribute_name, "CDATA", kDtdDefaultImplied, nullptr, nullptr, nullptr};
  return declaration;
}

DtdAttributeDeclaration *dtd_lookup_attribute_view(const QuorvelDtd *dtd, std::string_view element,
                                                   std::string_view attribute) {
  if (!dtd || !dtd->attributes || element.empty() || attribute.empty()) return nullptr;
  char inline_key[kInlineKeySize];
  size_t length = 0;
  char *key = attribute_key(element, attribute, inline_key, &length);
  if (!key) return nullptr;
  // The table holds the first record of the chain for this key; the walk after it finds the one
  // whose two names match, or ends at null.
  auto *declaration = static_cast<DtdAttributeDeclaration *>(quorvel_hash_table_get(dtd->attributes, key, length));
  if (key != inline_key) qv::rt_free(key);
  while (declaration && !names_equal(declaration, element, attribute)) declaration = declaration->same_key;
  return declaration;
}

DtdAttributeDeclaration *ttdtd_lookup_attribute(const QuorvelDtd *dtd, const char *element, const char *attribute) {
  if (!element || !attribute) return nullptr;
  return dtd_lookup_attribute_view(dtd, element, attribute);
}

int ttdtd_add_attribute(QuorvelDtd *dtd, DtdAttributeDeclaration *declaration) {
  if (!dtd || !dtd->pool || !dtd->attributes || !declaration || !declaration->element_name ||
      !declaration->attribute_name)
    return 0;
  const std::string_view element = declaration->element_name;
  const std::string_view attribute = declaration->attribute_name;
  if (element.empty() || attribute.empty()) return 0;
  char inline_key[kInlineKeySize];
  size_t length = 0;
  char *key = attribute_key(element, attribute, inline_key, &length);
  if (!key) return 0;
  int added = 0;
  auto *first = static_cast<DtdAttributeDeclaration *>(quorvel_hash_table_get(dtd->attributes, key, length));
  // After the walk last is the tail of the chain, or null when the key is new. The walk stops
  // early when the pair is already declared, and nothing is added.
  DtdAttributeDeclaration *last = first;
  bool declared = first && names_equal(first, element, attribute);
  while (last && last->same_key && !declared) {
    last = last->same_key;
    declared = names_equal(last, element, attribute);
  }
  const bool defaulted = has_default(declaration);
  // Room in the defaulted list is made before the record is linked. The append further down then
  // cannot fail and leave a declaration in the table but missing from the list.
  if (!declared && (!defaulted || reserve_defaulted(dtd))) {
    declaration->same_key = nullptr;
    if (last) {
      last->same_key = declaration;  // another pair spelled with the same key
      added = 1;
    } else {
      added = quorvel_hash_table_set(dtd->attributes, key, length, declaration, dtd->pool);
    }
  }
  if (key != inline_key) qv::rt_free(key);
  if (!added) return 0;
  ++dtd->attribute_count;
  if (defaulted) dtd->defaulted[dtd->defaulted_count++] = declaration;
  return 1;
}

void dtd_release(QuorvelDtd *dtd) {
  if (!dtd) return;
  // The list is on the heap, outside the pool, so destroying the pool would not release it. It
  // goes first because dtd itself may vanish with the pool and must not be touched afterwards.
  qv::rt_free(dtd->defaulted);
  dtd->defaulted = nullptr;
  dtd->defaulted_count = dtd->defaulted_capacity = 0;
  if (dtd->owns_pool) quorvel_pool_destroy(dtd->pool);  // the DTD record goes with it
}
