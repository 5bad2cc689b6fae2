// The per-document cache of element names behind a back-pointer.
#include "core/tree/detached_names.h"

#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"

struct DetachedNameSlot {
  const char *copy;  // NUL-terminated, the document in the 8 bytes before it
  size_t length;
};

namespace {

// Slots chosen by the low bits of the name hash; a miss replaces the slot,
// so the cache stays this size however many names a document has (a name
// that keeps missing costs one small copy per element).
constexpr size_t kDetachedNameSlots = 64;

// Names are mostly a few bytes long: compared in place rather than
// through a library call.
inline bool name_bytes_equal(const char *a, const char *b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

DetachedNameSlot *detached_slots(QuorvelDocument *doc) {
  if (!doc->detached_names) {
    auto *slots =
        static_cast<DetachedNameSlot *>(quorvel_pool_alloc(doc->pool, kDetachedNameSlots * sizeof(DetachedNameSlot)));
    if (!slots) return nullptr;
    std::memset(slots, 0, kDetachedNameSlots * sizeof(DetachedNameSlot));
    doc->detached_names = slots;
  }
  return doc->detached_names;
}

// The cached copy of the name, or a new one entered in its slot.
const char *detached_copy_of(QuorvelDocument *doc, const QuorvelElement *element, const char *name) {
  size_t length = element->name_length < 255 ? element->name_length : std::strlen(name);
  DetachedNameSlot *slots = detached_slots(doc);
  if (!slots) return nullptr;
  DetachedNameSlot &slot = slots[element->name_hash & (kDetachedNameSlots - 1)];
  if (slot.copy && slot.length == length && name_bytes_equal(slot.copy, name, length)) return slot.copy;
  auto *block = static_cast<char *>(quorvel_pool_alloc(doc->pool, sizeof(QuorvelDocument *) + length + 1));
  if (!block) return nullptr;
  std::memcpy(block, &doc, sizeof doc);
  char *copy = block + sizeof(QuorvelDocument *);
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  slot = DetachedNameSlot{copy, length};
  return copy;
}

}  // namespace

bool detached_names_bind(QuorvelElement *element, QuorvelDocument *doc) {
  if (!element || !doc || !doc->pool) return false;
  if (element_name_back_pointer(element) == doc) return true;
  const char *name = element_local_name(element);
  if (!name) return false;
  const char *copy = detached_copy_of(doc, element, name);
  // Only a direct link: an overflow entry would be another table to keep.
  int32_t distance = copy ? link_direct_distance(element, copy) : 0;
  if (!distance) return false;
  element->local_name = distance;
  element->flags2 |= kElementNameBackPointer;
  return true;
}
