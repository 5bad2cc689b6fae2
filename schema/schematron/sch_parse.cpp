// Reading a Schematron schema: the root checks, the four passes over the
// root's children and the public entry points that read text and files.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/file_input.h"
#include "schema/schematron/sch_reader.h"

namespace {

using qv::SchReader;

// Runs the checks and passes in a fixed order, each building on the earlier ones, and returns at
// the first failure. It has no result of its own: sch_parse_doc learns the outcome from
// reader.failed.
void read_root(SchReader &reader) {
  if (!qv::sch_named(reader.root, "schema")) {
    qv::sch_fail(reader, "root element must be schema", nullptr);
    return;
  }
  const char *binding = qv::sch_attribute(reader.root, "queryBinding");
  // The attribute may be absent, but a value that is present must match one of the three exactly,
  // case included. A longer name is cut to fit the 128 bytes of the message.
  if (binding != nullptr && std::strcmp(binding, "xslt") != 0 && std::strcmp(binding, "xslt2") != 0 &&
      std::strcmp(binding, "xslt3") != 0) {
    char message[128];
    std::snprintf(message, sizeof message, "unsupported queryBinding '%s' (xslt supported)", binding);
    qv::sch_fail(reader, "%s", message);
    return;
  }
  // The phase "#ALL" (also as the default phase) runs every pattern.
  if (reader.phase == nullptr) {
    // A phase given by the caller wins, so the schema's default is looked at only when there is
    // none. The pointer is not copied, so the schema document has to outlive the reader.
    const char *fallback = qv::sch_attribute(reader.root, "defaultPhase");
    if (fallback != nullptr && fallback[0] != '\0') reader.phase = fallback;
  }
  // NULL is what the pattern reader takes as no selection: active_flag then gives 1 for each
  // pattern and read_phase_lets adds no variables. The test comes after the default is taken, so
  // it covers both sources.
  if (reader.phase != nullptr && std::strcmp(reader.phase, "#ALL") == 0) reader.phase = nullptr;
  // The ns elements bind prefixes for every expression of the schema.
  for (QuorvelElement *c = quorvel_element_first_child_any(reader.root); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    if (!qv::sch_named(c, "ns")) continue;
    const char *prefix = qv::sch_attribute(c, "prefix");
    const char *uri = qv::sch_attribute(c, "uri");
    if (prefix == nullptr || uri == nullptr) {
      qv::sch_fail(reader, "ns needs prefix and uri", nullptr);
      return;
    }
    // Made at the first ns element only, so that a schema without any keeps NULL here.
    if (reader.schema->namespaces == nullptr) reader.schema->namespaces = quorvel_xpath_ns_set_new();
    if (reader.schema->namespaces == nullptr ||
        quorvel_xpath_ns_set_add(reader.schema->namespaces, prefix, uri) != QUORVEL_OK) {
      qv::sch_fail(reader, "out of memory", nullptr);
      return;
    }
  }
  // Has to precede the patterns: sch_read_pattern starts each scope from a copy of the variable
  // table. A let declared below a pattern in the document is therefore still visible in it.
  qv::sch_read_schema_lets(reader);
  if (reader.failed) return;
  qv::sch_read_keys(reader);
  // Collected before any pattern is read, so an instance may stand above the abstract pattern it
  // names with is-a.
  qv::GrowableArray<QuorvelElement *, 32> abstracts;
  for (QuorvelElement *c = quorvel_element_first_child_any(reader.root); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    // The id is required because sch_read_pattern compares the id of each collected pattern
    // without testing it for NULL.
    if (!qv::sch_named(c, "pattern") || qv::sch_attribute(c, "id") == nullptr) continue;
    if (qv::sch_is_true(c, "is-abstract") || qv::sch_is_true(c, "abstract")) (void)abstracts.push(c);
  }
  for (QuorvelElement *c = quorvel_element_first_child_any(reader.root); c != nullptr && !reader.failed;
       c = quorvel_element_next_sibling_any(c))
    if (qv::sch_named(c, "pattern")) qv::sch_read_pattern(reader, c, abstracts.data(), abstracts.size());
}

// The whole file in one heap buffer; status -7 when it cannot be read,
// -1 when the buffer cannot be had.
char *read_file(const char *path, size_t *length, int *status) {
  // The status is written only on failure, so the caller sets it beforehand. The buffer returned
  // is the caller's to release with rt_free.
  qv::FileInputError error = qv::FileInputError::kNone;
  char *text = qv::read_input_file(path, length, &error);
  if (text == nullptr) *status = error == qv::FileInputError::kMemory ? QUORVEL_ERROR_MEMORY : QUORVEL_ERROR_IO;
  return text;
}

}  // namespace

namespace qv {

QuorvelSchematron *sch_parse_doc(QuorvelDocument *schema_doc, const char *phase, char **message) {
  *message = nullptr;
  // Zeroed, so each array starts as NULL with count 0, the empty state that sch_append grows from.
  auto *schema = static_cast<QuorvelSchematron *>(rt_calloc(1, sizeof(QuorvelSchematron)));
  if (schema == nullptr) {
    *message = rt_strdup("out of memory");
    return nullptr;
  }
  SchReader reader{};
  reader.schema = schema;
  reader.root = quorvel_document_root(schema_doc);
  // An empty phase counts as none and lets defaultPhase decide. With defaultPhase "quick", the
  // argument "" selects "quick", while "#ALL" skips the default and runs all patterns.
  reader.phase = phase != nullptr && phase[0] != '\0' ? phase : nullptr;
  if (reader.root == nullptr) {
    sch_fail(reader, "root element must be schema", nullptr);
  } else {
    read_root(reader);
  }
  // These texts serve the scopes during reading and are released on success and failure alike. The
  // schema may not point at them, which is why read_pattern_lets duplicates a value before adding
  // it to the variable table.
  for (size_t i = 0; i < reader.owned.size(); ++i) rt_free(reader.owned[i]);
  if (!reader.failed) return schema;
  // The message goes to the schema's error text and a copy to the caller;
  // the schema is then released with everything read so far.
  schema->error_text = rt_strdup(reader.message);
  *message = rt_strdup(reader.message);
  sch_free_schema(schema);
  return nullptr;
}

}  // namespace qv

extern "C" {

QUORVEL_API QuorvelSchematron *quorvel_schematron_parse_phase(const char *text, size_t length, const char *phase,
                                                              int *status) {
  if (status != nullptr) *status = QUORVEL_OK;
  if (text == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  QuorvelDocument *document = quorvel_parse_string(text, length, nullptr);
  if (document == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_PARSE;
    return nullptr;
  }
  char *message = nullptr;
  QuorvelSchematron *schema = qv::sch_parse_doc(document, phase, &message);
  // Released before the result is looked at, so whatever the schema holds must be its own copy and
  // never a pointer into the document.
  quorvel_document_free(document);
  if (schema == nullptr) {
    // The message is NULL when even its copy could not be made, hence the fallback. Running out of
    // memory while reading the schema also ends here, with the parse status; the message tells the
    // cases apart.
    qv::set_last_error_message("%.511s", message != nullptr ? message : "bad");
    qv::rt_free(message);
    if (status != nullptr) *status = QUORVEL_ERROR_PARSE;
  }
  return schema;
}

QUORVEL_API QuorvelSchematron *quorvel_schematron_parse(const char *text, size_t length, int *status) {
  return quorvel_schematron_parse_phase(text, length, nullptr, status);
}

QUORVEL_API QuorvelSchematron *quorvel_schematron_parse_file(const char *path, int *status) {
  if (status != nullptr) *status = QUORVEL_OK;
  if (path == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  int file_status = QUORVEL_OK;
  size_t length = 0;
  char *text = read_file(path, &length, &file_status);
  if (text == nullptr) {
    if (status != nullptr) *status = file_status;
    return nullptr;
  }
  // No phase is passed, so the schema's defaultPhase applies if it has one. The call also sets the
  // final status.
  QuorvelSchematron *schema = quorvel_schematron_parse_phase(text, length, nullptr, status);
  qv::rt_free(text);
  return schema;
}

QUORVEL_API void quorvel_schematron_free(QuorvelSchematron *schema) { qv::sch_free_schema(schema); }

// The text stays the schema's property. A failed parse returns no schema to ask, so its message is
// found in the last error message instead.
QUORVEL_API const char *quorvel_schematron_error(QuorvelSchematron *schema) {
  return schema != nullptr ? schema->error_text : nullptr;
}

}  // extern "C"
