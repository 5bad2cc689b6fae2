// The string arguments of one call, read one by one and freed together
// when the call ends (an argument not read stays NULL).
#pragma once

#include <cstddef>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"

template <size_t N>
struct ArgumentTexts {
  char *text[N] = {};

  ArgumentTexts() = default;
  ArgumentTexts(const ArgumentTexts &) = delete;
  ArgumentTexts &operator=(const ArgumentTexts &) = delete;
  ~ArgumentTexts() {
    for (char *t : text) qv::rt_free(t);
  }

  // Reads arguments [0, count) (at most N) as strings; false when one failed.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count) {
    for (size_t i = 0; i < count && i < N; ++i)
      if (!fn_eval_string(ctx, args, nargs, i, &text[i])) return false;
    return true;
  }
};
