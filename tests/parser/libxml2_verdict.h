// libxml2's well-formedness verdict (linked in-process), the oracle the
// parser's verdicts are compared with: well-formed and namespace-well-formed
// (libxml2 reports namespace errors apart and reads on).
#pragma once

#include <libxml/parser.h>

#include <string>

namespace qvtest {

inline bool libxml2_accepts(const std::string &text) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return false;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "variant.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool ok = doc && ctxt->wellFormed && ctxt->nsWellFormed;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

}  // namespace qvtest
