// The public validation entry and the message accessors.
#include "core/memory/alloc.h"
#include "schema/xsd/validation/validate.h"

// Gives 1 when the run left no message, 0 when it left some, and -1 for no verdict: no root
// element, or an allocation that failed meanwhile.
int xsd_validate_document(const QuorvelXsd *xsd, QuorvelDocument *doc, XsdErrorList *errors) {
  XsdRun run;
  run.xsd = xsd;
  run.doc = doc;
  run.note_value_types = xsd->identity_sets != nullptr;
  // Only the difference counts, so failures from before this run do not spoil its verdict.
  unsigned long failures_before = qv::failed_allocations();
  QuorvelElement *root = quorvel_document_root(doc);
  if (root) {
    // The walk comes first: it gathers the owners, value types and references that the next two
    // steps read.
    xsd_validate_tree(&run, root);
    xsd_check_identity(&run, root);
    xsd_resolve_id_references(&run);
    xsd_errors_in_document_order(&run.errors);
  }
  *errors = run.errors;
  if (!root) return -1;
  // A message, a child list or a tuple lost for want of memory could make
  // an invalid document pass: no verdict then.
  if (qv::failed_allocations() != failures_before) return -1;
  return errors->count == 0 ? 1 : 0;
}

extern "C" {

QUORVEL_API int quorvel_xsd_validate(QuorvelXsd *xsd, QuorvelDocument *doc) {
  if (!xsd || !doc) return -1;
  XsdErrorList errors{};
  int verdict = xsd_validate_document(xsd, doc, &errors);
  // The old messages are dropped only after the run, and the new ones are kept even when the
  // verdict is -1.
  xsd_errors_clear(&xsd->errors);
  xsd->errors = errors;
  return verdict;
}

QUORVEL_API uint64_t quorvel_xsd_error_count(const QuorvelXsd *xsd) { return xsd ? xsd->errors.count : 0; }

// The text stays the schema's own; the next validation clears it.
QUORVEL_API const char *quorvel_xsd_error_at(const QuorvelXsd *xsd, uint64_t index) {
  if (!xsd || index >= xsd->errors.count) return nullptr;
  return xsd->errors.texts[index];
}

// With 3 messages, index 3 gives 0.
QUORVEL_API int quorvel_xsd_error_line(const QuorvelXsd *xsd, uint64_t index) {
  if (!xsd || index >= xsd->errors.count) return 0;
  return static_cast<int>(xsd->errors.lines[index]);
}

QUORVEL_API int quorvel_xsd_error_column(const QuorvelXsd *xsd, uint64_t index) {
  if (!xsd || index >= xsd->errors.count) return 0;
  return static_cast<int>(xsd->errors.columns[index]);
}

}  // extern "C"
