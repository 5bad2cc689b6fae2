// The operand of a cast or constructor function: atomization (XPath 3.1
// §2.4.2) of the value, an array giving the atomized items of its members,
// counted only as far as telling none, one and several apart.
#include "xpath/eval/cast_operand.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

bool refuses_atomization(const char *text) {
  return carrier_is_function(text) || xpath_carrier_is_plain_map(text);
}

CastOperand operand_failed(XPathEvalContext *ctx, const char *message) {
  if (message != nullptr) {
    xpath_context_error(ctx, "FOTY0013: %s", message);
    std::memcpy(ctx->error_code, "FOTY0013", 9);
  }
  return CastOperand{};
}

// The atomized items of an array text, walked with a list of pending field
// texts (never by recursion: arrays nest as deep as the input makes them).
// Adds to *count, stopping past one; *only takes the text of the first
// item found (owned by the caller). False when the walk must fail:
// *refused then tells a map or function member from no memory.
struct ArrayWalk {
  size_t count = 0;
  char *only = nullptr;
  bool refused = false;
};

bool push_fields(qv::GrowableArray<char *, 16> *pending, char **fields, size_t n) {
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    if (ok && pending->push(fields[i])) continue;
    ok = false;
    qv::rt_free(fields[i]);
  }
  qv::rt_free(fields);
  return ok;
}

bool walk_array(const char *array_text, ArrayWalk *walk) {
  qv::GrowableArray<char *, 16> pending;
  char **fields = nullptr;
  size_t n = 0;
  bool ok = xpath_carrier_array_members(array_text, &fields, &n) != 0 && push_fields(&pending, fields, n);
  while (ok && !pending.empty() && walk->count <= 1) {
    char *text = pending.back();
    pending.pop();
    bool array = xpath_carrier_is_array(text);
    bool sequence = !array && xpath_carrier_is_sequence(text);
    if (array || sequence) {
      fields = nullptr;
      n = 0;
      ok = (array ? xpath_carrier_array_members(text, &fields, &n) : xpath_carrier_sequence_items(text, &fields, &n)) !=
               0 &&
           push_fields(&pending, fields, n);
      qv::rt_free(text);
    } else if (refuses_atomization(text)) {
      walk->refused = true;
      ok = false;
      qv::rt_free(text);
    } else if (std::strcmp(text, kCarrierEmptySequence.data()) == 0) {
      qv::rt_free(text);
    } else if (++walk->count == 1) {
      walk->only = text;
    } else {
      qv::rt_free(text);
    }
  }
  while (!pending.empty()) {
    qv::rt_free(pending.back());
    pending.pop();
  }
  return ok;
}

// A result holding the one item an array gave: the node of a node
// reference, else the item text as a carrier.
QuorvelXPathResult *member_result(XPathEvalContext *ctx, const char *text) {
  if (carrier_letter(text) == kCarrierNodeRef) {
    if (QuorvelNode *node = xpath_carrier_node_of(ctx->document, text)) {
      XPathNodeArray *nodes = xpath_nodeset_new();
      if (nodes != nullptr && xpath_nodeset_add(nodes, node) == QUORVEL_OK) return xpath_nodeset_result(nodes);
      xpath_nodeset_free(nodes);
      return nullptr;
    }
  }
  return xpath_single_carrier_result(text, std::strlen(text));
}

QuorvelXPathResult *item_result(QuorvelNode *item) {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes != nullptr) nodes->sequence = 1;
  if (nodes != nullptr && xpath_nodeset_add_item_copy(nodes, item)) return xpath_nodeset_result(nodes);
  xpath_nodeset_free(nodes);
  return nullptr;
}

}  // namespace

CastOperand xpath_cast_operand(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  CastOperand operand;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    operand.count = CastOperandCount::One;
    operand.item = value;
    return operand;
  }
  const XPathNodeArray *nodes = value->value.nodes;
  size_t count = 0;
  QuorvelNode *sole = nullptr;   // the one item of the value that counted
  char *member = nullptr;        // or the text of the one array member
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count && count <= 1; ++i) {
    QuorvelNode *item = nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    const char *text = item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : nullptr;
    if (text != nullptr && refuses_atomization(text)) {
      qv::rt_free(member);
      return operand_failed(ctx, "a map or function item has no typed value");
    }
    if (text == nullptr || !xpath_carrier_is_array(text)) {
      if (++count == 1) sole = item;
      continue;
    }
    ArrayWalk walk;
    walk.count = count;
    bool walked = walk_array(text, &walk);
    if (walk.only != nullptr && count == 0 && walk.count == 1) {
      member = walk.only;
    } else {
      qv::rt_free(walk.only);
    }
    if (!walked) {
      qv::rt_free(member);
      return operand_failed(ctx, walk.refused ? "an array member has no typed value" : nullptr);
    }
    count = walk.count;
  }
  if (count != 1) {
    qv::rt_free(member);
    operand.count = count == 0 ? CastOperandCount::Empty : CastOperandCount::Many;
    return operand;
  }
  if (member != nullptr) {
    operand.held = member_result(ctx, member);
    qv::rt_free(member);
  } else if (nodes->count == 1) {
    operand.item = value;
  } else {
    operand.held = item_result(sole);
  }
  if (operand.held != nullptr) operand.item = operand.held;
  if (operand.item != nullptr) operand.count = CastOperandCount::One;
  return operand;
}

void cast_operand_release(CastOperand *operand) {
  xpath_result_free(operand->held);
  operand->held = nullptr;
  operand->item = nullptr;
}

QuorvelXPathResult *xpath_cast_operand_other(XPathEvalContext *ctx, const CastOperand &operand, const char *what) {
  if (operand.count == CastOperandCount::Empty) return xpath_empty_sequence();
  if (operand.count == CastOperandCount::Many) {
    xpath_context_error(ctx, "XPTY0004: %s is given more than one item", what);
    std::memcpy(ctx->error_code, "XPTY0004", 9);
  }
  return nullptr;
}
