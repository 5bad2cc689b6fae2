// Reading stylesheet modules and documents from files, with references
// resolved against the URI of the module or document that makes them.
#pragma once

#include "core/memory/block_zone.h"
#include "quorvel.h"

// The reference resolved against the base URI (a file path or a URI): a
// relative reference joins the base's directory, with "." and ".."
// segments removed; an absolute one, or any reference without a base,
// stays as it is. A result naming no local file is mapped through the XML
// catalogs when they have an entry for it. A new heap string (rt_free),
// NULL when memory runs out.
char *xslt_resolve_reference(const char *base, const char *reference);

// Reads and parses the file the resolved URI names ("file:" URIs and plain
// paths), with the external parsed general entities its content refers to
// read relative to the URI. With `read_entities`, the external parameter
// entities its internal subset refers to are read as well. NULL, with the
// last error naming the path and the reason, when the file cannot be read
// or does not parse. With an `arena_zone`, the document's arena is carved
// from it (the zone's owner outlives the document).
QuorvelDocument *xslt_read_module(const char *uri, bool read_entities, qv::BlockZone *arena_zone = nullptr);
