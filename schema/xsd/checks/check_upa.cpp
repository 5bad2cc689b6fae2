// Unique particle attribution: no two branches of a choice or all, and no
// optional or repeating particle of a sequence and what follows it, may
// start with the same element or overlapping wildcards.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/checks.h"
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

struct Upa {
  QuorvelXsd *xsd;
  const char *t;  // target namespace of the main schema, "" when none
  bool qualified_locals;  // elementFormDefault="qualified"
  void first(QuorvelElement *e, int depth, FirstSet *set) const;
  bool nullable(QuorvelElement *e, int depth) const;
  bool covers(const char *w, const char *ns) const;
  bool overlap(const FirstEntry &a, const FirstEntry &b) const;
  bool overlap(const FirstSet &a, const FirstSet &b) const;
  int check(QuorvelElement *e, int depth) const;
};

// A particle with maxOccurs="0" is no particle at all.
bool absent(QuorvelElement *e) { return xsd_eq(xsd_attr(e, "maxOccurs"), "0"); }

void Upa::first(QuorvelElement *e, int depth, FirstSet *set) const {
  if (depth >= kMaxDepth || set->count >= kMaxEntries || !xsd_in_xs(e) || absent(e)) return;
  const char *local = xsd_local(e);
  if (std::strcmp(local, "element") == 0) {
    // Elements are told apart by expanded name: a reference by the
    // namespace its prefix is bound to, a local declaration by its form.
    const char *ref = xsd_attr(e, "ref");
    if (xsd_nonempty(ref)) {
      set->add({xsd_qname_local(ref), xsd_qname_namespace(e, ref), nullptr});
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

bool Upa::nullable(QuorvelElement *e, int depth) const {
  if (depth >= kMaxDepth || !xsd_in_xs(e)) return false;
  if (xsd_eq(xsd_attr(e, "minOccurs"), "0") || absent(e)) return true;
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
  if (std::strcmp(w, "##targetNamespace") == 0) return *t && *ns && std::strcmp(t, ns) == 0;
  if (std::strcmp(w, "##local") == 0) return !*ns;
  return *ns && wildcard_has_token(w, ns, std::strlen(ns), true);
}

bool Upa::overlap(const FirstEntry &a, const FirstEntry &b) const {
  if (a.wildcard && b.wildcard)
    return std::strcmp(a.wildcard, "##any") == 0 || std::strcmp(b.wildcard, "##any") == 0 ||
           std::strcmp(a.wildcard, b.wildcard) == 0;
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

}  // namespace

int xsd_check_upa(QuorvelXsd *xsd, QuorvelElement *root) {
  const char *tns = xsd_attr(root, "targetNamespace");
  Upa upa{xsd, tns ? tns : "", xsd_eq(xsd_attr(root, "elementFormDefault"), "qualified")};
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (upa.check(c, 0) != 0) return -1;
  return 0;
}
