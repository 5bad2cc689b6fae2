// The wrapper element of a query written around its result: the items of
// a node-set result become the content of one element, as XML text.
#include <cstring>

#include "core/alloc.h"
#include "xpath/carrier_format.h"
#include "xpath/node_array.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"
#include "xquery/evaluation.h"
#include "xquery/text_buffer.h"

namespace {

// Text content escapes '&', '<' and '>'; an attribute value in double
// quotes escapes '&', '<' and '"'.
void put_escaped(XqBuffer &out, const char *text, bool attribute) {
  const char *run = text;
  for (const char *p = text; *p != '\0'; ++p) {
    const char *entity = nullptr;
    switch (*p) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = attribute ? nullptr : "&gt;"; break;
      case '"': entity = attribute ? "&quot;" : nullptr; break;
      default: break;
    }
    if (entity == nullptr) continue;
    buf_put(out, run, p);
    buf_str(out, entity);
    run = p + 1;
  }
  buf_str(out, run);
}

bool is_function_item(const QuorvelXPathResult *result) {
  const XPathNodeArray *nodes = result->value.nodes;
  if (nodes == nullptr || nodes->count != 1 || xpath_item_is_marker(nodes->items[0])) return false;
  const QuorvelNode *item = nodes->items[0];
  return item->kind == QUORVEL_NODE_ITEM && carrier_is_function(as_carrier(item)->text);
}

}  // namespace

QuorvelXPathResult *xq_wrap_result(QuorvelXPathResult *result, const char *name, const char *namespace_uri) {
  if (result->kind != QUORVEL_XPATH_NODESET || is_function_item(result)) return result;
  XqBuffer out;
  buf_byte(out, '<');
  buf_str(out, name);
  if (namespace_uri != nullptr && namespace_uri[0] != '\0' && std::strchr(name, ':') == nullptr) {
    buf_str(out, " xmlns=\"");
    put_escaped(out, namespace_uri, true);
    buf_byte(out, '"');
  }
  buf_byte(out, '>');
  const XPathNodeArray *nodes = result->value.nodes;
  size_t count = nodes != nullptr ? static_cast<size_t>(nodes->count) : 0;
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *item = nodes->items[i];
    char *markup = nullptr;
    if (!xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ELEMENT)
      markup = quorvel_element_serialize(reinterpret_cast<QuorvelElement *>(item), nullptr);
    if (markup != nullptr) {
      buf_str(out, markup);
      quorvel_free_string(markup);
      continue;
    }
    // An element left out would be lost without a trace.
    if (!xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ELEMENT) return result;
    if (i > 0) buf_byte(out, ' ');
    const char *value = quorvel_xpath_result_node_value(result, i);
    put_escaped(out, value != nullptr ? value : "", false);
  }
  buf_str(out, "</");
  buf_str(out, name);
  buf_byte(out, '>');
  // Without memory for the text the node set is returned unwrapped.
  if (out.failed) return result;
  QuorvelXPathResult *text = xpath_result_new(QUORVEL_XPATH_STRING);
  if (text == nullptr) return result;
  text->value.string = out.take();
  if (text->value.string == nullptr) {
    xpath_result_free(text);
    return result;
  }
  xpath_result_free(result);
  return text;
}
