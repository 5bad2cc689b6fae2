// Conditional inclusion, read as XML Schema 1.1 Structures section 4.2.1
// defines it: an element is left out when the processor's version is below
// vc:minVersion or not below vc:maxVersion, when a type or facet named by
// vc:typeAvailable/vc:facetAvailable is unknown, or when every one named by
// vc:typeUnavailable/vc:facetUnavailable is known.
#include "schema/xsd/reading/conditional_inclusion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "schema/xsd/model/model.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/tree.h"

namespace {

// Removes from a parsed schema tree the elements whose versioning attributes rule them out for the
// processor's version. xsd_apply_conditional_inclusion walks the tree and asks judge about each
// element it reaches; judge compares versions in tenths and counts how many listed types or facets
// are known. A malformed attribute stops the walk and leaves a text in the caller's message
// buffer. The tree is changed in place, so elements unlinked before such a stop stay out.
constexpr std::string_view kFacets[] = {"length",       "minLength",    "maxLength",    "pattern",
                                        "enumeration",  "whiteSpace",   "maxInclusive", "maxExclusive",
                                        "minExclusive", "minInclusive", "totalDigits",  "fractionDigits"};
constexpr std::string_view kFacets11[] = {"assertion", "explicitTimezone"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An xs:decimal compared with the processor's version in tenths (10 or
// 11): -1 below, 0 equal, 1 above. False when the text is not a decimal.
bool compare_version(const char *text, int version_tenths, int *order) {
  const char *p = text;
  while (is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Working in tenths avoids floating point: "1.1" becomes 1, then 10, then 11. Digits past the
  // first decimal are only noted in beyond, so "1.05" is 10 with beyond set, above 1.0 and below
  // 1.1.
  int64_t tenths = 0;
  bool digits = false, beyond = false;
  for (; *p >= '0' && *p <= '9'; ++p, digits = true)
    if (tenths < 1000000) tenths = tenths * 10 + (*p - '0');
  tenths *= 10;
  if (*p == '.') {
    ++p;
    for (int place = 0; *p >= '0' && *p <= '9'; ++p, ++place, digits = true) {
      if (place == 0) tenths += *p - '0';
      else if (*p != '0') beyond = true;
    }
  }
  while (is_space(*p)) ++p;
  // At least one digit is required, so "." and empty text are refused, while "5." and ".5" pass.
  // Text left after the trailing spaces is refused too.
  if (!digits || *p) return false;
  if (negative && (tenths || beyond)) {
    *order = -1;
    return true;
  }
  if (tenths != version_tenths) *order = tenths < version_tenths ? -1 : 1;
  else *order = beyond ? 1 : 0;
  return true;
}

bool known_type(std::string_view local, bool /*version_11*/) {
  if (local == "anyType" || local == "anySimpleType") return true;
  char name[kXsdLocalSize + 3] = "xs:";
  // The buffer holds "xs:", up to kXsdLocalSize - 1 characters and the terminator. A longer name
  // is reported as unknown instead of being cut.
  if (local.size() >= kXsdLocalSize) return false;
  std::memcpy(name + 3, local.data(), local.size());
  name[3 + local.size()] = '\0';
  return xsd_builtin_row(name) >= 0;
}

bool known_facet(std::string_view local, bool version_11) {
  for (std::string_view f : kFacets)
    if (f == local) return true;
  if (version_11)
    for (std::string_view f : kFacets11)
      if (f == local) return true;
  return false;
}

// Counts the names of a list of QNames and how many of them are known.
// False when a name's prefix is not declared.
bool count_known(QuorvelElement *element, const char *list, bool facets, bool version_11, int *names,
                 int *known) {
  *names = *known = 0;
  const char *p = list;
  while (*p) {
    while (is_space(*p)) ++p;
    const char *start = p;
    while (*p && !is_space(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    if (!length) break;
    char qname[kXsdLocalSize * 2], ns[kXsdNsSize], local[kXsdLocalSize];
    // A name too long for the buffer fails the whole list, like an undeclared prefix.
    if (length >= sizeof qname) return false;
    std::memcpy(qname, start, length);
    qname[length] = '\0';
    ns[0] = local[0] = '\0';
    const char *colon = std::strchr(qname, ':');
    xsd_resolve_qname(element, qname, ns, local);
    if (colon && !ns[0]) return false;  // undeclared prefix
    // Names outside the XML Schema namespace are counted but not known. "xs:int ex:code" gives 2
    // names and 1 known, if ex is bound to another namespace.
    ++*names;
    bool in_xs = std::strcmp(ns, kXsdNamespace) == 0;
    if (in_xs && (facets ? known_facet(local, version_11) : known_type(local, version_11))) ++*known;
  }
  return true;
}

enum class Verdict { kKept, kExcluded, kBadValue };

// Checks the two version attributes, then the four lists. An exclusion is noted without returning,
// so that a malformed attribute further on is still reported.
Verdict judge(QuorvelElement *e, bool version_11, char *message, size_t capacity) {
  const int version_tenths = version_11 ? 11 : 10;
  const char *v = kXsdVersioningNamespace;
  bool excluded = false;
  for (const char *name : {"minVersion", "maxVersion"}) {
    const char *value = quorvel_element_attribute_ns(e, v, name);
    if (!value) continue;
    int order = 0;
    if (!compare_version(value, version_tenths, &order)) {
      std::snprintf(message, capacity, "vc:%s: '%s' is not a valid xs:decimal", name, value);
      return Verdict::kBadValue;
    }
    // The second letter tells minVersion from maxVersion. With processor version 1.1, minVersion
    // "1.1" gives order 0 and keeps the element, while maxVersion "1.1" excludes it, so the two
    // can mark alternatives for older and newer processors.
    if (name[1] == 'i' ? order > 0 : order <= 0) excluded = true;
  }
  struct ListAttribute {
    const char *name;
    bool facets;
    bool available;  // every name must be known; else at least one unknown
  };
  constexpr ListAttribute kLists[] = {{"typeAvailable", false, true},
                                      {"typeUnavailable", false, false},
                                      {"facetAvailable", true, true},
                                      {"facetUnavailable", true, false}};
  for (const ListAttribute &a : kLists) {
    const char *value = quorvel_element_attribute_ns(e, v, a.name);
    if (!value) continue;
    int names = 0, known = 0;
    if (!count_known(e, value, a.facets, version_11, &names, &known)) {
      std::snprintf(message, capacity, "vc:%s: '%s' is not a list of QNames with declared prefixes", a.name, value);
      return Verdict::kBadValue;
    }
    // An empty list has 0 names and 0 known: the available forms keep the element, the unavailable
    // forms exclude it.
    if (a.available ? known < names : known == names) excluded = true;
  }
  return excluded ? Verdict::kExcluded : Verdict::kKept;
}

}  // namespace

bool xsd_apply_conditional_inclusion(QuorvelElement *root, bool version_11, char *message, size_t capacity) {
  if (!root) return true;
  // The root is judged apart because it isn't unlinked. When it is excluded, its children are
  // taken out instead.
  Verdict top = judge(root, version_11, message, capacity);
  if (top == Verdict::kBadValue) return false;
  bool all_valid = true;
  int level = 0;
  QuorvelElement *e = xsd_first(root);
  while (e) {
    // Under an excluded root the elements aren't judged, so bad values in them go unreported.
    Verdict verdict = top == Verdict::kExcluded ? Verdict::kExcluded : judge(e, version_11, message, capacity);
    if (verdict == Verdict::kBadValue) {
      all_valid = false;
      break;
    }
    bool keep = verdict == Verdict::kKept;
    // The next element is found before e is unlinked, since the walk starts from e's place in the
    // tree.
    QuorvelElement *next = xsd_walk_next(e, root, keep, &level);
    if (!keep) quorvel_node_unlink(quorvel_element_as_node(e));
    e = next;
  }
  return all_valid;
}
