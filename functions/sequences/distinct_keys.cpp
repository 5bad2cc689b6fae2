/*
 * Implements an open-addressing hash set of text pointers, probed linearly. init() must succeed
 * before insert() is called, since the table never grows afterwards. insert() reduces an item to a
 * time's instant or its text, hashes that, and walks on from the hashed slot until it meets an
 * equal entry or a free slot to fill.
 */
#include "functions/sequences/distinct_keys.h"

#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"

namespace {

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

uint64_t text_hash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ULL;
  return mix(h ^ text.size());
}

uint64_t seconds_hash(double seconds) {
  seconds += 0.0;  // -0 and 0 are the same instant
  uint64_t bits;
  std::memcpy(&bits, &seconds, sizeof bits);
  return mix(bits ^ 0x9e3779b97f4a7c15ULL);
}

// Whether a kept text that reads as a time is the instant `seconds`.
bool same_instant(const char *kept, double seconds) {
  double own = 0;
  return quorvel_time_norm_seconds(kept, &own, nullptr) != 0 && own == seconds;
}

}  // namespace

DistinctTextKeys::~DistinctTextKeys() { qv::rt_free(slots_); }

// Doubles from 16 until `count` keys fill at most half the slots: 8 gives 16, 9 gives 32. The
// probe in insert() ends only at a match or a free slot, so a full table would make it loop
// forever.
bool DistinctTextKeys::init(size_t count) {
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  slots_ = static_cast<Slot *>(qv::rt_calloc(size, sizeof(Slot)));
  mask_ = size - 1;
  return slots_ != nullptr;
}

bool DistinctTextKeys::covers(const char *item) {
  switch (carrier_letter(item)) {
    case 0:
    case kCarrierAttribute:
    case kCarrierMap:
    case kCarrierAnyUri:
    case kCarrierUntypedAtomic:
      return true;
    default:
      return false;
  }
}

bool DistinctTextKeys::insert(const char *item) {
  const char *text = carrier_text_value(item);
  double seconds = 0;
  const bool is_time = quorvel_time_norm_seconds(text, &seconds, nullptr) != 0;
  // A time that is not a number equals nothing, not even itself.
  if (is_time && std::isnan(seconds)) return true;
  const uint64_t hash = is_time ? seconds_hash(seconds) : text_hash(text);
  // The low bits pick the slot and the high half is the tag, so most unequal neighbours are passed
  // over without reading their text.
  const auto tag = static_cast<uint32_t>(hash >> 32);
  size_t i = static_cast<size_t>(hash) & mask_;
  for (; slots_[i].text != nullptr; i = (i + 1) & mask_) {
    const Slot &s = slots_[i];
    if (s.hash != tag || s.is_time != is_time) continue;
    // Equal tags do not prove equal keys, so the text or the reparsed instant decides.
    if (!is_time ? std::strcmp(s.text, text) == 0 : same_instant(s.text, seconds)) return false;
  }
  slots_[i] = Slot{text, tag, is_time};
  return true;
}
