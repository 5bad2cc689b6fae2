// parse-json, json-to-xml, xml-to-json and serialize. Maps nested inside
// maps are walked with a heap stack, never by recursion.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "functions/carrier_helpers.h"
#include "functions/handler_support.h"
#include "functions/json_functions.h"
#include "functions/json_text.h"
#include "functions/library_functions.h"
#include "functions/map_array_args.h"
#include "functions/sequence_items.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "quorvel.h"

namespace {

// Evaluates calls on JSON text into XPath results and turns parsed values into XML nodes or text.
// parse-json and json-to-xml both go through read_json, which maps each outcome of the reader to a
// value, an empty result or a failed call. json-to-xml then writes markup into a TextBuf, with
// walk_map driving the callbacks for nested entries, parses that markup and returns its root
// element. serialize chooses plain text or JSON from its optional second argument. A NULL result
// means that the call failed.
constexpr const char *kFunctionsNamespace = "http://www.w3.org/2005/xpath-functions";

// Visits the entries of a map text depth first: open(key) for an entry
// holding a map (its entries follow, then close()), leaf(key, value) for
// the others. False when memory runs out.
template <typename Open, typename Leaf, typename Close>
bool walk_map(const char *map_text, Open open, Leaf leaf, Close close) {
  // One map being walked. It owns its key and value arrays with their texts; next is the entry to
  // visit when the walk comes back to this level.
  struct Level {
    char **keys, **values;
    size_t count, next;
  };
  Level *stack = nullptr;
  size_t depth = 0, capacity = 0;
  bool ok = true;
  // A map still to be unpacked; NULL while the walk goes on with the level on top of the stack.
  const char *pending = map_text;
  while (ok) {
    if (pending) {
      Level level{};
      if (!xpath_carrier_map_entries(pending, &level.keys, &level.values, &level.count)) {
        ok = false;
        break;
      }
      if (depth == capacity) {
        size_t grown = capacity ? capacity * 2 : 8;
        auto *bigger = static_cast<Level *>(qv::rt_realloc(stack, grown * sizeof(Level)));
        if (!bigger) {
          // This level is not on the stack yet, so the cleanup after the loop would miss it.
          free_items(level.keys, level.count);
          free_items(level.values, level.count);
          ok = false;
          break;
        }
        stack = bigger;
        capacity = grown;
      }
      stack[depth++] = level;
      pending = nullptr;
    }
    if (depth == 0) break;
    Level &top = stack[depth - 1];
    // An empty map arrives here at once, so a nested one gives open() and close() with nothing
    // between.
    if (top.next == top.count) {
      free_items(top.keys, top.count);
      free_items(top.values, top.count);
      --depth;
      // The outermost map got no open(), so it gets no close() either; the caller writes its
      // enclosing element. For {"a":1,"b":{"c":2}} the calls are leaf a, open b, leaf c, close.
      if (depth > 0) close();
      continue;
    }
    // Advanced before descending, so that the walk resumes at the next entry once the nested map
    // is done.
    size_t i = top.next++;
    if (xpath_carrier_is_map(top.values[i])) {
      open(top.keys[i]);
      // Points into the parent's values, which stay allocated because the parent is popped only
      // after its nested maps.
      pending = top.values[i];
    } else {
      leaf(top.keys[i], top.values[i]);
    }
  }
  // Levels remain here only after a failure. Some open() calls may then lack their close(), so the
  // caller must drop what the callbacks wrote.
  for (size_t i = 0; i < depth; ++i) {
    free_items(stack[i].keys, stack[i].count);
    free_items(stack[i].values, stack[i].count);
  }
  qv::rt_free(stack);
  return ok;
}

const char *kind_name(JsonKind kind) {
  switch (kind) {
    case JsonKind::Number: return "number";
    case JsonKind::Boolean: return "boolean";
    case JsonKind::Null: return "null";
    default: return "string";
  }
}

// The text of argument 0 (see map_value_arg); NULL when the call must fail.
bool text_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **out) {
  return map_value_arg(ctx, args, nargs, 0, out);
}

QuorvelXPathResult *read_json(XPathEvalContext *ctx, const char *text, const char *function) {
  QuorvelXPathResult *r = nullptr;
  switch (json_read(text, &r)) {
    case JsonRead::Value: return r;
    // Text that holds no JSON value is not an error: the call succeeds with an empty node-set.
    case JsonRead::Nothing: return fn_nodeset_result(nullptr);
    case JsonRead::TooDeep:
      xpath_context_error(ctx, "%s(): JSON nested deeper than %zu levels", function, kJsonMaxDepth);
      return nullptr;
    default: return nullptr;
  }
}

void xml_leaf(TextBuf *buf, const char *key, const char *value) {
  // The kind of the item names the element, so a number stored under a becomes a number element
  // whose key attribute is a.
  const char *name = kind_name(json_kind_of_item(value));
  buf->add("<");
  buf->add(name);
  if (key) {
    buf->add(" key=\"");
    xml_escape_into(buf, key);
    buf->add("\"");
  }
  buf->add(">");
  xml_escape_into(buf, carrier_text_value(value));
  buf->add("</");
  buf->add(name);
  buf->add(">");
}

}  // namespace

XPATH_CORE_HANDLER(fn_parse_json) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!text_arg(ctx, args, nargs, &text)) return nullptr;
  QuorvelXPathResult *r = read_json(ctx, text, "parse-json");
  qv::rt_free(text);
  return r;
}

XPATH_CORE_HANDLER(fn_json_to_xml) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!text_arg(ctx, args, nargs, &text)) return nullptr;
  QuorvelXPathResult *json = read_json(ctx, text, "json-to-xml");
  qv::rt_free(text);
  if (!json) return nullptr;
  TextBuf buf;
  bool ok = true;
  // A lone string, number, boolean or null arrives as a string result. Its element is the root, so
  // it carries the namespace and has no key.
  if (json->kind == QUORVEL_XPATH_STRING) {
    const char *value = json->value.string ? json->value.string : "";
    const char *name = kind_name(json_kind_of(value));
    buf.add("<");
    buf.add(name);
    buf.add(" xmlns=\"");
    buf.add(kFunctionsNamespace);
    buf.add("\">");
    xml_escape_into(&buf, value);
    buf.add("</");
    buf.add(name);
    buf.add(">");
  } else if (!fn_is_empty_nodeset(json)) {
    buf.add("<map xmlns=\"");
    buf.add(kFunctionsNamespace);
    buf.add("\">");
    const char *map_text = map_text_of(fn_first_item(json));
    if (map_text)
      ok = walk_map(
          map_text,
          [&](const char *key) {
            buf.add("<map key=\"");
            xml_escape_into(&buf, key);
            buf.add("\">");
          },
          [&](const char *key, const char *value) { xml_leaf(&buf, key, value); }, [&] { buf.add("</map>"); });
    buf.add("</map>");
  }
  xpath_result_free(json);
  // A walk cut short or a failed buffer leaves incomplete markup, which must not reach the parser.
  if (!ok || buf.failed) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  if (!array) return nullptr;
  // Nothing was written when the JSON text held no value; the answer is then an empty node-set.
  if (buf.length > 0) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(buf.data, buf.length, &status);
    QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
    if (!root) quorvel_document_free(doc);
    // The document lives as long as the context document, so the nodes
    // stay readable after the evaluation returns.
    if (!root || xq_anchor_on_source(ctx, doc) != 0 ||
        xpath_nodeset_add(array, quorvel_element_as_node(root)) != QUORVEL_OK) {
      xpath_nodeset_free(array);
      // A more exact message from an earlier step is kept.
      if (!ctx->message[0]) xpath_context_error(ctx, "json-to-xml(): the XML form could not be built");
      return nullptr;
    }
  }
  return fn_nodeset_result(array);
}

XPATH_CORE_HANDLER(fn_serialize) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (!value) return nullptr;
  bool json = false;
  if (nargs >= 2) {
    QuorvelXPathResult *options = fn_eval_arg(ctx, args, nargs, 1);
    if (!options) {
      xpath_result_free(value);
      return nullptr;
    }
    // A NULL method can mean that the option is absent or that memory ran out; comparing the
    // failure counter before and after the lookup tells the two apart.
    unsigned long failures_before = qv::failed_allocations();
    char *method = xpath_map_lookup_result(options, "method");
    // The match is exact: any other method, or none, gives plain text.
    json = method && std::strcmp(method, "json") == 0;
    qv::rt_free(method);
    xpath_result_free(options);
    if (!method && qv::failed_allocations() != failures_before) {  // the lookup lost memory
      xpath_result_free(value);
      return nullptr;
    }
  }
  if (!json) {
    char *text = result_to_string(value);
    xpath_result_free(value);
    return fn_string_result(text);
  }
  char *item = fn_item_arg_string(value);
  xpath_result_free(value);
  char *text = item != nullptr ? json_serialize_item(ctx, item) : nullptr;
  qv::rt_free(item);
  return text != nullptr ? fn_string_result(text) : nullptr;
}
