#include "libxml2_oracle.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace qvtest {
namespace {

void collect(void *context, xmlErrorPtr error) {
  auto *out = static_cast<std::string *>(context);
  if (error && error->message) *out += error->message;
}

void silent(void *, const char *, ...) {}

}  // namespace

OracleVerdict libxml2_read(std::string_view bytes) {
  OracleVerdict verdict;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlSetGenericErrorFunc(nullptr, silent);
  xmlSetStructuredErrorFunc(&verdict.errors, collect);
  xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), "input.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOWARNING);
  verdict.well_formed = doc != nullptr && context->wellFormed && context->nsWellFormed;
  if (doc && verdict.well_formed) {
    xmlChar *text = nullptr;
    int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
    if (n >= 0 && text) verdict.canonical.assign(reinterpret_cast<char *>(text), static_cast<size_t>(n));
    xmlFree(text);
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return verdict;
}

}  // namespace qvtest
