// RELAX NG: read a grammar and validate a document against it.
//
// Input: grammar text, a zero byte, then the instance document. The
// grammar is read with quorvel_rng_parse; when it reads, the document is
// validated twice and the verdict, the diagnostics and the summary must be
// the same both times and agree with each other: a valid document leaves
// no summary and no diagnostics, every report row has a kind and a message.
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

struct Result {
  int valid;
  uint64_t count;
  std::string summary;
  std::string first_message;
};

Result run(QuorvelRng *rng, QuorvelDocument *doc) {
  Result result{};
  result.valid = quorvel_rng_validate(rng, doc);
  result.count = quorvel_rng_error_count(rng);
  const char *summary = quorvel_rng_error(rng);
  result.summary = summary != nullptr ? summary : "";
  const RngErrorRow *rows = nullptr;
  uint64_t rows_count = quorvel_rng_error_report(rng, &rows);
  if (rows_count != result.count) qvfuzz::fail("report rows differ from the error count");
  for (uint64_t i = 0; i < rows_count; ++i) {
    if (rows[i].kind == nullptr || rows[i].message == nullptr) qvfuzz::fail("report row without kind or message");
    if (std::strcmp(rows[i].message, quorvel_rng_error_message(rng, i)) != 0) qvfuzz::fail("row message differs");
  }
  if (result.count > 0) result.first_message = quorvel_rng_error_message(rng, 0);
  if (result.valid == 1 && (result.count != 0 || !result.summary.empty())) {
    qvfuzz::fail("a valid document left diagnostics", result.summary);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  qvfuzz::Input in(data, size);
  std::string rest(in.rest());
  size_t cut = rest.find('\0');
  std::string grammar = rest.substr(0, cut);
  std::string instance = cut == std::string::npos ? std::string("<a/>") : rest.substr(cut + 1);
  int status = 0;
  QuorvelRng *rng = quorvel_rng_parse(grammar.data(), grammar.size(), &status);
  if ((rng != nullptr) != (status == 0)) qvfuzz::fail("handle and status disagree");
  if (rng == nullptr) return 0;
  QuorvelDocument *doc = quorvel_parse_string(instance.data(), instance.size(), nullptr);
  if (doc != nullptr) {
    Result first = run(rng, doc);
    Result second = run(rng, doc);
    if (first.valid != second.valid || first.count != second.count || first.summary != second.summary ||
        first.first_message != second.first_message) {
      qvfuzz::fail("validating twice gave different results", first.summary + " / " + second.summary);
    }
    quorvel_document_free(doc);
  }
  quorvel_rng_free(rng);
  return 0;
}
