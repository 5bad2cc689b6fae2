/*
 * Builds diagnostic lists in a heap array whose pointer, count and capacity sit in three cells of
 * the caller, and reads back the list a document holds. Emitting grows the array when it is full,
 * fills the slot behind the last record and raises the count at the end. Freeing relies on that
 * count to find the element names, which are separate heap copies, before it releases the array.
 * The document readers check the index against the count and copy the fields out.
 */
#include "core/documents/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"

// The returned record lies inside the array, so a later call that grows the array may move it.
QuorvelDiagnostic *quorvel_diag_emit(QuorvelDiagnostic **array, int *count, int *capacity, int code,
                                     QuorvelNode *node, const char *format, ...) {
  if (!array || !count || !capacity) return nullptr;
  if (*count >= *capacity) {
    // Capacities run 8, 16, 32 and so on; the last doubling goes from 2^28 to 2^29, which still
    // fits an int.
    if (*capacity > (1 << 28)) return nullptr;
    int grown = *capacity == 0 ? 8 : *capacity * 2;
    void *block = qv::rt_realloc(*array, sizeof(QuorvelDiagnostic) * static_cast<size_t>(grown));
    if (!block) return nullptr;
    *array = static_cast<QuorvelDiagnostic *>(block);
    *capacity = grown;
  }
  QuorvelDiagnostic *record = &(*array)[*count];
  // A grown array has unset slots, so each field gets a value here, even without a node or format.
  record->code = code;
  record->element_name = nullptr;
  record->line = record->column = record->column2 = 0;
  record->message[0] = '\0';
  if (node) {
    QuorvelSourcePosition pos;
    quorvel_node_source_position(node, &pos);
    record->line = pos.line;
    record->column = pos.column;
    record->column2 = pos.column2;
    if (node->kind == QUORVEL_NODE_ELEMENT) {
      const char *name = quorvel_element_get_name(reinterpret_cast<QuorvelElement *>(node));
      if (name && name[0]) record->element_name = qv::rt_strdup(name);
    }
  }
  if (format) {
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters and the NUL.
    std::vsnprintf(record->message, sizeof record->message, format, args);
    va_end(args);
  }
  ++*count;
  return record;
}

void quorvel_diag_free_all(QuorvelDiagnostic **array, int *count, int *capacity) {
  if (!array) return;
  if (*array && count) {
    for (int i = 0; i < *count; ++i) qv::rt_free((*array)[i].element_name);
  }
  qv::rt_free(*array);
  *array = nullptr;
  if (count) *count = 0;
  if (capacity) *capacity = 0;
}

extern "C" {

long quorvel_document_parse_diag_count(QuorvelDocument *doc) { return doc ? doc->diag_count : 0; }

// The message is cut to fit and always ended with a NUL: "mismatch" with a size of 5 gives "mism".
int quorvel_document_parse_diag(QuorvelDocument *doc, size_t index, int *code, char *buffer,
                                size_t size) {
  // The sign is tested first, since a negative count cast to size_t would let nearly every index
  // through.
  if (!doc || doc->diag_count < 0 || index >= static_cast<size_t>(doc->diag_count)) return 0;
  const QuorvelDiagnostic &record = doc->diagnostics[index];
  if (code) *code = record.code;
  if (buffer && size) {
    size_t length = std::strlen(record.message);
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, record.message, length);
    buffer[length] = '\0';
  }
  return 1;
}

int quorvel_document_parse_diag_position(QuorvelDocument *doc, size_t index, int *line, int *column) {
  // Cleared before the lookup, so a failed call leaves zeros rather than old values.
  if (line) *line = 0;
  if (column) *column = 0;
  if (!doc || doc->diag_count < 0 || index >= static_cast<size_t>(doc->diag_count)) return 0;
  const QuorvelDiagnostic &record = doc->diagnostics[index];
  if (line) *line = static_cast<int>(record.line);
  if (column) *column = static_cast<int>(record.column);
  return 1;
}

}  // extern "C"
