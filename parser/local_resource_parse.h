// Parsing a resource read from a local file as a document that reads its
// external entities from local files too: the external parsed general
// entities its content refers to and, when asked, the external DTD subset
// and parameter entities, all resolved against the resource's URI.
#pragma once

#include <cstddef>

#include "core/memory/block_zone.h"
#include "quorvel.h"

// Parses the bytes (any encoding the parser reads) as the document at
// `uri`. A reference to an entity that cannot be read (its file is
// missing, or no declaration of it was read) fails the parse with the
// entity's name and position in the last error. NULL when the text does not
// parse. With an `arena_zone`, the document's arena is carved from it (the
// zone's owner outlives the document).
QuorvelDocument *parse_local_resource(const char *bytes, size_t length, const char *uri, bool parameter_entities,
                                      qv::BlockZone *arena_zone = nullptr);
// As parse_local_resource, reading the external DTD subset and parameter
// entities, with `general_entities` saying whether external parsed general
// entities are read too (false: their references stay reference nodes).
QuorvelDocument *parse_local_resource_with(const char *bytes, size_t length, const char *uri, bool general_entities);
