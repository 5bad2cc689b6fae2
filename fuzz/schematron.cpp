// Schematron: read a schema and run it on a document.
//
// Input: one byte choosing the phase argument (none, "", "p"), the schema
// text, a zero byte, then the instance document. When the schema reads, the
// document is checked twice: both reports must serialize the same, the
// verdict must agree with the report (no failed-assert when valid), and the
// document must serialize as before the runs.
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

std::string text_of(QuorvelDocument *doc) {
  char *text = quorvel_document_serialize(doc, nullptr);
  std::string out = text != nullptr ? text : "";
  quorvel_free_string(text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  qvfuzz::Input in(data, size);
  const char *phases[] = {nullptr, "", "p"};
  const char *phase = phases[in.byte() % 3];
  std::string rest(in.rest());
  const size_t cut = rest.find('\0');
  const std::string schema_text = rest.substr(0, cut);
  const std::string instance = cut == std::string::npos ? std::string("<a/>") : rest.substr(cut + 1);
  int status = 0;
  QuorvelSchematron *schema = quorvel_schematron_parse_phase(schema_text.data(), schema_text.size(), phase, &status);
  if ((schema != nullptr) != (status == 0)) qvfuzz::fail("handle and status disagree");
  if (schema == nullptr) {
    if (status != -2) qvfuzz::fail("a refused schema gave a status other than -2");
    return 0;
  }
  if (quorvel_schematron_error(schema) != nullptr) qvfuzz::fail("a returned handle holds an error");
  QuorvelDocument *doc = quorvel_parse_string(instance.data(), instance.size(), nullptr);
  if (doc != nullptr) {
    const std::string before = text_of(doc);
    QuorvelDocument *first = quorvel_schematron_validate(schema, doc);
    QuorvelDocument *second = quorvel_schematron_validate(schema, doc);
    if (first == nullptr || second == nullptr) qvfuzz::fail("no report");
    const std::string first_text = text_of(first);
    if (first_text != text_of(second)) qvfuzz::fail("two runs gave different reports", first_text);
    const int valid = quorvel_schematron_valid(schema, doc);
    if (valid == 1 && first_text.find("svrl:failed-assert") != std::string::npos)
      qvfuzz::fail("valid with a failed assert", first_text);
    if (text_of(doc) != before) qvfuzz::fail("the run changed the document", before);
    quorvel_document_free(first);
    quorvel_document_free(second);
    quorvel_document_free(doc);
  }
  quorvel_schematron_free(schema);
  return 0;
}
