// Checking a schema document against the schema for schema documents, so
// that misplaced children, unknown attributes and attribute values of the
// wrong type are refused with their line and column. The schema for schema
// documents is compiled once per process and only read from then on.
#include <atomic>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/free.h"
#include "schema/xsd/validation/instance_names.h"
#include "schema/xsd/model/model.h"
#include "schema/xsd/checks/schema_for_schemas.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/validation/validate.h"

const QuorvelXsd *xsd_schema_for_schemas() {
  // Constant-initialised, so no guard runs: the first callers may each
  // build a copy, one is kept and the others are freed. A build that runs
  // out of memory keeps nothing, and the next call tries again. The kept
  // copy lives until the process ends.
  static std::atomic<QuorvelXsd *> shared{nullptr};
  if (QuorvelXsd *ready = shared.load(std::memory_order_acquire)) return ready;
  QuorvelXsd *built = xsd_compile_schema_for_schemas();
  if (!built) return nullptr;
  QuorvelXsd *expected = nullptr;
  if (shared.compare_exchange_strong(expected, built, std::memory_order_acq_rel, std::memory_order_acquire))
    return built;
  xsd_free_all(built);
  return expected;
}

namespace {

// The messages name the schema document's own elements "xs:NAME" rather
// than "{http://www.w3.org/2001/XMLSchema}NAME": rewritten in place (the
// text only gets shorter).
void name_schema_elements_by_prefix(XsdErrorList *errors) {
  constexpr std::string_view kClark = "{http://www.w3.org/2001/XMLSchema}";
  constexpr std::string_view kPrefix = "xs:";
  for (uint64_t i = 0; i < errors->count; ++i) {
    char *out = errors->texts[i];
    for (const char *in = out; *in;) {
      if (std::strncmp(in, kClark.data(), kClark.size()) == 0) {
        std::memcpy(out, kPrefix.data(), kPrefix.size());
        out += kPrefix.size();
        in += kClark.size();
      } else {
        *out++ = *in++;
      }
    }
    *out = '\0';
  }
}

}  // namespace

bool xsd_check_schema_document(QuorvelXsd *xsd, QuorvelDocument *doc, const char *location) {
  // A schema written without the XML Schema namespace (the library reads
  // such documents by local names) is no schema document to check.
  if (QuorvelElement *root = quorvel_document_root(doc)) {
    const XsdInstanceName top = xsd_instance_name_at_top(root);
    if (!top.ns || !*top.ns) return true;
  }
  unsigned long failures_before = qv::failed_allocations();
  const QuorvelXsd *schema_for_schemas = xsd_schema_for_schemas();
  if (!schema_for_schemas) {
    xsd->alloc_failed = true;
    return false;
  }
  XsdErrorList errors{};
  int verdict = xsd_validate_document(schema_for_schemas, doc, &errors);
  // Whatever was lost for want of memory could have changed the verdict.
  if (verdict < 0 || qv::failed_allocations() != failures_before) {
    xsd_errors_clear(&errors);
    xsd->alloc_failed = true;
    return false;
  }
  if (verdict == 1) return true;
  name_schema_elements_by_prefix(&errors);
  xsd_errors_clear(&xsd->errors);
  xsd->errors = errors;
  const char *first = xsd->errors.texts[0];
  uint32_t line = xsd->errors.lines ? xsd->errors.lines[0] : 0;
  uint32_t column = xsd->errors.columns ? xsd->errors.columns[0] : 0;
  if (location)
    xsd_set_error_pos(xsd, line, column, 768, "s4s: '%s' is not valid against the schema for schemas: %s", location,
                      first);
  else
    xsd_set_error_pos(xsd, line, column, 512, "s4s: not valid against the schema for schemas: %s", first);
  return false;
}
