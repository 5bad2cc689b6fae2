// Reference check (src-resolve): every QName that names a component -- the
// ref of an element, attribute, group or attribute group, a type, base,
// itemType or memberTypes, a substitutionGroup head, the schema's
// defaultAttributes -- names a top-level component of that kind in this
// document or in the documents it includes, imports, redefines or
// overrides (read once each, as deep as capture), and a keyref's refer an
// identity constraint of one of them. Every document reached is checked,
// each reference reported at its own line and column; no two of them have
// identity constraints of one name.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/reading/doc_cache.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kMessageSize = 512;

bool names_location(const char *local) {
  return std::strcmp(local, "include") == 0 || std::strcmp(local, "redefine") == 0 ||
         std::strcmp(local, "import") == 0 || std::strcmp(local, "override") == 0;
}

// The kinds of named component a reference can name: the top-level ones,
// and identity constraints, which stand inside element declarations.
enum RefKind { kRefElement, kRefAttribute, kRefGroup, kRefAttributeGroup, kRefType, kRefIdentity, kRefKinds };

constexpr const char *kKindWords[kRefKinds] = {"element declaration",        "attribute declaration",
                                               "model group definition",     "attribute group definition",
                                               "type definition",            "identity constraint"};

bool is_identity_constraint(QuorvelElement *e) {
  return xsd_is(e, "key") || xsd_is(e, "unique") || xsd_is(e, "keyref");
}

int kind_declared_by(const char *local) {
  if (std::strcmp(local, "element") == 0) return kRefElement;
  if (std::strcmp(local, "attribute") == 0) return kRefAttribute;
  if (std::strcmp(local, "group") == 0) return kRefGroup;
  if (std::strcmp(local, "attributeGroup") == 0) return kRefAttributeGroup;
  if (std::strcmp(local, "simpleType") == 0 || std::strcmp(local, "complexType") == 0) return kRefType;
  return -1;
}

// A schema document reached, with the namespace its components are
// collected under (a document without a target namespace included into one
// takes the including document's).
struct ReachedDoc {
  QuorvelElement *root;
  const char *tns;
};

struct Collector {
  XsdNameSet names[kRefKinds];
  XsdNameSet imported;
  XsdNameSet unread;  // namespaces imported without a schema document that could be read
  XsdNameSet read;    // namespaces of the documents collected
  XsdNameSet visited;  // (namespace collected under, path) -> shallowest depth
  XsdDocCache docs;
  ReachedDoc *reached = nullptr;
  size_t reached_count = 0;
  size_t reached_capacity = 0;
  bool out_of_memory = false;
  // (namespace, name) of each identity constraint -> the reached document
  // that has it; the first constraint whose name another document has too.
  XsdNameSet identity_owners;
  QuorvelElement *identity_again = nullptr;

  explicit Collector(bool version_11) : docs(version_11) {}
  ~Collector() { qv::rt_free(reached); }
  Collector(const Collector &) = delete;
  Collector &operator=(const Collector &) = delete;
  void collect(QuorvelElement *root, const char *tns, const char *base, int depth);
  void remember(QuorvelElement *root, const char *tns);
  void collect_identity_constraints(QuorvelElement *root, const char *tns);
};

// Identity constraints share one symbol space per namespace across the
// documents of a schema (the same document reached twice is one).
void Collector::collect_identity_constraints(QuorvelElement *root, const char *tns) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e && !out_of_memory;
       e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    const char *name = xsd_attr(e, "name");
    if (!is_identity_constraint(e) || !xsd_nonempty(name)) continue;
    long owner = identity_owners.value(tns, name);
    if (owner >= 0 && reached[owner].root != root) {
      if (!identity_again) identity_again = e;
      continue;
    }
    if (owner < 0 && !identity_owners.set_value(tns, name, static_cast<long>(reached_count) - 1)) out_of_memory = true;
  }
}

void Collector::remember(QuorvelElement *root, const char *tns) {
  if (reached_count == reached_capacity) {
    size_t capacity = reached_capacity ? reached_capacity * 2 : 8;
    auto *grown = static_cast<ReachedDoc *>(qv::rt_realloc(reached, capacity * sizeof(ReachedDoc)));
    if (!grown) {
      out_of_memory = true;
      return;
    }
    reached = grown;
    reached_capacity = capacity;
  }
  reached[reached_count++] = ReachedDoc{root, tns};
}

void Collector::collect(QuorvelElement *root, const char *tns, const char *base, int depth) {
  if (!read.add("", tns)) out_of_memory = true;
  remember(root, tns);
  if (out_of_memory) return;
  collect_identity_constraints(root, tns);
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    // What a redefine or override holds is declared in this document too.
    bool composed = xsd_is(c, "redefine") || xsd_is(c, "override");
    for (QuorvelElement *d = composed ? xsd_first(c) : c; d; d = composed ? xsd_next(d) : nullptr) {
      if (!xsd_in_xs(d)) continue;
      int kind = kind_declared_by(xsd_local(d));
      const char *name = xsd_attr(d, "name");
      if (kind >= 0 && xsd_nonempty(name) && !names[kind].add(tns, name)) out_of_memory = true;
    }
  }
  if (!base || depth >= kXsdMaxIncludeDepth) return;
  for (QuorvelElement *c = xsd_first(root); c && !out_of_memory; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || !names_location(xsd_local(c))) continue;
    const char *location = xsd_attr(c, "schemaLocation");
    bool import = std::strcmp(xsd_local(c), "import") == 0;
    const char *import_ns = import && xsd_attr(c, "namespace") ? xsd_attr(c, "namespace") : "";
    if (!location) {
      if (import && !unread.add("", import_ns)) out_of_memory = true;
      continue;
    }
    if (import) {
      if (imported.contains("", import_ns)) continue;
      if (!imported.add("", import_ns)) out_of_memory = true;
    }
    char file[kXsdPathSize], key[kXsdPathSize], directory[kXsdPathSize];
    if (!xsd_path_join(base, location, file)) continue;
    xsd_path_normalize(file, key);
    QuorvelElement *loaded = docs.root(key, file, &out_of_memory);
    if (!loaded) {
      if (import && !unread.add("", import_ns)) out_of_memory = true;
      continue;
    }
    const char *own = xsd_attr(loaded, "targetNamespace");
    const char *effective = own ? own : (import ? "" : tns);
    long seen = visited.value(effective, key);
    if (seen >= 0 && seen <= depth + 1) continue;
    if (!visited.set_value(effective, key, depth + 1)) {
      out_of_memory = true;
      return;
    }
    const char *nested = xsd_path_directory(file, true, directory) ? directory : base;
    collect(loaded, effective, nested, depth + 1);
  }
}

// Whether a type name in the XML Schema namespace names a built-in type.
bool builtin_type(const char *local) {
  static constexpr const char *kUrTypes[] = {"anyType", "anySimpleType", "anyAtomicType", "error"};
  for (const char *ur : kUrTypes)
    if (std::strcmp(local, ur) == 0) return true;
  char prefixed[kXsdLocalSize + 4];
  std::snprintf(prefixed, sizeof prefixed, "xs:%s", local);
  return xsd_builtin_row(prefixed) >= 0;
}

bool builtin_xml_attribute(const char *ns, const char *local) {
  return std::strcmp(ns, kXmlNamespace) == 0 &&
         (std::strcmp(local, "lang") == 0 || std::strcmp(local, "space") == 0 || std::strcmp(local, "base") == 0 ||
          std::strcmp(local, "id") == 0);
}

// The reference check of one document.
struct RefCheck {
  QuorvelXsd *xsd;
  const Collector &names;
  const char *doc_tns;  // the namespace its components are collected under
  bool chameleon;       // no target namespace of its own, included into one
  QuorvelElement *root;  // its xs:schema element

  // Whether the document may refer to components of the namespace at all
  // (src-resolve.4): its own, the XML Schema namespace, or one it imports.
  bool may_refer_to(const char *ns) const;

  // 0 when the QName in the attribute's value (each QName of a list, for
  // memberTypes and an XSD 1.1 substitutionGroup) names a component of
  // that kind (kRefKinds: of a namespace the document may refer to); -1
  // with the error set otherwise.
  int check(QuorvelElement *e, const char *attribute, RefKind kind, bool list) const;
  bool resolves(const char *ns, const char *name, RefKind kind) const;
};

bool RefCheck::resolves(const char *ns, const char *name, RefKind kind) const {
  // The XML Schema and XML namespaces hold no identity constraints; which
  // constraint of another a keyref names is checked with the constraints
  // themselves.
  if (kind == kRefIdentity) return std::strcmp(ns, kXsdNamespace) != 0 && std::strcmp(ns, kXmlNamespace) != 0;
  if (kind == kRefType && std::strcmp(ns, kXsdNamespace) == 0 && builtin_type(name)) return true;
  if (kind == kRefAttribute && builtin_xml_attribute(ns, name)) return true;
  if (names.names[kind].contains(ns, name)) return true;
  // A component of a namespace imported without a schema document that
  // could be read is missing, which does not make the schema invalid (what
  // it would check goes unchecked). Element declarations must resolve:
  // content would otherwise pass unexamined.
  return kind != kRefElement && names.unread.contains("", ns) && !names.read.contains("", ns);
}

bool RefCheck::may_refer_to(const char *ns) const {
  if (std::strcmp(ns, doc_tns) == 0 || std::strcmp(ns, kXsdNamespace) == 0 || std::strcmp(ns, kXmlNamespace) == 0)
    return true;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || !xsd_is(c, "import")) continue;
    const char *imported = xsd_attr(c, "namespace");
    if (std::strcmp(imported ? imported : "", ns) == 0) return true;
  }
  return false;
}

int RefCheck::check(QuorvelElement *e, const char *attribute, RefKind kind, bool list) const {
  const char *value = xsd_attr(e, attribute);
  if (!value) return 0;
  char token[kXsdNsSize];
  for (const char *p = value; *p;) {
    while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
    size_t length = 0;
    while (p[length] && !xsd_space(static_cast<unsigned char>(p[length]))) ++length;
    if (!length) break;
    if (length < sizeof token) {
      std::memcpy(token, p, length);
      token[length] = '\0';
      char ns[kXsdNsSize], name[kXsdLocalSize];
      xsd_resolve_qname(e, token, ns, name);
      // A reference with no namespace in an included document without a
      // target namespace names a component of the including namespace.
      if (chameleon && !ns[0]) std::snprintf(ns, sizeof ns, "%s", doc_tns);
      if (!name[0]) {
        xsd_set_error_at(xsd, e, kMessageSize, "src-resolve: xs:%s %s '%s' has a prefix bound to no namespace",
                         xsd_local(e), attribute, token);
        return -1;
      }
      if (!may_refer_to(ns)) {
        xsd_set_error_at(xsd, e, kMessageSize,
                         "src-resolve.4.2: xs:%s %s '%s' names a component of %s%s%s, which this schema document "
                         "neither is the target namespace of nor imports",
                         xsd_local(e), attribute, token, ns[0] ? "namespace '" : "no namespace", ns, ns[0] ? "'" : "");
        return -1;
      }
      if (kind != kRefKinds && !resolves(ns, name, kind)) {
        xsd_set_error_at(xsd, e, kMessageSize,
                         "src-resolve: xs:%s %s '%s' names %s%s%s%s, which resolves to no %s", xsd_local(e),
                         attribute, token, ns[0] ? "{" : "", ns, ns[0] ? "}" : "", name, kKindWords[kind]);
        return -1;
      }
    }
    p += length;
    if (!list) break;
  }
  return 0;
}

// The QName-valued attributes of the XML Schema elements, with the kind of
// component each names.
struct RefAttribute {
  const char *element;
  const char *attribute;
  RefKind kind;
  bool list;
};

constexpr RefAttribute kRefAttributes[] = {
    {"element", "ref", kRefElement, false},
    {"attribute", "ref", kRefAttribute, false},
    {"group", "ref", kRefGroup, false},
    {"attributeGroup", "ref", kRefAttributeGroup, false},
    {"element", "substitutionGroup", kRefElement, true},
    {"schema", "defaultAttributes", kRefAttributeGroup, false},
    {"element", "type", kRefType, false},
    {"attribute", "type", kRefType, false},
    {"alternative", "type", kRefType, false},
    {"restriction", "base", kRefType, false},
    {"extension", "base", kRefType, false},
    {"list", "itemType", kRefType, false},
    {"union", "memberTypes", kRefType, true},
    {"keyref", "refer", kRefIdentity, false},
};

int check_document(QuorvelXsd *xsd, const Collector &collector, const ReachedDoc &doc) {
  const char *own = xsd_attr(doc.root, "targetNamespace");
  RefCheck check{xsd, collector, doc.tns, !own && doc.tns[0], doc.root};
  int level = 0;
  for (QuorvelElement *e = doc.root; e;) {
    bool xs = xsd_in_xs(e);
    const char *local = xsd_local(e);
    // What annotations hold is documentation, not components.
    bool annotation = xs && std::strcmp(local, "annotation") == 0;
    if (xs && !annotation) {
      for (const RefAttribute &r : kRefAttributes) {
        if (std::strcmp(r.element, local) != 0) continue;
        if (check.check(e, r.attribute, r.kind, r.list) != 0) return -1;
      }
    }
    e = xsd_walk_next(e, doc.root, xs && !annotation, &level);
  }
  return 0;
}

}  // namespace

int xsd_check_refs(QuorvelXsd *xsd, QuorvelElement *root) {
  Collector collector(xsd->version_11 != 0);
  const char *tns = xsd_attr(root, "targetNamespace");
  collector.collect(root, tns ? tns : "", xsd->base_directory, 0);
  if (collector.out_of_memory) {
    xsd->alloc_failed = true;
    return -1;
  }
  for (size_t i = 0; i < collector.reached_count; ++i)
    if (check_document(xsd, collector, collector.reached[i]) != 0) return -1;
  if (QuorvelElement *again = collector.identity_again) {
    xsd_set_error_at(xsd, again, kMessageSize,
                     "sch-props-correct.2: identity constraint '%s' has the name of one in another schema document",
                     xsd_attr(again, "name"));
    return -1;
  }
  return 0;
}
