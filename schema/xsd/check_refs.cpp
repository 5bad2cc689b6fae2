// Reference check: every ref of an element, attribute, group or attribute
// group names a top-level declaration of this document or of the documents
// it includes, imports or redefines (read once each, as deep as capture).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "schema/xsd/checks.h"
#include "schema/xsd/doc_cache.h"
#include "schema/xsd/name_set.h"
#include "schema/xsd/paths.h"
#include "schema/xsd/simple_types.h"
#include "schema/xsd/support.h"
#include "schema/xsd/tree.h"

namespace {

constexpr size_t kMessageSize = 512;

bool declares_names(const char *local) {
  return std::strcmp(local, "element") == 0 || std::strcmp(local, "attribute") == 0 ||
         std::strcmp(local, "group") == 0 || std::strcmp(local, "attributeGroup") == 0;
}

bool names_location(const char *local) {
  return std::strcmp(local, "include") == 0 || std::strcmp(local, "redefine") == 0 ||
         std::strcmp(local, "import") == 0 || std::strcmp(local, "override") == 0;
}

struct Collector {
  XsdNameSet names;
  XsdNameSet imported;
  XsdNameSet unread;  // namespaces imported without a schema document that could be read
  XsdNameSet read;    // namespaces of the documents collected
  XsdNameSet visited;  // (namespace collected under, path) -> shallowest depth
  XsdDocCache docs;
  bool out_of_memory = false;

  explicit Collector(bool version_11) : docs(version_11) {}
  void collect(QuorvelElement *root, const char *tns, const char *base, int depth);
};

void Collector::collect(QuorvelElement *root, const char *tns, const char *base, int depth) {
  if (!read.add("", tns)) out_of_memory = true;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    // What a redefine or override holds is declared in this document too.
    bool composed = xsd_is(c, "redefine") || xsd_is(c, "override");
    for (QuorvelElement *d = composed ? xsd_first(c) : c; d; d = composed ? xsd_next(d) : nullptr) {
      if (!xsd_in_xs(d) || !declares_names(xsd_local(d))) continue;
      const char *name = xsd_attr(d, "name");
      if (xsd_nonempty(name) && !names.add(tns, name)) out_of_memory = true;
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
      const char *ns = xsd_attr(c, "namespace");
      if (imported.contains("", ns ? ns : "")) continue;
      if (!imported.add("", ns ? ns : "")) out_of_memory = true;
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

// 0 when every type named in the attribute (a QName, or a list of them for
// memberTypes) that lies in the XML Schema namespace is built in.
int check_builtin_type_refs(QuorvelXsd *xsd, QuorvelElement *e, const char *attribute) {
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
      if (std::strcmp(ns, kXsdNamespace) == 0 && !builtin_type(name)) {
        xsd_set_error(xsd, kMessageSize, "src-resolve: '%s' in '%s' names no type of the XML Schema namespace",
                      token, attribute);
        return -1;
      }
    }
    p += length;
  }
  return 0;
}

bool builtin_xml_attribute(const char *ns, const char *local) {
  return std::strcmp(ns, kXmlNamespace) == 0 &&
         (std::strcmp(local, "lang") == 0 || std::strcmp(local, "space") == 0 || std::strcmp(local, "base") == 0 ||
          std::strcmp(local, "id") == 0);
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
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e;) {
    bool xs = xsd_in_xs(e);
    const char *local = xsd_local(e);
    const char *ref = xs && declares_names(local) ? xsd_attr(e, "ref") : nullptr;
    if (xsd_nonempty(ref)) {
      char ns[kXsdNsSize], name[kXsdLocalSize];
      xsd_resolve_qname(e, ref, ns, name);
      bool found = builtin_xml_attribute(ns, name) || (name[0] && collector.names.contains(ns, name));
      // An attribute declaration of a namespace whose schema document could
      // not be read is missing, which is not an error of the schema (the
      // attribute's value then goes unchecked). Element declarations must
      // resolve: content would otherwise pass unexamined.
      bool attribute = std::strcmp(local, "attribute") == 0;
      bool missing = !found && attribute && collector.unread.contains("", ns) && !collector.read.contains("", ns);
      if (!found && !missing) {
        xsd_set_error(xsd, kMessageSize, "src-element.2: The QName value '{%s}%s' does not resolve to a(n) %s declaration",
                      ns, name, std::strcmp(local, "attribute") == 0 ? "attribute" : "element");
        return -1;
      }
    }
    // The schema for schemas itself defines types in that namespace.
    if (xs && !xsd_eq(tns, kXsdNamespace)) {
      for (const char *attribute : {"type", "base", "itemType", "memberTypes"})
        if (check_builtin_type_refs(xsd, e, attribute) != 0) return -1;
    }
    e = xsd_walk_next(e, root, xs, &level);
  }
  return 0;
}
