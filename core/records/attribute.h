// Attribute records: the chain of QuorvelAttribute records an element
// carries, the prefix record of a prefixed attribute, the 15-bit name hash,
// value storage with lazy decoding of pending entity references, and the
// chain searches that the getters and setters share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/compact_link.h"
#include "core/records/node_records.h"

struct QuorvelPool;

// Prefix of an attribute whose full name holds ':'; zero-filled when made.
struct AttributePrefixInfo {
  const char *prefix;         // part of the name before its first ':'
  const char *namespace_uri;  // not filled in by this library's constructors
  QuorvelElement *owner;      // element the attribute was created on
};

struct QuorvelAttribute {
  const char *name;           // full name as written, NUL-terminated
  uint64_t name_length;
  union {
    const char *pointer;      // NUL-terminated value
    char bytes[8];            // value stored in place: at most 7 bytes and a NUL
  } value;
  uint64_t value_length;      // bit 63: stored in place; bits 0-62: length
  CompactLink prefix;         // AttributePrefixInfo, 0 when none
  int16_t next;               // next attribute, in 8-byte units; see kLink16Overflow
  uint16_t hash;              // bits 0-14 name hash (0 = not computed); bit 15 pending
};
static_assert(sizeof(QuorvelAttribute) == 40);
static_assert(sizeof(QuorvelAttribute) % 8 == 0, "next links count in 8-byte units");

inline constexpr uint64_t kAttributeValueInPlace = uint64_t{1} << 63;
inline constexpr uint64_t kAttributeLengthMask = kAttributeValueInPlace - 1;
inline constexpr uint16_t kAttributePending = 0x8000;
inline constexpr uint16_t kAttributeHashMask = 0x7FFF;
inline constexpr size_t kAttributeInPlaceMax = 7;
inline constexpr size_t kAttributePrefixMax = 63;
inline constexpr char kXmlNamespaceUri[] = "http://www.w3.org/XML/1998/namespace";
// The namespace of xmlns declarations, which no element or attribute name may have.
inline constexpr char kXmlnsNamespaceUri[] = "http://www.w3.org/2000/xmlns/";

// 15-bit name hash from the 32-bit FNV-1a of the name; never 0.
uint16_t attribute_hash_from_fnv(uint32_t fnv);
uint16_t attribute_name_hash(const char *name, size_t length);

// Chain links.
inline QuorvelAttribute *attribute_first(const QuorvelElement *element) {
  return static_cast<QuorvelAttribute *>(link_decode(element, &element->first_attribute));
}
inline QuorvelAttribute *attribute_next(const QuorvelAttribute *attribute) {
  return static_cast<QuorvelAttribute *>(link16_decode(attribute, &attribute->next));
}
// Store the link to `target` (NULL ends the chain); far targets get an
// overflow entry owned by `owner` (may be NULL). False, with the link
// untouched, when the target cannot be represented.
bool attribute_link_next(QuorvelAttribute *attribute, const QuorvelAttribute *target, QuorvelDocument *owner);
bool attribute_link_first(QuorvelElement *element, const QuorvelAttribute *target, QuorvelDocument *owner);
// The last attribute of the chain, NULL when there is none.
QuorvelAttribute *attribute_last(const QuorvelElement *element);

inline AttributePrefixInfo *attribute_prefix_info(const QuorvelAttribute *attribute) {
  return static_cast<AttributePrefixInfo *>(link_decode(attribute, &attribute->prefix));
}
// Attaches a zero-filled prefix record holding a pool copy of the part of
// the name before its first ':' (the name must hold one). False when memory
// runs out; the attribute is then unchanged.
bool attribute_attach_prefix(QuorvelAttribute *attribute, QuorvelElement *owner, QuorvelPool *pool,
                             QuorvelDocument *doc);

// The full name ("" when missing).
inline const char *attribute_name(const QuorvelAttribute *attribute) {
  return attribute->name ? attribute->name : "";
}

// The value as stored, pending references included; "" when empty.
const char *attribute_stored_value(const QuorvelAttribute *attribute);
inline uint64_t attribute_value_length(const QuorvelAttribute *attribute) {
  return attribute->value_length & kAttributeLengthMask;
}
// Stores the value: NULL as empty, under 8 bytes in place, otherwise a copy
// in the document's name blocks (under 1,024 bytes) or in the pool. Clears
// the pending mark. False, with the attribute unchanged, when no copy can
// be made (neither document nor pool, or no memory).
bool attribute_store_value(QuorvelAttribute *attribute, const char *value, QuorvelDocument *doc,
                           QuorvelPool *pool);
// The value with pending references decoded into the document's pool (once;
// a failed decode leaves the raw value and the mark). "" when empty.
const char *attribute_value(QuorvelAttribute *attribute, QuorvelDocument *doc);
// As attribute_value, with *out_of_memory set when the pending value could
// not be decoded for want of memory.
const char *attribute_value_checked(QuorvelAttribute *attribute, QuorvelDocument *doc, bool *out_of_memory);
// The same with the document of `element` (may be NULL), looked up only when
// the value is pending.
const char *attribute_value_in(QuorvelAttribute *attribute, const QuorvelElement *element);
// As attribute_value_in, with *out_of_memory set when the pending value
// could not be decoded for want of memory (the raw value, references and
// all, is then no answer: writers fail instead of writing it).
const char *attribute_value_in_checked(QuorvelAttribute *attribute, const QuorvelElement *element,
                                       bool *out_of_memory);

// The name hash, computed and stored on first need.
uint16_t attribute_hash_filled(QuorvelAttribute *attribute);
bool attribute_name_is(QuorvelAttribute *attribute, const char *name, size_t length, uint16_t hash);

// Searches of the chain. By full name, prefix included (a length of 0 never
// matches); among attributes without prefix record; and by expanded name
// (namespace URI and local part; a NULL or empty URI selects attributes
// without prefix). The searches fill in missing name hashes on the way.
QuorvelAttribute *attribute_find_full_name(const QuorvelElement *element, const char *name, size_t length);
QuorvelAttribute *attribute_find_unprefixed(const QuorvelElement *element, const char *name, size_t length,
                                            uint16_t hash);
QuorvelAttribute *attribute_find_expanded(const QuorvelElement *element, const char *uri, const char *local,
                                          size_t local_length);

// Namespace URI of a prefixed attribute, resolved from its owner element;
// NULL for none, an empty or "xmlns" prefix, or an unbound prefix.
const char *attribute_namespace(const QuorvelAttribute *attribute);

// Reports a failed lookup on standard error when QUORVEL_DEBUG_ATTR_MISS is
// set (at most 5 reports per process).
void attribute_miss_report(const QuorvelElement *element, const char *needle);

// Drops what the document caches about attribute names and values (the
// element index), after any change of an element's attributes.
void attribute_change_recorded(QuorvelDocument *doc);

// Builder's constructor: appends an attribute made in `pool` without looking
// for an existing one of the same name. The name is interned when the pool
// interns, else copied; the value is copied and, when it holds '&', decoded
// at once (on failure the raw copy stays, marked pending). 0, or -1 for a
// NULL element or name, an empty name, no pool or no memory.
QuorvelStatus quorvel_element_add_attribute(QuorvelElement *element, const char *name, size_t name_length,
                                            const char *value, size_t value_length, QuorvelPool *pool);

// The same, with the value stored exactly as given: no decoding of '&'
// (for builders whose values are already decoded). Name and value are
// copied. `last` may name the element's current last attribute, which saves
// the walk along the chain. The new attribute, or NULL for a NULL element or
// name, an empty name, no pool or no memory (the element is then unchanged).
QuorvelAttribute *quorvel_element_add_attribute_as_given(QuorvelElement *element, const char *name,
                                                         size_t name_length, const char *value,
                                                         size_t value_length, QuorvelPool *pool,
                                                         QuorvelDocument *doc, QuorvelAttribute *last);
