// Text records: copied and borrowed construction, content reading and
// replacement.
#include <cstdint>
#include <cstring>

#include "core/records/leaf.h"
#include "core/records/link_checked.h"
#include "core/memory/pool.h"

namespace {

// Longer texts are capped instead of wrapped: 4294967296 becomes 4294967295, not 0.
uint32_t length_field(size_t length) { return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length); }

// Points the content link at `content` (the empty marker for length 0).
bool store_content(QuorvelTextRecord *text, const char *content, size_t length, QuorvelDocument *doc) {
  // The blank mark described the old content, so it is dropped before new content is stored.
  text->header.flags &= ~kTextFlagBlank;
  if (length == 0) {
    text->content = kLinkEmptyText;
  } else if (!link_store_checked(text, &text->content, content, doc)) {
    return false;
  }
  // Reached once the content link is in place, so a failed store does not record the new length.
  text->length = length_field(length);
  // A capped length would cut the text short, so the flag is cleared and leaf_text in
  // element_text.cpp measures the content with strlen instead.
  if (length > UINT32_MAX) text->header.flags &= ~kTextFlagLengthValid;
  return true;
}

// Sets the owning-document link of a new record; false when it cannot be stored.
bool set_owner(QuorvelTextRecord *text, QuorvelDocument *doc) {
  // No document is not a failure: the link keeps the zero it got when the record was cleared.
  return !doc || link_store_checked(text, &text->document, doc, doc);
}

}  // namespace

QuorvelTextRecord *quorvel_text_create(const char *bytes, size_t length, QuorvelPool *pool, QuorvelDocument *doc) {
  if (!bytes) length = 0;
  char *content = nullptr;
  auto *text = static_cast<QuorvelTextRecord *>(
      leaf_record_with_copy(pool, sizeof(QuorvelTextRecord), QUORVEL_NODE_TEXT, bytes, length, &content));
  if (!text || !set_owner(text, doc)) return nullptr;
  return store_content(text, content, length, doc) ? text : nullptr;
}

// The bytes are linked, not copied, so they must stay in place and unchanged for as long as the
// record refers to them.
QuorvelTextRecord *quorvel_text_create_borrowed(const char *bytes, size_t length, QuorvelPool *pool,
                                                QuorvelDocument *doc) {
  if (!pool) return nullptr;
  auto *text = static_cast<QuorvelTextRecord *>(quorvel_pool_alloc(pool, sizeof(QuorvelTextRecord)));
  if (!text) return nullptr;
  std::memset(text, 0, sizeof *text);
  text->header.kind = QUORVEL_NODE_TEXT;
  if (!set_owner(text, doc)) return nullptr;
  // Without bytes the content link stays zero, which differs from the empty marker that
  // store_content sets for length 0.
  if (!bytes) return text;
  return store_content(text, bytes, length, doc) ? text : nullptr;
}

void quorvel_textnode_set_content_ptr_doc(QuorvelTextRecord *text, const char *bytes, size_t length,
                                          QuorvelDocument *doc) {
  if (!text) return;
  text->header.flags &= ~kTextFlagBlank;
  if (length == 0) {
    text->content = kLinkEmptyText;
  } else if (!link_store_checked(text, &text->content, bytes, doc)) {
    text->content = 0;
  }
}

// A record without content reads as an empty string, so NULL comes back just for a NULL record.
const char *quorvel_text_get_content(const QuorvelTextRecord *text) {
  if (!text) return nullptr;
  const char *content = text_content_decode(text);
  return content ? content : "";
}

QuorvelStatus text_record_set_content(QuorvelTextRecord *text, const char *bytes, size_t length, QuorvelPool *pool,
                                      QuorvelDocument *doc) {
  if (!bytes) length = 0;
  char *copy = nullptr;
  if (length != 0) {
    // The copy is made before the record is touched, so running out of memory here keeps the old
    // content. Empty text needs no pool memory, as store_content uses the marker and ignores the
    // NULL copy.
    copy = quorvel_pool_strndup(pool, bytes, length);
    if (!copy) return QUORVEL_ERROR_MEMORY;
  }
  return store_content(text, copy, length, doc) ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
}
