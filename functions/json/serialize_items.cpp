// serialize() with the xml, xhtml, html, text and adaptive methods: each
// item of the sequence in turn, elements and documents as markup, other
// nodes and atomic values by their string value (attributes as name="value"
// under the adaptive method). Items are joined by the item separator;
// without one, adjacent atomic values are joined by a space (the adaptive
// method puts a line feed between all items).
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/json/json_functions.h"
#include "functions/json/serialize_adaptive.h"
#include "functions/items/sequence_items.h"
#include "functions/json/serialize_params.h"
#include "functions/support/text_buffer.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/pseudo_node.h"
#include "quorvel.h"

namespace {

// Turns a collected list of items into one text, built up in a single TextBuffer. serialize_items
// finds out for each item whether it stands for a node, writes the joining text, and then hands
// the item to the adaptive writer, to serialize_put_markup or to the plain string value.
// serialize_put_markup passes elements on to put_element, which copies the library's markup into
// the buffer and frees it. Trouble is noted in the buffer's failed flag instead of a return value,
// and the item loop stops as soon as it sees that flag.
void put_element(TextBuffer *out, QuorvelNode *node) {
  char *markup = quorvel_element_serialize(quorvel_node_as_element(node), nullptr);
  if (markup == nullptr) {
    out->failed = 1;
    return;
  }
  text_buffer_put(out, markup);
  quorvel_free_string(markup);
}

}  // namespace

void serialize_put_markup(TextBuffer *out, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    put_element(out, node);
    return;
  }
  // A document node has no markup of its own here, so its children are written one after another
  // with nothing between them.
  for (QuorvelNode *c = quorvel_node_first_child(node); c != nullptr; c = quorvel_node_next_sibling(c)) {
    if (c->kind == QUORVEL_NODE_ELEMENT) {
      put_element(out, c);
    } else if (c->kind == QUORVEL_NODE_TEXT || c->kind == QUORVEL_NODE_CDATA) {
      char *text = get_node_text(c);
      if (text != nullptr) text_buffer_put(out, text);
      qv::rt_free(text);
    }
  }
}

char *serialize_items(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const SerializeParams &params) {
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  const bool adaptive = params.method == OutputMethod::Adaptive;
  // A separator given by the caller wins even when it is the empty string. Being non-null, it also
  // turns off the space that would otherwise join adjacent atomic values.
  const char *separator = params.item_separator != nullptr ? params.item_separator : adaptive ? "\n" : nullptr;
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  bool previous_atomic = false;
  for (size_t i = 0; i < list.count && !out.failed; ++i) {
    const char *item = list.items[i] != nullptr ? list.items[i] : "";
    QuorvelNode *node = list.nodes != nullptr ? list.nodes[i] : nullptr;
    // An item can be a node written as a reference in its carrier text. Resolving it here, before
    // `atomic` is worked out, makes it count as a node for both joining and output.
    if (node == nullptr && carrier_letter(item) == kCarrierNodeRef && std::strlen(item) == kCarrierNodeRefLength)
      node = xpath_carrier_node_of(ctx->document, item);
    const bool atomic = node == nullptr;
    if (i > 0 && separator != nullptr)
      text_buffer_put(&out, separator);
    else if (i > 0 && atomic && previous_atomic)
      text_buffer_put(&out, " ");
    // Remembered for the next round, so a space appears only between two neighbouring atomic
    // values. Without a separator, the values 1 and 2, an element a and the value 3 give 1 2<a/>3.
    previous_atomic = atomic;
    if (adaptive) {
      if (!adaptive_put_item(ctx, &out, item, node)) out.failed = 1;
    } else if (atomic && (xpath_carrier_is_map(item) || carrier_is_function(item))) {
      // The array test only picks the wording, since arrays also reach this branch. The flag set
      // below ends the loop.
      fn_coded_error(ctx, "SENR0001",
                     carrier_is_function(item)      ? "a function has no form under this output method"
                     : xpath_carrier_is_array(item) ? "an array has no form under this output method"
                                                    : "a map has no form under this output method");
      out.failed = 1;
    } else if (atomic) {
      text_buffer_put(&out, carrier_text_value(item));
    } else if (node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT) {
      serialize_put_markup(&out, node);
    } else {
      char *text = get_node_text(node);
      if (text == nullptr) {
        out.failed = 1;
        break;
      }
      if (adaptive && node->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(node)->name != nullptr) {
        text_buffer_put(&out, as_attribute_node(node)->name);
        text_buffer_put(&out, "=\"");
        text_buffer_put(&out, text);
        text_buffer_put(&out, "\"");
      } else {
        text_buffer_put(&out, text);
      }
      qv::rt_free(text);
    }
  }
  item_list_free(&list);
  return text_buffer_take(&out);
}
