// The parser under an allocation failure at an input-chosen point.
//
// Input: two bytes choosing N (the N-th allocation request of the call
// fails, through the allocation-failure helper of the tests), a flags byte,
// then the text. The text is first parsed and serialized without failures;
// under the failure the parse must either fail with a failure status or
// give a document whose text is the same (the serialization itself may
// fail then, and gives NULL). Leaks are the sanitizer's to report.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "support/alloc_failure.h"

namespace {

struct Outcome {
  bool parsed = false;
  bool serialized = false;
  std::string text;
};

Outcome parse_and_serialize(const char *bytes, size_t size, unsigned flags) {
  Outcome outcome;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(bytes, size, flags, &status);
  if (!doc) {
    if (status == QUORVEL_OK) qvfuzz::fail("no document and no failure status");
    return outcome;
  }
  if (status != QUORVEL_OK) qvfuzz::fail("a document with a failure status");
  outcome.parsed = true;
  if (char *text = quorvel_document_serialize(doc, nullptr)) {
    outcome.serialized = true;
    outcome.text = text;
    quorvel_free_string(text);
  }
  quorvel_document_free(doc);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const long n = 1 + (static_cast<long>(in.byte()) << 8 | in.byte());
  const unsigned flags = in.byte() & 0x3Fu;
  const std::string_view text = in.rest();
  char *bytes = static_cast<char *>(std::malloc(text.size() + 1));
  if (!bytes) return 0;
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());

  const Outcome expected = parse_and_serialize(bytes, text.size(), flags);
  Outcome failed;
  qvtest::run_with_alloc_failure_at(n, [&](long) { failed = parse_and_serialize(bytes, text.size(), flags); });
  std::free(bytes);

  if (failed.parsed && !expected.parsed) qvfuzz::fail("parses only when an allocation fails");
  if (failed.serialized && expected.serialized && failed.text != expected.text)
    qvfuzz::fail("an allocation failure changed the document", expected.text + "\n---\n" + failed.text);
  return 0;
}
