// The schema for schema documents, and the check of a schema document
// against it before the document is compiled.
#pragma once

#include <cstddef>

#include "quorvel.h"

struct QuorvelXsd;

extern const char kXsdSchemaForSchemas[];
extern const size_t kXsdSchemaForSchemasLength;

// The schema for schema documents compiled from the text above, built on
// first use and shared, read-only, from then on; NULL when memory runs out
// (the next call tries again).
const QuorvelXsd *xsd_schema_for_schemas();
// A fresh compile of the text above, not checked against itself; NULL when
// memory runs out.
QuorvelXsd *xsd_compile_schema_for_schemas();

// Validates `doc` (the document read from `location`, NULL for the main
// one) against the schema for schema documents. False when the document
// breaks it: xsd's compile error is the first message and its error list
// holds every one, with lines and columns. Memory running out sets
// xsd->alloc_failed.
bool xsd_check_schema_document(QuorvelXsd *xsd, QuorvelDocument *doc, const char *location);
