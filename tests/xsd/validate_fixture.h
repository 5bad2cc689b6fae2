// Helpers for the validation tests: a schema and a document validated
// together, with the messages read back and source positions masked.
#pragma once

#include <string>
#include <vector>

#include "xsd/xsd_fixture.h"

namespace xsdtest {

struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

inline DocPtr parse(const std::string &text) { return DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr)); }

inline std::vector<std::string> messages(const QuorvelXsd *xsd) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < quorvel_xsd_error_count(xsd); ++i) out.emplace_back(quorvel_xsd_error_at(xsd, i));
  return out;
}

// "@line:column" becomes "@L:C", so tables need not spell out columns.
inline std::string mask_position(const std::string &message) {
  size_t at = message.find(" @");
  if (at == std::string::npos) return message;
  size_t end = message.find(": ", at);
  if (end == std::string::npos) return message;
  return message.substr(0, at) + " @L:C" + message.substr(end);
}

inline std::vector<std::string> masked(const QuorvelXsd *xsd) {
  std::vector<std::string> out;
  for (const std::string &m : messages(xsd)) out.push_back(mask_position(m));
  return out;
}

struct Outcome {
  int result = 99;
  std::vector<std::string> messages;  // positions masked
};

// Compiles the schema (it must compile), validates the document and reads
// the messages.
inline Outcome validate(const std::string &schema_text, const std::string &document) {
  Outcome out;
  Compiled c = compile(schema_text);
  EXPECT_EQ(c.status, QUORVEL_OK) << c.error();
  DocPtr doc = parse(document);
  EXPECT_TRUE(doc) << document;
  if (!c.xsd || !doc) return out;
  out.result = quorvel_xsd_validate(c.xsd.get(), doc.get());
  out.messages = masked(c.xsd.get());
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace xsdtest
