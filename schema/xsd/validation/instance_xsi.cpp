// xsi:type and xsi:nil on instance elements.
#include "schema/xsd/validation/instance_xsi.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/derivation/type_derivation.h"

namespace {

// Judges an element's type and nil attributes against its declaration and reports what breaks the
// rules. The type comes first: its value is resolved to a name, looked up in the schema and tested
// for derivation, and only a value that passes all three replaces the type in the caller's record.
// The nil value is then weighed against the nillable and fixed settings of the same record, which
// a replaced type leaves as they were. Children are looked at in a separate call, meant for
// elements found to be nil. No state is kept between calls.
bool valid_boolean(const char *text) {
  while (xsd_space(static_cast<unsigned char>(*text))) ++text;
  size_t n = 0;
  while (text[n] && !xsd_space(static_cast<unsigned char>(text[n]))) ++n;
  for (size_t i = n; text[i]; ++i)
    if (!xsd_space(static_cast<unsigned char>(text[i]))) return false;
  // The comparison is case-sensitive and covers the n bytes between the white space: " 1 " passes
  // with n = 1, "TRUE" fails.
  return (n == 4 && std::strncmp(text, "true", 4) == 0) || (n == 5 && std::strncmp(text, "false", 5) == 0) ||
         (n == 1 && (text[0] == '1' || text[0] == '0'));
}

// The format must hold exactly one %s, which takes the value; a long value is cut so that the text
// fits in 319 bytes.
void report(XsdRun *run, QuorvelElement *element, const char *local, const char *format, const char *value) {
  char text[320];
  std::snprintf(text, sizeof text, format, value);
  xsd_report_at(run, element, "element", local, quorvel_element_namespace(element), text);
}

// The local name and namespace of the QName xsi:type holds (white space
// around it collapsed away). False when the value is no QName or its
// prefix is not bound.
bool resolve_qname(QuorvelElement *element, const char *value, std::string_view *local, const char **ns) {
  while (xsd_space(static_cast<unsigned char>(*value))) ++value;
  size_t n = 0;
  while (value[n] && !xsd_space(static_cast<unsigned char>(value[n]))) ++n;
  // Only white space may follow the first word, so "a b" is refused.
  for (size_t i = n; value[i]; ++i)
    if (!xsd_space(static_cast<unsigned char>(value[i]))) return false;
  std::string_view qname(value, n);
  // The split is at the first colon: "xs:int" gives prefix "xs" and local "int", while "a:b:c"
  // leaves "b:c", which the next check refuses.
  size_t colon = qname.find(':');
  *local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  if (local->empty() || local->find(':') != std::string_view::npos) return false;
  char prefix[128];
  if (colon != std::string_view::npos) {
    // Refuses ":int", and a prefix of 128 bytes or more, which would leave no room for the
    // terminator.
    if (colon == 0 || colon >= sizeof prefix) return false;
    std::memcpy(prefix, value, colon);
    prefix[colon] = '\0';
  }
  const char *uri =
      quorvel_element_namespace_for_prefix(element, colon == std::string_view::npos ? nullptr : prefix);
  // A name without a prefix takes the default namespace, and having none is no error; only a
  // written prefix must be bound.
  if (colon != std::string_view::npos && !uri) return false;
  *ns = uri && *uri ? uri : nullptr;
  return true;
}

// Each failure reports and returns before the record is touched, so the element keeps its declared
// type.
void apply_type(XsdRun *run, QuorvelElement *element, const char *local, XsdDeclared *declared, const char *value) {
  std::string_view type_local;
  const char *ns = nullptr;
  if (!resolve_qname(element, value, &type_local, &ns)) {
    report(run, element, local, "cvc-elt.4.1: xsi:type '%s' is not a QName with a bound prefix", value);
    return;
  }
  const char *name = xsd_type_named(run->xsd, type_local, ns);
  if (!name) {
    report(run, element, local, "cvc-elt.4.2: xsi:type '%s' names no type definition", value);
    return;
  }
  // Only the extension and restriction bits of the declaration count here; the declared type, when
  // complex, adds its own block bits to them.
  uint32_t blocked = declared->block & (kXsdBlockExtension | kXsdBlockRestriction);
  if (const XsdComplexType *type = xsd_ladder_complex(run->xsd, declared->type_name, declared->type_ns, true))
    blocked |= type->block;
  switch (xsd_type_derives(run->xsd, name, ns, declared->type_name, declared->type_ns, blocked)) {
    case kXsdNotDerived:
      report(run, element, local, "cvc-elt.4.3: xsi:type '%s' is not derived from the declared type", value);
      return;
    case kXsdDerivationBlocked:
      report(run, element, local, "cvc-elt.4.3: xsi:type '%s' is derived by a blocked method", value);
      return;
    case kXsdDerived:
      break;
  }
  declared->type_name = name;
  declared->type_ns = ns;
}

}  // namespace

bool xsd_apply_xsi(XsdRun *run, QuorvelElement *element, const char *local, XsdDeclared *declared) {
  if (element->attribute_count == 0) return false;
  if (const char *type = quorvel_element_attribute_ns(element, kXsiNamespace, "type"))
    apply_type(run, element, local, declared, type);
  const char *nil = quorvel_element_attribute_ns(element, kXsiNamespace, "nil");
  if (!nil) return false;
  // Tested before the value is read, so even xsi:nil="false" is reported on an element that is not
  // nillable.
  if (!declared->nillable) {
    report(run, element, local, "cvc-elt.3.1: xsi:nil '%s' on an element that is not nillable", nil);
    return false;
  }
  if (!valid_boolean(nil)) {
    report(run, element, local, "cvc-datatype-valid: xsi:nil '%s' is not a valid xs:boolean", nil);
    return false;
  }
  if (!xsd_boolean_true(nil)) return false;
  // A fixed value is reported, yet the element still counts as nil.
  if (declared->fixed)
    report(run, element, local, "cvc-elt.3.2.2: xsi:nil '%s' on an element with a fixed value", nil);
  return true;
}

// Stops at the first content found, so an element gets at most one such message. White space alone
// is content; empty text or CDATA nodes and comments are not.
void xsd_check_nil_content(XsdRun *run, QuorvelElement *element, const char *local) {
  for (QuorvelNode *n = element_first_child(element); n; n = quorvel_node_get_next_sibling(n)) {
    bool content = n->kind == QUORVEL_NODE_ELEMENT;
    if (n->kind == QUORVEL_NODE_TEXT) content = *quorvel_text_node_get_content(n) != '\0';
    if (n->kind == QUORVEL_NODE_CDATA) content = *quorvel_cdata_node_get_content(n) != '\0';
    if (content) {
      report(run, element, local, "cvc-elt.3.2.1: element with xsi:nil '%s' has content", "true");
      return;
    }
  }
}
