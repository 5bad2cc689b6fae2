// What the document model needs of a DTD: a document owns the DTD its parse
// read (or the empty one made for resolving entity references) and releases
// it with the document. The DTD itself belongs to the parser, which defines
// these functions (parser/dtd/).
#pragma once

struct QuorvelPool;
struct QuorvelDtd;

// New empty DTD in the pool (owns_pool 0); NULL for a NULL pool or when a
// table cannot be made.
QuorvelDtd *quorvel_dtd_create(QuorvelPool *pool);

// Predefined entities first (also without a DTD), then internal general
// entities declared under exactly that name.
const char *quorvel_dtd_lookup_entity(const QuorvelDtd *dtd, const char *name);

// Releases what the DTD holds outside its pool (the defaulted list) and,
// when the DTD owns its pool, the pool with the DTD in it. NULL is ignored.
void dtd_release(QuorvelDtd *dtd);
