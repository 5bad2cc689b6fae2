// White-space normalization of values by the whiteSpace of their type.
#include "schema/xsd/values/white_space.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"

namespace {

// Decides how a value's white space is treated and applies that treatment. The mode comes from
// walking a simple type's base chain to the first facet, list, union or built-in name, and
// XsdNormalizedValue then scans the text and copies it only when the mode would alter it. The step
// limit ends a base chain that loops back on itself, which yields kXsdPreserve.
constexpr int kMaxBaseSteps = 32;

// XML white space: space, tab, line feed, carriage return.
bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool changes(const char *text, XsdWhiteSpace mode) {
  if (mode == kXsdPreserve || *text == '\0') return false;
  if (mode == kXsdReplace) return text[std::strcspn(text, "\t\n\r")] != '\0';
  if (xml_space(text[0])) return true;
  for (const char *p = text; *p; ++p) {
    if (*p == '\t' || *p == '\n' || *p == '\r') return true;
    // A single space between words is already collapsed, so "a b" needs no copy; "a  b" and "a "
    // do.
    if (*p == ' ' && (p[1] == '\0' || xml_space(p[1]))) return true;
  }
  return false;
}

XsdWhiteSpace facet_mode(const char *facet) {
  if (std::strcmp(facet, "collapse") == 0) return kXsdCollapse;
  if (std::strcmp(facet, "replace") == 0) return kXsdReplace;
  return kXsdPreserve;
}

}  // namespace

XsdWhiteSpace xsd_builtin_white_space(const char *builtin_name) {
  if (builtin_name == nullptr || std::strcmp(builtin_name, "xs:string") == 0) return kXsdPreserve;
  if (std::strcmp(builtin_name, "xs:normalizedString") == 0) return kXsdReplace;
  return kXsdCollapse;
}

XsdWhiteSpace xsd_type_white_space(const QuorvelXsd *xsd, const XsdSimpleType *type) {
  for (int step = 0; type != nullptr && step < kMaxBaseSteps; ++step) {
    if (type->white_space != nullptr) return facet_mode(type->white_space);
    if (type->variety == 1) return kXsdCollapse;
    if (type->variety == 2 || type->base == nullptr) return kXsdPreserve;
    if (xsd_is_builtin_name(type->base)) return xsd_builtin_white_space(type->base);
    type = xsd_find_simple_qname(xsd, type->base, type->base_ns);
  }
  return kXsdPreserve;
}

XsdNormalizedValue::XsdNormalizedValue(const char *text, XsdWhiteSpace mode) : value_(text) {
  if (text == nullptr || !changes(text, mode)) return;
  owned_ = qv::rt_strdup(text);
  value_ = owned_;
  // The failed copy leaves value_ NULL, so a caller can tell it from an empty value.
  if (owned_ == nullptr) return;
  if (mode == kXsdReplace) {
    for (char *p = owned_; *p; ++p)
      if (xml_space(*p)) *p = ' ';
    return;
  }
  char *out = owned_;
  bool pending_space = false;
  for (const char *p = text; *p; ++p) {
    if (xml_space(*p)) {
      // Leading white space sets nothing because no character is written yet, and a trailing run
      // stays pending and is never written: " a  b " becomes "a b".
      pending_space = out != owned_;
      continue;
    }
    if (pending_space) *out++ = ' ';
    pending_space = false;
    *out++ = *p;
  }
  *out = '\0';
}

XsdNormalizedValue::~XsdNormalizedValue() { qv::rt_free(owned_); }
