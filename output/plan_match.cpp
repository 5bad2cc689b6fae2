// Name, namespace and predicate tests of plan rows.
#include <cstring>

#include "core/records/element.h"
#include "output/plan_match.h"

namespace {

// NULL and an empty string both come back as nullptr, so callers need one test for "no prefix".
const char *prefix_of(QuorvelElement *element) {
  const char *prefix = quorvel_element_get_prefix(element);
  return prefix && *prefix ? prefix : nullptr;
}

}  // namespace

bool plan_name_matches(const char *row_name, QuorvelElement *element) {
  const char *local = element_local_name(element);
  if (!row_name || !local) return false;
  const char *colon = std::strchr(row_name, ':');
  if (!colon) return std::strcmp(row_name, local) == 0;
  // A name with a colon needs a real prefix on the element; ":x" matches nothing, since no prefix
  // has length 0.
  const char *prefix = prefix_of(element);
  size_t length = static_cast<size_t>(colon - row_name);
  // Comparing lengths first keeps memcmp inside both strings and stops partial hits: row name
  // "p:x" has length 1, so an element prefix "pq" of length 2 fails before any byte is compared.
  return prefix && std::strlen(prefix) == length && std::memcmp(prefix, row_name, length) == 0 &&
         std::strcmp(colon + 1, local) == 0;
}

bool plan_namespace_passes(uint8_t mode, const char *uri, QuorvelElement *element) {
  switch (mode) {
    case 0:
      return !quorvel_element_get_namespace_uri(element) && !prefix_of(element);
    case 1: {
      const char *own = quorvel_element_get_namespace_uri(element);
      return own && uri && std::strcmp(own, uri) == 0;
    }
    case 3:
      return !prefix_of(element);
    default:
      return true;
  }
}

// With a count of 0 the loop body is not entered, so the test passes and rows is not read.
bool plan_predicates_pass(const QuorvelPlanPredicateRow *rows, uint16_t count, QuorvelElement *element) {
  for (uint16_t i = 0; i < count; ++i) {
    if (!rows[i].name || !rows[i].value) return false;
    const char *value = quorvel_element_attribute(element, rows[i].name);
    if (!value || std::strcmp(value, rows[i].value) != 0) return false;
  }
  return true;
}
