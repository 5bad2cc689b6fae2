// A caller-owned list of xsl:message texts: the caller creates one per run
// (or clears it between runs) and hands it to quorvel_xslt_invoke through
// quorvel_xslt_messages_keep, so a compiled stylesheet shared by threads
// keeps no per-run state of its own.
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "quorvel.h"

struct XsltKeptMessage {
  char *text;  // owned, NUL-terminated
  size_t length;
  int terminate;
};

// All zeros is a valid empty list. Slots from `count` up to `capacity` are uninitialised and must
// not be read.
struct QuorvelXsltMessages {
  XsltKeptMessage *entries;
  size_t count;
  size_t capacity;
  size_t dropped;  // messages not kept for want of memory
};

namespace {

// Ensures one free slot, doubling when full: 8, 16, 32 and so on. On failure the list is
// unchanged, since the fields are set only after the realloc succeeds.
bool make_room(QuorvelXsltMessages *list) {
  if (list->count < list->capacity) return true;
  size_t capacity = list->capacity ? list->capacity * 2 : 8;
  // Checked before multiplying, as a wrapped byte size would give a block too small for
  // `capacity`.
  if (capacity > SIZE_MAX / sizeof(XsltKeptMessage)) return false;
  auto *grown = static_cast<XsltKeptMessage *>(qv::rt_realloc(list->entries, capacity * sizeof(XsltKeptMessage)));
  if (grown == nullptr) return false;
  list->entries = grown;
  list->capacity = capacity;
  return true;
}

// The pointer is into the array, so a later keep that grows it leaves the pointer dangling.
const XsltKeptMessage *entry_at(const QuorvelXsltMessages *list, size_t index) {
  return list != nullptr && index < list->count ? &list->entries[index] : nullptr;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelXsltMessages *quorvel_xslt_messages_new(void) {
  return static_cast<QuorvelXsltMessages *>(qv::rt_calloc(1, sizeof(QuorvelXsltMessages)));
}

// Keeps the array and its capacity, so the next run reuses the slots.
QUORVEL_API void quorvel_xslt_messages_clear(QuorvelXsltMessages *list) {
  if (list == nullptr) return;
  for (size_t i = 0; i < list->count; ++i) qv::rt_free(list->entries[i].text);
  list->count = 0;
  list->dropped = 0;
}

QUORVEL_API void quorvel_xslt_messages_free(QuorvelXsltMessages *list) {
  if (list == nullptr) return;
  quorvel_xslt_messages_clear(list);
  qv::rt_free(list->entries);
  qv::rt_free(list);
}

// Has the shape of a message handler, with the list as `user_data`. It returns nothing, so a
// failed copy or growth shows only in `dropped`.
QUORVEL_API void quorvel_xslt_messages_keep(const char *text, size_t length, int terminate, void *user_data) {
  auto *list = static_cast<QuorvelXsltMessages *>(user_data);
  if (list == nullptr) return;
  char *copy = text != nullptr ? qv::rt_strndup(text, length) : qv::rt_strdup("");
  if (copy == nullptr || !make_room(list)) {
    qv::rt_free(copy);
    ++list->dropped;
    return;
  }
  // A null text is kept as an empty message of length 0, whatever `length` says.
  list->entries[list->count++] = XsltKeptMessage{copy, text != nullptr ? length : 0, terminate ? 1 : 0};
}

QUORVEL_API size_t quorvel_xslt_messages_count(const QuorvelXsltMessages *list) {
  return list != nullptr ? list->count : 0;
}

// The list owns the text, which lasts until clear or free; growth moves the entries, not the
// texts. A bad index gives NULL, an empty message "".
QUORVEL_API const char *quorvel_xslt_messages_text(const QuorvelXsltMessages *list, size_t index, size_t *length) {
  const XsltKeptMessage *entry = entry_at(list, index);
  if (length != nullptr) *length = entry != nullptr ? entry->length : 0;
  return entry != nullptr ? entry->text : nullptr;
}

// A bad index also gives 0, so check it against the count first.
QUORVEL_API int quorvel_xslt_messages_terminated(const QuorvelXsltMessages *list, size_t index) {
  const XsltKeptMessage *entry = entry_at(list, index);
  return entry != nullptr ? entry->terminate : 0;
}

QUORVEL_API size_t quorvel_xslt_messages_dropped(const QuorvelXsltMessages *list) {
  return list != nullptr ? list->dropped : 0;
}

}  // extern "C"
