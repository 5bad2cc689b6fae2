// Capturing simple types: list, union and restriction with its facets.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/values/pattern.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/values/xquery_tests.h"

namespace {

// Builds simple type records from simpleType elements and from the derivations inside
// simpleContent. xsd_capture_simple makes an unlinked record and fills it through capture_facets,
// capture_union or its own list branch; variety tells them apart as 0 for restriction, 1 for list
// and 2 for union. Inline items and union members stay owned by the record, while an inline base
// is pushed onto xsd->simple_types under a generated name. Numeric facets start at -1, meaning not
// given, since 0 is a real value for a length. Pushing a record hands it to the schema, and
// xsd_simple_type_free releases one with all it owns.
XsdSimpleType *new_simple(QuorvelXsd *xsd) {
  auto *t = xsd_new<XsdSimpleType>(xsd);
  if (!t) return nullptr;
  t->length = t->min_length = t->max_length = t->total_digits = t->fraction_digits = -1;
  return t;
}

// The old text is freed before the new one is copied, so value must not point into the field being
// replaced.
void replace(QuorvelXsd *xsd, char **field, const char *value) {
  qv::rt_free(*field);
  *field = xsd_strdup(xsd, value);
}

// Patterns given together in one derivation step are alternatives: the
// value matches when it matches any of them, so they join as (a)|(b).
void add_pattern(QuorvelXsd *xsd, char **field, const char *value) {
  if (!value) return;
  // Tests for null, not for empty text, so an empty first pattern remains an alternative: joined
  // with "b" it gives "()|(b)".
  if (!*field) {
    *field = xsd_strdup(xsd, value);
    return;
  }
  size_t had = std::strlen(*field), more = std::strlen(value);
  // The six extra bytes are the opening parenthesis, the three of ")|(", the closing one and the
  // terminator, which comes from the zeroed block. "a+" and "b" need 2 + 1 + 6 = 9 bytes for
  // "(a+)|(b)"; a third pattern wraps that result again.
  auto *joined = static_cast<char *>(xsd_calloc(xsd, had + more + 6));
  if (!joined) return;
  char *at = joined;
  *at++ = '(';
  std::memcpy(at, *field, had);
  at += had;
  std::memcpy(at, ")|(", 3);
  at += 3;
  std::memcpy(at, value, more);
  at += more;
  *at = ')';
  // The old pattern is released after it has been copied into the joined one. If the allocation
  // failed, it is still in place.
  qv::rt_free(*field);
  *field = joined;
}

int64_t facet_number(QuorvelElement *facet) {
  const char *value = xsd_attr(facet, "value");
  // A facet without a value attribute counts as not given, the same -1 that new_simple sets.
  if (!value) return -1;
  int64_t v = 0;
  xsd_read_long(value, &v);
  return v;
}

// Fills t as a restriction: first the base, by name or inline, then the facets among the children.
// The element may be the restriction of a simpleType or a derivation in simpleContent.
void capture_facets(QuorvelXsd *xsd, XsdSimpleType *t, QuorvelElement *restriction) {
  t->variety = 0;
  replace(xsd, &t->base, nullptr);
  replace(xsd, &t->base_ns, nullptr);
  const char *base = xsd_attr(restriction, "base");
  // In a simpleContent restriction the base attribute names a complex type,
  // and a simpleType child is the simple type the facets restrict.
  QuorvelElement *parent = quorvel_element_parent(restriction);
  if (parent && std::strcmp(xsd_local(parent), "simpleContent") == 0 &&
      xsd_find_child_any_ns(restriction, "simpleType"))
    base = nullptr;
  t->base = xsd_normalized_copy(xsd, base);
  if (t->base) t->base_ns = xsd_strdup(xsd, xsd_qname_namespace(restriction, base));
  // base_ns stays null for an inline base, because the generated name isn't a QName written in the
  // document. For a type named "code" the base is "base:code", with a number added if that name is
  // taken.
  if (!t->base) {
    // The base is written inline: it is captured under a generated name.
    if (QuorvelElement *inline_base = xsd_find_child_any_ns(restriction, "simpleType"))
      t->base = xsd_capture_simple_named(xsd, inline_base, "base:", t->name);
  }
  struct NumberFacet {
    const char *name;
    int64_t XsdSimpleType::*field;
  };
  // Pointers to members let one loop store any of these facets: the local name picks the row and
  // the row picks the field of t.
  static constexpr NumberFacet kNumbers[] = {
      {"length", &XsdSimpleType::length},
      {"minLength", &XsdSimpleType::min_length},
      {"maxLength", &XsdSimpleType::max_length},
      {"totalDigits", &XsdSimpleType::total_digits},
      {"fractionDigits", &XsdSimpleType::fraction_digits},
  };
  struct TextFacet {
    const char *name;
    char *XsdSimpleType::*field;
    // The attribute that holds the facet's text, since an assertion is written in test and the
    // others in value.
    const char *attribute;
  };
  static constexpr TextFacet kTexts[] = {
      {"minInclusive", &XsdSimpleType::min_inclusive, "value"},
      {"minExclusive", &XsdSimpleType::min_exclusive, "value"},
      {"maxInclusive", &XsdSimpleType::max_inclusive, "value"},
      {"maxExclusive", &XsdSimpleType::max_exclusive, "value"},
      {"whiteSpace", &XsdSimpleType::white_space, "value"},
      {"assertion", &XsdSimpleType::assertion, "test"},
  };
  for (QuorvelElement *f = xsd_first(restriction); f; f = xsd_next(f)) {
    if (!xsd_xs_or_none(f)) continue;
    const char *local = xsd_local(f);
    if (std::strcmp(local, "enumeration") == 0) {
      auto *e = xsd_new<XsdEnumValue>(xsd);
      if (!e) continue;
      e->value = xsd_strdup(xsd, xsd_attr(f, "value"));
      // A missing value attribute is stored as an empty string, so that the entry has text to
      // compare with.
      if (!e->value) e->value = xsd_strdup(xsd, "");
      // Linked at the head, so the values are listed in reverse document order.
      e->next = t->enumeration;
      t->enumeration = e;
      ++t->enumeration_count;
      continue;
    }
    for (const NumberFacet &n : kNumbers)
      if (std::strcmp(local, n.name) == 0) t->*n.field = facet_number(f);
    if (std::strcmp(local, "pattern") == 0) {
      // Patterns add up within a step instead of replacing each other, unlike the numeric facets,
      // where a repeated one overwrites the earlier value.
      add_pattern(xsd, &t->pattern, xsd_attr(f, "value"));
      continue;
    }
    for (const TextFacet &x : kTexts)
      if (std::strcmp(local, x.name) == 0) replace(xsd, &(t->*x.field), xsd_attr(f, x.attribute));
  }
}

// Empties the union part of t and leaves null pointers and zero counts, so t can be filled again
// or freed afterwards. Both capture_union and xsd_simple_type_free rely on this.
void clear_members(XsdSimpleType *t) {
  for (size_t i = 0; i < t->member_count; ++i) {
    qv::rt_free(t->member_names[i]);
    // The namespace array can be missing when its allocation failed, hence the test.
    if (t->member_ns) qv::rt_free(t->member_ns[i]);
  }
  qv::rt_free(t->member_names);
  qv::rt_free(t->member_ns);
  t->member_ns = nullptr;
  for (size_t i = 0; i < t->inline_member_count; ++i) xsd_simple_type_free(t->inline_members[i]);
  qv::rt_free(t->inline_members);
  t->member_names = nullptr;
  t->inline_members = nullptr;
  t->member_count = t->inline_member_count = 0;
}

void capture_union(QuorvelXsd *xsd, XsdSimpleType *t, QuorvelElement *u) {
  t->variety = 2;
  clear_members(t);
  if (const char *members = xsd_attr(u, "memberTypes")) {
    // The list is walked twice with the same splitting rules, first to size the arrays and then to
    // fill them. "xs:int  ex:code" counts 2 whatever the number of spaces between the names.
    size_t count = 0;
    for (const char *p = members; *p;) {
      while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
      if (!*p) break;
      ++count;
      while (*p && !xsd_space(static_cast<unsigned char>(*p))) ++p;
    }
    // At least one slot is requested, so a blank list doesn't ask for zero bytes and a null result
    // can be read as a failed allocation.
    t->member_names = static_cast<char **>(xsd_calloc(xsd, (count ? count : 1) * sizeof(char *)));
    t->member_ns = static_cast<char **>(xsd_calloc(xsd, (count ? count : 1) * sizeof(char *)));
    for (const char *p = members; t->member_names && t->member_ns && *p;) {
      while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
      if (!*p) break;
      const char *start = p;
      while (*p && !xsd_space(static_cast<unsigned char>(*p))) ++p;
      // The name is cut out as a terminated string of its own, because the attribute text goes on
      // with the next name.
      char *written = qv::rt_strndup(start, static_cast<size_t>(p - start));
      char *name = written ? xsd_normalized_copy(xsd, written) : nullptr;
      char *ns = written ? xsd_strdup(xsd, xsd_qname_namespace(u, written)) : nullptr;
      qv::rt_free(written);
      if (!name || !ns) {
        xsd->alloc_failed = true;
        qv::rt_free(name);
        qv::rt_free(ns);
        break;
      }
      // The two arrays run in parallel by index. The count grows once both entries are stored, so
      // after a break clear_members frees complete pairs and nothing else.
      t->member_ns[t->member_count] = ns;
      t->member_names[t->member_count++] = name;
    }
  }
  size_t inline_count = 0;
  for (QuorvelElement *c = xsd_first(u); c; c = xsd_next(c))
    if (std::strcmp(xsd_local(c), "simpleType") == 0) ++inline_count;
  if (!inline_count) return;
  // Sized for all inline types, but the count below grows by those captured, so a failed member
  // leaves no gap in the array.
  t->inline_members = static_cast<XsdSimpleType **>(xsd_calloc(xsd, inline_count * sizeof(XsdSimpleType *)));
  if (!t->inline_members) return;
  for (QuorvelElement *c = xsd_first(u); c; c = xsd_next(c)) {
    if (std::strcmp(xsd_local(c), "simpleType") != 0) continue;
    if (XsdSimpleType *member = xsd_capture_simple(xsd, c)) t->inline_members[t->inline_member_count++] = member;
  }
}

}  // namespace

// Returns a record that isn't in any list and has no target namespace yet. The caller either keeps
// it as an inline part or gives it to xsd_push_simple, which sets both; null means memory ran out
// for the record.
XsdSimpleType *xsd_capture_simple(QuorvelXsd *xsd, QuorvelElement *element) {
  XsdSimpleType *t = new_simple(xsd);
  if (!t) return nullptr;
  t->name = xsd_strdup(xsd, xsd_attr(element, "name"));
  xsd_source_position(element, &t->line, &t->column);
  const char *own = xsd_local(element);
  if (std::strcmp(own, "restriction") == 0 || std::strcmp(own, "extension") == 0) {
    // A simpleContent derivation: the element itself restricts its base.
    capture_facets(xsd, t, element);
  } else {
    for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
      if (!xsd_xs_or_none(c)) continue;
      const char *local = xsd_local(c);
      if (std::strcmp(local, "list") == 0) {
        t->variety = 1;
        const char *item = xsd_attr(c, "itemType");
        if (xsd_nonempty(item)) {
          replace(xsd, &t->item_type, nullptr);
          replace(xsd, &t->item_ns, nullptr);
          t->item_type = xsd_normalized_copy(xsd, item);
          if (t->item_type) t->item_ns = xsd_strdup(xsd, xsd_qname_namespace(c, item));
        } else if (QuorvelElement *inline_item = xsd_find_child_any_ns(c, "simpleType")) {
          // Frees the item of an earlier list child before the pointer is overwritten.
          xsd_simple_type_free(t->inline_item);
          t->inline_item = xsd_capture_simple(xsd, inline_item);
        }
      } else if (std::strcmp(local, "union") == 0) {
        capture_union(xsd, t, c);
      } else if (std::strcmp(local, "restriction") == 0) {
        capture_facets(xsd, t, c);
      }
    }
  }
  // The row is stored plus one so that 0 can mean the base isn't built in: row 0 becomes 1.
  t->base_builtin = xsd_is_builtin_name(t->base) ? xsd_builtin_row(t->base) + 1 : 0;
  // Compiled once all children are read, because each further pattern facet changes the joined
  // text.
  if (t->pattern) {
    bool out_of_memory = false;
    t->compiled_pattern = xsd_pattern_compile(t->pattern, &out_of_memory);
    if (out_of_memory) xsd->alloc_failed = true;
  }
  return t;
}

bool xsd_capture_simple_as(QuorvelXsd *xsd, QuorvelElement *element, const char *name) {
  XsdSimpleType *t = xsd_capture_simple(xsd, element);
  if (!t) return false;
  // The record's own name gives way to the one passed in before it is pushed, so lookups in the
  // list meet it under that name.
  qv::rt_free(t->name);
  t->name = xsd_strdup(xsd, name);
  xsd_push_simple(xsd, t);
  return true;
}

// Captures the type under a name made by xsd_generated_name and returns a copy of that name, which
// the caller owns. Null tells that the capture or the copy failed.
char *xsd_capture_simple_named(QuorvelXsd *xsd, QuorvelElement *element, const char *prefix, const char *owner) {
  char generated[kXsdNameScratch];
  xsd_generated_name(xsd, generated, prefix, owner);
  return xsd_capture_simple_as(xsd, element, generated) ? xsd_strdup(xsd, generated) : nullptr;
}

// The schema takes over type from here. The target namespace is written without freeing an old
// one, so a record must be pushed once and must not have a namespace before.
void xsd_push_simple(QuorvelXsd *xsd, XsdSimpleType *type) {
  type->target_namespace = xsd_strdup(xsd, xsd->target_namespace);
  type->next = xsd->simple_types;
  xsd->simple_types = type;
}

// Accepts null and releases the record with its inline item and members, recursing through them.
// It doesn't follow next, so whoever frees the list has to read that pointer first.
void xsd_simple_type_free(XsdSimpleType *t) {
  if (!t) return;
  qv::rt_free(t->name);
  qv::rt_free(t->target_namespace);
  qv::rt_free(t->base);
  qv::rt_free(t->base_ns);
  qv::rt_free(t->item_type);
  qv::rt_free(t->item_ns);
  xsd_simple_type_free(t->inline_item);
  clear_members(t);
  qv::rt_free(t->pattern);
  xsd_pattern_free(t->compiled_pattern);
  for (XsdEnumValue *e = t->enumeration; e;) {
    // The next pointer is read before the entry holding it is freed.
    XsdEnumValue *next = e->next;
    qv::rt_free(e->value);
    qv::rt_free(e);
    e = next;
  }
  qv::rt_free(t->min_inclusive);
  qv::rt_free(t->min_exclusive);
  qv::rt_free(t->max_inclusive);
  qv::rt_free(t->max_exclusive);
  qv::rt_free(t->white_space);
  qv::rt_free(t->assertion);
  xsd_xquery_free(t->compiled_assertion);
  qv::rt_free(t);
}
