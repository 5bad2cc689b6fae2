// The DTD model: declaration tables living in a pool.
//
// A DTD records what its declarations say; it checks nothing against
// anything. Every record and string below lives in the DTD's pool, except
// the `defaulted` list, which is a heap array released by dtd_release (and
// so by quorvel_dtd_free and by the free of the document owning the DTD).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/document_dtd.h"
#include "quorvel.h"

struct QuorvelPool;
struct PoolHashTable;
struct DtdAttributeDeclaration;

struct QuorvelDtd {
  QuorvelPool *pool;
  PoolHashTable *entities;      // general entities by name, parameter entities by '%' + name
  PoolHashTable *elements;
  PoolHashTable *notations;
  PoolHashTable *attributes;    // by element name '.' attribute name (see DtdAttributeDeclaration)
  uint64_t entity_count;
  uint64_t element_count;
  uint64_t notation_count;
  uint64_t attribute_count;
  DtdAttributeDeclaration **defaulted;  // heap array: declarations with a default value, in order
  uint64_t defaulted_count;
  int32_t owns_pool;
  int32_t malformed;
  QuorvelDtdPeLoader pe_loader;
  void *pe_loader_data;
  uint64_t defaulted_capacity;  // slots of the defaulted array
  int32_t out_of_memory;        // a declaration was lost for want of memory (malformed is set too)
  const char *declaring_base;   // while reading: the location of the external text being read, or NULL
  struct DtdUnreadText *unread; // external texts the loader could not give, latest first (pool records)
  uint64_t unread_count;
  const char *repeated_element; // the first element type declared more than once, or NULL
};

// An external DTD subset or parameter entity whose text the loader did not
// give: its location, for a warning.
struct DtdUnreadText {
  DtdUnreadText *next;
  char *location;
};

// Marks the DTD as having lost a declaration for want of memory: a document
// parser fails rather than go on without it.
inline void dtd_mark_out_of_memory(QuorvelDtd *dtd) {
  dtd->malformed = 1;
  dtd->out_of_memory = 1;
}

inline constexpr int32_t kDtdEntityInternal = 0;
inline constexpr int32_t kDtdEntityExternal = 1;

struct DtdEntityDeclaration {
  char *name;                   // '%' + name for a parameter entity
  int32_t kind;                 // kDtdEntityInternal or kDtdEntityExternal
  char *replacement;            // internal entities, as written, unexpanded
  char *system_id;
  char *public_id;
  char *notation;               // NDATA
  char *location;               // system_id resolved against the external text that declares it; NULL: as written
};

// Where an external entity's text is: its system identifier resolved
// against the base of the external text holding its declaration (XML 1.0
// section 4.2.2), so relative to the document; as written when declared in
// the document's own subset.
inline const char *dtd_entity_location(const DtdEntityDeclaration *entity) {
  return entity->location != nullptr ? entity->location : entity->system_id;
}

enum DtdContentKind : int32_t {
  kDtdContentEmpty = 0,
  kDtdContentAny = 1,
  kDtdContentMixed = 2,         // the model mentions #PCDATA
  kDtdContentElements = 3,
};

struct DtdElementDeclaration {
  char *name;
  int32_t content_kind;         // DtdContentKind
  char *content_model;          // '(' through the matching ')' and one of "?*+"; NULL for EMPTY, ANY
};

struct DtdNotationDeclaration {
  char *name;
  char *public_id;
  char *system_id;
};

enum DtdDefaultKind : int32_t {
  kDtdDefaultRequired = 0,
  kDtdDefaultImplied = 1,
  kDtdDefaultFixed = 2,
  kDtdDefaultValue = 3,
};

// Names may contain '.', so two declarations can share one table key
// ("a.b" + "c" and "a" + "b.c"): the table holds the first declaration made
// under a key and the others follow it on `same_key`. Readers of the table
// compare element_name and attribute_name, never the key.
struct DtdAttributeDeclaration {
  char *element_name;
  char *attribute_name;
  const char *type;             // static "CDATA" until a type is read; enumerations without parentheses
  int32_t default_kind;         // DtdDefaultKind
  char *default_value;          // as written between the quotes, or NULL
  DtdAttributeDeclaration *same_key;
  const char *allowed;          // an enumeration or type NOTATION: the names between the parentheses; else NULL
};

// ---- Tables ---------------------------------------------------------------
// (creating, entity lookup and release: core/records/document_dtd.h)

// A pool record for an entity named by the bytes (with '%' in front for a
// parameter entity), every other field zero; NULL for an empty name or no
// memory.
DtdEntityDeclaration *dtd_entity_decl_create_pooled(std::string_view name, bool parameter, QuorvelPool *pool);
// A pool record with pool copies of both names, type "CDATA", default kind
// implied and no value; NULL for an empty name or no memory.
DtdAttributeDeclaration *dtd_attribute_decl_create_pooled(std::string_view element, std::string_view attribute,
                                                          QuorvelPool *pool);

// Adding declarations: 1 added (its count goes up by one); 0 for NULL
// arguments, a NULL name, a name (or element/attribute pair) already
// declared (the first declaration wins, as in XML) or no memory. An
// attribute with kind fixed or default and a non-empty value is also
// appended to the defaulted list; when that list cannot grow the attribute
// is not added at all (0), so a declaration is never half recorded.
int ttdtd_add_entity(QuorvelDtd *dtd, DtdEntityDeclaration *declaration);
int ttdtd_add_element(QuorvelDtd *dtd, DtdElementDeclaration *declaration);
int ttdtd_add_notation(QuorvelDtd *dtd, DtdNotationDeclaration *declaration);
int ttdtd_add_attribute(QuorvelDtd *dtd, DtdAttributeDeclaration *declaration);

// The declaration for exactly this element/attribute pair, or NULL (also
// for NULL arguments or no memory for the key).
DtdAttributeDeclaration *ttdtd_lookup_attribute(const QuorvelDtd *dtd, const char *element, const char *attribute);
// The same for pairs given by their bytes.
DtdAttributeDeclaration *dtd_lookup_attribute_view(const QuorvelDtd *dtd, std::string_view element,
                                                   std::string_view attribute);
// Element, notation and entity declarations by name ('%' + name for a
// parameter entity); NULL when undeclared.
DtdElementDeclaration *dtd_lookup_element(const QuorvelDtd *dtd, std::string_view name);
DtdNotationDeclaration *dtd_lookup_notation(const QuorvelDtd *dtd, std::string_view name);
DtdEntityDeclaration *dtd_lookup_entity_declaration(const QuorvelDtd *dtd, std::string_view name);
// The predefined entities (bit i for the i-th of lt, gt, amp, apos, quot)
// the DTD declares other than XML 1.0 §4.6 asks: external, or lt and amp
// not as a reference to their own character. Their built-in meaning
// stands; such a declaration is an error, not a fatal error.
unsigned dtd_misdeclared_predefined(const QuorvelDtd *dtd);

// The same lookup for a name given by its bytes (not NUL-terminated).
const char *dtd_lookup_entity_view(const QuorvelDtd *dtd, const char *name, size_t name_length);
// Declares an internal general entity (the first declaration wins, as in
// XML); 0 on success, -1 for NULL arguments or no memory.
int dtd_add_internal_entity(QuorvelDtd *dtd, const char *name, size_t name_length, const char *text,
                            size_t text_length);

// ---- Reading declarations -------------------------------------------------

// Parameter-entity references are expanded while fewer than this many
// expansions enclose them (a declaration with references substituted counts
// as one); a reference nested deeper is not expanded and sets the
// malformed flag. Successive references do not nest: any number of them
// takes effect.
inline constexpr int kDtdParameterEntityNestingLimit = 16;

// Reads the declarations of text (len bytes, no terminator needed) into the
// DTD with `level` parameter-entity expansions already around it. Never
// stops at a malformed declaration: it sets dtd->malformed and goes on
// after it. Parameter-entity text inserted by one call may total at most
// entity_expansion_limit(len) bytes (parser/entity_decode.h); beyond that
// the reading stops, the malformed flag is set and "Parameter entity
// expansion exceeds the limit of N bytes" is left as the thread's last
// error.
void dtd_parse_into(QuorvelDtd *dtd, const char *text, size_t len, int level, const char *base = nullptr);
// Notes that the loader gave no text for the external text at `location`.
void dtd_note_unread(QuorvelDtd *dtd, const char *location);

// ---- Attribute defaults ----------------------------------------------------

// Gives every element of the document's tree the attributes its DTD
// declares with a default value (fixed or default kind) that the element
// does not carry yet under that full name. Declarations match by the
// element's local name; the value is set with its references expanded by
// the DTD (as written when that fails); defaults for namespace declarations
// ("xmlns", "xmlns:p") make no attribute. The whole tree is walked,
// iteratively. QUORVEL_OK, also when there is no DTD, root or default;
// QUORVEL_ERROR_NULL for a NULL document; QUORVEL_ERROR_MEMORY when an
// attribute could not be set (the others are set).
QuorvelStatus quorvel_dtd_apply_attribute_defaults(QuorvelDocument *document);
