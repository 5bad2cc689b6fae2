// The value of a variable whose content is one xsl:map, or one
// xsl:map-entry: a map of typed keys to string values.
#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "xpath/values/map_keys.h"
#include "xslt/model/engine.h"

namespace {

// The string value of an expression at the context node; NULL when it has
// no result.
char *string_of(XsltTransformState *state, const QuorvelXPathCompiled *expression, QuorvelNode *context) {
  QuorvelXPathResult *result = xslt_eval(state, expression, context);
  if (!result) return nullptr;
  char *text = quorvel_xpath_result_string(result);
  xslt_release_value(result);
  return text;
}

// An entry's value: its select, else the text its content writes (built in
// a scratch document, so the result tree is never touched), else none.
char *entry_value(XsltTransformState *state, const XsltInstruction *entry, QuorvelNode *context) {
  if (entry->select) return string_of(state, entry->select, context);
  if (!entry->body) return nullptr;
  QuorvelXPathResult *content = xslt_capture_content(state, entry->body, context);
  if (!content) return nullptr;
  char *text = quorvel_xpath_result_string(content);
  xslt_release_value(content);
  return text;
}

}  // namespace

QuorvelXPathResult *eval_xsl_map(XsltTransformState *state, const XsltInstruction *map, QuorvelNode *context) {
  if (!state || !map) return nullptr;
  auto *builder = static_cast<XPathMapBuilder *>(qv::rt_calloc(1, sizeof(XPathMapBuilder)));
  if (!builder) return nullptr;
  // A lone xsl:map-entry makes a map of its one entry.
  bool lone = map->opcode == kXsltMapEntry;
  for (const XsltInstruction *entry = lone ? map : map->body; entry; entry = lone ? nullptr : entry->next) {
    if (entry->opcode != kXsltMapEntry || !entry->test) continue;
    QuorvelXPathResult *key_value = xslt_eval(state, entry->test, context);
    char *key = key_value ? xpath_map_key_text(nullptr, key_value) : nullptr;
    if (key_value) xslt_release_value(key_value);
    if (!key) continue;
    char *value = entry_value(state, entry, context);
    xpath_map_builder_add(builder, key, value ? value : "");
    qv::rt_free(key);
    quorvel_free_string(value);
  }
  return xpath_map_builder_finish(builder);
}
