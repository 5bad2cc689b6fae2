// The public text of maps, arrays, function items and node references: the
// adaptive output method's form for the first three, the string value of
// the node for a reference.
#include "xpath/values/item_display.h"

#include "core/memory/alloc.h"
#include "functions/json/serialize_adaptive.h"
#include "functions/support/text_buffer.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/pseudo_node.h"

char *xpath_item_display_text(QuorvelDocument *doc, const QuorvelNode *carrier) {
  const char *text = as_carrier(carrier)->text;
  if (carrier_letter(text) == kCarrierNodeRef) {
    QuorvelNode *node = xpath_carrier_anchored_node(carrier);
    if (node == nullptr && doc != nullptr) node = xpath_carrier_node_of(doc, text);
    return node != nullptr ? get_node_text(node) : qv::rt_strdup("");
  }
  XPathEvalContext ctx{};
  ctx.document = doc;
  TextBuffer out{};
  if (!adaptive_put_item(&ctx, &out, text, nullptr)) {
    text_buffer_free(&out);
    return nullptr;
  }
  return text_buffer_take(&out);
}
