// The schema for schema documents, and the check of a schema document
// against it before the document is compiled.
#pragma once

#include <cstddef>

#include "quorvel.h"

struct QuorvelXsd;

extern const char kXsdSchemaForSchemas[];
extern const size_t kXsdSchemaForSchemasLength;

// Validates `doc` against `schema_for_schemas` (compiled from the text above). False when the
// document breaks it: xsd's compile error is the first message and its
// error list holds every one, with lines and columns. Memory running out
// sets xsd->alloc_failed.
bool xsd_check_schema_document(QuorvelXsd *xsd, QuorvelXsd *schema_for_schemas, QuorvelDocument *doc);
