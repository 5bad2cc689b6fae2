// What a run may not exceed and how its failures are told: the stack that
// nested instructions use, the description of the template a message
// points at, and where a failed run's message goes.
#include <cstdio>
#include <cstring>

#include "core/records/document.h"
#include "core/errors/last_error.h"
#include "core/errors/stack_guard.h"
#include "xpath/entry/compiled.h"
#include "xslt/model/engine.h"

// Depth is measured by comparing the current frame's address with a floor, on a stack that grows
// downward; a floor of 0 means none is known. xslt_stack_left then lets everything pass, while
// xslt_call_room falls back to counting calls. The former records a failure when it refuses, the
// latter only answers.
uintptr_t xslt_stack_floor() { return qv::stack_floor(); }

bool xslt_stack_left(XsltTransformState *state) {
  if (!state->stack_floor || qv::current_frame() >= state->stack_floor) return true;
  char where[160];
  xslt_describe_template(state->current_template, where, sizeof where);
  xslt_fail(state, "instructions nest too deeply for the stack (call depth %d) in %s", state->call_depth, where);
  return false;
}

// The call floor lies above the stack floor, so calls are refused while instructions still have
// stack to run on. The gap is a quarter of the remaining room, at most 256 KiB: 8 MiB left gives
// 256 KiB, 400 KiB left gives 100 KiB.
uintptr_t xslt_call_floor(uintptr_t stack_floor) {
  if (stack_floor == 0) return 0;
  constexpr uintptr_t kHeadroom = 256u << 10;
  const uintptr_t here = qv::current_frame();
  const uintptr_t room = here > stack_floor ? here - stack_floor : 0;
  return stack_floor + (room / 4 < kHeadroom ? room / 4 : kHeadroom);
}

// Without a stack floor, a larger weight makes the count refuse sooner.
bool xslt_call_room(const XsltTransformState *state, int32_t weight) {
  if (state->stack_floor != 0) return qv::current_frame() >= state->call_floor;
  return state->call_depth <= kXsltMaxCallDepth - weight;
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
    // One byte stays reserved for the terminator.
    size_t length = strnlen(message, sizeof source->error_text - 1);  // cut to fit
    std::memcpy(source->error_text, message, length);
    source->error_text[length] = '\0';
  }
}
