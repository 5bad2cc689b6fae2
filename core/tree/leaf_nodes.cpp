// Comment, CDATA, processing-instruction and entity-reference records, and
// entity-reference resolution.
#include <cstring>

#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/records/document_dtd.h"
#include "core/text/predefined_entities.h"

namespace {

// Record of the comment layout (comments, CDATA sections, entity
// references) holding a copy of the bytes.
QuorvelCommentRecord *new_content_record(uint32_t kind, const char *bytes, size_t length, QuorvelPool *pool) {
  char *content = nullptr;
  auto *record = static_cast<QuorvelCommentRecord *>(
      leaf_record_with_copy(pool, sizeof(QuorvelCommentRecord), kind, bytes, length, &content));
  if (record) record->content = content;
  return record;
}

}  // namespace

// Returns a zeroed record with its kind set and hands back, through `content`, the place for its
// bytes. The caller must write those bytes and the closing zero, as leaf_record_with_copy and
// quorvel_pi_create do.
void *leaf_record_carve(QuorvelPool *pool, size_t record_size, uint32_t kind, size_t content_length,
                        char **content) {
  if (!pool) return nullptr;
  void *record = quorvel_pool_alloc_node_with_content(pool, record_size, content_length, content);
  if (!record) return nullptr;
  // Clearing has to come before the kind is written. It also leaves links such as the document and
  // a processing instruction's data NULL until a caller sets them.
  std::memset(record, 0, record_size);
  static_cast<QuorvelNode *>(record)->kind = kind;
  return record;
}

void *leaf_record_with_copy(QuorvelPool *pool, size_t record_size, uint32_t kind, const char *bytes, size_t length,
                            char **copy) {
  // Without bytes the given length is dropped, so the memcpy is skipped and the copy becomes an
  // empty string.
  if (!bytes) length = 0;
  void *record = leaf_record_carve(pool, record_size, kind, length, copy);
  if (!record) return nullptr;
  if (length) std::memcpy(*copy, bytes, length);
  (*copy)[length] = '\0';
  return record;
}

QuorvelCommentRecord *quorvel_comment_create(const char *bytes, size_t length, QuorvelPool *pool) {
  return new_content_record(QUORVEL_NODE_COMMENT, bytes, length, pool);
}

QuorvelCdataRecord *quorvel_cdata_create(const char *bytes, size_t length, QuorvelPool *pool) {
  return new_content_record(QUORVEL_NODE_CDATA, bytes, length, pool);
}

QuorvelEntityRefRecord *quorvel_entity_ref_create(const char *name, size_t length, QuorvelPool *pool) {
  if (!name || length == 0) return nullptr;
  return new_content_record(QUORVEL_NODE_ENTITY_REF, name, length, pool);
}

QuorvelPiRecord *quorvel_pi_create(const char *target, size_t target_length, const char *data,
                                   size_t data_length, QuorvelPool *pool) {
  if (!target || target_length == 0 || !pool) return nullptr;
  if (!data) data_length = 0;
  char *buffer = nullptr;
  // Target and data share one buffer, each with its own closing zero. For target "abc" and data
  // "x=1" the content length is 3 + 1 + 3 = 7: the target takes 0 to 2, its zero 3, the data 4 to
  // 6 and the last zero 7.
  auto *pi = static_cast<QuorvelPiRecord *>(
      leaf_record_carve(pool, sizeof(QuorvelPiRecord), QUORVEL_NODE_PI, target_length + 1 + data_length, &buffer));
  if (!pi) return nullptr;
  std::memcpy(buffer, target, target_length);
  buffer[target_length] = '\0';
  pi->target = buffer;
  // Missing and empty data are treated alike: pi->data stays NULL.
  if (data_length) {
    char *data_copy = buffer + target_length + 1;
    std::memcpy(data_copy, data, data_length);
    data_copy[data_length] = '\0';
    pi->data = data_copy;
  }
  return pi;
}

const char *quorvel_entity_ref_resolve(const QuorvelEntityRefRecord *ref) {
  if (!ref || !ref->content || !*ref->content) return nullptr;
  // The predefined names are tried first, so a DTD entity of the same name is not consulted, and
  // they resolve even when the reference has no document.
  if (const char *predefined = qv::predefined_entity_replacement(ref->content)) return predefined;
  // The record's own document link wins; the node lookup serves references created without one.
  QuorvelDocument *doc = ref->document ? ref->document : node_public_document(&ref->header);
  if (!doc) return nullptr;
  // The document's DTD is made (empty) on first need.
  if (!doc->dtd) doc->dtd = quorvel_dtd_create(doc->pool);
  return doc->dtd ? quorvel_dtd_lookup_entity(doc->dtd, ref->content) : nullptr;
}
