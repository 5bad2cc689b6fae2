// The texts distinct-values has kept, by hash, for the items that compare as
// strings do: plain strings, xs:untypedAtomic (an atomized node) and
// xs:anyURI under the codepoint collation. Two such items are the same value
// when their texts are equal, or when both texts read as xs:time values of
// the same instant; a key is that instant or the text, so a lookup takes one
// probe where the items kept would otherwise be compared one by one. Items
// of every other type never equal one of these, and the caller compares them
// as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class DistinctTextKeys {
 public:
  DistinctTextKeys() = default;
  DistinctTextKeys(const DistinctTextKeys &) = delete;
  DistinctTextKeys &operator=(const DistinctTextKeys &) = delete;
  ~DistinctTextKeys();

  // Room for `count` keys. False when memory runs out.
  bool init(size_t count);
  // Whether the item is one this table decides for.
  static bool covers(const char *item);
  // Adds the key of a covered item unless an equal one is there; true when
  // it was new. The table refers to the item's text, which must outlive it.
  bool insert(const char *item);

 private:
  // 16 bytes: a time's instant is read again from its text when the hashes
  // agree.
  struct Slot {
    const char *text;  // NULL: free
    uint32_t hash;
    uint32_t is_time;
  };
  Slot *slots_ = nullptr;
  size_t mask_ = 0;
};
