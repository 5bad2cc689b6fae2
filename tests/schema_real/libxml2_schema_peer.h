// libxml2 as the oracle of schema tests: a schema compiled from text in
// memory and the verdict on documents given as text, all messages dropped.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <string>

namespace qvtest {

inline void libxml2_silent(void *, const char *, ...) {}

// A schema read from a file, whose imports and includes are found beside it.
struct SchemaFile {
  std::string path;
};

struct Libxml2SchemaPeer {
  xmlSchemaPtr schema = nullptr;
  xmlSchemaValidCtxtPtr valid = nullptr;
  explicit Libxml2SchemaPeer(const std::string &text)
      : Libxml2SchemaPeer(xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()))) {}
  explicit Libxml2SchemaPeer(const SchemaFile &file)
      : Libxml2SchemaPeer(xmlSchemaNewParserCtxt(file.path.c_str())) {}
  explicit Libxml2SchemaPeer(xmlSchemaParserCtxtPtr parser) {
    xmlSchemaSetParserErrors(parser, libxml2_silent, libxml2_silent, nullptr);
    schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (schema) {
      valid = xmlSchemaNewValidCtxt(schema);
      xmlSchemaSetValidErrors(valid, libxml2_silent, libxml2_silent, nullptr);
    }
  }
  ~Libxml2SchemaPeer() {
    if (valid) xmlSchemaFreeValidCtxt(valid);
    if (schema) xmlSchemaFree(schema);
  }
  Libxml2SchemaPeer(const Libxml2SchemaPeer &) = delete;
  Libxml2SchemaPeer &operator=(const Libxml2SchemaPeer &) = delete;
  // 1 valid, 0 invalid, -1 when the document does not parse.
  int verdict(const std::string &document) const {
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, XML_PARSE_NONET);
    const int v = doc == nullptr ? -1 : xmlSchemaValidateDoc(valid, doc) == 0 ? 1 : 0;
    xmlFreeDoc(doc);
    return v;
  }
};

}  // namespace qvtest
