// The atomized argument of sum, avg, min and max under the typed rules
// (F&O 3.1 §14.4): every item as an atomic value with its type family,
// nodes as xs:untypedAtomic, arrays flattened to their members. Numbers
// keep their exact value (integers and decimals) beside their double.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "xpath/context/eval_context.h"
#include "xpath/front/decimal_value.h"
#include "xpath/values/result.h"

enum class AtomKind : uint8_t {
  Integer,
  Decimal,
  Float,
  Double,
  Untyped,
  String,
  AnyUri,
  Boolean,
  YearMonth,
  DayTime,
  Duration,  // neither of the two ordered duration types
  Date,
  DateTime,
  Time,
  HexBinary,
  Base64Binary,
  Unordered,  // the Gregorian types, QName, NOTATION: no order
};

struct AggregateAtom {
  AtomKind kind = AtomKind::String;
  char *text = nullptr;  // owned lexical text (numbers too)
  XPathDecimal exact;    // integers and decimals
  bool wide = false;     // an integer or decimal of more digits: `text` holds them
  double number = 0;     // numbers (untyped values once cast)
};

// Owns its atoms and their texts.
struct AtomList {
  qv::GrowableArray<AggregateAtom, 8> atoms;
  size_t size() const { return atoms.size(); }
  AtomList() = default;
  AtomList(const AtomList &) = delete;
  AtomList &operator=(const AtomList &) = delete;
  ~AtomList();
};

// Atomizes a value into *out. False when the call must fail: a map or a
// function item (FOTY0013, message and code in the context) or no memory.
bool aggregate_atomize(XPathEvalContext *ctx, const QuorvelXPathResult *value, AtomList *out);

// Casts every xs:untypedAtomic atom to xs:double; false with FORG0001 in
// the context when one does not read as a double.
bool aggregate_cast_untyped(XPathEvalContext *ctx, AtomList *list);

// Fails the call with the code and message (always false).
bool aggregate_fail(XPathEvalContext *ctx, const char *code, const char *message, const char *function);
