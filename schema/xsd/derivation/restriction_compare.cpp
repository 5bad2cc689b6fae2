// Comparing a derived content model with its base's, particle by particle,
// by the cases of XML Schema 1.0 Structures §3.9.6 (Particle Valid
// (Restriction)): NameAndTypeOK, NSCompat, NSSubset,
// NSRecurseCheckCardinality, Recurse, RecurseLax, RecurseUnordered and
// MapAndSum. Comparisons go at most kRestrictionMaxDepth deep; the content
// model reader already refuses anything deeper.
#include <cstring>

#include "schema/xsd/derivation/restriction_checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace {

// A group with more members than this is not compared: members() reports -1, and valid() and
// recurse_members() then accept the pair.
constexpr int kMaxMembers = 64;
// Finite counts are capped here, so two totals beyond the cap compare as equal.
constexpr int64_t kSaturated = int64_t{1} << 40;

// kRUnbounded is -1, so it has to be handled before the product: unbounded times 3 must stay
// unbounded, not become -3. Zero wins over unbounded, because a part that occurs zero times adds
// nothing however often its group repeats.
int64_t saturating_mul(int64_t a, int64_t b) {
  if (a == kRUnbounded || b == kRUnbounded) return (a == 0 || b == 0) ? 0 : kRUnbounded;
  if (a > kSaturated || b > kSaturated) return kSaturated;
  int64_t p = a * b;
  return p > kSaturated ? kSaturated : p;
}

// An unbounded term makes the sum unbounded; adding the -1 as a number would instead lower the
// total by one.
int64_t saturating_add(int64_t a, int64_t b) {
  if (a == kRUnbounded || b == kRUnbounded) return kRUnbounded;
  int64_t s = a + b;
  return s > kSaturated ? kSaturated : s;
}

// Orders two maxima with kRUnbounded as the greatest. A plain a <= b would put unbounded (-1)
// below 5 and let an unbounded particle restrict one that occurs at most 5 times.
bool max_le(int64_t a, int64_t b) { return b == kRUnbounded || (a != kRUnbounded && a <= b); }

// Occurrence Range OK: the derived range lies within the base's.
bool range_ok(int64_t rmin, int64_t rmax, int64_t bmin, int64_t bmax) { return rmin >= bmin && max_le(rmax, bmax); }

// Equal once runs of white space are taken as one space and trimmed.
bool same_collapsed(const char *a, const char *b) {
  // One pass compares one word. " a  b" and "a b " match in two passes, and the third finds both
  // at their end.
  for (;;) {
    while (xsd_space(static_cast<unsigned char>(*a))) ++a;
    while (xsd_space(static_cast<unsigned char>(*b))) ++b;
    // When one text has a word left and the other has none, they differ.
    if (!*a || !*b) return !*a && !*b;
    while (*a && *b && !xsd_space(static_cast<unsigned char>(*a)) && *a == *b) ++a, ++b;
    // Both must stop at the end of a word. For "ab c" and "abc" the first stops at a space and the
    // second at 'c', so they differ.
    bool a_end = !*a || xsd_space(static_cast<unsigned char>(*a));
    bool b_end = !*b || xsd_space(static_cast<unsigned char>(*b));
    if (!a_end || !b_end) return false;
  }
}

// An occurrence range; max may be kRUnbounded, so compare it with max_le().
struct Range {
  int64_t min, max;
};

// Walks the derived and base trees together, both named by index into the same pool. A true result
// means that no violation was found, which includes pairs past the depth or member limit. The
// model is held non-const because as_if_group() changes a node for the length of one call.
class Comparison {
 public:
  explicit Comparison(RestrictionModel *m) : m_(m) {}
  bool valid(int r, int b, int depth);
  // A particle can match nothing exactly when its least total is 0, either through its own
  // minOccurs or because what it holds can be empty.
  bool emptiable(int n, int depth) const { return total_range(n, depth).min == 0; }
  // The latest failure recorded. Matching tries candidates and may fail on some before one fits,
  // so this can be set although the comparison succeeds; read it only after valid() has returned
  // false.
  const char *why = nullptr;

 private:
  const RestrictionNode &node(int i) const { return m_->nodes[i]; }
  Range total_range(int n, int depth) const;
  int members(int group, int *out) const;
  // Returns false so that a check can record its reason and leave in one statement.
  bool fail(const char *reason) {
    why = reason;
    return false;
  }
  bool name_and_type(const RestrictionNode &r, const RestrictionNode &b);
  bool ns_compat(const RestrictionNode &r, const RestrictionNode &b);
  bool ns_subset(const RestrictionNode &r, const RestrictionNode &b);
  bool allows(QuorvelElement *wildcard, const char *ns) const;
  bool recurse_members(RestrictionKind r_kind, Range r_range, const int *rs, int rn, int b, int depth);
  bool ns_cardinality(int r, int b, int depth);
  bool fits_wildcard(int r, const RestrictionNode &b, int depth);
  bool as_if_group(int r, int b, int depth);
  RestrictionModel *m_;
};

// How many elements a particle can match in total: members are added up in a sequence or all, the
// least and greatest are taken in a choice, and the result is multiplied by the group's own range.
// A sequence occurring 2 to 3 times with members 1..1 and 0..2 gives 2*(1+0)=2 to 3*(1+2)=9; as a
// choice it gives 2*0=0 to 3*2=6.
Range Comparison::total_range(int n, int depth) const {
  const RestrictionNode &g = node(n);
  if (g.kind == kRElement || g.kind == kRWildcard) return {g.min, g.max};
  // Past the depth bound the total is taken as the widest range, so the particle counts as
  // emptiable.
  if (depth >= kRestrictionMaxDepth) return {0, kRUnbounded};
  bool choice = g.kind == kRChoice;
  Range sum{0, 0};
  // The first branch of a choice must seed the range; otherwise the initial 0 would win each
  // minimum. A group without members keeps 0..0.
  bool first = true;
  for (int c = g.first_child; c >= 0; c = node(c).next_sibling) {
    Range part = total_range(c, depth + 1);
    if (choice) {
      sum.min = first || part.min < sum.min ? part.min : sum.min;
      sum.max = first || !max_le(part.max, sum.max) ? part.max : sum.max;
    } else {
      sum.min = saturating_add(sum.min, part.min);
      sum.max = saturating_add(sum.max, part.max);
    }
    first = false;
  }
  return {saturating_mul(g.min, sum.min), saturating_mul(g.max, sum.max)};
}

// Lists the direct members in document order. `out` must have room for kMaxMembers entries; -1
// means there were more, which differs from 0 for an empty group.
int Comparison::members(int group, int *out) const {
  int n = 0;
  for (int c = node(group).first_child; c >= 0; c = node(c).next_sibling) {
    if (n == kMaxMembers) return -1;
    out[n++] = c;
  }
  return n;
}

// Whether the wildcard admits the namespace `ns`, where "" stands for no namespace. A missing
// attribute means the same as ##any.
bool Comparison::allows(QuorvelElement *wildcard, const char *ns) const {
  const char *list = xsd_attr(wildcard, "namespace");
  if (!list || xsd_eq(list, "##any")) return true;
  // ##other shuts out names without a namespace as well as the target namespace.
  if (xsd_eq(list, "##other")) return *ns && std::strcmp(ns, m_->tns) != 0;
  // Tokens are compared by length and bytes, so a listed namespace that merely begins with `ns`
  // does not match.
  for (WildcardTokens t(list, true); t.next();) {
    if (t.is("##targetNamespace") ? std::strcmp(ns, m_->tns) == 0
        : t.is("##local")         ? !*ns
                                  : std::strlen(ns) == t.length() && std::memcmp(ns, t.token(), t.length()) == 0)
      return true;
  }
  return false;
}

// The substitutions a declaration blocks, as bits: 1 extension,
// 2 restriction, 4 substitution.
unsigned blocked(QuorvelElement *decl, QuorvelElement *root) {
  // The schema's blockDefault is a fallback for a missing block attribute; the two lists are not
  // merged.
  const char *list = xsd_attr(decl, "block");
  if (!list) list = xsd_attr(root, "blockDefault");
  unsigned bits = 0;
  for (WildcardTokens t(list, true); t.next();)
    bits |= t.is("#all") ? 7u : t.is("extension") ? 1u : t.is("restriction") ? 2u : t.is("substitution") ? 4u : 0u;
  return bits;
}

// Ranks processContents so that a larger number is stricter. A missing attribute ranks as strict,
// the schema language's default.
int strength(QuorvelElement *wildcard) {
  const char *pc = xsd_attr(wildcard, "processContents");
  return xsd_eq(pc, "skip") ? 0 : xsd_eq(pc, "lax") ? 1 : 2;
}

bool Comparison::name_and_type(const RestrictionNode &r, const RestrictionNode &b) {
  // A head stands for its whole substitution group, which is not spelled
  // out here: a member in its place is let through.
  if (b.substitution_head && !(xsd_eq(r.local, b.local) && xsd_eq(r.ns, b.ns))) return true;
  if (!xsd_eq(r.local, b.local) || !xsd_eq(r.ns, b.ns)) return fail("rcase-NameAndTypeOK.1: the names differ");
  if (!range_ok(r.min, r.max, b.min, b.max))
    return fail("rcase-NameAndTypeOK.3: the occurrence range is not within the base's");
  // Without both declarations there is nothing beyond name and range to compare, and a declaration
  // needs no check against itself.
  if (!r.decl || !b.decl || r.decl == b.decl) return true;
  bool r_nillable = xsd_boolean_true(xsd_attr(r.decl, "nillable"));
  bool b_nillable = xsd_boolean_true(xsd_attr(b.decl, "nillable"));
  if (r_nillable && !b_nillable) return fail("rcase-NameAndTypeOK.2: nillable where the base's is not");
  // A fixed value binds the derived element to the same value, apart from white space; a derived
  // element without one would admit other values.
  if (const char *fixed = xsd_attr(b.decl, "fixed")) {
    const char *own = xsd_attr(r.decl, "fixed");
    if (!own || !same_collapsed(own, fixed))
      return fail("rcase-NameAndTypeOK.4: the base's fixed value is not kept");
  }
  unsigned base_blocks = blocked(b.decl, m_->root);
  // Each bit the base blocks must be blocked by the derived element too; blocking more is allowed.
  // With base bits 3, derived bits 1 give 1 & 3 = 1 and fail, while 7 gives 3 and passes.
  if ((blocked(r.decl, m_->root) & base_blocks) != base_blocks)
    return fail("rcase-NameAndTypeOK.6: the element blocks less than the base's");
  if (!restriction_type_ok(m_, r.decl, b.decl))
    return fail("rcase-NameAndTypeOK.7: the type is not derived by restriction from the base's");
  return true;
}

bool Comparison::ns_compat(const RestrictionNode &r, const RestrictionNode &b) {
  if (!allows(b.wildcard, r.ns)) return fail("rcase-NSCompat.1: the wildcard does not allow the element");
  if (!range_ok(r.min, r.max, b.min, b.max))
    return fail("rcase-NSCompat.2: the occurrence range is not within the wildcard's");
  return true;
}

// The derived wildcard must be no wider than the base's in occurrence, strictness and namespaces.
// fits_wildcard() also calls this, with the base's range opened up, to have just the last two
// judged.
bool Comparison::ns_subset(const RestrictionNode &r, const RestrictionNode &b) {
  if (!range_ok(r.min, r.max, b.min, b.max))
    return fail("rcase-NSSubset.1: the occurrence range is not within the base wildcard's");
  if (strength(r.wildcard) < strength(b.wildcard))
    return fail("rcase-NSSubset.3: processContents is weaker than the base wildcard's");
  const char *rl = xsd_attr(r.wildcard, "namespace");
  const char *bl = xsd_attr(b.wildcard, "namespace");
  bool b_any = !bl || xsd_eq(bl, "##any");
  if (b_any) return true;
  // The base is narrower than ##any from here on, so an unlimited derived wildcard cannot fit.
  if (!rl || xsd_eq(rl, "##any")) return fail("rcase-NSSubset.2: the wildcard allows more namespaces than the base's");
  // ##other is open-ended, so no finite list of namespaces can cover it. Both wildcards share the
  // model's target namespace, which makes ##other against ##other an exact match.
  if (xsd_eq(rl, "##other")) {
    if (xsd_eq(bl, "##other")) return true;
    return fail("rcase-NSSubset.2: the wildcard allows more namespaces than the base's");
  }
  // Each listed token is turned into a namespace name and put to the base. With target namespace
  // "urn:a", the list "##targetNamespace ##local" becomes "urn:a" and "", and both fit a base list
  // of "##local urn:a".
  for (WildcardTokens t(rl, true); t.next();) {
    char ns[kXsdNsSize];
    const char *value = t.is("##targetNamespace") ? m_->tns : t.is("##local") ? "" : nullptr;
    // A literal namespace is copied because allows() takes a terminated string and the token is a
    // stretch of the list.
    if (!value) {
      size_t n = t.length() < sizeof ns - 1 ? t.length() : sizeof ns - 1;
      std::memcpy(ns, t.token(), n);
      ns[n] = '\0';
      value = ns;
    }
    if (!allows(b.wildcard, value))
      return fail("rcase-NSSubset.2: the wildcard allows more namespaces than the base's");
  }
  return true;
}

// Recurse, RecurseLax, RecurseUnordered and MapAndSum: the members `rs` of
// a derived group of that kind and occurrence range against the members of
// the base group `b`.
bool Comparison::recurse_members(RestrictionKind r_kind, Range r_range, const int *rs, int rn, int b, int depth) {
  const RestrictionNode &bg = node(b);
  // The range comes from the caller and not from a node, since as_if_group() passes groups that
  // have no node of their own.
  int64_t rmin = r_range.min, rmax = r_range.max;
  int bs[kMaxMembers];
  int bn = members(b, bs);
  if (bn < 0) return true;
  // A sequence against a choice: each of its members uses up one occurrence of the choice. A
  // sequence of 3 members occurring once needs a choice that admits 3..3, so a maximum of 2 fails.
  // What counts is the number of members, not their own ranges.
  if (r_kind == kRSequence && bg.kind == kRChoice) {
    if (!range_ok(saturating_mul(rmin, rn), saturating_mul(rmax, rn), bg.min, bg.max))
      return fail("rcase-MapAndSum.2: the sequence occurs more or less often than the choice allows");
    // The search restarts at the first branch for each member, so several members may restrict the
    // same branch.
    for (int i = 0; i < rn; ++i) {
      bool mapped = false;
      for (int j = 0; j < bn && !mapped; ++j) mapped = valid(rs[i], bs[j], depth + 1);
      if (!mapped) return fail("rcase-MapAndSum.1: a particle restricts no branch of the base's choice");
    }
    return true;
  }
  if (!range_ok(rmin, rmax, bg.min, bg.max))
    return fail("rcase-Recurse.1: the group's occurrence range is not within the base group's");
  // Order does not matter against an all group, but each base member may be matched once. The
  // first unused one that accepts a particle is taken, and the choice is not revisited.
  if ((r_kind == kRSequence || r_kind == kRAll) && bg.kind == kRAll) {
    bool used[kMaxMembers] = {};
    for (int i = 0; i < rn; ++i) {
      bool mapped = false;
      for (int j = 0; j < bn && !mapped; ++j)
        if (!used[j] && valid(rs[i], bs[j], depth + 1)) used[j] = mapped = true;
      if (!mapped) return fail("rcase-RecurseUnordered.2: a particle restricts no particle of the base's all");
    }
    // Base members left unmatched may be dropped only if they can be empty.
    for (int j = 0; j < bn; ++j)
      if (!used[j] && !emptiable(bs[j], depth + 1))
        return fail("rcase-RecurseUnordered.2.3: a particle of the base that must occur is left out");
    return true;
  }
  // The branches of a choice are alternatives, so passing one over needs no check that it can be
  // empty.
  bool lax = bg.kind == kRChoice;
  // `j` is not reset between members, which is what keeps the order. Against base (a, b?, c),
  // derived (a, c) matches a, passes over the optional b and matches c; with b required it fails
  // at b.
  int j = 0;
  for (int i = 0; i < rn; ++i) {
    bool mapped = false;
    while (j < bn && !mapped) {
      mapped = valid(rs[i], bs[j], depth + 1);
      if (!mapped && !lax && !emptiable(bs[j], depth + 1))
        return fail("rcase-Recurse.2.2: a particle of the base that must occur is left out");
      // Moves on after a match as well as after a skip, so no base particle serves two derived
      // ones.
      ++j;
    }
    if (!mapped) return fail("rcase-Recurse.2: the particles do not map in order onto the base's");
  }
  // A base sequence may have particles left after the last match; these must be able to be empty
  // too.
  for (; !lax && j < bn; ++j)
    if (!emptiable(bs[j], depth + 1)) return fail("rcase-Recurse.2.2: a particle of the base that must occur is left out");
  return true;
}

// The members of a group restricting a wildcard: their namespaces within
// the wildcard's (how often they occur is checked on the group's total).
bool Comparison::fits_wildcard(int r, const RestrictionNode &b, int depth) {
  const RestrictionNode &n = node(r);
  if (n.kind == kRElement) return allows(b.wildcard, n.ns) || fail("rcase-NSCompat.1: the wildcard does not allow the element");
  if (n.kind == kRWildcard) {
    // The base wildcard is copied with the range 0..unbounded so that the range test in
    // ns_subset() passes. One member's range says nothing here; ns_cardinality() has already
    // tested the group's total.
    RestrictionNode unbounded = b;
    unbounded.min = 0;
    unbounded.max = kRUnbounded;
    return ns_subset(n, unbounded);
  }
  if (depth >= kRestrictionMaxDepth) return true;
  for (int c = n.first_child; c >= 0; c = node(c).next_sibling)
    if (!fits_wildcard(c, b, depth + 1)) return false;
  return true;
}

// A group against a wildcard is judged by how many elements it matches in total. A sequence of two
// required elements totals 2..2, which fails against a wildcard occurring once but fits
// 0..unbounded.
bool Comparison::ns_cardinality(int r, int b, int depth) {
  Range total = total_range(r, depth);
  const RestrictionNode &w = node(b);
  if (!range_ok(total.min, total.max, w.min, w.max))
    return fail("rcase-NSRecurseCheckCardinality.2: the group occurs more or less often than the wildcard allows");
  return fits_wildcard(r, w, depth);
}

// An element restricting a group is taken as a group of the base's kind
// holding it once; failing that, as such a group occurring as the element
// does, holding the element once.
bool Comparison::as_if_group(int r, int b, int depth) {
  RestrictionKind kind = node(b).kind;
  // First reading: the group occurs once and the element keeps its range. Element a 0..3 fits a
  // sequence holding a 0..5 this way.
  if (recurse_members(kind, {1, 1}, &r, 1, b, depth)) return true;
  RestrictionNode &n = m_->nodes[r];
  Range own{n.min, n.max};
  // With a range of 1..1 the second reading would be the same as the first.
  if (own.min == 1 && own.max == 1) return false;
  // Second reading: the range moves from the element to the group. Element a 2..4 against a choice
  // 1..5 of a or b fails at first, as 2..4 is not within a's 1..1, but passes as a choice 2..4
  // holding a once. valid() reads the range from the pool, so the node itself is changed.
  n.min = n.max = 1;
  bool ok = recurse_members(kind, own, &r, 1, b, depth);
  // The node must get its range back whatever the result, since later comparisons and
  // total_range() read it again.
  n.min = own.min;
  n.max = own.max;
  return ok;
}

// Picks the rule by the kinds of the two particles. Base elements and wildcards are settled in the
// switch, so the base is a group in the code after it.
bool Comparison::valid(int r, int b, int depth) {
  // Bounds the mutual recursion with recurse_members(); a pair this deep is accepted.
  if (depth >= kRestrictionMaxDepth) return true;
  const RestrictionNode &rn = node(r), &bn = node(b);
  bool r_group = rn.kind != kRElement && rn.kind != kRWildcard;
  switch (bn.kind) {
    case kRElement:
      if (rn.kind == kRElement) return name_and_type(rn, bn);
      // A head stands for the choice of its substitution group.
      if (bn.substitution_head) return true;
      return fail("cos-particle-restrict.2: only an element may restrict an element");
    case kRWildcard:
      if (rn.kind == kRElement) return ns_compat(rn, bn);
      if (rn.kind == kRWildcard) return ns_subset(rn, bn);
      return ns_cardinality(r, b, depth);
    default:
      break;
  }
  if (rn.kind == kRWildcard) return fail("cos-particle-restrict.2: a wildcard may restrict only a wildcard");
  if (!r_group) return as_if_group(r, b, depth);
  int rs[kMaxMembers];
  int count = members(r, rs);
  if (count < 0) return true;
  // A sequence or choice of one member is the same model either way.
  RestrictionKind kind = rn.kind;
  bool either = bn.kind == kRSequence || bn.kind == kRChoice;
  // Taking the base's kind lets a choice of one element restrict a sequence, and has a sequence of
  // one member compared with a choice by its own range instead of by the rule for sequences.
  if (count == 1 && either && (kind == kRSequence || kind == kRChoice)) kind = bn.kind;
  // Apart from a group of the same kind, just a sequence may restrict another kind: an all or a
  // choice, never the reverse.
  bool allowed = kind == bn.kind || (kind == kRSequence && (bn.kind == kRAll || bn.kind == kRChoice));
  if (!allowed) return fail("cos-particle-restrict.2: the kind of group may not restrict the base's kind of group");
  return recurse_members(kind, {rn.min, rn.max}, rs, count, b, depth);
}

}  // namespace

// Why the derived content `r` does not restrict the base content `b`
// (-1: empty), or NULL when it does.
const char *restriction_compare(RestrictionModel *model, int r, int b, bool mixed, bool base_mixed) {
  // model->unknown is not looked at here; a caller has to test it before relying on the answer.
  Comparison comparison(model);
  if (mixed && !base_mixed) return "derivation-ok-restriction.5.4.1: mixed content restricting element-only content";
  // Empty derived content is valid if the base content is empty too or can match nothing.
  if (r < 0)
    return b >= 0 && !comparison.emptiable(b, 0)
               ? "derivation-ok-restriction.5.2: empty content restricting content that may not be empty"
               : nullptr;
  if (b < 0) return "derivation-ok-restriction.5.4.2: content restricting empty content";
  if (comparison.valid(r, b, 0)) return nullptr;
  return comparison.why ? comparison.why : "cos-particle-restrict";
}
