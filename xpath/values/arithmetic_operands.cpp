// Operand checks of the XPath 2.0+ arithmetic operators.
#include "xpath/values/arithmetic_operands.h"

#include <cstring>
#include <string_view>

#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/context/operators.h"
#include "core/memory/alloc.h"
#include "xpath/values/number_text.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace {

// Checks arithmetic operands under the typed language rules and turns untyped ones into xs:double.
// shape_of sorts an operand into a Shape, and xpath_check_arithmetic_operands turns the two shapes
// into accepted, empty or refused, recording the error in the context.
// xpath_untyped_operand_as_double swaps an untyped operand for a number through the caller's
// pointer. Without the typed rules, both let the operands through unchanged.
enum class Shape { kFine, kEmpty, kMany, kString, kBoolean, kFunction };

// Classifies one operand without changing it. With textual set, strings pass as kFine instead of
// kString.
Shape shape_of(const QuorvelXPathResult *r, bool textual) {
  if (r->kind == QUORVEL_XPATH_STRING) {
    std::string_view type = r->type_name != nullptr ? r->type_name : "";
    // A string result without a type name counts as xs:string, while one named xs:untypedAtomic is
    // kFine and can be converted later.
    bool string_typed = type.empty() || type == "xs:string";
    return string_typed && !textual ? Shape::kString : Shape::kFine;
  }
  if (r->kind == QUORVEL_XPATH_BOOLEAN) return Shape::kBoolean;
  if (r->kind != QUORVEL_XPATH_NODESET) return Shape::kFine;
  size_t count = r->value.nodes != nullptr ? r->value.nodes->count : 0;
  if (count == 0) return Shape::kEmpty;
  if (count > 1) return Shape::kMany;
  const QuorvelNode *item = r->value.nodes->items[0];
  // Markers must be ruled out before item->kind is read. Ordinary nodes are fine here because
  // their text is untyped.
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return Shape::kFine;
  const char *text = as_carrier(item)->text;
  if (carrier_is_function(text) || xpath_carrier_is_map(text)) return Shape::kFunction;
  // A single item can carry a whole sequence, so a count of 1 does not yet prove a single value.
  if (xpath_carrier_is_sequence(text)) return Shape::kMany;
  if (carrier_letter(text) == kCarrierBoolean) return Shape::kBoolean;
  // A bound xs:string (or xs:anyURI) item keeps its type.
  if (carrier_letter_is_string(carrier_letter(text)) && !textual) return Shape::kString;
  return Shape::kFine;
}

ArithmeticOperands refuse(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  // Nine bytes are the eight characters of a code such as XPTY0004 and its terminator, so each
  // code passed in must have exactly that length.
  std::memcpy(ctx->error_code, code, 9);
  return ArithmeticOperands::kRefused;
}

}  // namespace

ArithmeticOperands xpath_check_arithmetic_operands(XPathEvalContext *ctx, const QuorvelXPathResult *left,
                                                   const QuorvelXPathResult *right, const bool textual[2]) {
  if (!xpath_typed_rules(ctx)) return ArithmeticOperands::kAccepted;
  Shape shapes[2] = {shape_of(left, textual[0]), shape_of(right, textual[1])};
  // The order of the checks settles mixed cases. An empty operand beside a two-item one is
  // refused, because this loop runs before the empty test, but an empty operand beside an
  // xs:string gives kEmpty.
  for (Shape s : shapes) {
    if (s == Shape::kMany) return refuse(ctx, "XPTY0004", "An arithmetic operand is a sequence of more than one item");
    if (s == Shape::kFunction)
      return refuse(ctx, "FOTY0013", "A map, an array or a function item has no value for arithmetic");
  }
  if (shapes[0] == Shape::kEmpty || shapes[1] == Shape::kEmpty) return ArithmeticOperands::kEmpty;
  for (Shape s : shapes)
    if (s == Shape::kString) return refuse(ctx, "XPTY0004", "An xs:string operand of an arithmetic operator");
  // A boolean has no arithmetic outside the 1.0 compatibility mode (XPath
  // 3.1 §3.5: no operator is defined for xs:boolean).
  for (Shape s : shapes)
    if (s == Shape::kBoolean) return refuse(ctx, "XPTY0004", "An xs:boolean operand of an arithmetic operator");
  return ArithmeticOperands::kAccepted;
}

ArithmeticOperands xpath_check_unary_operand(XPathEvalContext *ctx, const QuorvelXPathResult *operand) {
  // The operand is checked as both sides of a binary operator, so the same refusals apply, and
  // with textual false an xs:string is refused.
  const bool textual[2] = {false, false};
  return xpath_check_arithmetic_operands(ctx, operand, operand, textual);
}

namespace {

// The text of an untyped operand as a new heap string, NULL for another
// operand; *failed when memory runs out.
char *untyped_text(XPathEvalContext *ctx, const QuorvelXPathResult *r, bool *failed) {
  *failed = false;
  // The early null returns leave *failed false, meaning that the operand is not untyped. Only a
  // text that should exist but came back null sets it.
  char *text = nullptr;
  if (r->kind == QUORVEL_XPATH_STRING) {
    if (r->type_name == nullptr || std::strcmp(r->type_name, "xs:untypedAtomic") != 0) return nullptr;
    text = qv::rt_strdup(r->value.string != nullptr ? r->value.string : "");
  } else if (r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr && r->value.nodes->count == 1) {
    const QuorvelNode *item = r->value.nodes->items[0];
    if (xpath_item_is_marker(item)) return nullptr;
    if (item->kind == QUORVEL_NODE_ITEM) {
      const char *carried = as_carrier(item)->text;
      const char letter = carrier_letter(carried);
      // A node reference is resolved to its node in the context document, and the text is taken
      // from there.
      if (letter == kCarrierNodeRef) {
        QuorvelNode *node = xpath_carrier_node_of(ctx->document, carried);
        if (node == nullptr) return nullptr;
        text = get_node_text(node);
      } else if (letter == kCarrierUntypedAtomic || letter == kCarrierAttribute) {
        // A copy is made because the caller frees the text whichever branch produced it.
        text = qv::rt_strdup(carrier_text_value(carried));
      } else {
        return nullptr;
      }
    } else {
      text = get_node_text(item);
    }
  } else {
    return nullptr;
  }
  *failed = text == nullptr;
  return text;
}

}  // namespace

// True also covers an operand that needed no conversion. On false, *operand still points to the
// old result, which stays with the caller.
bool xpath_untyped_operand_as_double(XPathEvalContext *ctx, QuorvelXPathResult **operand, bool textual) {
  if (!xpath_typed_rules(ctx) || textual || *operand == nullptr) return true;
  bool failed = false;
  char *text = untyped_text(ctx, *operand, &failed);
  if (text == nullptr) return !failed;
  const size_t length = std::strlen(text);
  char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(length)));
  bool ok = canonical != nullptr;
  // Untyped text `12` goes on to become a number, while `abc` is refused with FORG0001.
  if (ok && xpath_cast_lexical("xs:double", std::string_view(text, length), canonical) != CastLexical::Valid) {
    xpath_context_error(ctx, "FORG0001: The untyped arithmetic operand '%.80s' is no xs:double", text);
    std::memcpy(ctx->error_code, "FORG0001", 9);
    ok = false;
  }
  QuorvelXPathResult *number = ok ? xpath_number_result(xpath_typed_number_text(canonical)) : nullptr;
  qv::rt_free(canonical);
  qv::rt_free(text);
  // Null covers a failed allocation as well as refused text. The old operand is freed only after
  // this test, so a failure never leaves the caller with a dangling pointer.
  if (number == nullptr) return false;
  number->type_name = "xs:double";
  xpath_result_free(*operand);
  *operand = number;
  return true;
}
