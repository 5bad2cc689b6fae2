// The thread's last-error text (at most 511 characters) with its line and column.
#pragma once

#include <cstdarg>

namespace qv {

inline constexpr int kLastErrorSize = 512;

// Formats the text into the thread's last-error buffer (truncated to 511
// characters) and records the position.
void set_last_error(int line, int column, const char *format, ...) __attribute__((format(printf, 3, 4)));
void set_last_error_v(int line, int column, const char *format, va_list args);
// Records a message of a failure without a position (line and column 0):
// every failing call writes its own message and position, so no position
// of an earlier failure stays behind.
void set_last_error_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The thread's last error as it stands, to be put back after work whose
// own failures must not show (a compilation tried and given up).
struct LastErrorSnapshot {
  char message[kLastErrorSize];
  int line;
  int column;
};
void save_last_error(LastErrorSnapshot *snapshot);
void restore_last_error(const LastErrorSnapshot &snapshot);

}  // namespace qv
