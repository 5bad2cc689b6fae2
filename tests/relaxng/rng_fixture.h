// Helpers for the RELAX NG tests: grammars written in a compact form and
// validation results read back as strings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quorvel.h"

namespace rngtest {

inline const char *kNs = "http://relaxng.org/ns/structure/1.0";

// A grammar document: `body` inside a grammar element in the RELAX NG
// namespace.
// Its data patterns name XML Schema datatypes (the built-in library has
// string and token only).
inline std::string grammar(const std::string &body) {
  return std::string("<grammar xmlns='") + kNs + "' datatypeLibrary='http://www.w3.org/2001/XMLSchema-datatypes'>" +
         body + "</grammar>";
}
// A grammar whose start is `start` and with further definitions.
inline std::string start(const std::string &pattern, const std::string &definitions = "") {
  return grammar("<start>" + pattern + "</start>" + definitions);
}

struct RngDeleter {
  void operator()(QuorvelRng *rng) const { quorvel_rng_free(rng); }
};
using RngPtr = std::unique_ptr<QuorvelRng, RngDeleter>;
struct DocDeleter {
  void operator()(QuorvelDocument *doc) const { quorvel_document_free(doc); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocDeleter>;

inline RngPtr parse(const std::string &text, int *status = nullptr) {
  return RngPtr(quorvel_rng_parse(text.data(), text.size(), status));
}
inline DocPtr document(const std::string &text) {
  return DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr));
}

struct Outcome {
  int valid;
  std::vector<std::string> messages;
  std::vector<std::string> kinds;
  std::vector<int> columns;
  std::string summary;
};

inline Outcome validate(QuorvelRng *rng, const std::string &instance) {
  DocPtr doc = document(instance);
  Outcome outcome{};
  outcome.valid = quorvel_rng_validate(rng, doc.get());
  const RngErrorRow *rows = nullptr;
  uint64_t count = quorvel_rng_error_report(rng, &rows);
  for (uint64_t i = 0; i < count; ++i) {
    outcome.messages.emplace_back(rows[i].message);
    outcome.kinds.emplace_back(rows[i].kind);
    outcome.columns.push_back(rows[i].column);
  }
  const char *summary = quorvel_rng_error(rng);
  outcome.summary = summary != nullptr ? summary : "";
  return outcome;
}

}  // namespace rngtest
