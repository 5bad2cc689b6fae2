// DTD-aware entity decoding: plain decoding (core/text/entity_decode.h) that
// also expands the general entities a DTD declares, nested up to ten levels
// deep, and refuses expansions that grow beyond kEntityExpansionMinLimit or
// kEntityExpansionInputFactor times the input length, whichever is larger.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/entity_decode.h"
#include "core/records/node_records.h"

struct QuorvelPool;
struct QuorvelDtd;

// As quorvel_decode_entities_view, with the DTD's internal general entities
// expanded; a NULL dtd makes it the plain decoder. Also NULL for an entity
// that refers to itself (directly or through others) and for an expansion
// beyond the size limit, which leaves "Entity expansion exceeds the limit of
// N bytes" in the thread's last error.
char *quorvel_decode_entities_view_with_dtd(const QuorvelStringView *view, const QuorvelDtd *dtd,
                                            QuorvelPool *pool);

// Why an attribute value's references were refused: an entity whose
// replacement text holds '<', or one that refers to itself.
struct EntityRefusal {
  bool refused;
  char message[160];
};

// As quorvel_decode_entities_view_with_dtd, for a parser that bounds the
// expansions of a whole document: the expansion may use at most *budget
// bytes of work, which are then taken from *budget. *over_budget is set
// (and NULL returned) when it would need more; *out_of_memory (when given)
// is set when the NULL comes from a failed allocation. With `refusal` the
// text is an attribute value: a '<' in an entity's replacement text and an
// entity that refers to itself are refused (NULL, with refusal filled in).
char *quorvel_decode_entities_view_budgeted(const QuorvelStringView *view, const QuorvelDtd *dtd, QuorvelPool *pool,
                                            uint64_t *budget, bool *over_budget, bool *out_of_memory,
                                            EntityRefusal *refusal);

// Expansion limits: the work of one expansion (bytes read from the text and
// the replacement texts plus bytes inserted unexpanded, never less than the
// expanded size) may not exceed the larger of 10 MiB and ten times the
// input length.
inline constexpr uint64_t kEntityExpansionMinLimit = uint64_t{10} << 20;
inline constexpr uint64_t kEntityExpansionInputFactor = 10;
uint64_t entity_expansion_limit(uint64_t input_length);

// Entities nested deeper than this are inserted as written.
inline constexpr int kEntityNestingLimit = 10;

struct EntityNameEntry {
  const char *name;             // not NUL-terminated
  size_t name_length;
  const char *resume;           // where the enclosing text continues
};

// The names of the entities being expanded, innermost last, together with
// the settings of one expansion: start with count 0 and fill in strict and
// limit. At most kEntityNestingLimit names are ever on it, so it needs no
// heap memory.
struct EntityNameStack {
  EntityNameEntry entries[kEntityNestingLimit];
  int count;
  bool strict;                  // the thread's strict mode, read once
  uint64_t limit;               // see entity_expansion_limit
  mutable bool limit_hit;       // set when an expansion ran past the limit
  mutable bool out_of_memory;   // set when an expansion failed for want of memory
  mutable uint64_t work;        // bytes charged by the last complete walk
  EntityRefusal *refusal;       // attribute values: where a refusal is told, else NULL
};

// Expands the NUL-terminated text into a heap string (caller frees with
// quorvel_free_string) and stores its length; NULL on failure or when a
// non-empty text expands to nothing.
char *expand_entity_references(const QuorvelDtd *dtd, const char *text, EntityNameStack *stack,
                               size_t *out_length);

// The length of the expansion of text, 0 on failure.
uint64_t calculate_expanded_length(const QuorvelDtd *dtd, const char *text, EntityNameStack *stack);
