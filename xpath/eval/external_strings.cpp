/*
 * Scans a string for its first illegal byte; a scan that reaches the end accepts it, a hit becomes
 * the last error message.
 */
#include "xpath/eval/external_strings.h"

#include <cstring>

#include "core/errors/last_error.h"
#include "parser/wf/wf_chars.h"

bool xpath_external_string_ok(const char *text, const char *kind, const char *name) {
  if (text == nullptr) return true;
  const size_t length = std::strlen(text);
  const size_t at = qv::wf_first_illegal_char(text, length);
  if (at == length) return true;
  // Without the unsigned char cast, byte 0xFF would print as 0xFFFFFFFF where char is signed.
  qv::set_last_error_message("%s $%s: byte %zu (0x%02X) is not part of an XML character (the value must be UTF-8 text)",
                             kind, name != nullptr ? name : "", at, static_cast<unsigned>(static_cast<unsigned char>(text[at])));
  return false;
}
