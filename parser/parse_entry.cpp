// The parse entry points: encoding recognition, conversion to UTF-8, the
// choice of parser and the mapping of outcomes to status codes.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "parser/direct_parse.h"
#include "parser/file_input.h"
#include "parser/il_tape.h"
#include "parser/input_conversion.h"
#include "parser/input_encoding.h"
#include "parser/local_entity_loader.h"
#include "parser/wf/wf_check.h"
#include "core/errors/last_error.h"

namespace {

void set_status(int *status, int value) {
  if (status) *status = value;
}

// A call given no text: its status and its own message.
QuorvelDocument *refuse_empty(const char *text, int *status) {
  set_status(status, QUORVEL_ERROR_PARSE);
  qv::set_last_error(text ? 1 : 0, text ? 1 : 0, text ? "empty document" : "no text to parse (NULL)");
  return nullptr;
}

// A parse that failed for want of memory says so (a parser that ran out
// may not have written a message of its own).
QuorvelDocument *refuse_memory(int *status) {
  set_status(status, QUORVEL_ERROR_MEMORY);
  qv::set_last_error(0, 0, "out of memory");
  return nullptr;
}

// The parsers on UTF-8 text. The two-phase parser is tried first where it
// applies (never in recovery): it checks the text for well-formedness
// before it reads it, and declines by returning NULL. The single-pass
// parser then reads the same text, checking it as it goes (recovery lists
// the errors instead, after its lenient parse).
// With QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL (and no external reading) the
// text is checked first, refusing references to entities it does not declare.
// With QUORVEL_PARSE_EXTERNAL_ENTITIES only the single-pass parser runs,
// on text checked beforehand: it reads the entities' files, the external
// DTD subset and the external parameter entities, relative to `base`.
QuorvelDocument *dispatch(const char *text, size_t len, unsigned flags, const char *base = nullptr) {
  if (flags & QUORVEL_PARSE_EXTERNAL_ENTITIES) {
    unsigned checked = 0;
    if (!(flags & QUORVEL_PARSE_RECOVER)) {
      // The declarations the check cannot see are read here: the parse
      // itself refuses references to entities none declares.
      if (!qv::wf_check_document(text, len, flags & ~QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL)) return nullptr;
      checked = kDpTextChecked;
    }
    DpExternalReading external;
    external.general_entities = true;
    external.base = base;
    if (base) {
      external.pe_loader = load_local_parameter_entity;
      external.pe_loader_data = const_cast<char *>(base);
    }
    return direct_parse_external(text, len, flags | checked, external);
  }
  if (!(flags & QUORVEL_PARSE_RECOVER)) {
    // Declarations out of reach declare nothing: the check refuses a
    // reference no declaration read covers before either parser runs.
    if ((flags & QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL) && !qv::wf_check_document(text, len, flags)) return nullptr;
    if (QuorvelDocument *doc = dp_il_try(text, len, flags & QUORVEL_PARSE_DROP_BLANK_TEXT,
                                         flags & QUORVEL_PARSE_KEEP_ENTITY_REFS, flags & QUORVEL_PARSE_DTD_DEFAULTS,
                                         flags & QUORVEL_PARSE_NO_POSITIONS, false,
                                         flags & QUORVEL_PARSE_NO_DUP_ATTR_CHECK))
      return doc;
  }
  return direct_parse_internal(text, len, flags & (QUORVEL_PARSE_NO_DUP_ATTR_CHECK | QUORVEL_PARSE_NO_POSITIONS),
                               DirectParseMode::kCopy, flags & QUORVEL_PARSE_DROP_BLANK_TEXT,
                               flags & QUORVEL_PARSE_DTD_DEFAULTS, flags & QUORVEL_PARSE_KEEP_ENTITY_REFS,
                               flags & QUORVEL_PARSE_RECOVER);
}

// A document read from input in another encoding than UTF-8 is labelled
// with that encoding.
QuorvelDocument *labelled(QuorvelDocument *doc, const qv::Utf8Input &input, int *status) {
  if (!doc) {
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  if (input.label()) {
    qv::rt_free(doc->encoding);
    doc->encoding = qv::rt_strdup(input.label());
  }
  return doc;
}

// Parses the input after converting it to UTF-8.
QuorvelDocument *parse_any_encoding(const char *text, size_t len, unsigned flags, int *status,
                                    const char *base = nullptr) {
  qv::Utf8Input input;
  int converted = qv::make_utf8_input(text, len, &input);
  if (converted != QUORVEL_OK) {
    set_status(status, converted);
    return nullptr;
  }
  return labelled(dispatch(input.text(), input.length(), flags, base), input, status);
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
  if (!text || len == 0) return refuse_empty(text, status);
  return parse_any_encoding(text, len, 0, status);
}

QuorvelDocument *quorvel_parse_string_with_encoding(const char *text, size_t len, int *status) {
  return quorvel_parse_string(text, len, status);
}

QuorvelDocument *quorvel_parse_string_flags(const char *text, size_t len, unsigned flags, int *status) {
  set_status(status, QUORVEL_OK);
  if (!text || len == 0) return refuse_empty(text, status);
  return parse_any_encoding(text, len, flags, status);
}

QuorvelDocument *quorvel_parse_string_ex(const char *text, size_t len, const QuorvelParseOptions *options,
                                         int *status) {
  if (!options) return quorvel_parse_string(text, len, status);
  set_status(status, QUORVEL_OK);
  unsigned flags = options->flags | (options->recover ? QUORVEL_PARSE_RECOVER : 0u);
  QuorvelDocument *doc = nullptr;
  int outcome = QUORVEL_ERROR_PARSE;
  {
    ScopedParseSettings settings(*options);
    if (text && len) doc = parse_any_encoding(text, len, flags, &outcome);
    else refuse_empty(text, nullptr);
  }
  if (doc) return doc;
  set_status(status, outcome == QUORVEL_ERROR_MEMORY ? outcome : QUORVEL_ERROR_PARSE);
  return options->recover ? quorvel_document_create_with_arena_size(65536) : nullptr;
}

QuorvelDocument *quorvel_parse_string_inplace(char *buf, size_t len, int *status) {
  set_status(status, QUORVEL_OK);
  if (!buf || len == 0) return refuse_empty(buf, status);
  qv::Utf8Input input;
  int converted = qv::make_utf8_input(buf, len, &input);
  if (converted != QUORVEL_OK) {
    set_status(status, converted);
    return nullptr;
  }
  // Input in another encoding is parsed from its converted copy.
  if (input.converted()) return labelled(dispatch(input.text(), input.length(), 0), input, status);
  buf[len] = '\0';
  return labelled(direct_parse_internal(buf, len, 0, DirectParseMode::kInPlace, false, false, false, false), input,
                  status);
}

QuorvelDocument *quorvel_parse_file(const char *path, int *status) {
  return quorvel_parse_file_flags(path, 0, status);
}

QuorvelDocument *quorvel_parse_file_flags(const char *path, unsigned flags, int *status) {
  set_status(status, QUORVEL_OK);
  if (!path) {
    set_status(status, QUORVEL_ERROR_NULL);
    qv::set_last_error(0, 0, "no file to parse (NULL path)");
    return nullptr;
  }
  size_t len = 0;
  qv::FileInputError error = qv::FileInputError::kNone;
  char *text = qv::read_input_file(path, &len, &error);
  if (!text) {
    if (error == qv::FileInputError::kMemory) return refuse_memory(status);
    set_status(status, QUORVEL_ERROR_NOT_FOUND);  // the reader's message names the path and the reason
    return nullptr;
  }
  QuorvelDocument *doc =
      len ? parse_any_encoding(text, len, flags, status, path) : refuse_empty(text, status);
  qv::rt_free(text);
  if (doc && quorvel_document_set_base_uri(doc, path) != QUORVEL_OK) {
    quorvel_document_free(doc);
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  return doc;
}

}  // extern "C"
