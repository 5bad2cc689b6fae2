// Checking an element's text or an attribute's value against a type name,
// with the assertion facet of a simple type evaluated on the valid value.
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/alloc.h"
#include "schema/xsd/lookup.h"
#include "schema/xsd/simple_types.h"
#include "schema/xsd/support.h"
#include "schema/xsd/validate.h"
#include "schema/xsd/xquery_tests.h"

namespace {

constexpr std::string_view kValueDeclaration = "declare variable $value external; ";

// Built-in roots whose values are bound to $value as numbers.
constexpr const char *kNumericRoots[] = {
    "xs:integer", "xs:decimal", "xs:double", "xs:float", "xs:int", "xs:long",
    "xs:short", "xs:byte", "xs:nonNegativeInteger", "xs:positiveInteger", "xs:negativeInteger",
    "xs:nonPositiveInteger", "xs:unsignedLong", "xs:unsignedInt", "xs:unsignedShort", "xs:unsignedByte"};

bool numeric_root(const char *root) {
  if (!root) return false;
  for (const char *name : kNumericRoots)
    if (std::strcmp(root, name) == 0) return true;
  return false;
}

// The assertion facet compiled once per type, with the declaration of
// $value in front of the test at its full length.
const QuorvelXQuery *compiled_facet(const QuorvelXsd *xsd, XsdSimpleType *type) {
  if (type->assertion_compiled) return type->compiled_assertion;
  type->assertion_compiled = 1;
  if (!xsd->version_11) return nullptr;
  size_t test_length = std::strlen(type->assertion);
  auto *text = static_cast<char *>(qv::rt_alloc(kValueDeclaration.size() + test_length + 1));
  if (!text) {
    type->assertion_compiled = 0;
    return nullptr;
  }
  std::memcpy(text, kValueDeclaration.data(), kValueDeclaration.size());
  std::memcpy(text + kValueDeclaration.size(), type->assertion, test_length + 1);
  unsigned long failures_before = qv::failed_allocations();
  type->compiled_assertion = xsd_xquery_compile(text);
  qv::rt_free(text);
  // A test that failed for want of memory is tried again on the next use
  // rather than passing every value from now on.
  if (!type->compiled_assertion && qv::failed_allocations() != failures_before) type->assertion_compiled = 0;
  return type->compiled_assertion;
}

// The expression text bound to $value: the whole value as a number when the
// type is numeric and the value is made of number characters only,
// otherwise as a string literal with its quotes doubled. NULL when memory
// runs out.
char *value_expression(const char *root, const char *value) {
  if (numeric_root(root)) {
    if (!*value) return qv::rt_strdup("''");
    if (value[std::strspn(value, "0123456789.+-eE")] == '\0') return qv::rt_strdup(value);
  }
  size_t quotes = 0;
  for (const char *p = value; *p; ++p) quotes += *p == '\'';
  size_t length = std::strlen(value);
  auto *literal = static_cast<char *>(qv::rt_alloc(length + quotes + 3));
  if (!literal) return nullptr;
  char *out = literal;
  *out++ = '\'';
  for (const char *p = value; *p; ++p) {
    *out++ = *p;
    if (*p == '\'') *out++ = '\'';
  }
  *out++ = '\'';
  *out = '\0';
  return literal;
}

}  // namespace

void xsd_check_text(XsdRun *run, const char *type_name, const char *value, const char *ns, const char *word,
                    const char *name, QuorvelElement *element) {
  if (!type_name) return;
  constexpr const char *kInvalid = "lexical value does not match its type";
  if (xsd_is_builtin_name(type_name)) {
    XsdRun::BuiltinRow &memo =
        run->builtin_rows[(reinterpret_cast<uintptr_t>(type_name) >> 3) % std::size(run->builtin_rows)];
    if (memo.name != type_name) memo = {type_name, xsd_builtin_row(type_name)};
    // As xsd_builtin_valid: an unknown name is not judged.
    int verdict = !value ? 0 : memo.row < 0 ? -1 : xsd_builtin_valid_row(memo.row, value);
    if (verdict == 0) xsd_report_at(run, element, word, name, kInvalid);
    return;
  }
  XsdSimpleType *type = xsd_find_simple_ns_pub(run->xsd, type_name, ns);
  if (!type) return;
  if (!xsd_valid_chain(run->xsd, type, value, 0)) {
    xsd_report_at(run, element, word, name, kInvalid);
    return;
  }
  if (!type->assertion || !run->doc) return;
  const QuorvelXQuery *query = compiled_facet(run->xsd, type);
  if (!query) return;
  char *bound = value_expression(xsd_builtin_root(run->xsd, type), value);
  if (!bound || !xsd_xquery_true(query, run->doc, element, "value", bound))
    xsd_report(run, word, name, "assertion failed");
  qv::rt_free(bound);
}
