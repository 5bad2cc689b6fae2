// Checking an element's attributes against the attribute record of its
// complex type: declared rows, fixed values, and wildcards for the rest.
#include <cstring>

#include "core/records/element.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/validation/validate.h"
#include "schema/xsd/values/white_space.h"

namespace {

bool present(const char *text) { return text && *text; }
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// The text after the first ':' of a name, or the whole name.
const char *local_part(const char *name) {
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

bool same_namespace(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Whether the attribute has the row's expanded name (local name and
// namespace).
bool names_row(QuorvelAttribute *a, const XsdAttributeUse *row) {
  return same(local_part(quorvel_attribute_get_name(a)), row->name) &&
         same_namespace(quorvel_attribute_namespace_uri(a), row->ns);
}

// The value of the attribute the row declares. An attribute without a
// prefix is in no namespace, so a row without one is found by its name.
const char *row_value(QuorvelElement *element, const XsdAttributeUse *row) {
  if (!row->ns || !*row->ns) return quorvel_element_attribute(element, row->name);
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a))
    if (names_row(a, row)) return quorvel_attribute_get_value(element, a);
  return nullptr;
}

// Whether a use of the record declares the attribute: a prohibited use is
// none (XML Schema 1.0 3.4.2), and leaves the attribute to the wildcard;
// one that also gives a fixed value still declares it, as the W3C suite's
// 1.0 view reads such a declaration (and as this library always has).
bool declared(const XsdComplexTypeAttrs *record, QuorvelAttribute *a) {
  for (const XsdAttributeUse *row = record->rows; row; row = row->next)
    if ((!row->prohibited || row->fixed) && names_row(a, row)) return true;
  return false;
}

// The attributes of the XML namespace, as the W3C's schema document for
// that namespace declares them, for a schema that does not declare them
// itself: xml:lang a language tag or empty, xml:space "default" or
// "preserve", xml:base a URI reference, xml:id an identifier.
void check_xml_attribute(XsdRun *run, QuorvelElement *element, const char *local, const char *value) {
  if (same(local, "lang")) {
    if (*value) xsd_check_text(run, "xs:language", value, nullptr, "attribute", local, kXmlNamespace, element);
  } else if (same(local, "space")) {
    XsdNormalizedValue collapsed(value, kXsdCollapse);
    if (!same(collapsed.value(), "default") && !same(collapsed.value(), "preserve"))
      xsd_report_at(run, element, "attribute", local, kXmlNamespace, "value is neither 'default' nor 'preserve'");
  } else if (same(local, "base")) {
    xsd_check_text(run, "xs:anyURI", value, nullptr, "attribute", local, kXmlNamespace, element);
  } else if (same(local, "id")) {
    xsd_check_text(run, "xs:ID", value, nullptr, "attribute", local, kXmlNamespace, element);
  }
}

// An attribute a wildcard takes: a strict or lax wildcard assesses it by
// its global declaration, where the schema has one (a strict wildcard
// without one is not reported: the declaration may stand in a document
// the schema does not read).
void check_taken(XsdRun *run, QuorvelElement *element, QuorvelAttribute *a, uint32_t process) {
  if (process != kXsdAttributeProcessStrict && process != kXsdAttributeProcessLax) return;
  const char *ns = quorvel_attribute_namespace_uri(a);
  const char *local = local_part(quorvel_attribute_get_name(a));
  const XsdGlobalAttribute *global = xsd_find_global_attribute_ns(run->xsd, local, ns ? ns : "");
  const char *value = quorvel_attribute_get_value(element, a);
  if (!value) return;
  // Only a declaration of the attribute's own expanded name.
  if (!global || !global->type_name || !same_namespace(global->target_namespace, ns)) {
    if (same(ns, kXmlNamespace)) check_xml_attribute(run, element, local, value);
    return;
  }
  xsd_check_text(run, global->type_name, value, global->target_namespace, "attribute", local, ns, element);
  if (global->fixed &&
      !xsd_fixed_value_matches(run->xsd, global->type_name, global->target_namespace, value, global->fixed))
    xsd_report_at(run, element, "attribute", local, ns, "value does not match the fixed value");
}

bool token_is(const char *token, size_t length, const char *word) {
  return std::strlen(word) == length && std::memcmp(token, word, length) == 0;
}

}  // namespace

bool xsd_attribute_wildcard_admits(const char *w, const char *ns, const char *t) {
  if (!w) return false;
  bool has_ns = present(ns), has_t = present(t);
  if (std::strcmp(w, "##any") == 0) return true;
  // ##other: every namespace but the target namespace (and but none).
  if (std::strcmp(w, "##other") == 0) return has_ns && (!has_t || std::strcmp(ns, t) != 0);
  if (std::strcmp(w, "##targetNamespace") == 0) return has_ns && has_t && std::strcmp(ns, t) == 0;
  if (std::strcmp(w, "##local") == 0) return !has_ns;
  // A list of tokens separated by spaces or tabs (the empty list admits
  // nothing).
  for (const char *at = w + std::strspn(w, " \t"); *at; at += std::strspn(at, " \t")) {
    size_t length = std::strcspn(at, " \t");
    const char *token = at;
    at += length;
    bool keyword = token_is(token, length, "##local") || token_is(token, length, "##other") ||
                   token_is(token, length, "##targetNamespace");
    if (!has_ns) {
      if (token_is(token, length, "##local")) return true;
    } else if (has_t) {
      bool equal = std::strcmp(ns, t) == 0;
      if (token_is(token, length, "##other") && !equal) return true;
      if (token_is(token, length, "##targetNamespace") && equal) return true;
      if (!keyword && token_is(token, length, ns)) return true;
    } else if (!keyword && token_is(token, length, ns)) {
      return true;
    }
  }
  return false;
}

const XsdComplexTypeAttrs *xsd_attribute_record(const QuorvelXsd *xsd, const XsdComplexType *type) {
  return xsd_find_type_attrs_exact(xsd, type->name, type->ns);
}

void xsd_check_attributes(XsdRun *run, QuorvelElement *element, const XsdComplexTypeAttrs *record) {
  // Without attributes only the required ones are to be reported.
  const bool none = element->attribute_count == 0;
  for (const XsdAttributeUse *row = record->rows; row; row = row->next) {
    if (row->prohibited && !row->fixed) continue;
    const char *value = none ? nullptr : row_value(element, row);
    if (!value) {
      if (row->required) xsd_report_at(run, element, "attribute", row->name, row->ns, "required but absent");
      continue;
    }
    if (!row->type_name && same(row->ns, kXmlNamespace))
      check_xml_attribute(run, element, row->name, value);
    else
      xsd_check_text(run, row->type_name, value, record->target_namespace, "attribute", row->name, row->ns, element);
    if (row->fixed && !xsd_fixed_value_matches(run->xsd, row->type_name, record->target_namespace, value, row->fixed))
      xsd_report_at(run, element, "attribute", row->name, row->ns, "value does not match the fixed value");
  }
  if (none) return;
  const char *schema_tns = run->xsd->target_namespace;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    if (std::strncmp(name, "xmlns", 5) == 0 || declared(record, a)) continue;
    const char *ns = quorvel_attribute_namespace_uri(a);
    // The schema-instance attributes stand on any element.
    if (ns && std::strcmp(ns, kXsiNamespace) == 0) continue;
    const char *own_t = record->own_wildcard_tns ? record->own_wildcard_tns : schema_tns;
    const char *inherited_t = record->inherited_wildcard_tns ? record->inherited_wildcard_tns : schema_tns;
    uint32_t process = kXsdAttributeProcessUnknown;
    if (xsd_attribute_wildcard_admits(record->own_wildcard, ns, own_t))
      process = record->own_wildcard_process;
    else if (xsd_attribute_wildcard_admits(record->inherited_wildcard, ns, inherited_t))
      process = record->inherited_wildcard_process;
    else
      process = kXsdAttributeProcessSkip + 1;  // no wildcard takes it
    if (process <= kXsdAttributeProcessSkip) {
      check_taken(run, element, a, process);
      continue;
    }
    xsd_report_at(run, element, "attribute", local_part(name), ns, "not declared (strict)");
  }
}
