// parse-json, json-to-xml and serialize: the handlers, over the JSON
// reader (json_build.h) and the JSON writer (json_serialize.cpp).
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/support/document_functions.h"
#include "functions/json/json_build.h"
#include "functions/json/json_functions.h"
#include "functions/json/json_options.h"
#include "functions/json/json_text.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/items/sequence_items.h"
#include "functions/json/serialize_params.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "quorvel.h"

// Answers parse-json, json-to-xml and serialize by reading the arguments and passing them to the
// JSON reader or a writer. The two reading handlers take the text first and then the options, and
// release the text on each way out. parse-json returns the built value directly, while json-to-xml
// parses the generated XML text into a new document. serialize reads its parameters first, because
// the output method decides how argument 0 is handled.
XPATH_CORE_HANDLER(fn_parse_json) {
  FN_UNUSED_EXTRAS;
  JsonOptions options;
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, true, &text)) return nullptr;
  if (!json_options_arg(ctx, args, nargs, 1, JsonOptionsOf::ParseJson, &options)) {
    qv::rt_free(text);
    return nullptr;
  }
  // Tested only after the options, so a wrong options map fails the call even when the text is an
  // empty sequence.
  if (text == nullptr) return fn_nodeset_result(nullptr);
  QuorvelXPathResult *r = json_to_value(ctx, text, options, "parse-json");
  qv::rt_free(text);
  return r;
}

XPATH_CORE_HANDLER(fn_json_to_xml) {
  FN_UNUSED_EXTRAS;
  JsonOptions options;
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, true, &text)) return nullptr;
  if (!json_options_arg(ctx, args, nargs, 1, JsonOptionsOf::JsonToXml, &options)) {
    qv::rt_free(text);
    return nullptr;
  }
  if (text == nullptr) return fn_nodeset_result(nullptr);
  char *xml = json_to_xml_text(ctx, text, options);
  qv::rt_free(text);
  // The error, if there is one to report, was already put in the context.
  if (xml == nullptr) return nullptr;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(xml, std::strlen(xml), &status);
  qv::rt_free(xml);
  // A document without a root element counts as a failure too, and is freed before returning.
  if (doc == nullptr || quorvel_document_root(doc) == nullptr) {
    quorvel_document_free(doc);
    // A message already in the context is kept, being more exact than this general one.
    if (!ctx->message[0]) xpath_context_error(ctx, "json-to-xml(): the XML form could not be built");
    return nullptr;
  }
  return anchored_document(ctx, doc);
}

XPATH_CORE_HANDLER(fn_serialize) {
  FN_UNUSED_EXTRAS;
  SerializeParams params;
  if (!serialize_params_arg(ctx, args, nargs, 1, &params)) return nullptr;
  if (params.method != OutputMethod::Json) {
    char *text = serialize_items(ctx, args, nargs, params);
    return text != nullptr ? fn_string_result(text) : nullptr;
  }
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (!value) return nullptr;
  // The item text is separate from the value, which is why the value can be freed before the text
  // is written.
  char *item = fn_item_arg_string(value);
  xpath_result_free(value);
  char *text = item != nullptr ? json_serialize_item(ctx, item) : nullptr;
  qv::rt_free(item);
  // 0x10FFFF is the last Unicode code point, so at that limit no character can lie above it. A
  // limit of 0x7F sends the text on to have characters such as U+00E9 escaped.
  if (text != nullptr && params.highest_char < 0x10FFFF) {
    char *escaped = json_escape_above(text, params.highest_char);
    qv::rt_free(text);
    text = escaped;
  }
  return text != nullptr ? fn_string_result(text) : nullptr;
}
