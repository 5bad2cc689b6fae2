// XML Schema validation: a schema compiled from the input and a document
// from the input validated against it twice. Both runs must give the same
// verdict and the same messages; the verdict must agree with the message
// count; every message must fit its bound.
//
// Input: the schema text, then (after a NUL byte) the document text.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

std::vector<std::string> messages(const QuorvelXsd *xsd) {
  std::vector<std::string> out;
  uint64_t count = quorvel_xsd_error_count(xsd);
  for (uint64_t i = 0; i < count; ++i) {
    const char *m = quorvel_xsd_error_at(xsd, i);
    if (!m) qvfuzz::fail("missing message");
    // Messages are cut to 640 bytes with their NUL (long expanded names
    // and the expected names of a content model both take room).
    if (std::strlen(m) > 639) qvfuzz::fail("message beyond its bound", m);
    out.emplace_back(m);
  }
  if (quorvel_xsd_error_at(xsd, count)) qvfuzz::fail("message past the count");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  const void *nul = std::memchr(text, 0, size);
  if (!nul) return 0;
  const size_t schema_length = static_cast<size_t>(static_cast<const char *>(nul) - text);
  QuorvelXsd *xsd = quorvel_xsd_compile(text, schema_length, nullptr);
  if (!xsd) return 0;
  QuorvelDocument *doc = quorvel_parse_string(text + schema_length + 1, size - schema_length - 1, nullptr);
  if (doc) {
    int first = quorvel_xsd_validate(xsd, doc);
    std::vector<std::string> first_messages = messages(xsd);
    int second = quorvel_xsd_validate(xsd, doc);
    if (first < -1 || first > 1) qvfuzz::fail("verdict out of range");
    if (first != second || first_messages != messages(xsd)) qvfuzz::fail("two runs disagree");
    if (first == 1 && !first_messages.empty()) qvfuzz::fail("valid with messages");
    if (first == 0 && first_messages.empty()) qvfuzz::fail("invalid without messages");
  }
  quorvel_document_free(doc);
  quorvel_xsd_free(xsd);
  return 0;
}
