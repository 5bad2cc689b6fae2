// Open-addressing hash set of (namespace, name) pairs.
#include "schema/xsd/model/name_set.h"

#include <cstring>

#include "core/memory/alloc.h"

namespace {

// Keeps a number for each distinct pair of strings in a table probed linearly. Reading and writing
// both turn the pair into one byte key, hash it and let find pick the slot, which holds either the
// match or the free place where the key belongs. Writing enlarges the table first when needed, so
// at least half of it stays empty. The table owns its key copies and frees them when destroyed.
constexpr size_t kKeyBuffer = 1024;

// Joins the pair into `out` as namespace, NUL, name; the length, or 0 when
// it does not fit (such keys are hashed from a heap copy instead).
size_t make_key(const char *ns, const char *name, char *out, char **heap) {
  size_t a = std::strlen(ns ? ns : ""), b = std::strlen(name ? name : "");
  // The separator keeps ("a", "bc") apart from ("ab", "c") and makes the length at least 1, so 0
  // is free to mean failure.
  size_t length = a + 1 + b;
  char *target = out;
  *heap = nullptr;
  if (length > kKeyBuffer) {
    *heap = static_cast<char *>(qv::rt_alloc(length));
    if (!*heap) return 0;
    target = *heap;
  }
  std::memcpy(target, ns ? ns : "", a);
  target[a] = '\0';
  std::memcpy(target + a + 1, name ? name : "", b);
  return length;
}

uint64_t hash_bytes(const char *key, size_t length) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(key[i])) * 1099511628211ull;
  return h;
}

}  // namespace

XsdNameSet::~XsdNameSet() {
  for (size_t i = 0; i < capacity_; ++i) qv::rt_free(slots_[i].key);
  qv::rt_free(slots_);
}

// The mask needs a power-of-two capacity, and the loop needs a free slot to end on when the key is
// absent.
const XsdNameSet::Slot *XsdNameSet::find(const char *key, size_t length, uint64_t hash) const {
  if (!capacity_) return nullptr;
  for (size_t i = hash & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
    const Slot &s = slots_[i];
    if (!s.key) return &s;
    if (s.hash == hash && s.length == length && std::memcmp(s.key, key, length) == 0) return &s;
  }
}

bool XsdNameSet::grow() {
  size_t capacity = capacity_ ? capacity_ * 2 : 64;
  auto *slots = static_cast<Slot *>(qv::rt_calloc(capacity, sizeof(Slot)));
  if (!slots) return false;
  // Keys move over with their stored hashes, so no key is copied or hashed again and only the old
  // slot array is freed.
  for (size_t i = 0; i < capacity_; ++i) {
    if (!slots_[i].key) continue;
    size_t j = slots_[i].hash & (capacity - 1);
    while (slots[j].key) j = (j + 1) & (capacity - 1);
    slots[j] = slots_[i];
  }
  qv::rt_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

bool XsdNameSet::set_value(const char *ns, const char *name, long value) {
  char buffer[kKeyBuffer];
  char *heap = nullptr;
  size_t length = make_key(ns, name, buffer, &heap);
  if (!length) return false;
  const char *key = heap ? heap : buffer;
  uint64_t hash = hash_bytes(key, length);
  bool ok = true;
  // Growth comes before the search because it replaces the array that a slot pointer refers to.
  // With 64 slots the 33rd key triggers it, as 33 * 2 exceeds 64.
  if ((count_ + 1) * 2 > capacity_) ok = grow();
  if (ok) {
    auto *slot = const_cast<Slot *>(find(key, length, hash));
    if (slot->key) {
      slot->value = value;
    } else {
      char *copy = static_cast<char *>(qv::rt_alloc(length));
      if (!copy) {
        ok = false;
      } else {
        std::memcpy(copy, key, length);
        *slot = {copy, length, hash, value};
        ++count_;
      }
    }
  }
  qv::rt_free(heap);
  return ok;
}

bool XsdNameSet::add(const char *ns, const char *name) {
  return contains(ns, name) || set_value(ns, name, 0);
}

long XsdNameSet::value(const char *ns, const char *name) const {
  char buffer[kKeyBuffer];
  char *heap = nullptr;
  size_t length = make_key(ns, name, buffer, &heap);
  if (!length) return -1;
  const char *key = heap ? heap : buffer;
  const Slot *slot = find(key, length, hash_bytes(key, length));
  long result = slot && slot->key ? slot->value : -1;
  qv::rt_free(heap);
  return result;
}

bool XsdNameSet::contains(const char *ns, const char *name) const { return value(ns, name) >= 0; }
