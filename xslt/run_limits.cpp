// What a run may not exceed and how its failures are told: the stack that
// nested instructions use, the description of the template a message
// points at, and where a failed run's message goes.
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "core/document.h"
#include "core/last_error.h"
#include "xpath/compiled.h"
#include "xslt/engine.h"

namespace {

// Stack kept free below the floor for what runs under the last checked
// instruction: expression evaluation, serialization, the sanitizers.
constexpr size_t kStackMargin = 2u << 20;

uintptr_t frame_address() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

uintptr_t xslt_stack_floor() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void *low = nullptr;
  size_t size = 0;
  int status = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  if (status != 0 || !low || size == 0) return 0;
  uintptr_t bottom = reinterpret_cast<uintptr_t>(low);
  // A small stack keeps a quarter of itself as the margin.
  size_t margin = size / 4 < kStackMargin ? size / 4 : kStackMargin;
  uintptr_t floor = bottom + margin;
  return frame_address() > floor ? floor : 0;
}

bool xslt_stack_left(XsltTransformState *state) {
  if (!state->stack_floor || frame_address() >= state->stack_floor) return true;
  char where[160];
  xslt_describe_template(state->current_template, where, sizeof where);
  xslt_fail(state, "instructions nest too deeply for the stack (call depth %d) in %s", state->call_depth, where);
  return false;
}

void xslt_describe_template(const XsltTemplate *tmpl, char *out, size_t size) {
  if (!tmpl) {
    std::snprintf(out, size, "the global variables");
    return;
  }
  if (tmpl->name) {
    std::snprintf(out, size, "template %s", tmpl->name);
    return;
  }
  const char *match = tmpl->patterns ? quorvel_xpath_compiled_text(tmpl->patterns->expression) : nullptr;
  std::snprintf(out, size, "template matching %s", match ? match : "?");
}

void xslt_report_failure(const XsltTransformState *state) {
  const char *message = state->message[0] ? state->message : "the transform failed";
  qv::set_last_error_message("%s", message);
  if (QuorvelDocument *source = state->source_document) {
    size_t length = strnlen(message, sizeof source->error_text - 1);  // cut to fit
    std::memcpy(source->error_text, message, length);
    source->error_text[length] = '\0';
  }
}
