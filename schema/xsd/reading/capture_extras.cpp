// Capturing wildcards, identity constraints, XSD 1.1 assertions, type
// alternatives and default open content.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/reading/particles.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/values/xquery_tests.h"

// Copies text from schema elements into heap records that outlive the walk over the tree. The list
// builders append through a pointer to the last link, so records keep document order. Constraints
// are gathered into one set per declaration and put at the front of `xsd->identity_sets`,
// assertions hang off the type passed in, and alternatives go back to the caller, to be released
// with the free function here. Both content particles and default open content get their wildcard
// from the same function. The namespace lookup climbs from an element to its enclosing schema
// element and gives null when there is none.
char *xsd_capture_unit_tns(QuorvelXsd *xsd, QuorvelElement *element) {
  for (QuorvelElement *e = quorvel_element_parent(element); e; e = quorvel_element_parent(e))
    if (std::strcmp(xsd_local(e), "schema") == 0) return xsd_strdup(xsd, xsd_attr(e, "targetNamespace"));
  return nullptr;
}

// An anyAttribute without `namespace` admits any namespace: it is recorded
// as "##any" so that it is not mistaken for no wildcard at all.
char *xsd_capture_any_attr_ns(QuorvelXsd *xsd, QuorvelElement *element) {
  QuorvelElement *any = xsd_find_child_any_ns(element, "anyAttribute");
  if (!any) return nullptr;
  const char *ns = xsd_attr(any, "namespace");
  return xsd_strdup(xsd, ns ? ns : "##any");
}

// The range set here is 0 to -1, where -1 means unbounded, which is what default open content
// keeps. A wildcard inside a content model has it overwritten by read_occurrence afterwards.
XsdParticle *xsd_capture_any(QuorvelXsd *xsd, QuorvelElement *any) {
  auto *p = xsd_new<XsdParticle>(xsd);
  if (!p) return nullptr;
  p->kind = kParticleWildcard;
  p->min_occurs = 0;
  p->max_occurs = -1;
  p->wildcard_namespaces = xsd_strdup(xsd, xsd_attr(any, "namespace"));
  // The tokens ##other and ##targetNamespace are relative to the schema element that holds the
  // wildcard, so that element's own namespace is stored with the particle.
  p->wildcard_target_namespace = xsd_capture_unit_tns(xsd, any);
  const char *process = xsd_attr(any, "processContents");
  // Every value other than "skip" and "lax" ends as 0, the strict processing that XML Schema has
  // as its default.
  p->lax = xsd_eq(process, "skip") ? kXsdProcessSkip : xsd_eq(process, "lax") ? kXsdProcessLax : 0;
  return p;
}

namespace {

// The number is stored as the constraint's `kind`; -1 makes collect_constraints pass over the
// child.
int constraint_kind(const char *local) {
  if (std::strcmp(local, "key") == 0) return 0;
  if (std::strcmp(local, "unique") == 0) return 1;
  if (std::strcmp(local, "keyref") == 0) return 2;
  return -1;
}

// Bytes from 0x80 up count as name characters, so a UTF-8 name is kept whole without being
// decoded.
bool path_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || (static_cast<unsigned char>(c) & 0x80);
}

// Binds each prefix the path uses (a name before a single ':') to the URI
// in scope at the constraint, so the path reads names as the schema wrote
// them whatever prefixes the instance uses.
void bind_path_prefixes(QuorvelXsd *xsd, XsdIdentityConstraint *ic, QuorvelElement *c, const char *path) {
  if (!path) return;
  for (const char *p = path; *p; ++p) {
    // Both colons of an axis such as "child::a" are rejected, the first by the character after it
    // and the second by the one before it.
    if (*p != ':' || p[1] == ':' || (p > path && p[-1] == ':')) continue;
    // Walks back from the colon to the start of the prefix: in ".//p:item" it stops at the slash,
    // leaving "p" with length 1.
    const char *start = p;
    while (start > path && path_name_char(start[-1])) --start;
    size_t length = static_cast<size_t>(p - start);
    // The length must stay below the buffer size to leave room for the terminator, and a name
    // cannot start with a digit.
    if (!length || length >= kXsdLocalSize || (*start >= '0' && *start <= '9')) continue;
    char prefix[kXsdLocalSize];
    std::memcpy(prefix, start, length);
    prefix[length] = '\0';
    bool known = false;
    // `ns_pairs` is a flat array with prefixes at even indexes and their URIs at the odd ones
    // after them, hence the step of two.
    for (size_t i = 0; i < ic->ns_pair_count && !known; i += 2) known = std::strcmp(ic->ns_pairs[i], prefix) == 0;
    // `ns_pair_count` counts strings, not pairs, so the limit is doubled. A prefix already bound
    // by the selector or an earlier field is not added again.
    if (known || ic->ns_pair_count >= 2 * kXsdMaxPathPrefixes) continue;
    char uri[kXsdNsSize];
    xsd_ns_for_prefix(c, prefix, uri);
    if (!*uri) continue;
    char *bound_prefix = xsd_strdup(xsd, prefix);
    char *bound_uri = xsd_strdup(xsd, uri);
    // A pair is stored whole or not at all; a lone string would shift every later prefix and URI
    // by one.
    if (!bound_prefix || !bound_uri) {
      qv::rt_free(bound_prefix);
      qv::rt_free(bound_uri);
      return;
    }
    ic->ns_pairs[ic->ns_pair_count++] = bound_prefix;
    ic->ns_pairs[ic->ns_pair_count++] = bound_uri;
  }
}

// Null comes back only when the record itself cannot be allocated. The caller owns the result,
// which xsd_identity_constraints_free releases along with its strings.
XsdIdentityConstraint *capture_constraint(QuorvelXsd *xsd, QuorvelElement *c, int kind) {
  auto *ic = xsd_new<XsdIdentityConstraint>(xsd);
  if (!ic) return nullptr;
  ic->kind = kind;
  ic->name = xsd_strdup(xsd, xsd_attr(c, "name"));
  if (QuorvelElement *selector = xsd_find_child(c, "selector"))
    ic->selector = xsd_strdup(xsd, xsd_attr(selector, "xpath"));
  // Document order matters, because a keyref's fields are matched by position with those of the
  // key it refers to.
  for (QuorvelElement *f = xsd_first(c); f && ic->field_count < kXsdMaxFields; f = xsd_next(f))
    if (xsd_is(f, "field")) ic->fields[ic->field_count++] = xsd_strdup(xsd, xsd_attr(f, "xpath"));
  ic->refer = xsd_strdup(xsd, xsd_attr(c, "refer"));
  // Runs after the selector and fields are copied, as the scan reads those copies. All paths of
  // one constraint share a single prefix table.
  bind_path_prefixes(xsd, ic, c, ic->selector);
  for (size_t i = 0; i < ic->field_count; ++i) bind_path_prefixes(xsd, ic, c, ic->fields[i]);
  return ic;
}

// `link` points at the caller's tail pointer and is moved on with each record, so successive calls
// extend one list.
void collect_constraints(QuorvelXsd *xsd, QuorvelElement *holder, XsdIdentityConstraint ***link) {
  for (QuorvelElement *c = xsd_first(holder); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    int kind = constraint_kind(xsd_local(c));
    if (kind < 0) continue;
    if (XsdIdentityConstraint *ic = capture_constraint(xsd, c, kind)) {
      **link = ic;
      *link = &ic->next;
    }
  }
}

}  // namespace

void xsd_capture_ics(QuorvelXsd *xsd, QuorvelElement *declaration, const char *element_name) {
  XsdIdentityConstraint *head = nullptr, **link = &head;
  collect_constraints(xsd, declaration, &link);
  // Constraints written directly inside the declaration's complexType join the same set, after the
  // declaration's own.
  for (QuorvelElement *c = xsd_first(declaration); c; c = xsd_next(c))
    if (xsd_is(c, "complexType")) collect_constraints(xsd, c, &link);
  if (!head) return;
  auto *set = xsd_new<XsdIdentityConstraintSet>(xsd);
  if (!set) {
    // No set owns the list yet, so it has to be released here.
    xsd_identity_constraints_free(head);
    return;
  }
  set->element_name = xsd_strdup(xsd, element_name);
  set->element_ns = xsd_strdup(xsd, xsd->target_namespace);
  set->constraints = head;
  set->next = xsd->identity_sets;
  xsd->identity_sets = set;
}

// Each `next` is read before its record is freed. Since `ns_pair_count` counts strings, the one
// loop releases prefixes and URIs alike.
void xsd_identity_constraints_free(XsdIdentityConstraint *list) {
  while (list) {
    XsdIdentityConstraint *next = list->next;
    qv::rt_free(list->name);
    qv::rt_free(list->selector);
    for (size_t i = 0; i < list->field_count; ++i) qv::rt_free(list->fields[i]);
    qv::rt_free(list->refer);
    for (size_t i = 0; i < list->ns_pair_count; ++i) qv::rt_free(list->ns_pairs[i]);
    qv::rt_free(list);
    list = next;
  }
}

// Starts at the end of the type's present list, so assertions captured earlier stay in front of
// the new ones.
void xsd_capture_assert_children(QuorvelXsd *xsd, QuorvelElement *element, XsdComplexType *type) {
  XsdAssertion **link = &type->assertions;
  while (*link) link = &(*link)->next;
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (std::strcmp(xsd_local(c), "assert") != 0) continue;
    const char *test = xsd_attr(c, "test");
    if (!xsd_nonempty(test)) continue;
    auto *a = xsd_new<XsdAssertion>(xsd);
    if (!a) continue;
    a->test = xsd_strdup(xsd, test);
    // The source text is kept in either version, but it is compiled only for an XSD 1.1 schema.
    if (xsd->version_11) a->compiled_test = xsd_xquery_compile(test);
    *link = a;
    link = &a->next;
  }
}

// Order must be kept: XSD 1.1 picks the first alternative whose test holds.
XsdTypeAlternative *xsd_capture_alternatives(QuorvelXsd *xsd, QuorvelElement *declaration) {
  XsdTypeAlternative *head = nullptr, **link = &head;
  for (QuorvelElement *c = xsd_first(declaration); c; c = xsd_next(c)) {
    if (std::strcmp(xsd_local(c), "alternative") != 0) continue;
    const char *test = xsd_attr(c, "test"), *type = xsd_attr(c, "type");
    if (!test || !type) continue;
    auto *alt = xsd_new<XsdTypeAlternative>(xsd);
    if (!alt) continue;
    alt->test = xsd_strdup(xsd, test);
    alt->type_name = xsd_normalized_copy(xsd, type);
    alt->type_ns = xsd_type_attribute_namespace(xsd, c, type);
    alt->compiled_test = xsd_xquery_compile(test);
    *link = alt;
    link = &alt->next;
  }
  return head;
}

void xsd_alternatives_free(XsdTypeAlternative *list) {
  while (list) {
    XsdTypeAlternative *next = list->next;
    qv::rt_free(list->test);
    qv::rt_free(list->type_name);
    qv::rt_free(list->type_ns);
    // The compiled test has its own release function; the other members are plain strings.
    xsd_xquery_free(list->compiled_test);
    qv::rt_free(list);
    list = next;
  }
}

void xsd_capture_default_open_content(QuorvelXsd *xsd, QuorvelElement *element) {
  // The first wildcard captured stays in place; a later call does not replace it.
  if (!xsd->default_open_content) {
    if (QuorvelElement *any = xsd_find_child_any_ns(element, "any"))
      xsd->default_open_content = xsd_capture_any(xsd, any);
  }
  if (xsd->default_open_content) xsd->default_open_applies_to_empty = xsd_eq(xsd_attr(element, "appliesToEmpty"), "true");
}
