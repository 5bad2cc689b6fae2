// Map keys. A map stores each key as its item text, so the key keeps its
// type ("\x03N1" for the integer 1, "1" for the string "1"). Two keys are
// the same key by the rule op:same-key of XPath and XQuery Functions and
// Operators 3.1 (§17.1.1): numbers by exact value across xs:integer,
// xs:decimal, xs:float and xs:double (NaN the same as NaN), xs:string,
// xs:anyURI and xs:untypedAtomic by codepoints, dates and times by instant
// when both or neither have a timezone, any other type by value within its
// own type family; keys of different families are never the same.
//
// A key's identity is a text that is equal for two keys exactly when they
// are the same key; lookups and builders compare and hash identities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/memory/growable_array.h"
#include "xpath/context/eval_context.h"

using MapKeyIdentity = qv::GrowableArray<char, 64>;

// Writes the identity of a key item text (decoded, not field-escaped).
// False when memory runs out.
bool xpath_map_key_identity(std::string_view key, MapKeyIdentity *out);
// Whether two key item texts are the same key; *failed when memory ran out.
bool xpath_map_keys_same(std::string_view a, std::string_view b, bool *failed);

// The item text of a value used as a map key: its atomic item text, a
// node's string value as xs:untypedAtomic, "" for no item, the string value
// for several. New heap string; NULL when memory runs out.
char *xpath_map_key_text(const XPathEvalContext *ctx, const QuorvelXPathResult *key);
// The same for one item of a set.
char *xpath_map_key_item_text(const QuorvelNode *item);

// The entries of one map by key identity: insertion reports the entry that
// already holds the same key, lookup finds it. Entries are numbered by the
// caller.
class MapKeyIndex {
 public:
  static constexpr size_t kAbsent = static_cast<size_t>(-1);
  MapKeyIndex() = default;
  ~MapKeyIndex();
  MapKeyIndex(const MapKeyIndex &) = delete;
  MapKeyIndex &operator=(const MapKeyIndex &) = delete;

  // Adds the key as `entry` unless the same key is there already; *held is
  // the entry that holds it (`entry` when added). False when memory runs
  // out.
  bool insert(std::string_view key, size_t entry, size_t *held);
  // The entry holding the same key as `key`, or kAbsent; *failed when
  // memory ran out.
  size_t find(std::string_view key, bool *failed) const;
  size_t size() const { return used_; }
  // Makes room for `count` keys at once, so that a builder that knows how
  // many keys may come does not rehash on the way. False when memory runs
  // out (the index stays as it was).
  bool reserve(size_t count);

 private:
  struct Slot {
    uint64_t hash;
    size_t offset;             // of the identity in pool_
    size_t length;
    size_t held;               // the entry plus one; 0 in a free slot
  };
  bool grow();
  bool rehash(size_t capacity);
  size_t probe(uint64_t hash, std::string_view identity) const;

  Slot *slots_ = nullptr;
  size_t capacity_ = 0;        // a power of two, or 0
  size_t used_ = 0;
  qv::GrowableArray<char, 256> pool_;
};

// Finds the value field of the map entry whose key is the same key as
// `key` (an item text): 1 with *value_field escaped as written, 0 when no
// entry has it, -1 when memory runs out or the map text is malformed.
int xpath_carrier_map_find(const char *map, std::string_view key, std::string_view *value_field);
