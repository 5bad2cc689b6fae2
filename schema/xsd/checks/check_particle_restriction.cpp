// A complex type derived by restriction must accept no more than its base,
// and a model group redefined without referring to itself no more than the
// group it replaces: the driver that finds the pairs to compare, in the
// schema document and in the documents it includes, imports or redefines.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/reading/doc_cache.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/derivation/restriction_checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

bool is_any_type(const char *ns, const char *local) {
  return std::strcmp(ns, kXsdNamespace) == 0 && std::strcmp(local, "anyType") == 0;
}

// Points the model at a schema document for the names it reads next.
void read_names_from(RestrictionModel *model, QuorvelElement *root, const char *tns) {
  model->root = root;
  model->tns = tns;
  model->qualified_locals = xsd_eq(xsd_attr(root, "elementFormDefault"), "qualified");
}

const char *target_namespace(QuorvelElement *root) {
  const char *tns = xsd_attr(root, "targetNamespace");
  return tns ? tns : "";
}

// The documents the schema document includes, imports or redefines, read
// when a comparison needs a component of theirs.
class Composition {
 public:
  Composition(QuorvelXsd *xsd, QuorvelElement *root, const char *base_directory)
      : xsd_(xsd), root_(root), base_directory_(base_directory), docs_(xsd->version_11) {}
  ~Composition() {
    if (out_of_memory_) xsd_->alloc_failed = true;
  }
  Composition(const Composition &) = delete;
  Composition &operator=(const Composition &) = delete;

  // The root of the document an include, import or redefine names; NULL
  // when it cannot be read.
  QuorvelElement *document(QuorvelElement *c) {
    const char *location = xsd_attr(c, "schemaLocation");
    char file[kXsdPathSize], key[kXsdPathSize];
    if (!location || !base_directory_ || !xsd_path_join(base_directory_, location, file)) return nullptr;
    xsd_path_normalize(file, key);
    return docs_.root(key, file, &out_of_memory_);
  }
  // The top-level complex type of the document, or of a document it names
  // directly, with the root of the document that holds it.
  QuorvelElement *complex_type(RestrictionModel *model, const char *local, const char *ns, QuorvelElement **holder) {
    *holder = root_;
    if (QuorvelElement *found = restriction_global(model, "complexType", local, ns)) return found;
    for (QuorvelElement *c = xsd_first(root_); c; c = xsd_next(c)) {
      if (!xsd_is(c, "include") && !xsd_is(c, "import") && !xsd_is(c, "redefine")) continue;
      QuorvelElement *other = document(c);
      if (!other || std::strcmp(target_namespace(other), ns) != 0) continue;
      for (QuorvelElement *t = xsd_first(other); t; t = xsd_next(t))
        if (xsd_is(t, "complexType") && xsd_eq(xsd_attr(t, "name"), local)) {
          *holder = other;
          return t;
        }
    }
    return nullptr;
  }

 private:
  QuorvelXsd *xsd_;
  QuorvelElement *root_;
  const char *base_directory_;  // the directory locations are read against
  XsdDocCache docs_;
  bool out_of_memory_ = false;
};

// 0 when the restriction is valid or cannot be judged here, -1 (error set)
// when it is not.
int check_type(QuorvelXsd *xsd, RestrictionModel *model, Composition &composition, QuorvelElement *type,
               QuorvelElement *restriction) {
  const char *base_name = xsd_attr(restriction, "base");
  if (!xsd_nonempty(base_name)) return 0;
  const char *local = xsd_qname_local(base_name);
  const char *ns = xsd_qname_namespace(restriction, base_name);
  if (is_any_type(ns, local)) return 0;
  QuorvelElement *root = model->root;
  const char *tns = model->tns;
  QuorvelElement *holder = root;
  QuorvelElement *base = composition.complex_type(model, local, ns, &holder);
  if (!base || xsd_find_child(base, "simpleContent")) return 0;
  model->count = 0;
  model->unknown = false;
  int r = restriction_content(model, type, 0);
  read_names_from(model, holder, target_namespace(holder));
  int b = restriction_content(model, base, 0);
  read_names_from(model, root, tns);
  if (model->unknown) return 0;
  const char *why = restriction_compare(model, r, b, restriction_mixed(type), restriction_mixed(base));
  if (!why) return 0;
  const char *name = xsd_attr(type, "name");
  xsd_set_error_at(xsd, type, 768,
                   "derivation-ok-restriction.5: the content model of complex type '%s' (line %u) is not a valid "
                   "restriction of its base type '%s': %s",
                   name ? name : "(anonymous)", xsd_element_line(type), local, why);
  return -1;
}

// Whether the group definition refers to a group of that name.
bool refers_to(QuorvelElement *group, const char *name) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(group); e; e = xsd_walk_next(e, group, true, &level)) {
    const char *ref = xsd_is(e, "group") ? xsd_attr(e, "ref") : nullptr;
    if (ref && xsd_eq(xsd_qname_local(ref), name)) return true;
  }
  return false;
}

// A model group redefined without referring to itself must restrict the
// group it replaces: -1 (error set) or 0.
int check_redefined_groups(QuorvelXsd *xsd, RestrictionModel *model, Composition &composition,
                           QuorvelElement *redefine) {
  QuorvelElement *original_root = nullptr;
  for (QuorvelElement *g = xsd_first(redefine); g; g = xsd_next(g)) {
    const char *name = xsd_is(g, "group") ? xsd_attr(g, "name") : nullptr;
    if (!name || refers_to(g, name)) continue;
    if (!original_root) original_root = composition.document(redefine);
    if (!original_root) return 0;
    QuorvelElement *original = nullptr;
    for (QuorvelElement *t = xsd_first(original_root); t && !original; t = xsd_next(t))
      if (xsd_is(t, "group") && xsd_eq(xsd_attr(t, "name"), name)) original = t;
    if (!original) continue;
    QuorvelElement *root = model->root;
    model->count = 0;
    model->unknown = false;
    int r = restriction_group_particle(model, g);
    model->root = original_root;
    int b = restriction_group_particle(model, original);
    model->root = root;
    if (model->unknown) continue;
    const char *why = restriction_compare(model, r, b, false, false);
    if (!why) continue;
    xsd_set_error_at(xsd, g, 768,
                     "src-redefine.6.2.2: the group '%s' (line %u) is not a valid restriction of the group it "
                     "redefines: %s",
                     name, xsd_element_line(g), why);
    return -1;
  }
  return 0;
}

}  // namespace

int xsd_check_particle_restriction(QuorvelXsd *xsd, QuorvelElement *root, const char *base_directory) {
  auto *model = static_cast<RestrictionModel *>(qv::rt_calloc(1, sizeof(RestrictionModel)));
  if (!model) {
    xsd->alloc_failed = true;
    return -1;
  }
  read_names_from(model, root, target_namespace(root));
  int result = 0;
  {
    Composition composition(xsd, root, base_directory);
    int level = 0;
    for (QuorvelElement *e = xsd_first(root); e && result == 0; e = xsd_walk_next(e, root, true, &level)) {
      if (xsd_is(e, "redefine")) {
        result = check_redefined_groups(xsd, model, composition, e);
        continue;
      }
      if (!xsd_is(e, "complexType")) continue;
      QuorvelElement *content = xsd_find_child(e, "complexContent");
      QuorvelElement *restriction = content ? xsd_find_child(content, "restriction") : nullptr;
      if (restriction) result = check_type(xsd, model, composition, e, restriction);
    }
  }
  qv::rt_free(model);
  return result;
}
