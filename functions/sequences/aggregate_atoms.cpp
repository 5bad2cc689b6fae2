// Atomizing the argument of the aggregate functions.
#include "functions/sequences/aggregate_atoms.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/text_algorithms.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Turns an evaluated argument into a flat list of typed atoms, each owning a copy of its text.
// aggregate_atomize hands a single value to push_single and walks a node set through push_text and
// push_node_value; all of them end in atoms_push. Number carriers pass through push_number, which
// fills in the exact value and the double, while push_single takes both from the result. Untyped
// atoms hold only text until aggregate_cast_untyped makes them doubles, so their number means
// nothing before that call. Refusals leave an error code in the context, but a failed copy or push
// here returns false without one.
bool atoms_push(AtomList *list, AtomKind kind, std::string_view text) {
  AggregateAtom atom;
  atom.kind = kind;
  atom.text = qv::rt_strndup(text.data(), text.size());
  if (atom.text == nullptr) return false;
  if (list->atoms.push(atom)) return true;
  qv::rt_free(atom.text);
  return false;
}

// A duration's type read from its form: only year-month parts, only
// day-time parts, or both (a plain xs:duration). Durations in a sequence
// carry no finer type than their form.
AtomKind duration_kind(const char *text) {
  DurationParts parts{};
  // A text that does not parse is not an error here: it becomes a plain Duration, like P1Y1D with
  // both parts. P1Y gives YearMonth and P1D gives DayTime.
  if (!duration_parse(text, &parts) || (parts.has_year_month && parts.has_day_time)) return AtomKind::Duration;
  return parts.has_day_time ? AtomKind::DayTime : AtomKind::YearMonth;
}

// Reads the exact value of an integer or decimal atom and the double of
// every number atom.
bool read_number(AggregateAtom *atom) {
  if (atom->kind == AtomKind::Integer || atom->kind == AtomKind::Decimal) {
    // The width test comes before the parse, because `exact` cannot hold such a value. It keeps
    // its default, so readers must check `wide` first.
    if (xpath_decimal_text_is_wide(atom->text)) {
      // Every digit stays in the text; the double is the nearest.
      atom->wide = true;
      atom->number = xpath_typed_number_text(atom->text);
      return true;
    }
    if (!xpath_decimal_parse(atom->text, &atom->exact)) return false;
    atom->number = xpath_decimal_to_double(atom->exact);
    return true;
  }
  atom->number = xpath_typed_number_text(atom->text);
  // Rounds to single precision, so that 0.1 becomes about 0.100000001 and equals other floats of
  // the same text.
  if (atom->kind == AtomKind::Float) atom->number = static_cast<float>(atom->number);
  return true;
}

bool push_number(AtomList *list, AtomKind kind, const char *text) {
  // The atom is pushed first and completed in place; the reference taken below stays good because
  // nothing else is pushed meanwhile.
  if (!atoms_push(list, kind, text)) return false;
  AggregateAtom &atom = list->atoms.back();
  // A text the number carrier does not read exactly falls back to its double.
  if (!read_number(&atom)) {
    atom.kind = AtomKind::Double;
    // This second read cannot fail: a Double skips the exact branch, the only one that returns
    // false.
    read_number(&atom);
  }
  return true;
}

// Always false, so that a caller can return the refusal directly as its own result.
bool refuse_item(XPathEvalContext *ctx, const char *what) {
  xpath_context_error(ctx, "FOTY0013: %s has no typed value", what);
  // Nine bytes are the eight characters of the code and its terminating NUL.
  std::memcpy(ctx->error_code, "FOTY0013", 9);
  return false;
}

bool push_node_value(AtomList *list, const QuorvelNode *node) {
  char *text = get_node_text(node);
  if (text == nullptr) return false;
  // Comments, processing instructions and namespace nodes have a string as typed value; the other
  // kinds are untyped and may later be cast to a number.
  const bool string = node->kind == QUORVEL_NODE_COMMENT || node->kind == QUORVEL_NODE_PI ||
                      node->kind == QUORVEL_NODE_NAMESPACE;
  bool ok = atoms_push(list, string ? AtomKind::String : AtomKind::Untyped, text);
  // The atom has its own copy by now, so the node's text is released whether or not the push
  // worked.
  qv::rt_free(text);
  return ok;
}

// One item text: a typed carrier, a plain text, a node reference, or an
// array whose members are taken in order.
bool push_text(XPathEvalContext *ctx, AtomList *list, const char *text, const QuorvelNode *item) {
  const char letter = carrier_letter(text);
  // Skips the marker byte and the letter of a carrier. Letter 0 means there is no such typed
  // prefix, so that case goes through carrier_text_value instead.
  const char *payload = text + 2;
  switch (letter) {
    case 0: return atoms_push(list, AtomKind::String, carrier_text_value(text));
    case kCarrierNumber: {
      const char *type = xq_carrier_type_name(text);
      // Only a carrier that names its type xs:integer becomes an Integer; the rest with this
      // letter are doubles.
      return push_number(list, type != nullptr && std::strcmp(type, "xs:integer") == 0 ? AtomKind::Integer
                                                                                     : AtomKind::Double, payload);
    }
    case kCarrierDecimal: return push_number(list, AtomKind::Decimal, payload);
    case kCarrierDouble: return push_number(list, AtomKind::Double, payload);
    case kCarrierFloat:
      // Function items share their letter with floats, so they must be sorted out before the
      // payload is read as a number.
      if (carrier_is_function(text)) return refuse_item(ctx, "A function item");
      return push_number(list, AtomKind::Float, payload);
    case kCarrierUntypedAtomic: return atoms_push(list, AtomKind::Untyped, payload);
    case kCarrierAnyUri: return atoms_push(list, AtomKind::AnyUri, payload);
    case kCarrierBoolean: return atoms_push(list, AtomKind::Boolean, carrier_text_value(text));
    case kCarrierDuration: return atoms_push(list, duration_kind(payload), payload);
    // An empty date payload adds no atom and still succeeds, so the list can be shorter than the
    // sequence.
    case kCarrierDate: return payload[0] == '\0' || atoms_push(list, AtomKind::Date, payload);
    case kCarrierDateTime: return atoms_push(list, AtomKind::DateTime, payload);
    case kCarrierTime: return atoms_push(list, AtomKind::Time, payload);
    case kCarrierHexBinary: return atoms_push(list, AtomKind::HexBinary, payload);
    case kCarrierBase64Binary: return atoms_push(list, AtomKind::Base64Binary, payload);
    case kCarrierNodeRef:
    case kCarrierAttribute: {
      // The node anchored in the item is preferred. Only a node reference is then looked up in the
      // document; when no node is found, the carrier's own text serves as the untyped value.
      const QuorvelNode *node = item != nullptr ? xpath_carrier_anchored_node(item) : nullptr;
      if (node == nullptr && letter == kCarrierNodeRef) node = xpath_carrier_node_of(ctx->document, text);
      if (node != nullptr) return push_node_value(list, node);
      return atoms_push(list, AtomKind::Untyped, carrier_text_value(text));
    }
    case kCarrierMap:
    case kCarrierSequence: return refuse_item(ctx, "A map");
    default: return atoms_push(list, AtomKind::Unordered, carrier_text_value(text));
  }
}

// A missing type name reads as xs:string in the five name tests. What they leave is sorted by its
// family letter, and a letter without a case becomes Unordered.
AtomKind string_kind(const char *type_name) {
  std::string_view type = type_name != nullptr ? type_name : "xs:string";
  if (type == "xs:untypedAtomic") return AtomKind::Untyped;
  if (type == "xs:anyURI") return AtomKind::AnyUri;
  if (type == "xs:yearMonthDuration") return AtomKind::YearMonth;
  if (type == "xs:dayTimeDuration") return AtomKind::DayTime;
  if (type == "xs:duration") return AtomKind::Duration;
  switch (xq_atomic_family_mark(type_name)) {
    case 0: return AtomKind::String;  // xs:string and the types derived from it
    case kCarrierDate: return AtomKind::Date;
    case kCarrierDateTime: return AtomKind::DateTime;
    case kCarrierTime: return AtomKind::Time;
    case kCarrierHexBinary: return AtomKind::HexBinary;
    case kCarrierBase64Binary: return AtomKind::Base64Binary;
    case kCarrierBoolean: return AtomKind::Boolean;
    default: return AtomKind::Unordered;
  }
}

bool push_single(XPathEvalContext *ctx, AtomList *list, const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_BOOLEAN: return atoms_push(list, AtomKind::Boolean, value->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER: {
      XPathDecimal exact;
      XPathNumericType type = xpath_numeric_type(value, &exact);
      AtomKind kind = type == XPathNumericType::kInteger   ? AtomKind::Integer
                      : type == XPathNumericType::kDecimal ? AtomKind::Decimal
                      : type == XPathNumericType::kFloat   ? AtomKind::Float
                                                           : AtomKind::Double;
      // An integer or decimal of more digits than the 128-bit values hold
      // keeps its text.
      char buffer[48];
      bool integer = false;
      // The digits may lie in `buffer`, which therefore has to live until atoms_push has copied
      // them.
      const char *digits = xpath_exact_operand_text(value, buffer, &integer);
      const bool wide = digits != nullptr && xpath_decimal_text_is_wide(digits);
      if (wide) kind = integer ? AtomKind::Integer : AtomKind::Decimal;
      // Only a wide number keeps its text here. Any other gets an empty one, and its value is in
      // `exact` and `number`.
      if (!atoms_push(list, kind, wide ? digits : "")) return false;
      AggregateAtom &atom = list->atoms.back();
      atom.exact = exact;
      atom.wide = wide;
      atom.number = kind == AtomKind::Float ? static_cast<float>(value->value.number) : value->value.number;
      return true;
    }
    case QUORVEL_XPATH_STRING: {
      const char *text = value->value.string != nullptr ? value->value.string : "";
      AtomKind kind = string_kind(value->type_name);
      // A string result can itself hold a typed carrier, which is then read like a sequence item.
      // There is no item node to look for an anchor in, hence the NULL.
      if (kind == AtomKind::String && carrier_letter(text) != 0) return push_text(ctx, list, text, nullptr);
      return atoms_push(list, kind, kind == AtomKind::String ? carrier_text_value(text) : text);
    }
    default: return false;
  }
}

}  // namespace

// Atoms hold plain pointers and free nothing themselves, so a copied atom must not outlive its
// list.
AtomList::~AtomList() {
  for (AggregateAtom &atom : atoms) qv::rt_free(atom.text);
}

// On false, *out may still hold the atoms taken before the failure; its destructor frees them.
bool aggregate_atomize(XPathEvalContext *ctx, const QuorvelXPathResult *value, AtomList *out) {
  if (value->kind != QUORVEL_XPATH_NODESET) return push_single(ctx, out, value);
  QuorvelXPathResult *flat = nullptr;
  if (!xpath_atomized_arrays(ctx, value, &flat)) return false;
  // With `flat` set, the items belong to it, so it is freed only after the loop, on failure too.
  const XPathNodeArray *items = (flat != nullptr ? flat : value)->value.nodes;
  bool ok = true;
  for (uint64_t i = 0; ok && items != nullptr && i < items->count; ++i) {
    const QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    ok = item->kind == QUORVEL_NODE_ITEM ? push_text(ctx, out, as_carrier(item)->text, item)
                                         : push_node_value(out, item);
  }
  xpath_result_free(flat);
  return ok;
}

// Atoms ahead of the failing one stay cast. A cast changes kind and number only; `text` keeps the
// original spelling.
bool aggregate_cast_untyped(XPathEvalContext *ctx, AtomList *list) {
  for (size_t i = 0; i < list->size(); ++i) {
    AggregateAtom &atom = list->atoms[i];
    if (atom.kind != AtomKind::Untyped) continue;
    std::string_view text = atom.text;
    while (!text.empty() && xpath_is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && xpath_is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    const double number = xpath_typed_number_text(text);
    // NaN is accepted only when the text itself says so. " 12 " is trimmed to "12" and gives 12,
    // while blanks alone fail.
    if (text.empty() || (std::isnan(number) && text != "NaN")) {
      xpath_context_error(ctx, "FORG0001: Cannot cast '%s' to xs:double", atom.text);
      std::memcpy(ctx->error_code, "FORG0001", 9);
      return false;
    }
    atom.kind = AtomKind::Double;
    atom.number = number;
  }
  return true;
}

// `code` must have exactly eight characters, since nine bytes are copied with the NUL. The
// function name goes before the message, as in "sum() ...".
bool aggregate_fail(XPathEvalContext *ctx, const char *code, const char *message, const char *function) {
  xpath_context_error(ctx, "%s: %s() %s", code, function, message);
  std::memcpy(ctx->error_code, code, 9);
  return false;
}
