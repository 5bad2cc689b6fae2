// Leaf node constructors used by the parsers and builders, and entity
// reference resolution.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

struct QuorvelPool;

// Text record holding a pool copy of the bytes; its owning-document link is
// set when `doc` is given. NULL without pool or memory.
QuorvelTextRecord *quorvel_text_create(const char *bytes, size_t length, QuorvelPool *pool, QuorvelDocument *doc);
// Text record whose content link points at the caller's bytes, which must
// stay valid and NUL-terminated as long as the document. NULL bytes give no
// content, length 0 the empty-text marker.
QuorvelTextRecord *quorvel_text_create_borrowed(const char *bytes, size_t length, QuorvelPool *pool,
                                                QuorvelDocument *doc);
// Points the text's content link at the bytes (borrowed: they must live as
// long as the document); length 0 stores the empty-text marker. The length
// field is left to the caller. When a far target needs an overflow entry
// that cannot be made the link becomes 0 (no content).
void quorvel_textnode_set_content_ptr_doc(QuorvelTextRecord *text, const char *bytes, size_t length,
                                          QuorvelDocument *doc);
// Content of a text record; "" for none or empty; NULL for NULL.
const char *quorvel_text_get_content(const QuorvelTextRecord *text);
// Points the text at a fresh pool copy of the bytes; the old content stays
// in the pool. QUORVEL_OK, or QUORVEL_ERROR_MEMORY with the text unchanged.
QuorvelStatus text_record_set_content(QuorvelTextRecord *text, const char *bytes, size_t length, QuorvelPool *pool,
                                      QuorvelDocument *doc);

// Zeroed record of `record_size` bytes and the given kind with a content
// buffer of content_length + 1 bytes (*content), placed behind the record
// when the pool can. NULL without pool or memory.
void *leaf_record_carve(QuorvelPool *pool, size_t record_size, uint32_t kind, size_t content_length,
                        char **content);
// Zeroed record of `record_size` bytes and the given kind, with a
// NUL-terminated copy of the bytes in its content buffer (*copy).
void *leaf_record_with_copy(QuorvelPool *pool, size_t record_size, uint32_t kind, const char *bytes, size_t length,
                            char **copy);

QuorvelCommentRecord *quorvel_comment_create(const char *bytes, size_t length, QuorvelPool *pool);
QuorvelCdataRecord *quorvel_cdata_create(const char *bytes, size_t length, QuorvelPool *pool);
// Target, NUL, data, NUL in one buffer; data NULL when absent or empty.
// NULL for a missing or empty target or no pool.
QuorvelPiRecord *quorvel_pi_create(const char *target, size_t target_length, const char *data,
                                   size_t data_length, QuorvelPool *pool);
QuorvelEntityRefRecord *quorvel_entity_ref_create(const char *name, size_t length, QuorvelPool *pool);
// "amp", "gt", "lt", "apos" and "quot" resolve by themselves; other names
// through the DTD of the reference's document (created empty on first
// need). NULL when unresolved.
const char *quorvel_entity_ref_resolve(const QuorvelEntityRefRecord *ref);

// Document type record with the name stored behind it; identifiers and
// subset NULL. NULL for a NULL name or pool.
QuorvelDoctypeRecord *quorvel_doctype_create(const char *name, size_t length, QuorvelPool *pool);
// Pool copy of the identifier; NULL clears. The old value stays when the
// copy cannot be made.
void quorvel_doctype_set_public_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool);
void quorvel_doctype_set_system_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool);
