// A value against a simple type with its whole derivation: user base
// types, list items, union members, then the type's own facets.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/values/white_space.h"
#include "core/memory/growable_array.h"

namespace {

constexpr int kMaxChain = 32;

// Verdicts of the types already checked against the current value, by
// type and depth (the depth limit is part of a verdict): union members and
// base types check the same value, so a type reached along several paths
// is examined once per depth and nested unions cannot cost exponential time.
struct ChainMemo {
  struct Entry {
    const XsdSimpleType *type;
    int depth;
    int verdict;
  };
  qv::GrowableArray<Entry, 8> entries;
  int find(const XsdSimpleType *t, int depth) const {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].type == t && entries[i].depth == depth) return entries[i].verdict;
    return -1;
  }
};

int chain(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth, ChainMemo *memo);

// The user type `base` names (t's base, or the simple content type its base
// leads to): t's base by its expanded name.
const XsdSimpleType *user_base(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *base) {
  return base == t->base ? xsd_find_simple_qname(xsd, base, t->base_ns) : xsd_find_simple(xsd, base);
}

int fresh_chain(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth) {
  ChainMemo memo;
  return chain(xsd, t, value, depth, &memo);
}

bool item_valid(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *item, int depth) {
  if (!t->item_type) return !t->inline_item || fresh_chain(xsd, t->inline_item, item, depth + 1);
  if (xsd_is_builtin_name(t->item_type)) return xsd_builtin_valid_for(xsd, t->item_type, item) != 0;
  if (t->inline_item) return fresh_chain(xsd, t->inline_item, item, depth + 1);
  const XsdSimpleType *named = xsd_find_simple_qname(xsd, t->item_type, t->item_ns);
  return !named || fresh_chain(xsd, named, item, depth + 1);
}

int list_valid(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth) {
  char *copy = qv::rt_strdup(value);
  if (!copy) return 0;
  int64_t items = 0;
  bool valid = true;
  for (char *p = copy; *p && valid;) {
    while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    char *start = p;
    while (*p && !xsd_space(static_cast<unsigned char>(*p))) ++p;
    if (*p) *p++ = '\0';
    ++items;
    valid = item_valid(xsd, t, start, depth);
  }
  qv::rt_free(copy);
  if (!valid) return 0;
  if (t->length >= 0 && items != t->length) return 0;
  if (t->min_length >= 0 && items < t->min_length) return 0;
  if (t->max_length >= 0 && items > t->max_length) return 0;
  return xsd_pattern_facet_valid(t, value);
}

// A member type checks the value normalized by its own white-space mode.
int member_valid(const QuorvelXsd *xsd, const XsdSimpleType *member, const char *value, int depth, ChainMemo *memo) {
  XsdNormalizedValue normalized(value, xsd_type_white_space(xsd, member));
  if (!normalized.value()) return 0;
  // A normalized value is another value: the verdicts kept for this one do
  // not hold for it.
  if (normalized.value() != value) return fresh_chain(xsd, member, normalized.value(), depth);
  return chain(xsd, member, value, depth, memo);
}

int union_valid(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth, ChainMemo *memo) {
  for (size_t i = 0; i < t->member_count; ++i) {
    const char *member = t->member_names[i];
    if (xsd_is_builtin_name(member)) {
      XsdNormalizedValue normalized(value, xsd_builtin_white_space(member));
      if (normalized.value() && xsd_builtin_valid_for(xsd, member, normalized.value()) != 0) return 1;
      continue;
    }
    const XsdSimpleType *named = xsd_find_simple_qname(xsd, member, t->member_ns ? t->member_ns[i] : nullptr);
    if (!named || member_valid(xsd, named, value, depth + 1, memo)) return 1;
  }
  for (size_t i = 0; i < t->inline_member_count; ++i)
    if (member_valid(xsd, t->inline_members[i], value, depth + 1, memo)) return 1;
  return 0;
}

// The variety a restriction inherits: that of the nearest list or union
// among its user bases, 0 (atomic) when the chain reaches a built-in type.
int inherited_variety(const QuorvelXsd *xsd, const XsdSimpleType *t) {
  for (int step = 0; t && step < kMaxChain; ++step) {
    if (t->variety != 0) return t->variety;
    const char *base = xsd_value_type_name(xsd, t->base);
    if (!base || xsd_is_builtin_name(base)) return 0;
    t = user_base(xsd, t, base);
  }
  return 0;
}

int chain_uncached(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth, ChainMemo *memo) {
  if (const char *base_name = xsd_value_type_name(xsd, t->base); base_name && !xsd_is_builtin_name(base_name)) {
    const XsdSimpleType *base = user_base(xsd, t, base_name);
    if (base && !chain(xsd, base, value, depth + 1, memo)) return 0;
    // A restriction of a list or a union: its facets apply to the whole
    // value, and its length facets count list items.
    if (t->variety == 0 && inherited_variety(xsd, base) != 0) return xsd_list_facets_valid(t, value);
  } else if (base_name && base_name != t->base && t->variety == 0 &&
             xsd_builtin_valid_for(xsd, base_name, value) == 0) {
    // The base is a complex type whose content is of a built-in type.
    return 0;
  }
  switch (t->variety) {
    case 1:
      return list_valid(xsd, t, value, depth);
    case 2:
      return union_valid(xsd, t, value, depth, memo);
    default:
      return xsd_simple_valid(xsd, t, value, xsd_builtin_root(xsd, t));
  }
}

int chain(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth, ChainMemo *memo) {
  if (depth > kMaxChain || !t || !value) return 0;
  // A restriction of a built-in type reaches no other type: nothing to keep.
  if (t->variety == 0 && (!t->base || xsd_is_builtin_name(t->base))) return chain_uncached(xsd, t, value, depth, memo);
  int known = memo->find(t, depth);
  if (known >= 0) return known;
  int verdict = chain_uncached(xsd, t, value, depth, memo);
  (void)memo->entries.push({t, depth, verdict});  // without room the type is examined again

  return verdict;
}

}  // namespace

const char *xsd_builtin_root(const QuorvelXsd *xsd, const XsdSimpleType *t) {
  for (int step = 0; t && step < kMaxChain; ++step) {
    const char *base = xsd_value_type_name(xsd, t->base);
    if (!base) return nullptr;
    if (xsd_is_builtin_name(base)) return base;
    t = user_base(xsd, t, base);
  }
  return nullptr;
}

int xsd_valid_chain(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, int depth) {
  ChainMemo memo;
  return chain(xsd, t, value, depth, &memo);
}

extern "C" QUORVEL_API int quorvel_xsd_simple_valid(const QuorvelXsd *xsd, const char *name, const char *value) {
  if (!xsd || !name || !value) return 0;
  const XsdSimpleType *t = xsd_find_simple(xsd, name);
  if (!t) return -1;
  return xsd_valid_chain(xsd, t, value, 0);
}
