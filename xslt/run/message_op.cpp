// xsl:message: the text its content makes, handed to the caller's message
// handler, else as one line on standard error; with terminate="yes" the run
// fails with that text as its message, after the error code: XTMM9000, or
// the one error-code names (XSLT 3.0 section 23.1). A direct-mode run holds its lines back (it may still
// start again in tree mode); they are printed when its state is released.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/text/xml_chars.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/conversions.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"
#include "xslt/model/written_names.h"

namespace {

constexpr char kMessagePrefix[] = "xslt:message: ";

// Appends one message line to the state's held-back lines.
bool hold_line(XsltTransformState *state, const char *text, size_t length) {
  size_t line = sizeof kMessagePrefix - 1 + length + 1;
  auto *grown = static_cast<char *>(qv::rt_realloc(state->pending_messages, state->pending_message_length + line));
  if (grown == nullptr) return false;
  char *out = grown + state->pending_message_length;
  std::memcpy(out, kMessagePrefix, sizeof kMessagePrefix - 1);
  std::memcpy(out + sizeof kMessagePrefix - 1, text, length);
  out[line - 1] = '\n';
  state->pending_messages = grown;
  state->pending_message_length += line;
  return true;
}

}  // namespace

void xslt_warn(XsltTransformState *state, const char *format, ...) {
  if (!state) return;
  char text[kXsltMessageSize];
  std::va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (written < 0) return;
  const size_t length = std::strlen(text);
  if (state->message_handler)
    state->message_handler(text, length, 0, state->message_user_data);
  else if (!state->direct_mode || !hold_line(state, text, length))
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, text);
}

bool xslt_message_has_code(const char *message) {
  for (int i = 0; i < 8; ++i) {
    const char c = message[i];
    if (i < 4 ? !(c >= 'A' && c <= 'Z') : !(c >= '0' && c <= '9')) return false;
  }
  return message[8] == ':';
}

namespace {

// Whether the message ends the run: terminate as written, or the value of
// its value template (yes, true or 1, white space around allowed).
bool terminates(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (instruction->terminate_text == nullptr) return instruction->terminate != 0;
  char *value = eval_avt(state, instruction->terminate_text, context);
  if (value == nullptr) return false;
  std::string_view word(value);
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t' || word.front() == '\n' || word.front() == '\r'))
    word.remove_prefix(1);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\n' || word.back() == '\r'))
    word.remove_suffix(1);
  const bool yes = word == "yes" || word == "true" || word == "1";
  qv::rt_free(value);
  return yes;
}

constexpr std::string_view kErrorsNs = "http://www.w3.org/2005/xqt-errors";

// The code a terminating message fails with, written to `out`: the value
// of error-code when it is an EQName whose prefix is bound, as Q{uri}local
// (its local part alone in no namespace or the errors namespace), else
// XTMM9000. False when the value template itself raised an error.
bool termination_code(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                      char *out, size_t size, const char *fallback = "XTMM9000") {
  std::snprintf(out, size, "%s", fallback);
  if (instruction->name == nullptr) return true;
  char *value = eval_avt(state, instruction->name, context);
  if (value == nullptr) return !state->failed;
  const XsltWrittenName name = xslt_read_name(value);
  std::string_view uri = name.uri;
  const std::string_view local = name.local;
  bool valid = false;
  if (name.braced) {
    valid = qv::is_ncname(local) && uri.find('{') == std::string_view::npos;
  } else if (qv::is_ncname(local) && (!name.prefixed || qv::is_ncname(name.prefix))) {
    valid = true;
    if (name.prefixed) {
      const char *bound = quorvel_xpath_ns_lookup(instruction->namespaces, name.prefix.data(), name.prefix.size());
      valid = bound != nullptr;
      if (bound) uri = bound;
    }
  }
  if (valid) {
    if (uri.empty() || uri == kErrorsNs)
      std::snprintf(out, size, "%.*s", static_cast<int>(local.size()), local.data());
    else
      std::snprintf(out, size, "Q{%.*s}%.*s", static_cast<int>(uri.size()), uri.data(), static_cast<int>(local.size()),
                    local.data());
  }
  qv::rt_free(value);
  return true;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_message) {
  const bool terminate = terminates(state, instruction, context);
  if (state->failed) return -1;
  char *text = nullptr;
  int result = xslt_content_text(state, instruction, context, &text);
  if (text == nullptr) {
    xslt_fail(state, "xsl:message: out of memory");
    return -1;
  }
  // A dynamic error in the content ends the message, not the run (as
  // Saxon treats it): the message reports the error instead. A
  // terminating message within still stops the run, and a failure without
  // an error code (memory ran out) still fails it.
  if (state->failed && !state->stopped && xslt_message_has_code(state->message)) {
    qv::rt_free(text);
    text = qv::rt_strndup(state->message, strnlen(state->message, sizeof state->message));
    state->failed = 0;
    state->message[0] = '\0';
    result = 0;
    if (!text) {
      xslt_fail(state, "xsl:message: out of memory");
      return -1;
    }
  }
  if (result != 0 || state->failed) {
    qv::rt_free(text);
    return result != 0 ? result : -1;
  }
  size_t length = std::strlen(text);
  bool ok = true;
  if (state->message_handler)
    state->message_handler(text, length, terminate ? 1 : 0, state->message_user_data);
  else if (state->direct_mode)
    ok = hold_line(state, text, length);
  else
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, text);
  if (!ok) {
    qv::rt_free(text);
    xslt_fail(state, "xsl:message: out of memory");
    return -1;
  }
  if (terminate) {
    // The run ends as a failure whose message is the code and the text.
    char code[kXsltMessageSize];
    if (!termination_code(state, instruction, context, code, sizeof code)) {
      qv::rt_free(text);
      return -1;
    }
    state->stopped = 1;
    xslt_fail(state, "%s: %s", code, length ? text : "xsl:message terminated the transform");
  }
  qv::rt_free(text);
  return 0;
}

QUORVEL_XSLT_HANDLER(op_assert) {
  if (state->stylesheet == nullptr || !state->stylesheet->assertions_enabled || instruction->test == nullptr) return 0;
  QuorvelXPathResult *result = xslt_eval(state, instruction->test, context);
  if (result == nullptr) return -1;
  // A function item has no effective boolean value (FORG0006).
  const bool function_item = quorvel_xpath_result_type(result) > QUORVEL_XPATH_STRING;
  const bool holds = !function_item && xpath_to_boolean(result) != 0;
  xslt_release_value(result);
  if (function_item) {
    xslt_fail(state, "FORG0006: xsl:assert: the test gives a function item (line %d)", static_cast<int>(instruction->line));
    return -1;
  }
  if (holds) return 0;
  // The failed assertion is a dynamic error: its code, and the select or
  // content as its text.
  char *text = nullptr;
  if (xslt_content_text(state, instruction, context, &text) != 0 || state->failed) {
    qv::rt_free(text);
    return -1;
  }
  char code[kXsltMessageSize];
  if (!termination_code(state, instruction, context, code, sizeof code, "XTMM9001")) {
    qv::rt_free(text);
    return -1;
  }
  xslt_fail(state, "%s: %s", code, text != nullptr && *text ? text : "xsl:assert: the assertion is false");
  qv::rt_free(text);
  return -1;
}
