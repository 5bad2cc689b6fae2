// Reading content models into the restriction check's node pool. Every
// walk is bounded by kRestrictionMaxDepth; a model past the bound, or past
// the pool, is marked unknown instead of being read further.
#include "schema/xsd/derivation/restriction_model.h"

#include <cstring>

#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

// Takes a top-level component, whose parent is the schema element that carries targetNamespace. A
// missing attribute becomes "", so the result can be passed to strcmp.
const char *tns_of(QuorvelElement *top_level) {
  const char *tns = xsd_attr(quorvel_element_parent(top_level), "targetNamespace");
  return tns ? tns : "";
}

// Reads minOccurs or maxOccurs; both default to 1.
int64_t read_bound(QuorvelElement *e, const char *name) {
  const char *text = xsd_attr(e, name);
  if (!text) return 1;
  if (xsd_eq(text, "unbounded")) return kRUnbounded;
  int64_t v = 0;
  xsd_read_long(text, &v);
  // A negative number must not get through: "-1" would equal kRUnbounded and read as unbounded.
  return v < 0 ? 0 : v;
}

// A group counts as a compositor here, so callers that need a real one test for it separately.
bool is_compositor(QuorvelElement *e) {
  return xsd_is(e, "sequence") || xsd_is(e, "choice") || xsd_is(e, "all") || xsd_is(e, "group");
}

// Takes the first compositor and passes over other children, such as annotations and attributes.
QuorvelElement *particle_child(QuorvelElement *e) {
  for (QuorvelElement *c = xsd_first(e); c; c = xsd_next(c))
    if (is_compositor(c)) return c;
  return nullptr;
}

// A group without particles, which gives a type empty content, except a
// choice that must occur: that one admits nothing at all.
bool empty_group(const RestrictionModel *m, int index) {
  // An index of -1 means that nothing was read, which is empty content as well.
  if (index < 0) return true;
  const RestrictionNode &n = m->nodes[index];
  if (n.kind == kRChoice && n.min > 0) return false;
  return n.kind != kRElement && n.kind != kRWildcard && n.first_child < 0;
}

// Builds the tree in the model's pool, linking nodes by index. The methods return a node index or
// -1; -1 covers both "no particle here" and "could not be read", and model->unknown tells them
// apart. The depth argument counts nested groups, group references and extension steps together,
// which also ends definitions that refer to themselves.
class Reader {
 public:
  explicit Reader(RestrictionModel *model) : m_(model) {}
  int read(QuorvelElement *e, int depth);
  int content(QuorvelElement *type, int depth);

 private:
  int add(RestrictionKind kind, int64_t min, int64_t max) {
    // A full pool gives up on the whole model, because a tree with particles left out would
    // compare wrongly.
    if (m_->count >= kRestrictionMaxNodes) {
      m_->unknown = true;
      return -1;
    }
    RestrictionNode &n = m_->nodes[m_->count];
    // Both links start at -1, the end of a list, so a new node is a particle without members or
    // siblings.
    n = RestrictionNode{kind, min, max, nullptr, nullptr, nullptr, false, nullptr, -1, -1};
    return m_->count++;
  }
  int element(QuorvelElement *e);
  int group(RestrictionKind kind, int64_t min, int64_t max, QuorvelElement *members, int depth);
  int group_ref(QuorvelElement *e, int depth);
  int finish_group(int index);
  bool is_head(const char *local, const char *ns) const;
  RestrictionModel *m_;
};

// Looks through the top-level elements for one that names this element as its substitution head.
// The prefix is resolved at the element that carries the attribute, where it is declared.
bool Reader::is_head(const char *local, const char *ns) const {
  for (QuorvelElement *c = xsd_first(m_->root); c; c = xsd_next(c)) {
    const char *head = xsd_is(c, "element") ? xsd_attr(c, "substitutionGroup") : nullptr;
    if (head && xsd_eq(xsd_qname_local(head), local) && xsd_eq(xsd_qname_namespace(c, head), ns)) return true;
  }
  return false;
}

int Reader::element(QuorvelElement *e) {
  int index = add(kRElement, read_bound(e, "minOccurs"), read_bound(e, "maxOccurs"));
  if (index < 0) return index;
  RestrictionNode &n = m_->nodes[index];
  if (const char *ref = xsd_attr(e, "ref")) {
    n.local = xsd_qname_local(ref);
    n.ns = xsd_qname_namespace(e, ref);
    // `decl` stays null when the referenced element is not in this document; name_and_type() then
    // compares just name and range.
    n.decl = restriction_global(m_, "element", n.local, n.ns);
    n.substitution_head = n.decl && is_head(n.local, n.ns);
    return index;
  }
  const char *name = xsd_attr(e, "name");
  if (!name) {
    m_->unknown = true;
    return index;
  }
  const char *form = xsd_attr(e, "form");
  // The element's own form attribute overrides the schema-wide setting. An unqualified local
  // element belongs to no namespace, written "".
  bool qualified = form ? xsd_eq(form, "qualified") : m_->qualified_locals;
  n.local = name;
  n.ns = qualified ? m_->tns : "";
  n.decl = e;
  return index;
}

// Moves members of a nested pointless group up into the group at `index`
// and drops empty member groups; a group of one member occurring once
// becomes that member.
int Reader::finish_group(int index) {
  RestrictionNode *nodes = m_->nodes;
  // `link` points at the index field that leads to the current member, so a member can be taken
  // out or replaced in the same way at the head of the list and further along. After a change it
  // stays put, so that the new member at that place is examined too.
  int *link = &nodes[index].first_child;
  while (*link >= 0) {
    RestrictionNode &c = nodes[*link];
    bool group = c.kind == kRSequence || c.kind == kRChoice || c.kind == kRAll;
    if (group && c.first_child < 0) {
      *link = c.next_sibling;
      continue;
    }
    // Just a group occurring once can be dissolved: (a, b) repeated twice is not the same as a, b
    // in a row. All groups are left as they are.
    bool same = c.kind == nodes[index].kind && c.kind != kRAll && c.min == 1 && c.max == 1;
    if (group && same) {
      // The nested list is spliced in: in (a, (b, c), d) the last inner member c is linked to d,
      // and a's link is set to b, giving (a, b, c, d).
      int last = c.first_child;
      while (nodes[last].next_sibling >= 0) last = nodes[last].next_sibling;
      nodes[last].next_sibling = c.next_sibling;
      *link = c.first_child;
      continue;
    }
    link = &c.next_sibling;
  }
  RestrictionNode &g = nodes[index];
  // The result may be the index of the only member instead of `index`, so callers must go on with
  // the returned value.
  if (g.min == 1 && g.max == 1 && g.first_child >= 0 && nodes[g.first_child].next_sibling < 0) return g.first_child;
  return index;
}

// The range is passed apart from `members` because a group reference carries its own, while the
// members come from the definition.
int Reader::group(RestrictionKind kind, int64_t min, int64_t max, QuorvelElement *members, int depth) {
  int index = add(kind, min, max);
  if (index < 0) return index;
  // Members are appended through `link`, which keeps document order. It points into the model's
  // fixed array, so it stays valid while read() adds more nodes.
  int *link = &m_->nodes[index].first_child;
  for (QuorvelElement *c = xsd_first(members); c; c = xsd_next(c)) {
    int child = read(c, depth + 1);
    // Children that are no particles, or that may not occur, leave no gap in the list.
    if (child < 0) continue;
    // Wildcards, groups and repeated elements in an all group belong to
    // XML Schema 1.1, whose restriction rule is another.
    const RestrictionNode &n = m_->nodes[child];
    if (kind == kRAll && (n.kind != kRElement || n.max == kRUnbounded || n.max > 1)) m_->unknown = true;
    *link = child;
    link = &m_->nodes[child].next_sibling;
  }
  return finish_group(index);
}

int Reader::group_ref(QuorvelElement *e, int depth) {
  const char *ref = xsd_attr(e, "ref");
  QuorvelElement *def = ref ? restriction_global(m_, "group", xsd_qname_local(ref), xsd_qname_namespace(e, ref)) : nullptr;
  QuorvelElement *compositor = def ? particle_child(def) : nullptr;
  // The definition may be absent from this document, or hold no sequence, choice or all directly;
  // its content cannot be told then.
  if (!compositor || xsd_is(compositor, "group")) {
    m_->unknown = true;
    return -1;
  }
  const char *local = xsd_local(compositor);
  RestrictionKind kind = std::strcmp(local, "choice") == 0 ? kRChoice : std::strcmp(local, "all") == 0 ? kRAll
                                                                                                     : kRSequence;
  // The occurrence range is read from the reference, not from the compositor inside the
  // definition.
  return group(kind, read_bound(e, "minOccurs"), read_bound(e, "maxOccurs"), compositor, depth);
}

int Reader::read(QuorvelElement *e, int depth) {
  // Children outside the schema namespace are no particles and are skipped without marking the
  // model unknown.
  if (!xsd_in_xs(e)) return -1;
  if (depth >= kRestrictionMaxDepth) {
    m_->unknown = true;
    return -1;
  }
  const char *local = xsd_local(e);
  int64_t min = read_bound(e, "minOccurs"), max = read_bound(e, "maxOccurs");
  // A particle that may not occur is no particle at all.
  if (max == 0) return -1;
  if (std::strcmp(local, "element") == 0) {
    // Local target namespaces belong to XML Schema 1.1.
    if (xsd_attr(e, "targetNamespace")) m_->unknown = true;
    return element(e);
  }
  if (std::strcmp(local, "any") == 0) {
    int index = add(kRWildcard, min, max);
    if (index >= 0) m_->nodes[index].wildcard = e;
    return index;
  }
  if (std::strcmp(local, "group") == 0) return group_ref(e, depth);
  if (std::strcmp(local, "sequence") == 0) return group(kRSequence, min, max, e, depth);
  if (std::strcmp(local, "choice") == 0) return group(kRChoice, min, max, e, depth);
  if (std::strcmp(local, "all") == 0) return group(kRAll, min, max, e, depth);
  // Annotations, attributes and the like end here; they add nothing to the content model.
  return -1;
}

int Reader::content(QuorvelElement *type, int depth) {
  // An extension chain that leads back to itself would recurse without end but for this bound.
  if (depth >= kRestrictionMaxDepth) {
    m_->unknown = true;
    return -1;
  }
  // Simple content has no particles to compare, so it is reported as unknown and not as empty.
  if (xsd_find_child(type, "simpleContent")) {
    m_->unknown = true;
    return -1;
  }
  QuorvelElement *complex = xsd_find_child(type, "complexContent");
  // A type without complexContent states its particle directly.
  if (!complex) {
    QuorvelElement *p = particle_child(type);
    return p ? read(p, depth) : -1;
  }
  // A restriction spells out its complete content, so the base type need not be read.
  if (QuorvelElement *r = xsd_find_child(complex, "restriction")) {
    QuorvelElement *p = particle_child(r);
    return p ? read(p, depth) : -1;
  }
  QuorvelElement *x = xsd_find_child(complex, "extension");
  const char *base = x ? xsd_attr(x, "base") : nullptr;
  QuorvelElement *base_type =
      base ? restriction_global(m_, "complexType", xsd_qname_local(base), xsd_qname_namespace(x, base)) : nullptr;
  // A base outside this document leaves the inherited part unknown, and with it the whole content.
  if (!base_type) {
    m_->unknown = true;
    return -1;
  }
  // The base's content is read first and placed first, as an extension appends to it. `depth`
  // grows by one for each step up the chain.
  int inherited = content(base_type, depth + 1);
  QuorvelElement *p = particle_child(x);
  int own = p ? read(p, depth) : -1;
  if (empty_group(m_, inherited)) inherited = -1;
  if (empty_group(m_, own)) own = -1;
  // If one side is empty the other is the whole content; if both are, the result is -1.
  if (inherited < 0 || own < 0) return inherited < 0 ? own : inherited;
  // Base content (a, b) extended by c becomes a sequence of two members, which finish_group()
  // flattens to (a, b, c).
  int index = add(kRSequence, 1, 1);
  if (index < 0) return index;
  m_->nodes[index].first_child = inherited;
  m_->nodes[inherited].next_sibling = own;
  return finish_group(index);
}

}  // namespace

QuorvelElement *restriction_global(const RestrictionModel *model, const char *kind, const char *local,
                                   const char *ns) {
  // Top-level names are unique per kind, so the kind has to be tested along with name and
  // namespace. A null `ns` is taken as no namespace.
  for (QuorvelElement *c = xsd_first(model->root); c; c = xsd_next(c))
    if (xsd_is(c, kind) && xsd_eq(xsd_attr(c, "name"), local) && std::strcmp(tns_of(c), ns ? ns : "") == 0)
      return c;
  return nullptr;
}

int restriction_content(RestrictionModel *model, QuorvelElement *type, int depth) {
  int index = Reader(model).content(type, depth);
  // A group without particles gives the type empty content.
  return empty_group(model, index) ? -1 : index;
}

int restriction_group_particle(RestrictionModel *model, QuorvelElement *group) {
  QuorvelElement *p = particle_child(group);
  // Reading starts afresh at depth 0. A definition whose first particle is itself a group
  // reference gives -1 without setting unknown.
  int index = p && !xsd_is(p, "group") ? Reader(model).read(p, 0) : -1;
  return empty_group(model, index) ? -1 : index;
}

bool restriction_mixed(QuorvelElement *type) {
  // A mixed attribute on complexContent decides alone when present, even if it says false and the
  // type's own says true.
  QuorvelElement *complex = xsd_find_child(type, "complexContent");
  if (complex && xsd_attr(complex, "mixed")) return xsd_mixed_flag(complex);
  return xsd_mixed_flag(type);
}
