// Include pass: an included or redefined document has the including
// document's target namespace or none, and every included, imported or
// redefined schema document is valid against the schema for schema
// documents. Each document is read and checked once per pass; every include
// of it is still checked for its target namespace.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/reading/conditional_inclusion.h"
#include "schema/xsd/reading/doc_cache.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/checks/schema_for_schemas.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kMessageSize = 512;

bool is_schema_element(QuorvelElement *root) {
  const char *ns = quorvel_element_namespace(root);
  return std::strcmp(xsd_local(root), "schema") == 0 && ns && std::strcmp(ns, kXsdNamespace) == 0;
}

struct IncludePass {
  QuorvelXsd *xsd;
  explicit IncludePass(QuorvelXsd *owner) : xsd(owner) {}
  XsdDocCache docs{xsd->version_11 != 0};
  XsdNameSet visited;  // path -> shallowest depth its own locations were followed from
  bool out_of_memory = false;

  int run(QuorvelElement *root, const char *tns, const char *base, int depth);
  bool import_refused(QuorvelElement *root, QuorvelElement *import);
  bool import_mismatched(QuorvelElement *import, const char *loaded_tns, const char *location);
  bool document_valid(QuorvelDocument *document, const char *location);
};

// The values of conditional inclusion (whose elements stay where a value is
// of the wrong type), then the schema for schema documents.
bool IncludePass::document_valid(QuorvelDocument *document, const char *location) {
  char message[kMessageSize / 2];
  if (!xsd_apply_conditional_inclusion(quorvel_document_root(document), xsd->version_11, message, sizeof message)) {
    xsd_set_error(xsd, kMessageSize, "src-cip: '%s': %s", location, message);
    return false;
  }
  return xsd_check_version_elements(xsd, quorvel_document_root(document)) == 0 &&
         xsd_check_schema_document(xsd, document, location);
}

// An import names another namespace than its document's target namespace,
// and a document without one imports only named namespaces (src-import.1).
bool IncludePass::import_refused(QuorvelElement *root, QuorvelElement *import) {
  const char *ns = xsd_attr(import, "namespace");
  const char *own = xsd_attr(root, "targetNamespace");
  if (ns && std::strcmp(ns, own ? own : "") == 0) {
    xsd_set_error_at(xsd, import, kMessageSize,
                     "src-import.1.1: xs:import names the target namespace '%s' of its own schema document", ns);
    return true;
  }
  if (!ns && !own) {
    xsd_set_error_at(xsd, import, kMessageSize,
                     "src-import.1.2: xs:import without a namespace in a schema document that has no target namespace");
    return true;
  }
  return false;
}

// The imported document has the namespace the import names, or none when
// it names none (src-import.3.1 and 3.2).
bool IncludePass::import_mismatched(QuorvelElement *import, const char *loaded_tns, const char *location) {
  const char *ns = xsd_attr(import, "namespace");
  if (std::strcmp(ns ? ns : "", loaded_tns ? loaded_tns : "") == 0) return false;
  xsd_set_error_at(xsd, import, kMessageSize,
                   "src-import.3: the schema '%s' imported for the namespace '%s' has the target namespace '%s'", location,
                   ns ? ns : "", loaded_tns ? loaded_tns : "");
  return true;
}

int IncludePass::run(QuorvelElement *root, const char *tns, const char *base, int depth) {
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (xsd_in_xs(c) && xsd_is(c, "import") && import_refused(root, c)) return -1;
  if (!base || depth >= kXsdMaxIncludeDepth) return 0;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    const char *local = xsd_local(c);
    bool include = std::strcmp(local, "include") == 0 || std::strcmp(local, "redefine") == 0;
    if (!include && std::strcmp(local, "import") != 0) continue;
    const char *location = xsd_attr(c, "schemaLocation");
    if (!location) continue;
    char file[kXsdPathSize], key[kXsdPathSize], directory[kXsdPathSize];
    if (!xsd_path_join(base, location, file)) continue;
    xsd_path_normalize(file, key);
    const unsigned long failures_before = qv::failed_allocations();
    QuorvelDocument *document = docs.document(key, file, &out_of_memory);
    // A parse that ran out of memory is no verdict on the document.
    if (!document && qv::failed_allocations() != failures_before) out_of_memory = true;
    if (out_of_memory) return -1;
    QuorvelElement *loaded = quorvel_document_root(document);
    // An include or redefine whose location names a resource reads a
    // schema document (src-include.1, src-redefine.1): a file that is not
    // well-formed XML, or whose root is not xs:schema, is refused; a
    // location that names nothing is passed by. An import's location is a
    // hint a processor may pass by, so one that reads something else is.
    if (!loaded) {
      if (!include || !xsd_path_is_file(file)) continue;
      xsd_set_error_at(xsd, c, kMessageSize, "src-%s.1: '%s' is not a schema document (not well-formed XML)", local,
                       location);
      return -1;
    }
    if (include && !is_schema_element(loaded)) {
      xsd_set_error_at(xsd, c, kMessageSize, "src-%s.1: '%s' is not a schema document", local, location);
      return -1;
    }
    const char *r = xsd_attr(loaded, "targetNamespace");
    if (!include && xsd_is(loaded, "schema") && import_mismatched(c, r, location)) return -1;
    if (include && xsd_nonempty(r)) {
      if (xsd_nonempty(tns) && std::strcmp(tns, r) != 0) {
        xsd_set_error_at(xsd, c, kMessageSize,
                      "src-include.1: the target namespace '%s' of the included/redefined schema '%s' differs from "
                      "'%s' of the including schema",
                      r, location, tns);
        return -1;
      }
      if (!xsd_nonempty(tns)) {
        xsd_set_error_at(xsd, c, kMessageSize,
                      "src-include.1: the target namespace '%s' of the included/redefined schema '%s' has to be "
                      "absent, since the including schema has no target namespace",
                      r, location);
        return -1;
      }
    }
    long seen = visited.value("", key);
    const char *nested = xsd_path_directory(file, true, directory) ? directory : base;
    if (seen < 0 && xsd_is(loaded, "schema") && !document_valid(document, location)) return -1;
    // Its restrictions and redefined groups, as the main document's are.
    if (seen < 0 && xsd_is(loaded, "schema") && !xsd->version_11 &&
        xsd_check_particle_restriction(xsd, loaded, nested) != 0)
      return -1;
    if (seen >= 0 && seen <= depth + 1) continue;
    if (!visited.set_value("", key, depth + 1)) {
      out_of_memory = true;
      return -1;
    }
    if (run(loaded, r, nested, depth + 1) != 0) return -1;
  }
  return 0;
}

}  // namespace

int xsd_check_include_tns_pass(QuorvelXsd *xsd, QuorvelElement *root, const char *target_namespace,
                               const char *base_directory, int depth) {
  IncludePass pass{xsd};
  int result = pass.run(root, target_namespace, base_directory, depth);
  if (pass.out_of_memory) xsd->alloc_failed = true;
  return result;
}
