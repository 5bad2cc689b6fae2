// xsi:type and xsi:nil on instance elements.
#include "schema/xsd/instance_xsi.h"

#include <cstdio>
#include <cstring>

#include "core/element.h"
#include "schema/xsd/lookup.h"
#include "schema/xsd/support.h"
#include "schema/xsd/type_derivation.h"

namespace {

// Only "true", "false", "1" and "0" pass, with white space allowed around them. Empty text leaves
// n at 0 and fails, and "true false" fails in the trailing loop. xsd_apply_xsi calls this before
// it reads the value, so a malformed one is reported rather than taken as false.
bool valid_boolean(const char *text) {
  while (xsd_space(static_cast<unsigned char>(*text))) ++text;
  size_t n = 0;
  while (text[n] && !xsd_space(static_cast<unsigned char>(text[n]))) ++n;
  for (size_t i = n; text[i]; ++i)
    if (!xsd_space(static_cast<unsigned char>(text[i]))) return false;
  return (n == 4 && std::strncmp(text, "true", 4) == 0) || (n == 5 && std::strncmp(text, "false", 5) == 0) ||
         (n == 1 && (text[0] == '1' || text[0] == '0'));
}

void report(XsdRun *run, QuorvelElement *element, const char *local, const char *format, const char *value) {
  // `format` must hold exactly one %s. A long value is cut at 319 characters, so the message
  // shrinks instead of overrunning the buffer.
  char text[320];
  std::snprintf(text, sizeof text, format, value);
  xsd_report_at(run, element, "element", local, text);
}

// The type xsi:type names, as the lookups take it: a built-in type by its
// "xs:" name, any other by its local name and namespace. False when the
// value is no QName or its prefix is not bound.
bool resolve_type(QuorvelElement *element, const char *value, const char **name, const char **ns) {
  if (!*value || xsd_space(static_cast<unsigned char>(*value))) return false;
  const char *colon = std::strchr(value, ':');
  const char *local = colon ? colon + 1 : value;
  if (!*local || std::strchr(local, ':')) return false;
  for (const char *p = local; *p; ++p)
    if (xsd_space(static_cast<unsigned char>(*p))) return false;
  char prefix[128];
  if (colon) {
    size_t n = static_cast<size_t>(colon - value);
    // ":int" has an empty prefix (n is 0) and fails. A prefix may take at most 127 bytes, since
    // the terminating NUL needs the last one.
    if (n == 0 || n >= sizeof prefix) return false;
    std::memcpy(prefix, value, n);
    prefix[n] = '\0';
  }
  const char *uri = quorvel_element_namespace_for_prefix(element, colon ? prefix : nullptr);
  // An unprefixed name without a URI is simply in no namespace; a prefix without one is an error.
  if (colon && !uri) return false;
  *ns = uri && *uri ? uri : nullptr;
  if (*ns && std::strcmp(*ns, kXsdNamespace) == 0) {
    const char *builtin = xsd_builtin_type_name(local);
    *name = builtin ? builtin : local;
    return true;
  }
  *name = local;
  return true;
}

// Each failed check reports and returns before `declared` is touched, so the declared type stays
// in force for the element.
void apply_type(XsdRun *run, QuorvelElement *element, const char *local, XsdDeclared *declared, const char *value) {
  const char *name = nullptr;
  const char *ns = nullptr;
  if (!resolve_type(element, value, &name, &ns)) {
    report(run, element, local, "cvc-elt.4.1: xsi:type '%s' is not a QName with a bound prefix", value);
    return;
  }
  if (!xsd_type_exists(run->xsd, name, ns)) {
    report(run, element, local, "cvc-elt.4.2: xsi:type '%s' names no type definition", value);
    return;
  }
  // The declaration and its declared complex type both contribute: extension (1) on one and
  // restriction (2) on the other give 3. Substitution is masked out because no derivation step
  // uses it.
  uint32_t blocked = declared->block & (kXsdBlockExtension | kXsdBlockRestriction);
  if (const XsdComplexType *type = xsd_ladder_complex(run->xsd, declared->type_name, declared->type_ns, true))
    blocked |= type->block;
  // Naming the declared type itself takes no derivation step, so it is accepted whatever is
  // blocked.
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
  // Unless the type is built in, the name points into the attribute's own text, so `declared` must
  // not be used after that text is gone.
  declared->type_name = name;
  declared->type_ns = ns;
}

}  // namespace

// The result says whether the element is nilled. A rejected xsi:type does not stop xsi:nil from
// being looked at.
bool xsd_apply_xsi(XsdRun *run, QuorvelElement *element, const char *local, XsdDeclared *declared) {
  if (const char *type = quorvel_element_attribute_ns(element, kXsiNamespace, "type"))
    apply_type(run, element, local, declared, type);
  const char *nil = quorvel_element_attribute_ns(element, kXsiNamespace, "nil");
  if (!nil) return false;
  // Tested before the value is read, so even xsi:nil="false" is reported here.
  if (!declared->nillable) {
    report(run, element, local, "cvc-elt.3.1: xsi:nil '%s' on an element that is not nillable", nil);
    return false;
  }
  if (!valid_boolean(nil)) {
    report(run, element, local, "cvc-datatype-valid: xsi:nil '%s' is not a valid xs:boolean", nil);
    return false;
  }
  if (!xsd_boolean_true(nil)) return false;
  // The clash with a fixed value is reported, yet the element still counts as nilled.
  if (declared->fixed)
    report(run, element, local, "cvc-elt.3.2.2: xsi:nil '%s' on an element with a fixed value", nil);
  return true;
}

void xsd_check_nil_content(XsdRun *run, QuorvelElement *element, const char *local) {
  // Comments and processing instructions do not count, nor do empty text and CDATA nodes, but text
  // of white space alone does. The first content found ends the scan, so an element gets one
  // message at most.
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
