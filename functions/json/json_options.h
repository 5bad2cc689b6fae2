// The options maps of parse-json, json-doc, json-to-xml and xml-to-json.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"

struct XPathAstNode;

enum class JsonDuplicates { Reject, UseFirst, UseLast, Retain };
enum class JsonOptionsOf { ParseJson, JsonToXml, XmlToJson };

struct JsonOptions {
  bool liberal = false;
  bool escape = false;
  bool validate = false;
  bool indent = false;
  JsonDuplicates duplicates = JsonDuplicates::UseFirst;
  char *fallback = nullptr;  // the fallback function item's text, owned
  JsonOptions() = default;
  JsonOptions(const JsonOptions &) = delete;
  JsonOptions &operator=(const JsonOptions &) = delete;
  ~JsonOptions();
};

// Reads the options map of argument `index` (the defaults when the call
// has no such argument). False when the call must fail: XPTY0004 for an
// option of the wrong type or an argument that is no map, FOJS0005 for a
// value outside an option's range or options that contradict each other.
bool json_options_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, JsonOptionsOf of,
                      JsonOptions *out);
