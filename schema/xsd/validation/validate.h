// Validating an instance document against a compiled schema: the state of
// one run and the steps that share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "schema/xsd/model/model.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/values/value_types.h"

// An element that owns identity constraints: the set of its local name.
struct XsdIdentityOwner {
  QuorvelElement *element;
  const XsdIdentityConstraintSet *set;
};

// A value of type IDREF, to be resolved when the whole document was seen.
struct XsdIdReference {
  char *value;  // heap copy, owned by the run
  QuorvelElement *element;
  const char *word;  // "attribute" or "element", and the name, for messages
  const char *name;
  const char *name_ns;
};

// One validation run. Messages go into `errors`, which replaces the
// schema's list when the run ends.
struct XsdRun {
  XsdRun() = default;
  ~XsdRun();
  XsdRun(const XsdRun &) = delete;
  XsdRun &operator=(const XsdRun &) = delete;

  const QuorvelXsd *xsd = nullptr;
  QuorvelDocument *doc = nullptr;
  XsdErrorList errors{};
  // The owners of identity constraints in document order, gathered by the
  // tree walk when the schema has constraints; `owners_complete` says the
  // walk met every element of the document, so the list is whole.
  qv::GrowableArray<XsdIdentityOwner, 16> owners;
  bool owners_complete = false;
  // The elements no declaration governs, whose subtrees are not assessed:
  // children a wildcard skipped or took laxly without a declaration, and an
  // undeclared root. Nodes in them have no type, so identity constraints
  // take no field values from them. Noted when the schema has constraints.
  qv::GrowableArray<QuorvelElement *, 8> unassessed;
  // Elements of type xs:anyType: their attributes meet no declaration and
  // have no type either.
  qv::GrowableArray<QuorvelElement *, 8> any_typed;
  // Rows of built-in type names already looked up, by the name's address
  // (names come from the schema, one string each).
  struct BuiltinRow {
    const char *name = nullptr;
    int row = -1;
    int white_space = 0;  // the type's XsdWhiteSpace mode
  };
  BuiltinRow builtin_rows[64];
  // The ID values met so far, and the IDREF values met.
  XsdNameSet ids;
  qv::GrowableArray<XsdIdReference, 8> id_references;
  // With identity constraints in the schema, the built-in types of the
  // values accepted, for the fields' value comparisons.
  bool note_value_types = false;
  XsdValueTypes value_types;
};

// Notes a valid value of a type whose built-in root is `root` (NULL: none),
// or, with `list`, of a list type of that item type: an ID must not have
// been met before, IDREF and IDREFS values are kept to be resolved by
// xsd_resolve_id_references.
void xsd_note_identifier(XsdRun *run, const char *root, const char *value, QuorvelElement *element,
                         const char *word, const char *name, const char *name_ns, bool list = false);
// Reports every IDREF value that names no ID of the document.
void xsd_resolve_id_references(XsdRun *run);

// One validation run of `doc` against `xsd`, which it only reads: the
// messages go to `errors` (the caller's to clear), and the verdict is that
// of quorvel_xsd_validate.
int xsd_validate_document(const QuorvelXsd *xsd, QuorvelDocument *doc, XsdErrorList *errors);

// Appends a copy of the text; a copy that cannot be made is dropped (the
// run then reports exhausted memory through the thread's failure count).
void xsd_errors_push(XsdErrorList *list, const char *text, uint32_t line, uint32_t column);
void xsd_errors_clear(XsdErrorList *list);

// "element 'E' @L:C: WORD 'NAME': TEXT" (without position when the element
// has none), cut to 639 bytes at a character boundary. E and NAME are
// expanded names in Clark notation ("{uri}local", "local" in no
// namespace); `name_ns` is the namespace of NAME (NULL or "": none).
void xsd_report_at(XsdRun *run, QuorvelElement *element, const char *word, const char *name, const char *name_ns,
                   const char *text);
// "{uri}local", or "local" without a namespace, cut to the capacity at a
// character boundary; returns `out`.
const char *xsd_clark_name(char *out, size_t capacity, const char *ns, const char *local);
// Orders the messages by their positions in the document, keeping the
// order of those at one position.
void xsd_errors_in_document_order(XsdErrorList *list);

// Checks a value against a type name (built-in or a simple type found with
// the namespace `ns`), reporting under `word` and the expanded name
// (`name`, `name_ns`); nothing for a NULL
// type name.
void xsd_check_text(XsdRun *run, const char *type_name, const char *value, const char *ns, const char *word,
                    const char *name, const char *name_ns, QuorvelElement *element);

// Whether an instance value is the fixed value of a declaration whose type
// is `type_name` (found with the namespace `ns`): the same text, or one
// value of the type once both are normalized.
bool xsd_fixed_value_matches(const QuorvelXsd *xsd, const char *type_name, const char *ns, const char *value,
                             const char *fixed);

// The attribute record of a complex type, by its expanded name; NULL when
// the type has none.
const XsdComplexTypeAttrs *xsd_attribute_record(const QuorvelXsd *xsd, const XsdComplexType *type);
// Checks the element's attributes against the attribute record.
void xsd_check_attributes(XsdRun *run, QuorvelElement *element, const XsdComplexTypeAttrs *record);

// The attribute wildcard rule: is an attribute of namespace `ns` (NULL:
// none) admitted by the list `w` with target namespace `t`?
bool xsd_attribute_wildcard_admits(const char *w, const char *ns, const char *t);

// Walks the document from its root element: declarations, attributes,
// content models, children, assertions and text.
void xsd_validate_tree(XsdRun *run, QuorvelElement *root);
// The constraint set of elements of that local name: the first in the
// schema's list, NULL when none.
const XsdIdentityConstraintSet *xsd_identity_set(const QuorvelXsd *xsd, const char *local, const char *ns);
// Key, unique and keyref over the whole document.
void xsd_check_identity(XsdRun *run, QuorvelElement *root);
