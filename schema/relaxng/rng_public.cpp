// The public RELAX NG interface: reading grammars, freeing handles and
// reading the results of the last validation.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "schema/relaxng/rng_reader.h"
#include "schema/relaxng/rng_simple.h"

namespace {

using qv::RngGrammarDef;
using qv::RngMessage;

// Wraps a grammar read from `document` into a handle; null with the status
// set on failure.
QuorvelRng *handle_for(QuorvelDocument *document, const char *base, int *status_out, bool file_entry) {
  RngMessage message{};
  // A document without a root is kept apart from other failures, because the status code below
  // then skips the last error message. The pattern reader can set the same flag for the simplified
  // document.
  bool no_root = quorvel_document_root(document) == nullptr;
  RngGrammarDef *grammar = nullptr;
  if (!no_root) {
    // The grammar is simplified and checked first; the pattern reader
    // takes the simple grammar that results.
    qv::RngSimplifier simplifier(message);
    char *simple = simplifier.run(document, base);
    if (simple != nullptr) {
      int parse_status = QUORVEL_OK;
      QuorvelDocument *simple_document = quorvel_parse_string(simple, std::strlen(simple), &parse_status);
      // The parsed document stands in for the text from here on, so the text is released on both
      // outcomes.
      qv::rt_free(simple);
      if (simple_document == nullptr) {
        message.set_out_of_memory();
      } else {
        grammar = qv::rng_parse_doc(simple_document, message, &no_root);
        quorvel_document_free(simple_document);
      }
    }
  }
  QuorvelRng *rng = nullptr;
  if (grammar != nullptr) {
    rng = static_cast<QuorvelRng *>(qv::rt_calloc(1, sizeof(QuorvelRng)));
    if (rng == nullptr) {
      // No handle took ownership of the grammar, so it has to be freed here.
      qv::rng_grammar_free(grammar);
    } else {
      rng->grammar = grammar;
    }
  }
  int status = QUORVEL_OK;
  if (rng == nullptr) {
    // A failure with a message sets the last error; a missing root or a failed handle allocation
    // sets only the status. The string entry reports memory shortage as QUORVEL_ERROR_MEMORY,
    // whereas the file entry answers QUORVEL_ERROR_PARSE in each failing case.
    if (grammar == nullptr && !no_root) {
      qv::set_last_error(0, 0, "%s", message.text);
      status = message.out_of_memory && !file_entry ? QUORVEL_ERROR_MEMORY : QUORVEL_ERROR_PARSE;
    } else {
      status = file_entry ? QUORVEL_ERROR_PARSE : QUORVEL_ERROR_MEMORY;
    }
  }
  if (status_out != nullptr) *status_out = status;
  return rng;
}

// Also covers a null handle, so the accessors below can test handle and index in one call before
// they touch the diagnostics.
bool in_range(QuorvelRng *rng, uint64_t index) {
  return rng != nullptr && index < static_cast<uint64_t>(rng->diagnostic_count);
}

}  // namespace

namespace qv {

int rng_reported_column(const QuorvelDiagnostic &record) {
  const bool second = record.code == kRngErrorIncomplete || record.code == kRngErrorCharContentInvalid;
  return static_cast<int>(second ? record.column2 : record.column);
}

}  // namespace qv

extern "C" {

QUORVEL_API QuorvelRng *quorvel_rng_parse(const char *text, size_t length, int *status) {
  if (text == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  int parse_status = QUORVEL_OK;
  QuorvelDocument *document = quorvel_parse_string(text, length, &parse_status);
  if (document == nullptr) {
    // The parser's own status is passed on when it set one; otherwise a null document still has to
    // yield an error code.
    if (status != nullptr) *status = parse_status != QUORVEL_OK ? parse_status : QUORVEL_ERROR_PARSE;
    return nullptr;
  }
  // Text in memory has no directory of its own, so no base is passed. handle_for writes the status
  // on success and on failure alike.
  QuorvelRng *rng = handle_for(document, nullptr, status, false);
  quorvel_document_free(document);
  return rng;
}

QUORVEL_API QuorvelRng *quorvel_rng_parse_file(const char *path, int *status) {
  if (path == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  char cut[512];
  std::snprintf(cut, sizeof cut, "%s", path);
  size_t length = 0;
  qv::FileInputError error = qv::FileInputError::kNone;
  // The length comes back separately and is handed to the parser, so the text is not measured
  // again.
  char *text = qv::rng_slurp_file(path, &length, &error);
  if (text == nullptr) {
    qv::set_last_error(0, 0, "cannot open schema file '%s': %s", path, qv::file_input_reason(error));
    if (status != nullptr) *status = QUORVEL_ERROR_PARSE;
    return nullptr;
  }
  QuorvelDocument *document = quorvel_parse_string(text, length, nullptr);
  qv::rt_free(text);
  if (document == nullptr) {
    qv::set_last_error(0, 0, "schema file is not well-formed XML");
    if (status != nullptr) *status = QUORVEL_ERROR_PARSE;
    return nullptr;
  }
  // The base directory: the path up to its last separator, "." without
  // one, none when nothing stands before it.
  char directory[512];
  const char *base = directory;
  // By these rules "schemas/book.rng" gives "schemas", "book.rng" gives ".", and "/book.rng" gives
  // no base.
  if (!qv::rng_directory_of(cut, directory, sizeof directory)) {
    base = ".";
  } else if (directory[0] == '\0') {
    base = nullptr;
  }
  QuorvelRng *rng = handle_for(document, base, status, true);
  quorvel_document_free(document);
  return rng;
}

QUORVEL_API void quorvel_rng_free(QuorvelRng *rng) {
  if (rng == nullptr) return;
  // The rows only point at strings held elsewhere, so freeing the array releases none of the
  // messages.
  qv::rt_free(rng->report_rows);
  qv::rng_grammar_free(rng->grammar);
  qv::rt_free(rng->text);
  quorvel_diag_free_all(&rng->diagnostics, &rng->diagnostic_count, &rng->diagnostic_capacity);
  qv::rt_free(rng);
}

// The text stays owned by the handle: the caller must not free it or use it after
// quorvel_rng_free.
QUORVEL_API const char *quorvel_rng_error(QuorvelRng *rng) { return rng != nullptr ? rng->text : nullptr; }

QUORVEL_API uint64_t quorvel_rng_error_count(QuorvelRng *rng) {
  return rng != nullptr ? static_cast<uint64_t>(rng->diagnostic_count) : 0;
}

// The returned message belongs to the diagnostic record; an index equal to the count already gives
// null.
QUORVEL_API const char *quorvel_rng_error_message(QuorvelRng *rng, uint64_t index) {
  return in_range(rng, index) ? rng->diagnostics[index].message : nullptr;
}

QUORVEL_API int quorvel_rng_error_line(QuorvelRng *rng, uint64_t index) {
  return in_range(rng, index) ? static_cast<int>(rng->diagnostics[index].line) : 0;
}

QUORVEL_API int quorvel_rng_error_column(QuorvelRng *rng, uint64_t index) {
  return in_range(rng, index) ? qv::rng_reported_column(rng->diagnostics[index]) : 0;
}

// Builds the rows afresh on each call and keeps them in the handle, so rows from an earlier call
// are dangling after the next one. A null argument returns before the old rows are touched.
QUORVEL_API uint64_t quorvel_rng_error_report(QuorvelRng *rng, const RngErrorRow **rows) {
  if (rng == nullptr || rows == nullptr) return 0;
  qv::rt_free(rng->report_rows);
  rng->report_rows = nullptr;
  rng->report_row_count = 0;
  *rows = nullptr;
  // The output pointer is already null here, so an empty or failed report never leaves the caller
  // with the freed rows.
  if (rng->diagnostic_count <= 0) return 0;
  const auto count = static_cast<size_t>(rng->diagnostic_count);
  auto *built = static_cast<RngErrorRow *>(qv::rt_calloc(count, sizeof(RngErrorRow)));
  if (built == nullptr) return 0;
  for (size_t i = 0; i < count; ++i) {
    const QuorvelDiagnostic &record = rng->diagnostics[i];
    built[i].kind = qv::rng_error_kind_name(record.code);
    // Message and element are borrowed from the diagnostics, so a row is only good while those
    // records live; kind points at a static name.
    built[i].message = record.message;
    built[i].element = record.element_name;
    built[i].line = static_cast<int32_t>(record.line);
    built[i].column = qv::rng_reported_column(record);
  }
  rng->report_rows = built;
  rng->report_row_count = count;
  *rows = built;
  return count;
}

}  // extern "C"

// Callers read the rows by this layout: three 8-byte pointers take 24 bytes and two 32-bit
// integers the other 8. The build stops where pointers have another size.
static_assert(sizeof(RngErrorRow) == 32, "report row layout");
static_assert(offsetof(RngErrorRow, kind) == 0 && offsetof(RngErrorRow, message) == 8 &&
                  offsetof(RngErrorRow, element) == 16 && offsetof(RngErrorRow, line) == 24 &&
                  offsetof(RngErrorRow, column) == 28,
              "report row layout");
