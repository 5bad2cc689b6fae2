// Leaf node constructors used by the parsers and builders, and entity
// reference resolution.
#pragma once

#include <cstddef>

#include "core/node_records.h"

// A forward declaration is enough here, since the pool is only passed by pointer.
struct QuorvelPool;

// Text constructors take the document along with the pool.
QuorvelTextRecord *quorvel_text_create(const char *bytes, size_t length, QuorvelPool *pool, QuorvelDocument *doc);
QuorvelTextRecord *quorvel_text_create_borrowed(const char *bytes, size_t length, QuorvelPool *pool,
                                                QuorvelDocument *doc);
const char *quorvel_text_get_content(const QuorvelTextRecord *text);
// These constructors take no document, so a caller that needs the owner recorded must set the
// record's document field after a successful call, as the exported constructors do.
QuorvelCommentRecord *quorvel_comment_create(const char *bytes, size_t length, QuorvelPool *pool);
QuorvelCdataRecord *quorvel_cdata_create(const char *bytes, size_t length, QuorvelPool *pool);
QuorvelPiRecord *quorvel_pi_create(const char *target, size_t target_length, const char *data,
                                   size_t data_length, QuorvelPool *pool);
// The name ends up in the record's content field, where the exported name getter reads it.
QuorvelEntityRefRecord *quorvel_entity_ref_create(const char *name, size_t length, QuorvelPool *pool);
const char *quorvel_entity_ref_resolve(const QuorvelEntityRefRecord *ref);
QuorvelDoctypeRecord *quorvel_doctype_create(const char *name, size_t length, QuorvelPool *pool);
// The identifier comes without a length, unlike the name given at creation.
void quorvel_doctype_set_public_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool);
void quorvel_doctype_set_system_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool);
