// Redefinitions (XML Schema 1.0 §4.2.2, src-redefine): a redefined type
// derives from its old self, a redefined group or attribute group refers
// to itself at most once (a group exactly once and with one occurrence),
// and each redefines a component the named document (or one it includes)
// defines.
#include <cstring>
#include <initializer_list>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/reading/doc_cache.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

bool names(const char *qname, const char *name) { return qname && xsd_eq(xsd_qname_local(qname), name); }

// The restriction or extension a redefined type derives through, or NULL.
QuorvelElement *derivation_of(QuorvelElement *type) {
  if (xsd_is(type, "simpleType")) return xsd_find_child(type, "restriction");
  for (const char *content : {"complexContent", "simpleContent"})
    if (QuorvelElement *c = xsd_find_child(type, content)) {
      if (QuorvelElement *r = xsd_find_child(c, "restriction")) return r;
      return xsd_find_child(c, "extension");
    }
  return nullptr;
}

// References to a component of the redefined kind and name at any depth;
// `occurs_one` is cleared when one of them occurs other than exactly once.
int self_references(QuorvelElement *component, const char *name, bool *occurs_one) {
  int count = 0, level = 0;
  const char *local = xsd_local(component);
  for (QuorvelElement *e = xsd_first(component); e; e = xsd_walk_next(e, component, true, &level)) {
    if (!xsd_is(e, local) || !names(xsd_attr(e, "ref"), name)) continue;
    ++count;
    const char *min = xsd_attr(e, "minOccurs");
    const char *max = xsd_attr(e, "maxOccurs");
    if ((min && xsd_read_int32(min) != 1) || (max && (xsd_eq(max, "unbounded") || xsd_read_int32(max) != 1)))
      *occurs_one = false;
  }
  return count;
}

int check_shape(QuorvelXsd *xsd, QuorvelElement *c, const char *name) {
  const char *local = xsd_local(c);
  unsigned line = xsd_element_line(c);
  if (xsd_is(c, "simpleType") || xsd_is(c, "complexType")) {
    QuorvelElement *derivation = derivation_of(c);
    if (derivation && names(xsd_attr(derivation, "base"), name)) return 0;
    xsd_set_error_at(xsd, c, 512, "src-redefine.5: the redefinition of %s '%s' (line %u) does not derive from '%s' itself",
                  local, name, line, name);
    return -1;
  }
  bool occurs_one = true;
  int count = self_references(c, name, &occurs_one);
  if (xsd_is(c, "group") && count > 1) {
    xsd_set_error_at(xsd, c, 512, "src-redefine.6.1.1: the redefinition of group '%s' (line %u) refers to itself %d times",
                  name, line, count);
    return -1;
  }
  if (xsd_is(c, "group") && count == 1 && !occurs_one) {
    xsd_set_error_at(xsd, c, 512,
                  "src-redefine.6.1.2: the reference of the redefinition of group '%s' (line %u) to itself must "
                  "have minOccurs and maxOccurs 1",
                  name, line);
    return -1;
  }
  if (xsd_is(c, "attributeGroup") && count > 1) {
    xsd_set_error_at(xsd, c, 512,
                  "src-redefine.7.1: the redefinition of attribute group '%s' (line %u) refers to itself %d times",
                  name, line, count);
    return -1;
  }
  return 0;
}

bool defines(QuorvelElement *root, const char *local, const char *name) {
  for (QuorvelElement *t = xsd_first(root); t; t = xsd_next(t))
    if (xsd_is(t, local) && xsd_eq(xsd_attr(t, "name"), name)) return true;
  return false;
}

class Documents {
 public:
  explicit Documents(QuorvelXsd *xsd) : xsd_(xsd), cache_(xsd->version_11) {}
  ~Documents() {
    if (out_of_memory_) xsd_->alloc_failed = true;
  }
  Documents(const Documents &) = delete;
  Documents &operator=(const Documents &) = delete;

  // The root of the document `c` names, relative to `directory`, with the
  // directory of that document; NULL when it cannot be read.
  QuorvelElement *named(QuorvelElement *c, const char *directory, char *own_directory) {
    const char *location = xsd_attr(c, "schemaLocation");
    char file[kXsdPathSize], key[kXsdPathSize];
    if (!location || !directory || !xsd_path_join(directory, location, file)) return nullptr;
    xsd_path_normalize(file, key);
    if (!xsd_path_directory(key, false, own_directory)) own_directory[0] = '\0';
    return cache_.root(key, file, &out_of_memory_);
  }

  // Whether the redefined document, or one it includes or redefines, has
  // the component; true when a document cannot be read (that is reported
  // elsewhere).
  bool has_original(QuorvelElement *redefine, const char *local, const char *name) {
    char directory[kXsdPathSize], nested[kXsdPathSize];
    QuorvelElement *root = named(redefine, xsd_->base_directory, directory);
    if (!root || defines(root, local, name)) return true;
    for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
      if (!xsd_is(c, "include") && !xsd_is(c, "redefine")) continue;
      QuorvelElement *other = named(c, directory[0] ? directory : ".", nested);
      if (!other || defines(other, local, name)) return true;
    }
    return false;
  }

 private:
  QuorvelXsd *xsd_;
  XsdDocCache cache_;
  bool out_of_memory_ = false;
};

}  // namespace

int xsd_check_redefine(QuorvelXsd *xsd, QuorvelElement *root) {
  Documents documents(xsd);
  for (QuorvelElement *r = xsd_first(root); r; r = xsd_next(r)) {
    if (!xsd_in_xs(r) || !xsd_is(r, "redefine")) continue;
    for (QuorvelElement *c = xsd_first(r); c; c = xsd_next(c)) {
      const char *name = xsd_in_xs(c) ? xsd_attr(c, "name") : nullptr;
      if (!name) continue;
      if (check_shape(xsd, c, name) != 0) return -1;
      if (!xsd->base_directory || documents.has_original(r, xsd_local(c), name)) continue;
      xsd_set_error_at(xsd, c, 512,
                    "src-redefine.2: the %s '%s' (line %u) redefines nothing: '%s' does not define a component of "
                    "that name",
                    xsd_local(c), name, xsd_element_line(c), xsd_attr(r, "schemaLocation"));
      return -1;
    }
  }
  return 0;
}
