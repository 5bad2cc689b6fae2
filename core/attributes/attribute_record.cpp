// The attribute record: name hash, chain links, prefix record and value
// storage with lazy decoding of pending entity references.
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/tree/element_index.h"
#include "core/memory/element_slabs.h"
#include "core/records/link_checked.h"
#include "core/records/overflow_table.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "core/text/entity_decode.h"

// Keeps the compact attribute record consistent: a name hash that shares its field with the
// pending-entities flag, a 16-bit link to the next record, and a value held either in the record
// or behind a pointer. Hashes and decoded values are filled in on first use, so even reads and
// searches may write to a record. A hash of 0 means "not computed yet", which is why a computed 0
// is turned into 1. Code that changes a chain or a value calls attribute_change_recorded()
// afterwards.
uint16_t attribute_hash_from_fnv(uint32_t fnv) {
  uint32_t b = (fnv ^ (fnv >> 16)) * 0x7FEB352Du;
  auto hash = static_cast<uint16_t>((b ^ (b >> 15)) & kAttributeHashMask);
  return hash ? hash : 1;
}

uint16_t attribute_name_hash(const char *name, size_t length) {
  return attribute_hash_from_fnv(quorvel_fnv1a32(name, length));
}

bool attribute_link_next(QuorvelAttribute *attribute, const QuorvelAttribute *target, QuorvelDocument *owner) {
  if (!target) {
    attribute->next = 0;
    return true;
  }
  // In reach: a non-zero multiple of 8 bytes within 16 bits. Farther
  // targets go to the thread's overflow table under the document, so that
  // the entry goes when the document does.
  int64_t distance = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(attribute);
  // The link counts units of 8 bytes: a target 4096 bytes ahead is stored as 512, one 40 bytes
  // behind as -5, and the farthest direct target is 262136 bytes away. Distance 0 is excluded
  // because a stored 0 ends the chain.
  if (distance != 0 && distance % 8 == 0 && distance / 8 >= -32767 && distance / 8 <= 32767) {
    attribute->next = static_cast<int16_t>(distance / 8);
    return true;
  }
  OverflowTable *table = overflow_table_for_thread();
  if (!table || quorvel_compact_overflow_set(table, &attribute->next, const_cast<QuorvelAttribute *>(target), owner) != 0)
    return false;
  // Written only once the table has taken the target, so a failure leaves the old link in place.
  attribute->next = kLink16Overflow;
  return true;
}

bool attribute_link_first(QuorvelElement *element, const QuorvelAttribute *target, QuorvelDocument *owner) {
  return link_store_checked(element, &element->first_attribute, target, owner);
}

// Walks the whole chain, so the cost grows with the number of attributes; NULL means the chain is
// empty and a new record must be linked as the first.
QuorvelAttribute *attribute_last(const QuorvelElement *element) {
  QuorvelAttribute *last = attribute_first(element);
  if (!last) return nullptr;
  while (QuorvelAttribute *next = attribute_next(last)) last = next;
  return last;
}

// Needs the name to be set already. For "xlink:href" the record gets the prefix "xlink" and no
// URI, so the namespace is resolved through the owner when asked for. The link is stored last, so
// a failure before it leaves the attribute without a half-filled prefix record.
bool attribute_attach_prefix(QuorvelAttribute *attribute, QuorvelElement *owner, QuorvelPool *pool,
                             QuorvelDocument *doc) {
  const char *colon = static_cast<const char *>(std::memchr(attribute->name, ':', attribute->name_length));
  if (!colon || !pool) return false;
  auto *info = static_cast<AttributePrefixInfo *>(quorvel_pool_alloc(pool, sizeof(AttributePrefixInfo)));
  if (!info) return false;
  info->prefix = quorvel_pool_strndup(pool, attribute->name, static_cast<size_t>(colon - attribute->name));
  info->namespace_uri = nullptr;
  info->owner = owner;
  if (!info->prefix) return false;
  return link_store_checked(attribute, &attribute->prefix, info, doc);
}

// Returns the text as stored, without decoding, and "" rather than NULL when there is none. An
// in-place result points into the record itself and changes with the next store.
const char *attribute_stored_value(const QuorvelAttribute *attribute) {
  if (attribute->value_length & kAttributeValueInPlace) return attribute->value.bytes;
  if (!attribute->value.pointer || attribute_value_length(attribute) == 0) return "";
  return attribute->value.pointer;
}

bool attribute_store_value(QuorvelAttribute *attribute, const char *value, QuorvelDocument *doc,
                           QuorvelPool *pool) {
  size_t length = value ? std::strlen(value) : 0;
  if (value && length <= kAttributeInPlaceMax) {
    // The value may be the attribute's own bytes: move, do not copy.
    std::memmove(attribute->value.bytes, value, length);
    attribute->value.bytes[length] = '\0';
    attribute->value_length = kAttributeValueInPlace | length;
  } else if (!value) {
    // A NULL value is kept as length 0 without the in-place flag and reads back as "".
    attribute->value.pointer = nullptr;
    attribute->value_length = 0;
  } else {
    char *copy = doc ? mut_str_carve(doc, value, length) : nullptr;
    if (!copy) copy = quorvel_pool_strndup(pool ? pool : doc ? doc->pool : nullptr, value, length);
    // Nothing has been changed yet, so the old value and its pending flag survive a failed copy.
    if (!copy) return false;
    attribute->value.pointer = copy;
    attribute->value_length = length;
  }
  // A value that was set is literal: "&amp;" passed in reads back as "&amp;" and is not decoded
  // later. The name hash stays valid.
  attribute->hash &= kAttributeHashMask;
  return true;
}

namespace {

// Decodes at most once: success stores the new text and clears the flag. If the decoder returns
// NULL, the flag stays, the caller gets the undecoded text, and the next read tries again.
const char *decoded_value(QuorvelAttribute *attribute, QuorvelDocument *doc, bool *out_of_memory) {
  if ((attribute->hash & kAttributePending) && doc && doc->pool) {
    QuorvelStringView view{attribute_stored_value(attribute), attribute_value_length(attribute)};
    if (char *decoded = decode_entities_view_checked(&view, doc->pool, out_of_memory)) {
      attribute->value.pointer = decoded;
      // The plain length carries no in-place flag, so later reads follow the pointer.
      attribute->value_length = std::strlen(decoded);
      attribute->hash &= kAttributeHashMask;
    }
  }
  return attribute_stored_value(attribute);
}

}  // namespace

const char *attribute_value(QuorvelAttribute *attribute, QuorvelDocument *doc) {
  return decoded_value(attribute, doc, nullptr);
}

const char *attribute_value_checked(QuorvelAttribute *attribute, QuorvelDocument *doc, bool *out_of_memory) {
  return decoded_value(attribute, doc, out_of_memory);
}

const char *attribute_value_in(QuorvelAttribute *attribute, const QuorvelElement *element) {
  // The document is looked up only when there is something to decode; without an element the text
  // is returned undecoded.
  if (!(attribute->hash & kAttributePending) || !element) return attribute_stored_value(attribute);
  return attribute_value(attribute, quorvel_element_get_document(element));
}

const char *attribute_value_in_checked(QuorvelAttribute *attribute, const QuorvelElement *element,
                                       bool *out_of_memory) {
  if (!(attribute->hash & kAttributePending) || !element) return attribute_stored_value(attribute);
  return decoded_value(attribute, quorvel_element_get_document(element), out_of_memory);
}

uint16_t attribute_hash_filled(QuorvelAttribute *attribute) {
  uint16_t hash = attribute->hash & kAttributeHashMask;
  if (hash == 0) {
    hash = attribute_name_hash(attribute_name(attribute), attribute->name ? attribute->name_length : 0);
    // The pending flag must be carried over, or the value's entities would never be decoded.
    attribute->hash = static_cast<uint16_t>((attribute->hash & kAttributePending) | hash);
  }
  return hash;
}

bool attribute_name_is(QuorvelAttribute *attribute, const char *name, size_t length, uint16_t hash) {
  // The hash comes first to reject most records cheaply, but different names can share one, so
  // length and bytes still decide.
  return attribute_hash_filled(attribute) == hash && attribute->name && attribute->name_length == length &&
         std::memcmp(attribute->name, name, length) == 0;
}

// Discards the document's element index as a whole, and clears the pointer so that nothing uses
// the freed index.
void attribute_change_recorded(QuorvelDocument *doc) {
  if (!doc || !doc->element_index) return;
  quorvel_element_index_free(doc->element_index);
  doc->element_index = nullptr;
}
