// The DTD model: declaration tables living in a pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct QuorvelPool;
struct PoolHashTable;
struct DtdAttributeDeclaration;

typedef char *(*QuorvelDtdPeLoader)(void *user_data, const char *system_id, size_t *length, QuorvelDtd *dtd);

struct QuorvelDtd {
  QuorvelPool *pool;
  PoolHashTable *entities;      // general entities by name, parameter entities by '%' + name
  PoolHashTable *elements;
  PoolHashTable *notations;
  PoolHashTable *attributes;    // by element name '.' attribute name
  uint64_t entity_count;
  uint64_t element_count;
  uint64_t notation_count;
  uint64_t attribute_count;
  DtdAttributeDeclaration **defaulted;
  uint64_t defaulted_count;
  int32_t owns_pool;
  int32_t malformed;
  QuorvelDtdPeLoader pe_loader;
  void *pe_loader_data;
};

struct DtdEntityDeclaration {
  char *name;                   // '%' + name for a parameter entity
  int32_t kind;                 // 0 internal, 1 external
  char *replacement;            // internal entities, as written, unexpanded
  char *system_id;
  char *public_id;
  char *notation;               // NDATA
};

// New empty DTD in the pool (owns_pool 0); NULL for a NULL pool or when a
// table cannot be made.
QuorvelDtd *quorvel_dtd_create(QuorvelPool *pool);
// Predefined entities first (also without a DTD), then internal general
// entities declared under exactly that name.
const char *quorvel_dtd_lookup_entity(const QuorvelDtd *dtd, const char *name);
// The same lookup for a name given by its bytes (not NUL-terminated).
const char *dtd_lookup_entity_view(const QuorvelDtd *dtd, const char *name, size_t name_length);
// Declares an internal general entity (the first declaration wins, as in
// XML); 0 on success, -1 for NULL arguments or no memory.
int dtd_add_internal_entity(QuorvelDtd *dtd, const char *name, size_t name_length, const char *text,
                            size_t text_length);
