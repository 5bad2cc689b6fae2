/*
 * Keeps one error text and one position per thread, so a failure on one thread does not show on
 * another. The setters overwrite all three values together, and a snapshot carries them across
 * work that may write its own errors. The document reader is separate: it returns the text stored
 * in the document, whichever thread asks.
 */
#include "core/last_error.h"

#include <cstdio>

#include "core/document.h"
#include "quorvel.h"

namespace {

thread_local char error_message[qv::kLastErrorSize];
thread_local int last_error_line = 0;
thread_local int last_error_column = 0;

}  // namespace

namespace qv {

void set_last_error_v(int line, int column, const char *format, va_list args) {
  std::vsnprintf(error_message, sizeof error_message, format, args);
  last_error_line = line;
  last_error_column = column;
}

void set_last_error(int line, int column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  set_last_error_v(line, column, format, args);
  va_end(args);
}

void set_last_error_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_message, sizeof error_message, format, args);
  va_end(args);
  last_error_line = 0;
  last_error_column = 0;
}

void save_last_error(LastErrorSnapshot *snapshot) {
  // Both buffers have the same size, so a stored text is never cut here; "%s" keeps percent signs
  // in it from being read as conversions.
  std::snprintf(snapshot->message, sizeof snapshot->message, "%s", error_message);
  snapshot->line = last_error_line;
  snapshot->column = last_error_column;
}

void restore_last_error(const LastErrorSnapshot &snapshot) {
  std::snprintf(error_message, sizeof error_message, "%s", snapshot.message);
  last_error_line = snapshot.line;
  last_error_column = snapshot.column;
}

}  // namespace qv

extern "C" {

// An empty buffer, as on a thread with no failure yet, reads as null. The pointer is into the live
// buffer: the thread's next error overwrites it.
const char *quorvel_last_error(void) { return error_message[0] ? error_message : nullptr; }

void quorvel_last_error_position(int *line, int *column) {
  if (line) *line = last_error_line;
  if (column) *column = last_error_column;
}

const char *quorvel_document_last_error(QuorvelDocument *doc) {
  if (!doc || !doc->error_text[0]) return nullptr;
  return doc->error_text;
}

}  // extern "C"
