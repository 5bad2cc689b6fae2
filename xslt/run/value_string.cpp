// The string xsl:value-of and xsl:evaluate write for a result: the first
// node's value for a plain node set under version 1, every item's value
// joined with single spaces for item sequences and from version 2 on, or
// with the separator xsl:value-of names. Joined items follow the rules of
// simple content (XSLT 3.0 §5.7.2): zero-length text nodes drop out and
// adjacent text nodes join without a separator.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/entry/compiled.h"
#include "xpath/eval/child_step_text.h"
#include "xpath/front/ast.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// Zero-length text nodes are left out and adjacent text nodes join
// without the separator.
char *join_items(const XPathNodeArray *nodes, const char *separator) {
  size_t separator_length = std::strlen(separator);
  size_t capacity = 64;
  size_t length = 0;
  auto *joined = static_cast<char *>(qv::rt_alloc(capacity));
  if (!joined) return nullptr;
  joined[0] = '\0';
  bool first = true;
  bool after_text = false;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *item = nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    const bool text_node = item->kind == QUORVEL_NODE_TEXT;
    const bool joined_text = text_node && after_text;
    char *text = get_node_text(item);
    if (!text) {
      qv::rt_free(joined);
      return nullptr;
    }
    size_t n = std::strlen(text);
    if (text_node && n == 0) {
      qv::rt_free(text);
      continue;
    }
    after_text = text_node;
    const bool separated = !first && !joined_text;
    size_t needed = length + n + (separated ? separator_length : 0) + 1;
    if (needed > capacity) {
      while (capacity < needed) capacity *= 2;
      auto *grown = static_cast<char *>(qv::rt_realloc(joined, capacity));
      if (!grown) {
        qv::rt_free(text);
        qv::rt_free(joined);
        return nullptr;
      }
      joined = grown;
    }
    if (separated) {
      std::memcpy(joined + length, separator, separator_length);
      length += separator_length;
    }
    std::memcpy(joined + length, text, n + 1);
    length += n;
    first = false;
    qv::rt_free(text);
  }
  return joined;
}

}  // namespace

bool xslt_child_step_text(const XsltTransformState *state, const QuorvelXPathCompiled *expression,
                          const QuorvelNode *context, char **out) {
  if (!state || !state->stylesheet || state->stylesheet->version >= 2 || !expression) return false;
  return xpath_child_step_text(nullptr, expression->tree, context, out);
}

char *value_of_string(XsltTransformState *state, const QuorvelXPathResult *result) {
  if (!result) return nullptr;
  if (result->kind != QUORVEL_XPATH_NODESET || !result->value.nodes) return quorvel_xpath_result_string(result);
  const XPathNodeArray *nodes = result->value.nodes;
  // An instruction in backwards-compatible mode takes the first item only,
  // in a stylesheet of version 1.0 too (a sequence its XPath 2.0 syntax
  // made, as `1 to 5`).
  if (state && state->instruction && state->instruction->backwards_compatible) {
    for (uint64_t i = 0; i < nodes->count; ++i)
      if (!xpath_item_is_marker(nodes->items[i])) return get_node_text(nodes->items[i]);
    return qv::rt_strdup("");
  }
  if (nodes->sequence || (state && state->stylesheet && state->stylesheet->version >= 2)) return join_items(nodes, " ");
  return quorvel_xpath_result_string(result);
}

char *value_of_string_joined(const QuorvelXPathResult *result, const char *separator) {
  if (!result) return nullptr;
  if (result->kind != QUORVEL_XPATH_NODESET || !result->value.nodes) return quorvel_xpath_result_string(result);
  return join_items(result->value.nodes, separator);
}

char *value_of_simple_content(const XPathNodeArray *items, const char *separator) {
  return join_items(items, separator);
}
