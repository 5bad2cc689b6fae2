// The parse entry points: encoding recognition, conversion to UTF-8, the
// choice of parser and the mapping of outcomes to status codes.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "parser/direct_parse.h"
#include "parser/file_input.h"
#include "parser/il_tape.h"
#include "parser/input_encoding.h"

namespace {

void set_status(int *status, int value) {
  if (status) *status = value;
}

// The parsers on UTF-8 text. The two-phase parser is tried first where it
// applies (never in recovery); it declines by returning NULL, and the
// single-pass parser then reads the same text.
QuorvelDocument *dispatch(const char *text, size_t len, unsigned flags) {
  if (!(flags & QUORVEL_PARSE_RECOVER)) {
    if (QuorvelDocument *doc = dp_il_try(text, len, flags & QUORVEL_PARSE_DROP_BLANK_TEXT,
                                         flags & QUORVEL_PARSE_KEEP_ENTITY_REFS, flags & QUORVEL_PARSE_DTD_DEFAULTS,
                                         flags & QUORVEL_PARSE_NO_POSITIONS))
      return doc;
  }
  return direct_parse_internal(text, len, flags & (QUORVEL_PARSE_NO_DUP_ATTR_CHECK | QUORVEL_PARSE_NO_POSITIONS),
                               DirectParseMode::kCopy, flags & QUORVEL_PARSE_DROP_BLANK_TEXT,
                               flags & QUORVEL_PARSE_DTD_DEFAULTS, flags & QUORVEL_PARSE_KEEP_ENTITY_REFS,
                               flags & QUORVEL_PARSE_RECOVER);
}

// Replaces the document's encoding label with the one of the converted input.
void label(QuorvelDocument *doc, const char *encoding) {
  qv::rt_free(doc->encoding);
  doc->encoding = qv::rt_strdup(encoding);
}

// UTF-16 input: converted to UTF-8 in a temporary buffer, then parsed.
QuorvelDocument *parse_utf16(const char *text, size_t len, qv::InputEncoding encoding, bool marked, int *status) {
  size_t units = len / 2;
  size_t size = (marked && len < 4) ? 1 : (units - (marked ? 1 : 0)) * 3 + 1;
  auto *buffer = static_cast<char *>(qv::rt_alloc(size));
  if (!buffer) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  bool little = encoding == qv::InputEncoding::kUtf16LE;
  size_t n = qv::utf16_to_utf8(text, len, buffer, size - 1, little ? 1 : 2);
  QuorvelDocument *doc = nullptr;
  if (n > 0) {
    buffer[n] = '\0';
    doc = dispatch(buffer, n, 0);
  }
  qv::rt_free(buffer);
  if (!doc) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  label(doc, little ? "UTF-16LE" : "UTF-16BE");
  return doc;
}

QuorvelDocument *parse_recognised(const char *text, size_t len, int *status) {
  bool marked = false;
  qv::InputEncoding encoding = qv::detect_input_encoding(text, len, &marked);
  if (encoding != qv::InputEncoding::kUtf8) return parse_utf16(text, len, encoding, marked, status);
  QuorvelDocument *doc = dispatch(text, len, 0);
  if (!doc) set_status(status, QUORVEL_ERROR_PARSE);
  return doc;
}

// Runs the parse with the thread's strict mode and nesting limit replaced
// for the duration of the call.
class ScopedParseSettings {
 public:
  explicit ScopedParseSettings(const QuorvelParseOptions &options)
      : strict_(quorvel_get_strict_mode()), depth_(quorvel_get_max_depth()) {
    if (options.strict >= 0) quorvel_set_strict_mode(options.strict);
    if (options.max_depth > 0) quorvel_set_max_depth(options.max_depth);
  }
  ~ScopedParseSettings() {
    quorvel_set_strict_mode(strict_);
    quorvel_set_max_depth(depth_);
  }

 private:
  int strict_;
  int depth_;
};

}  // namespace

extern "C" {

QuorvelDocument *quorvel_parse_string(const char *text, size_t len, int *status) {
  set_status(status, QUORVEL_OK);
  if (!text || len == 0) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  if (qv::input_fast_path_utf8(text, len)) {
    QuorvelDocument *doc = dispatch(text, len, 0);
    if (!doc) set_status(status, QUORVEL_ERROR_PARSE);
    return doc;
  }
  return parse_recognised(text, len, status);
}

QuorvelDocument *quorvel_parse_string_with_encoding(const char *text, size_t len, int *status) {
  set_status(status, QUORVEL_OK);
  if (!text || len == 0) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  bool marked = false;
  qv::InputEncoding encoding = qv::detect_input_encoding(text, len, &marked);
  if (encoding != qv::InputEncoding::kUtf8) return parse_utf16(text, len, encoding, marked, status);
  if (!qv::declares_latin1(text, len)) return quorvel_parse_string(text, len, status);
  auto *buffer = static_cast<char *>(qv::rt_alloc(2 * len + 1));
  if (!buffer) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  size_t n = qv::latin1_to_utf8(text, len, buffer);
  buffer[n] = '\0';
  QuorvelDocument *doc = dispatch(buffer, n, 0);
  qv::rt_free(buffer);
  if (!doc) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  label(doc, "ISO-8859-1");
  return doc;
}

QuorvelDocument *quorvel_parse_string_flags(const char *text, size_t len, unsigned flags, int *status) {
  QuorvelDocument *doc = text && len ? dispatch(text, len, flags) : nullptr;
  set_status(status, doc ? QUORVEL_OK : QUORVEL_ERROR_PARSE);
  return doc;
}

QuorvelDocument *quorvel_parse_string_ex(const char *text, size_t len, const QuorvelParseOptions *options,
                                         int *status) {
  if (!options) return quorvel_parse_string(text, len, status);
  set_status(status, QUORVEL_OK);
  unsigned flags = options->flags | (options->recover ? QUORVEL_PARSE_RECOVER : 0u);
  QuorvelDocument *doc = nullptr;
  {
    ScopedParseSettings settings(*options);
    if (text && len) doc = dispatch(text, len, flags);
  }
  if (doc) return doc;
  set_status(status, QUORVEL_ERROR_PARSE);
  return options->recover ? quorvel_document_create_with_arena_size(65536) : nullptr;
}

QuorvelDocument *quorvel_parse_string_inplace(char *buf, size_t len, int *status) {
  set_status(status, QUORVEL_OK);
  QuorvelDocument *doc = nullptr;
  if (buf && len) {
    buf[len] = '\0';
    doc = direct_parse_internal(buf, len, 0, DirectParseMode::kInPlace, false, false, false, false);
  }
  if (!doc) set_status(status, QUORVEL_ERROR_PARSE);
  return doc;
}

QuorvelDocument *quorvel_parse_file(const char *path, int *status) {
  set_status(status, QUORVEL_OK);
  if (!path) {
    set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  size_t len = 0;
  qv::FileInputError error = qv::FileInputError::kNone;
  char *text = qv::read_input_file(path, &len, &error);
  if (!text) {
    set_status(status, error == qv::FileInputError::kMemory ? QUORVEL_ERROR_MEMORY : QUORVEL_ERROR_NOT_FOUND);
    return nullptr;
  }
  QuorvelDocument *doc = quorvel_parse_string(text, len, status);
  qv::rt_free(text);
  if (doc && quorvel_document_set_base_uri(doc, path) != QUORVEL_OK) {
    quorvel_document_free(doc);
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  return doc;
}

}  // extern "C"
