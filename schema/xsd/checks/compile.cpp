// Compiling a schema document into a QuorvelXsd, and the public compile,
// free and inspection functions.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/reading/conditional_inclusion.h"
#include "schema/xsd/checks/free.h"
#include "schema/xsd/checks/attribute_uses_distinct.h"
#include "schema/xsd/checks/element_consistency.h"
#include "schema/xsd/checks/group_cycles.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/checks/schema_for_schemas.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

// The status pointer is optional throughout the public interface, so a null one drops the value.
void set_status(int *status, int value) {
  if (status) *status = value;
}

// Compares the local name, so the prefix does not matter. A root named schema in no namespace at
// all is accepted as well as one in the XML Schema namespace.
bool is_schema_root(QuorvelElement *root) {
  if (std::strcmp(xsd_local(root), "schema") != 0) return false;
  const char *ns = quorvel_element_namespace(root);
  return !ns || !*ns || std::strcmp(ns, kXsdNamespace) == 0;
}

// The first attribute declaration of a document whose target namespace it
// takes (a global one, or a local one whose form is qualified); NULL when
// there is none.
QuorvelElement *xsi_attribute_declaration(QuorvelElement *root) {
  const bool qualified_default = xsd_eq(xsd_attr(root, "attributeFormDefault"), "qualified");
  int level = 0;
  // The walk does not go down into annotations, so an element named attribute inside documentation
  // is not taken for a declaration. A reference declares nothing itself and is passed over too.
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (!xsd_is(e, "attribute") || xsd_attr(e, "ref")) continue;
    const char *form = xsd_attr(e, "form");
    // Level 0 is a child of the root, hence a global declaration. Deeper down an explicit form
    // outweighs the default: with attributeFormDefault="qualified", a local attribute saying
    // form="unqualified" is passed over, while one without a form is returned.
    if (level == 0 || (form ? xsd_eq(form, "qualified") : qualified_default)) return e;
  }
  return nullptr;
}

// Steps after parsing: root checks, constraint checks, the check against
// the schema for schema documents (unless `doc` is null), capture. Content
// models of restrictions are compared by XML Schema 1.0's rules, so not in
// documents written for 1.1 (the built-in schema for schema documents is
// one, read with `doc` null). Returns
// false when the schema is rejected (the compile error is then set).
bool compile_checked(QuorvelXsd *xsd, QuorvelElement *root, QuorvelDocument *doc);
bool schema_document_valid(QuorvelXsd *xsd, QuorvelDocument *doc);

// Whether the document is read as XML Schema 1.1: the caller asked for
// 1.1, the document says so, or (unless the caller asked for 1.0) it holds
// elements only XML Schema 1.1 has, outside conditional inclusion.
bool reads_as_11(const QuorvelXsd *xsd, QuorvelElement *root) {
  // The document's own version="1.1" counts even when the caller asked for 1.0. Asking for 1.0
  // merely keeps the elements found in the document from deciding the matter.
  if (xsd->asked_11 || xsd_eq(xsd_attr(root, "version"), "1.1")) return true;
  return !xsd->asked_10 && xsd_first_element_of_11(root) != nullptr;
}

bool compile_document(QuorvelXsd *xsd, QuorvelElement *root, QuorvelDocument *doc) {
  char message[256];
  // Conditional inclusion runs before the constraint checks and the capture, so those see the tree
  // as it leaves it. The version has to be judged first, because it is an input to this step.
  if (!xsd_apply_conditional_inclusion(root, reads_as_11(xsd, root), message, sizeof message)) {
    xsd_set_error(xsd, 512, "src-cip: %s", message);
    return false;
  }
  // The scope points into the parsed tree, which is freed before the schema reaches the caller. It
  // is therefore set just for the checks and cleared on acceptance and rejection alike.
  xsd->name_scope = root;
  bool accepted = compile_checked(xsd, root, doc);
  xsd->name_scope = nullptr;
  return accepted;
}

// Runs in two halves around the capture: first the checks that read the element tree, then those
// that read the captured components. The first failing step ends the compile, so the order of the
// checks decides which error is reported for a document with several faults.
bool compile_checked(QuorvelXsd *xsd, QuorvelElement *root, QuorvelDocument *doc) {
  const char *tns = xsd_attr(root, "targetNamespace");
  // A copy is kept because tns belongs to the document, which does not outlive the compile.
  xsd->target_namespace = xsd_strdup(xsd, tns);
  // Judged a second time, now on the tree after conditional inclusion. The result is stored on the
  // schema and decides below whether restrictions are compared.
  xsd->version_11 = reads_as_11(xsd, root);
  if (!is_schema_root(root)) {
    xsd_set_error_at(xsd, root, 512, "root element is not xs:schema");
    return false;
  }
  // Limits the nesting before the constraint checks start on the tree. A document of exactly
  // kXsdMaxNesting levels still passes.
  if (xsd_tree_depth(root) > kXsdMaxNesting) {
    xsd_set_error(xsd, 512, "schema document nests elements deeper than %d levels", kXsdMaxNesting);
    return false;
  }
  // The chain stops at the first check that does not return 0. Those guarded by doc are skipped
  // for the built-in schema, and the comparison of restrictions also for documents read as 1.1.
  if ((doc && xsd_check_version_elements(xsd, root) != 0) || (doc && xsd_check_rules_of_10(xsd, root) != 0) ||
      xsd_check_constructs_of_11(xsd, root) != 0 || xsd_check_notation_enumerations(xsd, root) != 0 ||
      xsd_check_all_groups(xsd, root) != 0 || xsd_check_derivation_cycles(xsd, root) != 0 ||
      xsd_check_structure(xsd, root, 0) != 0 || xsd_check_derivation(xsd, root) != 0 ||
      xsd_check_final(xsd, root) != 0 || xsd_check_redefine(xsd, root) != 0 ||
      (doc && !xsd->version_11 && xsd_check_particle_restriction(xsd, root, xsd->base_directory) != 0) ||
      xsd_check_refs(xsd, root) != 0 || xsd_check_upa(xsd, root) != 0 || xsd_check_facets(xsd, root) != 0 ||
      xsd_check_attribute_group_cycles(xsd, root) != 0 ||
      xsd_check_identity_paths(xsd, root) != 0 || xsd_check_identity_references(xsd, root) != 0)
    return false;
  // Has to come before the check of simple type sources, which relies on a document already found
  // valid against the schema for schema documents.
  if (doc && !schema_document_valid(xsd, doc)) return false;
  if (xsd_check_simple_type_sources(xsd, root) != 0) return false;
  // An absent attribute leaves tns null and is fine: the schema then has no target namespace. An
  // attribute that is present but empty is refused.
  if (tns && !*tns) {
    xsd_set_error_at(xsd, root, 512, "s4s-att-invalid-value: 'targetNamespace' is empty (no namespace is named '')");
    return false;
  }
  // A schema for this namespace is not refused as such; it takes an attribute declaration that
  // would land in the namespace. The error is placed at that declaration.
  if (xsd_eq(tns, kXsiNamespace)) {
    if (QuorvelElement *attribute = xsi_attribute_declaration(root)) {
      xsd_set_error_at(xsd, attribute, 512, "no-xsi: an attribute declaration must not have the target namespace '%s'",
                       kXsiNamespace);
      return false;
    }
  }
  // Starts at depth 0 with the document's own directory, which is null for a schema compiled from
  // memory.
  if (xsd_check_include_tns_pass(xsd, root, tns, xsd->base_directory, 0) != 0) return false;
  // From here on the checks work on captured components, so nothing below may move above this
  // line. Extension bases are resolved before those checks begin.
  xsd_capture_root(xsd, root);
  xsd_resolve_extension_bases(xsd);
  // Group cycles come first because the consistency check expands group references while walking
  // content models, and a circular group would give it no end.
  return xsd_check_group_cycles(xsd) == 0 && xsd_check_element_consistency(xsd) == 0 &&
         xsd_check_substitution_groups(xsd) == 0 && xsd_check_attribute_restriction(xsd) == 0 &&
         xsd_check_attribute_uses_distinct(xsd) == 0 &&
         xsd_check_facet_applicability(xsd) == 0 &&
         xsd_check_simple_facets(xsd) == 0 && xsd_check_facet_restriction(xsd) == 0 &&
         xsd_check_simple_references(xsd, root) == 0 && xsd_check_value_constraints(xsd, root) == 0;
}

// The default arguments stand on this declaration: callers that leave them out get the check
// against the schema for schema documents and no requested version.
QuorvelXsd *xsd_compile_impl(const char *text, size_t length, const char *base_directory, int *status,
                             bool check_document = true, int asked_version = 0);

bool schema_document_valid(QuorvelXsd *xsd, QuorvelDocument *doc) {
  // Running out of memory during validation also counts as a rejection. The caller then sees
  // alloc_failed and discards the schema.
  return xsd_check_schema_document(xsd, doc, nullptr) && !xsd->alloc_failed;
}

// Returns null for empty input and for lack of memory. A schema that is rejected is still
// returned, with status QUORVEL_ERROR_PARSE, so that the caller can read the error and its
// position; it must be freed like an accepted one.
QuorvelXsd *xsd_compile_impl(const char *text, size_t length, const char *base_directory, int *status,
                             bool check_document, int asked_version) {
  set_status(status, QUORVEL_OK);
  if (!text || !length) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  auto *xsd = static_cast<QuorvelXsd *>(qv::rt_calloc(1, sizeof(QuorvelXsd)));
  if (!xsd) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  xsd->asked_11 = asked_version == 11;
  xsd->asked_10 = asked_version == 10;
  if (base_directory) xsd->base_directory = xsd_strdup(xsd, base_directory);
  int parse_status = 0;
  // If copying the directory failed there is no point in parsing. The null document then goes
  // through the error branch below and ends at the alloc_failed test.
  QuorvelDocument *doc = xsd->alloc_failed ? nullptr : quorvel_parse_string(text, length, &parse_status);
  bool accepted = false;
  if (!doc) {
    if (parse_status == QUORVEL_ERROR_MEMORY) xsd->alloc_failed = true;
    int line = 0, column = 0;
    // Positions that are not positive are stored as 0, meaning unknown.
    quorvel_last_error_position(&line, &column);
    xsd_set_error_pos(xsd, line > 0 ? uint32_t(line) : 0, column > 0 ? uint32_t(column) : 0, 512,
                      "schema document is not well-formed XML");
  } else if (QuorvelElement *root = quorvel_document_root(doc)) {
    // A null document is the signal to compile_checked to leave out the steps meant for callers'
    // documents.
    accepted = compile_document(xsd, root, check_document ? doc : nullptr);
  } else {
    xsd_set_error(xsd, 512, "schema document has no root element");
  }
  quorvel_document_free(doc);
  // Tested after all other outcomes, so lack of memory takes precedence over both acceptance and a
  // compile error.
  if (xsd->alloc_failed) {
    // Something was left out for want of memory: no partial schema.
    xsd_free_all(xsd);
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  if (!accepted) set_status(status, QUORVEL_ERROR_PARSE);
  return xsd;
}

}  // namespace

QuorvelXsd *xsd_compile_schema_for_schemas() {
  int status = 0;
  // Compiled without the check against the schema for schema documents, since this is that very
  // schema.
  QuorvelXsd *s4s = xsd_compile_impl(kXsdSchemaForSchemas, kXsdSchemaForSchemasLength, nullptr, &status, false);
  // Unlike the public functions, this one does not hand out a rejected schema: the result is
  // either usable or null.
  if (s4s && status != QUORVEL_OK) {
    xsd_free_all(s4s);
    return nullptr;
  }
  return s4s;
}

namespace {

// The versions a caller may ask for: 0 (as the schema says), 10 or 11.
bool known_version(int version) { return version == 0 || version == 10 || version == 11; }

}  // namespace

extern "C" {

QUORVEL_API QuorvelXsd *quorvel_xsd_compile(const char *text, size_t length, int *status) {
  return xsd_compile_impl(text, length, nullptr, status);
}

QUORVEL_API QuorvelXsd *quorvel_xsd_compile_version(const char *text, size_t length, int version, int *status) {
  if (!known_version(version)) {
    set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  return xsd_compile_impl(text, length, nullptr, status, true, version);
}

QUORVEL_API QuorvelXsd *quorvel_xsd_compile_file_version(const char *path, int version, int *status) {
  // Set in advance for the early returns below: version 12 gives QUORVEL_ERROR_INVALID, a file
  // that cannot be loaded QUORVEL_ERROR_PARSE. Once the text is loaded, xsd_compile_impl sets the
  // status anew.
  set_status(status, known_version(version) ? QUORVEL_ERROR_PARSE : QUORVEL_ERROR_INVALID);
  if (!path || !*path || !known_version(version)) return nullptr;
  size_t length = 0;
  char *text = quorvel_load_file(path, &length);
  if (!text) return nullptr;
  char directory[kXsdPathSize];
  // A path without a directory part is read against the current directory. The two bytes copied
  // are the dot and its terminator.
  if (!xsd_path_directory(path, true, directory)) std::memcpy(directory, ".", 2);
  QuorvelXsd *xsd = xsd_compile_impl(text, length, directory, status, true, version);
  quorvel_free_string(text);
  return xsd;
}

QUORVEL_API QuorvelXsd *quorvel_xsd_compile_file(const char *path, int *status) {
  return quorvel_xsd_compile_file_version(path, 0, status);
}

QUORVEL_API void quorvel_xsd_free(QuorvelXsd *xsd) {
  if (xsd) xsd_free_all(xsd);
}

QUORVEL_API uint64_t quorvel_xsd_declaration_count(const QuorvelXsd *xsd) { return xsd ? xsd->component_count : 0; }

// The string belongs to the schema and is gone after quorvel_xsd_free. Null means no schema or no
// error.
QUORVEL_API const char *quorvel_xsd_error(const QuorvelXsd *xsd) { return xsd ? xsd->compile_error : nullptr; }

// 0 stands for no schema, no error, or an error whose position is unknown.
QUORVEL_API int quorvel_xsd_compile_error_line(const QuorvelXsd *xsd) {
  return xsd && xsd->compile_error ? int(xsd->compile_error_line) : 0;
}

QUORVEL_API int quorvel_xsd_compile_error_column(const QuorvelXsd *xsd) {
  return xsd && xsd->compile_error ? int(xsd->compile_error_column) : 0;
}

}  // extern "C"
