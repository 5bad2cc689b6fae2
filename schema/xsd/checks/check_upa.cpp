// Unique particle attribution: no two branches of a choice or all, and no
// optional or repeating particle of a sequence and what follows it, may
// start with the same element or overlapping wildcards.
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace {

constexpr int kMaxDepth = 25;
constexpr int kMaxEntries = 64;

struct FirstEntry {
  const char *local;     // element entry: its local name
  const char *ns;        // element entry: t, or "" when unqualified
  const char *wildcard;  // wildcard entry: its namespace list
};

struct FirstSet {
  FirstEntry entries[kMaxEntries];
  int count = 0;
  void add(const FirstEntry &e) {
    if (count < kMaxEntries) entries[count++] = e;
  }
};

// The document's global element declarations that name a substitution-group
// head of the document's own namespace, each with its head.
struct Affiliations {
  qv::GrowableArray<QuorvelElement *, 8> members;
  qv::GrowableArray<const char *, 8> heads;  // local names
  XsdNameSet index;  // member's local name -> position
  qv::GrowableArray<QuorvelElement *, 8> globals;
  XsdNameSet global_index;  // local name -> position in globals
  bool out_of_memory = false;
  void read(QuorvelElement *root, const char *t);
};

void Affiliations::read(QuorvelElement *root, const char *t) {
  for (QuorvelElement *g = xsd_first(root); g; g = xsd_next(g)) {
    const char *name = xsd_attr(g, "name");
    if (!xsd_in_xs(g) || !xsd_is(g, "element") || !xsd_nonempty(name) || global_index.contains("", name)) continue;
    if (!global_index.set_value("", name, static_cast<long>(globals.size())) || !globals.push(g)) out_of_memory = true;
    const char *head = xsd_attr(g, "substitutionGroup");
    if (!xsd_nonempty(head) || std::strchr(head, ' ') || !xsd_eq(xsd_qname_namespace(g, head), t)) continue;
    if (!index.set_value("", name, static_cast<long>(members.size())) || !members.push(g) ||
        !heads.push(xsd_qname_local(head)))
      out_of_memory = true;
  }
}

// The compositor of the document's top-level group a reference names, or
// NULL (a group of another document is not followed).
QuorvelElement *referred_group(QuorvelElement *root, const char *t, QuorvelElement *ref) {
  const char *name = xsd_attr(ref, "ref");
  if (!name || !xsd_eq(xsd_qname_namespace(ref, name), t)) return nullptr;
  for (QuorvelElement *g = xsd_first(root); g; g = xsd_next(g)) {
    if (!xsd_is(g, "group") || !xsd_eq(xsd_attr(g, "name"), xsd_qname_local(name))) continue;
    for (QuorvelElement *c = xsd_first(g); c; c = xsd_next(c))
      if (xsd_is(c, "sequence") || xsd_is(c, "choice") || xsd_is(c, "all")) return c;
    return nullptr;
  }
  return nullptr;
}

struct Upa {
  QuorvelXsd *xsd;
  const char *t;  // target namespace of the main schema, "" when none
  bool qualified_locals;  // elementFormDefault="qualified"
  QuorvelElement *root;
  const Affiliations *affiliations;
  // Group references a check may still follow: nested references could
  // otherwise multiply the work; past the budget a reference adds nothing,
  // so the check errs towards accepting.
  mutable int group_budget = kGroupBudget;
  static constexpr int kGroupBudget = 4096;
  // The groups being followed, from the top-level component under check
  // on: a reference back to one of them (a circular group, refused on its
  // own) is not followed again.
  mutable QuorvelElement *path[kMaxDepth + 1] = {};
  mutable int path_length = 0;
  QuorvelElement *follow(QuorvelElement *ref) const {
    QuorvelElement *model = group_budget-- > 0 ? referred_group(root, t, ref) : nullptr;
    QuorvelElement *group = model ? quorvel_element_parent(model) : nullptr;
    for (int i = 0; group && i < path_length; ++i)
      if (path[i] == group) return nullptr;
    return model;
  }
  // Runs `walk` with the group of `model` on the path.
  template <typename Walk>
  auto inside(QuorvelElement *model, Walk walk) const {
    path[path_length++] = quorvel_element_parent(model);
    auto result = walk();
    --path_length;
    return result;
  }
  void first(QuorvelElement *e, int depth, FirstSet *set) const;
  void add_members(const char *head, FirstSet *set) const;
  bool nullable(QuorvelElement *e, int depth) const;
  bool covers(const char *w, const char *ns) const;
  bool wildcards_overlap(const char *a, const char *b) const;
  bool overlap(const FirstEntry &a, const FirstEntry &b) const;
  bool overlap(const FirstSet &a, const FirstSet &b) const;
  int check(QuorvelElement *e, int depth) const;
};

// A particle with maxOccurs="0" is no particle at all.
bool absent(QuorvelElement *e) { return xsd_eq(xsd_attr(e, "maxOccurs"), "0"); }

void Upa::first(QuorvelElement *e, int depth, FirstSet *set) const {
  if (depth >= kMaxDepth || set->count >= kMaxEntries || !xsd_in_xs(e) || absent(e)) return;
  if (xsd_is(e, "group") && xsd_attr(e, "ref")) {
    if (QuorvelElement *model = follow(e)) inside(model, [&] { first(model, depth + 1, set); return 0; });
    return;
  }
  const char *local = xsd_local(e);
  if (std::strcmp(local, "element") == 0) {
    // Elements are told apart by expanded name: a reference by the
    // namespace its prefix is bound to, a local declaration by its form.
    const char *ref = xsd_attr(e, "ref");
    if (xsd_nonempty(ref)) {
      set->add({xsd_qname_local(ref), xsd_qname_namespace(e, ref), nullptr});
      if (xsd_eq(xsd_qname_namespace(e, ref), t)) add_members(xsd_qname_local(ref), set);
      return;
    }
    const char *name = xsd_attr(e, "name");
    if (!name) return;
    const char *form = xsd_attr(e, "form");
    bool qualified = form ? xsd_eq(form, "qualified") : qualified_locals;
    set->add({name, qualified ? t : "", nullptr});
  } else if (std::strcmp(local, "any") == 0) {
    const char *ns = xsd_attr(e, "namespace");
    set->add({nullptr, nullptr, xsd_nonempty(ns) ? ns : "##any"});
  } else if (std::strcmp(local, "sequence") == 0 || std::strcmp(local, "group") == 0) {
    for (QuorvelElement *c = xsd_first(e); c; c = xsd_next(c)) {
      first(c, depth + 1, set);
      if (!nullable(c, depth + 1)) break;
    }
  } else if (std::strcmp(local, "choice") == 0 || std::strcmp(local, "all") == 0) {
    for (QuorvelElement *c = xsd_first(e); c; c = xsd_next(c)) first(c, depth + 1, set);
  }
}

// A reference also stands for the members of its head's substitution group
// declared in this document. Members the head may block by derivation are
// left out unless they take the head's type, so a check that cannot tell
// never refuses.
void Upa::add_members(const char *head, FirstSet *set) const {
  if (!affiliations || affiliations->members.size() == 0) return;
  long at = affiliations->global_index.value("", head);
  if (at < 0) return;
  QuorvelElement *declaration = affiliations->globals[static_cast<size_t>(at)];
  const char *block = xsd_attr(declaration, "block");
  if (!block) block = xsd_attr(root, "blockDefault");
  bool blocks_all = block && (std::strstr(block, "#all") || std::strstr(block, "substitution"));
  bool blocks_some = block && (std::strstr(block, "extension") || std::strstr(block, "restriction"));
  if (blocks_all) return;
  constexpr int kMaxHeads = 16;
  for (size_t i = 0; i < affiliations->members.size(); ++i) {
    QuorvelElement *member = affiliations->members[i];
    if ((blocks_some && xsd_attr(member, "type")) || xsd_boolean_true(xsd_attr(member, "abstract"))) continue;
    size_t step = i;
    for (int depth = 0; depth < kMaxHeads; ++depth) {
      const char *up = affiliations->heads[step];
      if (std::strcmp(up, head) == 0) {
        set->add({xsd_attr(member, "name"), t, nullptr});
        break;
      }
      long next = affiliations->index.value("", up);
      if (next < 0) break;
      step = static_cast<size_t>(next);
    }
  }
}

bool Upa::nullable(QuorvelElement *e, int depth) const {
  if (depth >= kMaxDepth || !xsd_in_xs(e)) return false;
  if (xsd_eq(xsd_attr(e, "minOccurs"), "0") || absent(e)) return true;
  if (xsd_is(e, "group") && xsd_attr(e, "ref")) {
    QuorvelElement *model = follow(e);
    return model && inside(model, [&] { return nullable(model, depth + 1); });
  }
  const char *local = xsd_local(e);
  if (std::strcmp(local, "choice") == 0) {
    for (QuorvelElement *c = xsd_first(e); c; c = xsd_next(c))
      if (nullable(c, depth + 1)) return true;
    return false;
  }
  if (std::strcmp(local, "sequence") == 0) {
    for (QuorvelElement *c = xsd_first(e); c; c = xsd_next(c))
      if (!nullable(c, depth + 1)) return false;
    return true;
  }
  return false;
}

// Whether the wildcard list admits an element of namespace ns.
bool Upa::covers(const char *w, const char *ns) const {
  if (std::strcmp(w, "##any") == 0) return true;
  if (std::strcmp(w, "##other") == 0) return *ns && (!*t || std::strcmp(t, ns) != 0);
  for (WildcardTokens token(w, true); token.next();) {
    if (token.is("##local")) {
      if (!*ns) return true;
    } else if (token.is("##targetNamespace")) {
      // without a target namespace it stands for no namespace
      if (std::strcmp(t, ns) == 0) return true;
    } else if (*ns && token.length() == std::strlen(ns) && std::memcmp(token.token(), ns, token.length()) == 0) {
      return true;
    }
  }
  return false;
}

// Whether some namespace (or none) is admitted by both wildcards. A list
// admits the namespaces it names; ##other admits infinitely many, so two of
// them always share one.
bool Upa::wildcards_overlap(const char *a, const char *b) const {
  if (std::strcmp(a, "##any") == 0 || std::strcmp(b, "##any") == 0) return true;
  if (std::strcmp(a, "##other") == 0 && std::strcmp(b, "##other") == 0) return true;
  if (std::strcmp(a, "##other") == 0) std::swap(a, b);
  char ns[kXsdNsSize];
  for (WildcardTokens token(a, true); token.next();) {
    if (!wildcard_token_namespace(token, t, ns, sizeof ns)) continue;
    if (covers(b, ns)) return true;
  }
  return false;
}

bool Upa::overlap(const FirstEntry &a, const FirstEntry &b) const {
  if (a.wildcard && b.wildcard) return wildcards_overlap(a.wildcard, b.wildcard);
  // XML Schema 1.1 gives an element declaration precedence over a wildcard.
  if ((a.wildcard || b.wildcard) && xsd->version_11) return false;
  if (a.wildcard) return covers(a.wildcard, b.ns);
  if (b.wildcard) return covers(b.wildcard, a.ns);
  return std::strcmp(a.local, b.local) == 0 && std::strcmp(a.ns, b.ns) == 0;
}

bool Upa::overlap(const FirstSet &a, const FirstSet &b) const {
  for (int i = 0; i < a.count; ++i)
    for (int j = 0; j < b.count; ++j)
      if (overlap(a.entries[i], b.entries[j])) return true;
  return false;
}

int64_t bound(QuorvelElement *e, const char *name) {
  const char *text = xsd_attr(e, name);
  if (!xsd_nonempty(text)) return 1;
  if (xsd_eq(text, "unbounded")) return -1;
  int64_t v = 0;
  size_t used = xsd_read_long(text, &v);
  return used == std::strlen(text) ? v : -2;
}

// Whether how often the particle occurs is left open, so that what follows
// it competes with a further occurrence. An element or wildcard occurring
// a fixed number of times is counted off and leaves nothing open.
bool optional_or_repeating(QuorvelElement *e) {
  int64_t min = bound(e, "minOccurs"), max = bound(e, "maxOccurs");
  if (min == 0) return true;
  bool leaf = xsd_is(e, "element") || xsd_is(e, "any");
  if (leaf && min == max && min > 0) return false;
  return max != 1;
}

// The checks of one compositor, over the FIRST sets of its n children.
int check_sets(const Upa &upa, QuorvelElement *e, QuorvelElement **children, const FirstSet *sets, int n) {
  const char *local = xsd_local(e);
  bool branches = std::strcmp(local, "choice") == 0 || std::strcmp(local, "all") == 0;
  if (branches) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (upa.overlap(sets[i], sets[j])) {
          xsd_set_error_at(upa.xsd, children[j], 512,
                           "upa: the content model is not deterministic: ambiguous choice branches");
          return -1;
        }
    return 0;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (!optional_or_repeating(children[i])) continue;
    // What can follow: the later children up to the first one that must
    // occur (a required particle stands between the rest and this one).
    FirstSet later;
    for (int j = i + 1; j < n; ++j) {
      for (int k = 0; k < sets[j].count; ++k) later.add(sets[j].entries[k]);
      if (!upa.nullable(children[j], 0)) break;
    }
    if (upa.overlap(sets[i], later)) {
      xsd_set_error_at(upa.xsd, children[i], 512,
                    "upa: the content model is not deterministic: an optional or repeating particle overlaps a "
                    "following particle");
      return -1;
    }
  }
  return 0;
}

int check_compositor(const Upa &upa, QuorvelElement *e, QuorvelElement **children, int n) {
  const char *local = xsd_local(e);
  bool examined = std::strcmp(local, "choice") == 0 || std::strcmp(local, "all") == 0 ||
                  std::strcmp(local, "sequence") == 0;
  if (!examined || n < 2) return 0;
  auto *sets = static_cast<FirstSet *>(qv::rt_calloc(static_cast<size_t>(n), sizeof(FirstSet)));
  if (!sets) {
    upa.xsd->alloc_failed = true;
    return -1;
  }
  upa.group_budget = Upa::kGroupBudget;
  for (int i = 0; i < n; ++i) upa.first(children[i], 0, &sets[i]);
  int result = check_sets(upa, e, children, sets, n);
  qv::rt_free(sets);
  return result;
}

int Upa::check(QuorvelElement *e, int depth) const {
  if (depth >= kMaxDepth || !xsd_in_xs(e)) return 0;
  QuorvelElement *children[kMaxEntries];
  int n = 0;
  for (QuorvelElement *c = xsd_first(e); c && n < kMaxEntries; c = xsd_next(c))
    if (xsd_in_xs(c) && std::strcmp(xsd_local(c), "annotation") != 0 && !absent(c)) children[n++] = c;
  if (check_compositor(*this, e, children, n) != 0) return -1;
  for (int i = 0; i < n; ++i)
    if (check(children[i], depth + 1) != 0) return -1;
  return 0;
}

// The content model written directly in a complex type or in its content
// derivation: a sequence, choice, all or group reference; NULL for none.
QuorvelElement *model_of(QuorvelElement *holder) {
  for (QuorvelElement *c = xsd_first(holder); c; c = xsd_next(c))
    if (xsd_is(c, "sequence") || xsd_is(c, "choice") || xsd_is(c, "all") || (xsd_is(c, "group") && xsd_attr(c, "ref")))
      return c;
  return nullptr;
}

// The model of the document's top-level complex type a QName names, with
// the complex type; NULL when it is not one of the document's or writes
// its content by a derivation of its own.
QuorvelElement *base_model(const Upa &upa, QuorvelElement *at, const char *qname) {
  if (!qname || !xsd_eq(xsd_qname_namespace(at, qname), upa.t)) return nullptr;
  for (QuorvelElement *c = xsd_first(upa.root); c; c = xsd_next(c)) {
    if (!xsd_is(c, "complexType") || !xsd_eq(xsd_attr(c, "name"), xsd_qname_local(qname))) continue;
    return xsd_find_child(c, "complexContent") ? nullptr : model_of(c);
  }
  return nullptr;
}

// An extension's content follows its base's: what the base may end with
// or pass over altogether competes with what the extension starts with,
// and two all groups (XML Schema 1.1 extends one by the other) make one.
int check_extension(const Upa &upa, QuorvelElement *extension) {
  QuorvelElement *base = base_model(upa, extension, xsd_attr(extension, "base"));
  QuorvelElement *added = model_of(extension);
  if (!base || !added || absent(base) || absent(added)) return 0;
  FirstSet later, earlier;
  upa.group_budget = Upa::kGroupBudget;
  upa.first(added, 0, &later);
  bool competes = false;
  if (upa.nullable(base, 0) || (xsd_is(base, "all") && xsd_is(added, "all"))) {
    upa.first(base, 0, &earlier);
    competes = upa.overlap(earlier, later);
  } else if (optional_or_repeating(base)) {
    upa.first(base, 0, &earlier);
    competes = upa.overlap(earlier, later);
  } else if (xsd_is(base, "sequence")) {
    // The last particle of the base's sequence that must or may end it.
    QuorvelElement *last = nullptr;
    for (QuorvelElement *c = xsd_first(base); c; c = xsd_next(c))
      if (xsd_in_xs(c) && !xsd_is(c, "annotation") && !absent(c)) last = c;
    if (last && optional_or_repeating(last)) {
      upa.first(last, 0, &earlier);
      competes = upa.overlap(earlier, later);
    }
  }
  if (!competes) return 0;
  xsd_set_error_at(upa.xsd, added, 512,
                   "upa: the content model is not deterministic: the extension's content competes with the end of its "
                   "base's");
  return -1;
}

}  // namespace

int xsd_check_upa(QuorvelXsd *xsd, QuorvelElement *root) {
  const char *tns = xsd_attr(root, "targetNamespace");
  Affiliations affiliations;
  affiliations.read(root, tns ? tns : "");
  if (affiliations.out_of_memory) {
    xsd->alloc_failed = true;
    return -1;
  }
  Upa upa{xsd, tns ? tns : "", xsd_eq(xsd_attr(root, "elementFormDefault"), "qualified"), root, &affiliations};
  // A named model group is a content model only where a complex type
  // refers to it: one no reference reaches is not examined.
  XsdNameSet referenced;
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    const char *ref = xsd_is(e, "group") ? xsd_attr(e, "ref") : nullptr;
    if (ref && !referenced.add("", xsd_qname_local(ref))) {
      xsd->alloc_failed = true;
      return -1;
    }
  }
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    const char *name = xsd_is(c, "group") ? xsd_attr(c, "name") : nullptr;
    if (name && !referenced.contains("", name)) continue;
    upa.path[0] = c;
    upa.path_length = 1;
    if (upa.check(c, 0) != 0) return -1;
    QuorvelElement *content = xsd_is(c, "complexType") ? xsd_find_child(c, "complexContent") : nullptr;
    QuorvelElement *extension = content ? xsd_find_child(content, "extension") : nullptr;
    if (extension && check_extension(upa, extension) != 0) return -1;
  }
  return 0;
}
