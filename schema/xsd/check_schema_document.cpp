// Checking a schema document against the schema for schema documents, so
// that misplaced children, unknown attributes and attribute values of the
// wrong type are refused with their line and column.
#include <utility>

#include "schema/xsd/model.h"
#include "schema/xsd/schema_for_schemas.h"
#include "schema/xsd/support.h"
#include "schema/xsd/validate.h"

bool xsd_check_schema_document(QuorvelXsd *xsd, QuorvelXsd *schema_for_schemas, QuorvelDocument *doc) {
  int verdict = quorvel_xsd_validate(schema_for_schemas, doc);
  if (verdict == 1) return true;
  if (verdict < 0 && schema_for_schemas->errors.count == 0) {
    // No verdict: the messages were lost for want of memory.
    xsd->alloc_failed = true;
    return false;
  }
  std::swap(xsd->errors, schema_for_schemas->errors);
  const char *first = xsd->errors.count ? xsd->errors.texts[0] : "no verdict";
  xsd_set_error(xsd, 512, "s4s: not valid against the schema for schemas: %s", first);
  return false;
}
