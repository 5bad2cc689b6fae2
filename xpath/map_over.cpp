// Mapping an expression over a set's items to their string values.
#include "xpath/map_over.h"

#include <cstring>

#include "core/alloc.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/number_text.h"
#include "xpath/result.h"

namespace {

// The text a value contributes: numbers of XQuery mode without an exact
// integer in the canonical XSD form, everything else its string value.
char *mapped_text(const XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (ctx->xquery_mode && value->kind == QUORVEL_XPATH_NUMBER && !value->integer_flag)
    return xpath_number_to_string_xq_typed(0, value->value.number);
  return xpath_to_string(value);
}

}  // namespace

XPathNodeArray *xpath_map_fn_over(XPathEvalContext *ctx, const XPathNodeArray *source, const XPathAstNode *expr) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  out->owns_carriers = 1;
  out->sequence = 1;
  if (source == nullptr) return out;
  QuorvelNode *saved_node = ctx->context_node;
  uint64_t saved_position = ctx->position;
  uint64_t saved_size = ctx->size;
  bool ok = true;
  for (uint64_t i = 0; i < source->count && ok; ++i) {
    ctx->context_node = source->items[i];
    ctx->position = i + 1;
    ctx->size = source->count;
    QuorvelXPathResult *value = evaluate_expr(ctx, expr);
    if (value == nullptr) {
      ok = false;
      break;
    }
    char *text = mapped_text(ctx, value);
    xpath_result_free(value);
    QuorvelNode *carrier = text != nullptr ? xpath_carrier_plain_new(text) : nullptr;
    qv::rt_free(text);
    ok = carrier != nullptr && xpath_nodeset_add(out, carrier) == QUORVEL_OK;
    if (!ok) xpath_nodeset_dispose_node(carrier);
  }
  ctx->context_node = saved_node;
  ctx->position = saved_position;
  ctx->size = saved_size;
  if (ok) return out;
  xpath_nodeset_free(out);
  return nullptr;
}
