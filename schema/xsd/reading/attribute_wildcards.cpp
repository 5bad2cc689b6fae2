// Intersecting attribute wildcards given as namespace lists. A list is
// read against a target namespace: "##targetNamespace" stands for it and
// "##other" for every namespace but it (and but no namespace).
#include "schema/xsd/reading/attribute_wildcards.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace {

bool is(const char *list, const char *word) { return list && std::strcmp(list, word) == 0; }

// The token as a namespace: "" for ##local, the target namespace for
// ##targetNamespace (or "" when there is none).
void token_namespace(const WildcardTokens &t, const char *tns, const char **out, size_t *length) {
  if (t.is("##local")) {
    *out = "";
    *length = 0;
  } else if (t.is("##targetNamespace")) {
    *out = tns ? tns : "";
    *length = std::strlen(*out);
  } else {
    *out = t.token();
    *length = t.length();
  }
}

// Whether the list (read against tns) admits the namespace (empty: none).
bool admits(const char *list, const char *tns, const char *ns, size_t length) {
  if (is(list, "##any")) return true;
  if (is(list, "##other")) {
    size_t t = tns ? std::strlen(tns) : 0;
    return length > 0 && !(t == length && std::memcmp(tns, ns, length) == 0);
  }
  for (WildcardTokens t(list, true); t.next();) {
    const char *own;
    size_t own_length;
    token_namespace(t, tns, &own, &own_length);
    if (own_length == length && std::memcmp(own, ns, length) == 0) return true;
  }
  return false;
}

// The members of list `a` (tokens) that `b` admits, written as tokens.
char *intersect_tokens(QuorvelXsd *xsd, const char *a, const char *a_tns, const char *b, const char *b_tns) {
  size_t capacity = std::strlen(a) * 2 + 16;
  for (WildcardTokens t(a, true); t.next();) capacity += (a_tns ? std::strlen(a_tns) : 0) + 16;
  auto *out = static_cast<char *>(xsd_calloc(xsd, capacity));
  if (!out) return nullptr;
  size_t used = 0;
  for (WildcardTokens t(a, true); t.next();) {
    const char *ns;
    size_t length;
    token_namespace(t, a_tns, &ns, &length);
    if (!admits(b, b_tns, ns, length)) continue;
    if (used) out[used++] = ' ';
    if (length == 0) {
      std::memcpy(out + used, "##local", 7);
      used += 7;
    } else {
      std::memcpy(out + used, ns, length);
      used += length;
    }
  }
  out[used] = '\0';
  return out;
}

// The intersection of two lists; the result is read against a_tns.
char *intersect(QuorvelXsd *xsd, const char *a, const char *a_tns, const char *b, const char *b_tns) {
  if (is(a, "##any")) return xsd_strdup(xsd, b);
  if (is(b, "##any") || (is(a, "##other") && is(b, "##other"))) return xsd_strdup(xsd, a);
  if (is(a, "##other")) return intersect_tokens(xsd, b, b_tns, a, a_tns);
  return intersect_tokens(xsd, a, a_tns, b, b_tns);
}

}  // namespace

uint32_t xsd_attribute_process(QuorvelElement *any_attribute) {
  const char *process = xsd_attr(any_attribute, "processContents");
  return xsd_eq(process, "skip")  ? kXsdAttributeProcessSkip
         : xsd_eq(process, "lax") ? kXsdAttributeProcessLax
                                  : kXsdAttributeProcessStrict;
}

char *xsd_capture_attribute_wildcard(QuorvelXsd *xsd, QuorvelElement *holder, char **tns, uint32_t *process) {
  char *list = xsd_capture_any_attr_ns(xsd, holder);
  *tns = list ? xsd_capture_unit_tns(xsd, holder) : nullptr;
  // The wildcard written here decides, else the first group's (XML Schema
  // 1.0 3.4.2, the complete wildcard).
  QuorvelElement *any = list ? xsd_find_child_any_ns(holder, "anyAttribute") : nullptr;
  *process = any ? xsd_attribute_process(any) : kXsdAttributeProcessUnknown;
  for (QuorvelElement *c = xsd_first(holder); c; c = xsd_next(c)) {
    if (!xsd_is(c, "attributeGroup")) continue;
    const XsdAttributeGroup *group = xsd_find_attribute_group_ref(xsd, c);
    if (!group || !group->wildcard) continue;
    if (!list) {
      list = xsd_strdup(xsd, group->wildcard);
      *tns = xsd_strdup(xsd, group->wildcard_tns);
      *process = group->wildcard_process;
      continue;
    }
    char *both = intersect(xsd, list, *tns, group->wildcard, group->wildcard_tns);
    if (both && !is(list, "##other") && is(both, "##other")) {
      // The result keeps the group's target namespace when it took the
      // group's ##other.
      qv::rt_free(*tns);
      *tns = xsd_strdup(xsd, group->wildcard_tns);
    }
    qv::rt_free(list);
    list = both;
  }
  return list;
}
