// xsl:message: the literal text among its children, as one line on
// standard error. A direct-mode run holds its lines back (it may still
// start again in tree mode); they are printed when its state is released.
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "xslt/engine.h"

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

QUORVEL_XSLT_HANDLER(op_message) {
  (void)context;
  size_t length = 0;
  for (const XsltInstruction *in = instruction->body; in != nullptr; in = in->next)
    if (in->opcode == kXsltText && in->text != nullptr) length += std::strlen(in->text);
  auto *text = static_cast<char *>(qv::rt_alloc(length + 1));
  if (text == nullptr) {
    xslt_fail(state, "xsl:message: out of memory");
    return -1;
  }
  size_t at = 0;
  for (const XsltInstruction *in = instruction->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltText || in->text == nullptr) continue;
    size_t n = std::strlen(in->text);
    std::memcpy(text + at, in->text, n);
    at += n;
  }
  text[at] = '\0';
  bool ok = true;
  if (state->direct_mode)
    ok = hold_line(state, text, at);
  else
    std::fprintf(stderr, "%s%s\n", kMessagePrefix, text);
  qv::rt_free(text);
  if (!ok) {
    xslt_fail(state, "xsl:message: out of memory");
    return -1;
  }
  if (instruction->terminate) state->stopped = 1;
  return 0;
}
