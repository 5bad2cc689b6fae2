// The thread's last-error text (at most 511 characters) with its line and column.
#pragma once

#include <cstdarg>

namespace qv {

inline constexpr int kLastErrorSize = 512;

// Formats the text into the thread's last-error buffer (truncated to 511
// characters) and records the position.
void set_last_error(int line, int column, const char *format, ...) __attribute__((format(printf, 3, 4)));
void set_last_error_v(int line, int column, const char *format, va_list args);
// Records a message without changing the position.
void set_last_error_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qv
