// Checking an element's text or an attribute's value against a type name,
// with the assertion facet of a simple type evaluated on the valid value.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/memory/alloc.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/validation/validate.h"
#include "schema/xsd/values/white_space.h"
#include "schema/xsd/values/xquery_tests.h"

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

// Cuts a quoted value in messages at this many bytes (before a character
// that would straddle the cut).
constexpr size_t kQuotedValue = 48;

void quote_value(const char *value, char *out) {
  size_t n = std::strlen(value);
  if (n >= kQuotedValue) {
    n = kQuotedValue - 4;
    while (n && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, value, n);
    std::memcpy(out + n, "...", 4);
    return;
  }
  std::memcpy(out, value, n + 1);
}

// The text of a value that its type refuses: the value, and the enumerated
// values when the type lists them and the value is not among them, else the
// type's name (its built-in root for an anonymous type).
void refusal_text(const QuorvelXsd *xsd, const char *type_name, const XsdSimpleType *type, const char *value,
                  char *out, size_t capacity) {
  constexpr const char *kInvalid = "lexical value does not match its type";
  char quoted[kQuotedValue];
  quote_value(value, quoted);
  if (type && type->variety == 0 && type->enumeration) {
    bool listed = false;
    for (const XsdEnumValue *e = type->enumeration; e && !listed; e = e->next) listed = xsd_eq(e->value, value);
    if (!listed) {
      // The list runs newest first: the values are written in schema order.
      const XsdEnumValue *ordered[64];
      size_t n = 0;
      for (const XsdEnumValue *e = type->enumeration; e && n < 64; e = e->next) ordered[n++] = e;
      int used = std::snprintf(out, capacity, "%s: value '%s' is not one of ", kInvalid, quoted);
      for (size_t i = n; i-- > 0 && used > 0 && static_cast<size_t>(used) < capacity;)
        used += std::snprintf(out + used, capacity - static_cast<size_t>(used), "%s%s", ordered[i]->value,
                              i ? ", " : "");
      return;
    }
  }
  const char *shown = type_name;
  if (type && !xsd_is_builtin_name(type_name) && std::strchr(type_name, ':')) {
    const char *root = xsd_builtin_root(xsd, type);
    shown = root ? root : "its type";
  }
  std::snprintf(out, capacity, "%s: value '%s' is not a valid %s", kInvalid, quoted, shown);
}

// Notes the type of an accepted value: an attribute's by its text, an
// element's by the element.
void note_value_type(XsdRun *run, const char *root, const char *value, const char *word, const char *name,
                     QuorvelElement *element) {
  (void)value;
  run->value_types.note(run->xsd, element, name, std::strcmp(word, "attribute") == 0, root);
}

}  // namespace

void xsd_check_text(XsdRun *run, const char *type_name, const char *value, const char *ns, const char *word,
                    const char *name, const char *name_ns, QuorvelElement *element) {
  if (!type_name) return;
  char refused[256];
  if (xsd_is_builtin_name(type_name)) {
    XsdRun::BuiltinRow &memo =
        run->builtin_rows[(reinterpret_cast<uintptr_t>(type_name) >> 3) % std::size(run->builtin_rows)];
    if (memo.name != type_name)
      memo = {type_name, xsd_builtin_row(type_name), static_cast<int>(xsd_builtin_white_space(type_name))};
    const auto white_space = static_cast<XsdWhiteSpace>(memo.white_space);
    // As xsd_builtin_valid: an unknown name is not judged. The value is
    // checked with its white space normalized as the type says.
    int verdict = -1;
    if (memo.row >= 0) {
      XsdNormalizedValue normalized(value, white_space);
      verdict = normalized.value() != nullptr ? xsd_builtin_valid_row_for(run->xsd, memo.row, normalized.value()) : 0;
    }
    if (verdict == 0) {
      refusal_text(run->xsd, type_name, nullptr, value ? value : "", refused, sizeof refused);
      xsd_report_at(run, element, word, name, name_ns, refused);
    } else if (verdict == 1 && run->note_value_types) {
      note_value_type(run, type_name, value, word, name, element);
    }
    if (verdict == 1 && type_name[3] == 'I' && type_name[4] == 'D') {
      XsdNormalizedValue normalized(value, white_space);
      xsd_note_identifier(run, type_name, normalized.value(), element, word, name, name_ns);
    }
    return;
  }
  XsdSimpleType *type = xsd_find_simple_ns_pub(run->xsd, type_name, ns);
  if (!type) return;
  XsdNormalizedValue normalized(value, xsd_type_white_space(run->xsd, type));
  if (!normalized.value() || !xsd_valid_chain(run->xsd, type, normalized.value(), 0)) {
    refusal_text(run->xsd, type_name, type, normalized.value() ? normalized.value() : value, refused, sizeof refused);
    xsd_report_at(run, element, word, name, name_ns, refused);
    return;
  }
  if (type->variety == 0 && run->note_value_types)
    note_value_type(run, xsd_builtin_root(run->xsd, type), value, word, name, element);
  if (type->variety == 0)
    xsd_note_identifier(run, xsd_builtin_root(run->xsd, type), normalized.value(), element, word, name, name_ns);
  else if (type->variety == 1 && xsd_is_builtin_name(type->item_type))
    xsd_note_identifier(run, type->item_type, normalized.value(), element, word, name, name_ns, true);
  if (!type->assertion || !run->doc) return;
  const QuorvelXQuery *query = compiled_facet(run->xsd, type);
  if (!query) return;
  char *bound = value_expression(xsd_builtin_root(run->xsd, type), normalized.value());
  if (!bound || !xsd_xquery_true(query, run->doc, element, "value", bound))
    xsd_report_at(run, element, word, name, name_ns, "assertion failed");
  qv::rt_free(bound);
}
