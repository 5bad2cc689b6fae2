// The parameters map of serialize(): the output method, the item
// separator and the checks on every parameter's type and value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/context/eval_context.h"

struct XPathAstNode;

enum class OutputMethod { Xml, Xhtml, Html, Text, Json, Adaptive };

struct SerializeParams {
  OutputMethod method = OutputMethod::Xml;
  char *item_separator = nullptr;  // owned; NULL when not given
  // The highest character the encoding parameter can write (0x7F for
  // US-ASCII, 0xFF for ISO-8859-1, every character otherwise).
  uint32_t highest_char = 0x10FFFF;
  SerializeParams() = default;
  SerializeParams(const SerializeParams &) = delete;
  SerializeParams &operator=(const SerializeParams &) = delete;
  ~SerializeParams();
};

// Reads a parameters map (argument `index`; the defaults when absent or
// the empty sequence). False when the call must fail: XPTY0004 for a value
// of the wrong type, SEPM0016 for a value outside a parameter's range.
bool serialize_params_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                          SerializeParams *out);
