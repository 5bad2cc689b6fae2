// [xsl:]default-collation (XSLT 3.0 §3.7.2): a list of collation URIs of
// which the first one the processor recognises is the default collation of
// the expressions within the element.
#include "xslt/compile/default_collation.h"

#include "core/memory/alloc.h"
#include "core/text/xml_chars.h"
#include "functions/collation/collation.h"

namespace {

// Whether the URI names a collation; `refuses` tells whether it is a UCA
// collation with fallback=no.
bool recognised(std::string_view uri, bool *refuses) {
  char *text = qv::rt_strndup(uri.data(), uri.size());
  if (text == nullptr) return false;
  Collation collation;
  const bool known = collation_from_uri(text, &collation);
  *refuses = collation_refuses_fallback(text);
  qv::rt_free(text);
  return known;
}

}  // namespace

XsltDefaultCollationFault xslt_default_collation_fault(std::string_view list, std::string_view *chosen) {
  *chosen = {};
  while (!list.empty()) {
    while (!list.empty() && qv::is_xml_space(list.front())) list.remove_prefix(1);
    size_t end = 0;
    while (end < list.size() && !qv::is_xml_space(list[end])) ++end;
    const std::string_view uri = list.substr(0, end);
    list.remove_prefix(end);
    bool refuses = false;
    if (uri.empty() || !recognised(uri, &refuses)) continue;
    *chosen = uri;
    return refuses ? XsltDefaultCollationFault::NotApplied : XsltDefaultCollationFault::None;
  }
  return XsltDefaultCollationFault::NoneRecognised;
}
