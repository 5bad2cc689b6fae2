// Fixed values: an instance value matches a declaration's fixed value when
// the two are one value of the type (XML Schema 1.0 §3.2.4 cvc-au and
// §3.3.4 cvc-elt.5.2.2.2.2): both are normalized as the type's whiteSpace
// facet says, then compared by their text or, for the ordered and boolean
// types, by the values they read as ("123" and " 123 " of xs:integer, "1"
// and "1.0" of xs:decimal, "1" and "true" of xs:boolean); a union of
// built-in types by the member type that takes each form.
#include <cstring>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/validation/validate.h"
#include "schema/xsd/values/value_order.h"
#include "schema/xsd/values/white_space.h"

namespace fixed_values {
namespace {

// 1 true, 0 false, -1 not a boolean form.
int boolean_value(const char *text) {
  if (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0) return 1;
  if (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0) return 0;
  return -1;
}

// Two normalized forms as values of the built-in type `root`.
bool same_builtin_value(const char *root, const char *a, const char *b) {
  if (std::strcmp(a, b) == 0) return true;
  if (std::strcmp(root, "xs:boolean") == 0) {
    int x = boolean_value(a);
    return x >= 0 && x == boolean_value(b);
  }
  const XsdOrder order = xsd_order_of(root);
  return order != XsdOrder::kNone && xsd_compare_values(order, a, b) == 0;
}

// The first member of a union of built-in types that takes the value (as
// its whiteSpace facet normalizes it); -1 when none does, -2 when a member
// is not built in or memory runs out (no verdict here).
long union_member(const XsdSimpleType *type, const char *value) {
  if (type->inline_member_count) return -2;
  for (size_t i = 0; i < type->member_count; ++i) {
    const char *member = type->member_names[i];
    XsdNormalizedValue normalized(value, xsd_builtin_white_space(member));
    if (!normalized.value()) return -2;
    const int valid = xsd_builtin_valid(member, normalized.value());
    if (valid < 0) return -2;
    if (valid) return static_cast<long>(i);
  }
  return -1;
}

// Two forms as values of a union of built-in types: the member type that
// takes each, the same, and one value of it (XML Schema 1.0 §3.14.1: a
// union's value is its first member's that takes the form).
bool same_union_value(const XsdSimpleType *type, const char *a, const char *b) {
  const long member = union_member(type, a);
  if (member < 0 || member != union_member(type, b)) return false;
  const char *root = type->member_names[member];
  XsdNormalizedValue na(a, xsd_builtin_white_space(root)), nb(b, xsd_builtin_white_space(root));
  return na.value() && nb.value() && same_builtin_value(root, na.value(), nb.value());
}

}  // namespace
}  // namespace fixed_values

bool xsd_fixed_value_matches(const QuorvelXsd *xsd, const char *type_name, const char *ns, const char *value,
                             const char *fixed) {
  if (std::strcmp(value, fixed) == 0) return true;
  if (!type_name) return false;
  XsdWhiteSpace mode = kXsdPreserve;
  const char *root = nullptr;
  if (xsd_is_builtin_name(type_name)) {
    mode = xsd_builtin_white_space(type_name);
    root = type_name;
  } else if (const XsdSimpleType *type = xsd_find_simple_ns_pub(xsd, type_name, ns)) {
    if (type->variety == 2) return fixed_values::same_union_value(type, value, fixed);
    mode = xsd_type_white_space(xsd, type);
    if (type->variety == 0) root = xsd_builtin_root(xsd, type);
  } else {
    return false;
  }
  // Without memory for a normalized copy nothing matches, as a value that
  // cannot be normalized is not valid either.
  XsdNormalizedValue a(value, mode), b(fixed, mode);
  if (!a.value() || !b.value()) return false;
  if (std::strcmp(a.value(), b.value()) == 0) return true;
  return root && fixed_values::same_builtin_value(root, a.value(), b.value());
}
