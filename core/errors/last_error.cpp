/*
 * Keeps the last error message and its line and column separately for each thread. Setters format
 * into a heap buffer made on first need, and readers go through current_message, which substitutes
 * a fixed text when no buffer could be had. A snapshot can be saved and restored around work that
 * may overwrite the error. A document's own error text is read independently of this state.
 */
#include "core/errors/last_error.h"

#include <cstdio>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/memory/thread_state.h"
#include "quorvel.h"

namespace {

// The thread's last message, on the heap: made by the first failure the
// thread records, released at thread exit.
struct LastErrorText {
  char message[qv::kLastErrorSize];
};
QV_THREAD_LOCAL LastErrorText *t_error_text = nullptr;
QV_THREAD_LOCAL int last_error_line = 0;
QV_THREAD_LOCAL int last_error_column = 0;
// A failure was recorded while its message could not be kept.
QV_THREAD_LOCAL bool t_error_lost = false;

constexpr char kLostMessage[] = "out of memory: the error message could not be kept";

// The pointer is cleared as well, so an error recorded later during thread exit gets a new buffer
// instead of writing into freed memory.
void release_error_text() {
  qv::rt_free(t_error_text);
  t_error_text = nullptr;
}

// The thread's message buffer, made on first need; NULL when memory ran out.
char *message_buffer() {
  if (t_error_text) return t_error_text->message;
  auto *text = static_cast<LastErrorText *>(qv::rt_calloc(1, sizeof(LastErrorText)));
  // A buffer whose release cannot be registered would leak at thread exit, so it is given up and
  // the message counts as lost.
  if (text && !qv::run_at_thread_exit(release_error_text)) {
    qv::rt_free(text);
    text = nullptr;
  }
  t_error_text = text;
  return text ? text->message : nullptr;
}

void format_message(const char *format, va_list args) {
  char *buffer = message_buffer();
  // Set anew for each message, so a later success clears an earlier loss. Longer messages are cut
  // to the buffer size.
  t_error_lost = buffer == nullptr;
  if (buffer) std::vsnprintf(buffer, qv::kLastErrorSize, format, args);
}

const char *current_message() {
  // Tested first, because a lost message leaves no buffer and would otherwise look like no error
  // at all.
  if (t_error_lost) return kLostMessage;
  return t_error_text && t_error_text->message[0] ? t_error_text->message : nullptr;
}

}  // namespace

namespace qv {

void set_last_error_v(int line, int column, const char *format, va_list args) {
  format_message(format, args);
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
  format_message(format, args);
  va_end(args);
  // Errors without a position reset both values, so those of an earlier failure do not linger.
  last_error_line = 0;
  last_error_column = 0;
}

void save_last_error(LastErrorSnapshot *snapshot) {
  const char *message = current_message();
  // The "%s" keeps percent signs in the message from being read as formats. No error is stored as
  // an empty string.
  std::snprintf(snapshot->message, sizeof snapshot->message, "%s", message ? message : "");
  snapshot->line = last_error_line;
  snapshot->column = last_error_column;
}

void restore_last_error(const LastErrorSnapshot &snapshot) {
  // Restoring an empty snapshot on a thread without a buffer allocates nothing; an existing buffer
  // is overwritten with the empty text.
  if (snapshot.message[0] || t_error_text) {
    char *buffer = message_buffer();
    t_error_lost = buffer == nullptr;
    if (buffer) std::snprintf(buffer, kLastErrorSize, "%s", snapshot.message);
  } else {
    t_error_lost = false;
  }
  last_error_line = snapshot.line;
  last_error_column = snapshot.column;
}

}  // namespace qv

extern "C" {

const char *quorvel_last_error(void) { return current_message(); }

void quorvel_last_error_position(int *line, int *column) {
  if (line) *line = last_error_line;
  if (column) *column = last_error_column;
}

const char *quorvel_document_last_error(QuorvelDocument *doc) {
  if (!doc || !doc->error_text[0]) return nullptr;
  return doc->error_text;
}

}  // extern "C"
