// The DTD record and its entity table.
#include <cstring>
#include <string_view>

#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "core/text/predefined_entities.h"

namespace {

// Creates the DTD record inside a caller's pool and keeps its entity table, where general and
// parameter entities live side by side, told apart by a leading '%' in the stored name.
// Declarations are carved from the pool, filled in and then added; the first one of a name stays.
// Looking up a replacement tries the predefined entities before the table, so a declaration in the
// DTD cannot override them there.
inline constexpr size_t kEntityBuckets = 128;
inline constexpr size_t kElementBuckets = 64;
inline constexpr size_t kNotationBuckets = 32;
inline constexpr size_t kAttributeBuckets = 128;

}  // namespace

QuorvelDtd *quorvel_dtd_create(QuorvelPool *pool) {
  if (!pool) return nullptr;
  auto *dtd = static_cast<QuorvelDtd *>(quorvel_pool_alloc(pool, sizeof(QuorvelDtd)));
  if (!dtd) return nullptr;
  // Zeroing gives the counts, the defaulted list and the list of unread texts their empty state,
  // which the adding functions build on.
  std::memset(dtd, 0, sizeof *dtd);
  dtd->pool = pool;
  dtd->entities = quorvel_hash_table_create(kEntityBuckets, pool);
  dtd->elements = quorvel_hash_table_create(kElementBuckets, pool);
  dtd->notations = quorvel_hash_table_create(kNotationBuckets, pool);
  dtd->attributes = quorvel_hash_table_create(kAttributeBuckets, pool);
  // Whatever was carved stays with the pool, which releases it.
  if (!dtd->entities || !dtd->elements || !dtd->notations || !dtd->attributes) return nullptr;
  // The pool is the caller's, so dtd_release leaves it alone as long as this stays 0.
  dtd->owns_pool = 0;
  return dtd;
}

const char *dtd_lookup_entity_view(const QuorvelDtd *dtd, const char *name, size_t name_length) {
  if (!name) return nullptr;
  // Predefined names resolve even when there is no DTD.
  if (const char *predefined = qv::predefined_entity_replacement(std::string_view(name, name_length)))
    return predefined;
  // Parameter entities share the table under '%' + name; a general entity
  // reference never reaches them.
  if (!dtd || !dtd->entities || name_length == 0 || name[0] == '%') return nullptr;
  const auto *declaration =
      static_cast<const DtdEntityDeclaration *>(quorvel_hash_table_get(dtd->entities, name, name_length));
  // A declaration of another kind gives null, just like an unknown name;
  // dtd_lookup_entity_declaration can tell the two apart.
  if (!declaration || declaration->kind != 0) return nullptr;
  return declaration->replacement;
}

const char *quorvel_dtd_lookup_entity(const QuorvelDtd *dtd, const char *name) {
  return name ? dtd_lookup_entity_view(dtd, name, std::strlen(name)) : nullptr;
}

DtdEntityDeclaration *dtd_entity_decl_create_pooled(std::string_view name, bool parameter, QuorvelPool *pool) {
  if (!pool || name.empty()) return nullptr;
  // A parameter entity x is stored as "%x" with length 2, a general one as "x" with length 1.
  const size_t stored_length = name.size() + (parameter ? 1 : 0);
  char *stored_name = nullptr;
  auto *declaration = static_cast<DtdEntityDeclaration *>(
      quorvel_pool_alloc_node_with_content(pool, sizeof(DtdEntityDeclaration), stored_length, &stored_name));
  if (!declaration) return nullptr;
  char *cursor = stored_name;
  if (parameter) *cursor++ = '%';
  std::memcpy(cursor, name.data(), name.size());
  stored_name[stored_length] = '\0';
  *declaration = {stored_name, kDtdEntityInternal, nullptr, nullptr, nullptr, nullptr, nullptr};
  return declaration;
}

void dtd_note_unread(QuorvelDtd *dtd, const char *location) {
  if (!dtd || !location) return;
  auto *note = static_cast<DtdUnreadText *>(quorvel_pool_alloc(dtd->pool, sizeof(DtdUnreadText)));
  char *copy = note ? quorvel_pool_strndup(dtd->pool, location, std::strlen(location)) : nullptr;
  if (!copy) return;  // the warning is lost, not the declarations
  *note = {dtd->unread, copy};
  // Notes are put in front, so the list runs from newest to oldest.
  dtd->unread = note;
  ++dtd->unread_count;
}

// Takes the name as stored, so a parameter entity is found only with its '%'. Entities of either
// kind are returned.
DtdEntityDeclaration *dtd_lookup_entity_declaration(const QuorvelDtd *dtd, std::string_view name) {
  if (!dtd || !dtd->entities) return nullptr;
  return static_cast<DtdEntityDeclaration *>(quorvel_hash_table_get(dtd->entities, name.data(), name.size()));
}

int ttdtd_add_entity(QuorvelDtd *dtd, DtdEntityDeclaration *declaration) {
  if (!dtd || !dtd->pool || !dtd->entities || !declaration || !declaration->name) return 0;
  const size_t length = std::strlen(declaration->name);
  if (length == 0 || quorvel_hash_table_get(dtd->entities, declaration->name, length)) return 0;
  if (!quorvel_hash_table_set(dtd->entities, declaration->name, length, declaration, dtd->pool)) return 0;
  ++dtd->entity_count;
  return 1;
}

// Returns 0 both when the entity is added and when the name is already taken, and -1 on bad
// arguments or failure. This differs from ttdtd_add_entity, where 1 means added and 0 means not.
int dtd_add_internal_entity(QuorvelDtd *dtd, const char *name, size_t name_length, const char *text,
                            size_t text_length) {
  if (!dtd || !dtd->pool || !dtd->entities || !name || name_length == 0 || !text) return -1;
  if (quorvel_hash_table_get(dtd->entities, name, name_length)) return 0;  // the first one wins
  DtdEntityDeclaration *declaration =
      dtd_entity_decl_create_pooled(std::string_view(name, name_length), false, dtd->pool);
  if (!declaration) return -1;
  declaration->replacement = quorvel_pool_strndup(dtd->pool, text, text_length);
  if (!declaration->replacement) return -1;
  return ttdtd_add_entity(dtd, declaration) ? 0 : -1;
}
