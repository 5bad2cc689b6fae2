// Value comparisons of typed atomic operands.
#include "xpath/values/typed_compare.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

using std::string_view;

// What a value comparison reads an operand as.
enum class Kind {
  String,  // xs:string and its subtypes, xs:anyURI, xs:untypedAtomic, nodes
  Number,
  Boolean,
  Duration,
  DateTime,
  Date,
  Time,
  GYearMonth,
  GYear,
  GMonthDay,
  GDay,
  GMonth,
  HexBinary,
  Base64Binary,
  QName,
  Unread,  // maps, arrays, functions: left to the general comparison
};

struct KindName {
  string_view type;
  Kind kind;
  char letter;  // the carrier letter of the kind
};

constexpr KindName kKinds[] = {
    {"xs:boolean", Kind::Boolean, kCarrierBoolean},
    {"xs:duration", Kind::Duration, kCarrierDuration},
    {"xs:yearMonthDuration", Kind::Duration, 0},
    {"xs:dayTimeDuration", Kind::Duration, 0},
    {"xs:dateTime", Kind::DateTime, kCarrierDateTime},
    {"xs:dateTimeStamp", Kind::DateTime, 0},
    {"xs:date", Kind::Date, kCarrierDate},
    {"xs:time", Kind::Time, kCarrierTime},
    {"xs:gYearMonth", Kind::GYearMonth, kCarrierGYearMonth},
    {"xs:gYear", Kind::GYear, kCarrierGYear},
    {"xs:gMonthDay", Kind::GMonthDay, kCarrierGMonthDay},
    {"xs:gDay", Kind::GDay, kCarrierGDay},
    {"xs:gMonth", Kind::GMonth, kCarrierGMonth},
    {"xs:hexBinary", Kind::HexBinary, kCarrierHexBinary},
    {"xs:base64Binary", Kind::Base64Binary, kCarrierBase64Binary},
    {"xs:QName", Kind::QName, kCarrierQName},
    {"xs:NOTATION", Kind::QName, 0},
};

constexpr string_view kNumberTypes[] = {"xs:double", "xs:float", "xs:decimal"};

struct Operand {
  Kind kind = Kind::Unread;
  string_view type;  // the type name where it is known
  char *text = nullptr;
  bool empty = false;
  bool many = false;
  bool carried = false;  // an item of a sequence, whose exact type is not kept
  bool untagged = false;  // a text that no type names (a literal, or a result that lost its type)
};

Kind kind_of_type(string_view type, bool number_kind) {
  for (const KindName &row : kKinds)
    if (row.type == type) return row.kind;
  for (string_view name : kNumberTypes)
    if (name == type) return Kind::Number;
  if (number_kind) return Kind::Number;
  return Kind::String;
}

Kind kind_of_letter(char letter) {
  if (carrier_letter_is_string(letter) || letter == kCarrierUntypedAtomic || letter == kCarrierNodeRef || letter == kCarrierAttribute)
    return Kind::String;
  if (letter == kCarrierNumber || letter == kCarrierDecimal || letter == kCarrierDouble) return Kind::Number;
  for (const KindName &row : kKinds)
    if (row.letter != 0 && row.letter == letter) return row.kind;
  return Kind::Unread;
}

const char *type_of_letter(char letter) {
  for (const KindName &row : kKinds)
    if (row.letter != 0 && row.letter == letter) return row.type.data();
  return "";
}

// A QName as its expanded name, "uri\x01local" ("local" without a
// namespace), from the text it is carried in: "uri\x01prefix:local" or a
// lexical name without a namespace. Two QNames are equal when their
// expanded names are (F&O 3.1 §10.2.1): the prefix takes no part.
char *expanded_qname(const char *carried) {
  const CarriedQName name = xpath_carried_qname(carried);
  const size_t uri_length = name.uri.empty() ? 0 : name.uri.size() + 1;
  auto *out = static_cast<char *>(qv::rt_alloc(uri_length + name.local.size() + 1));
  if (out == nullptr) return nullptr;
  if (uri_length) {
    std::memcpy(out, name.uri.data(), name.uri.size());
    out[name.uri.size()] = kCarrierKeyEnd;
  }
  std::memcpy(out + uri_length, name.local.data(), name.local.size());
  out[uri_length + name.local.size()] = '\0';
  return out;
}

// Reads one item of a sequence; false when memory runs out.
bool read_item(const QuorvelNode *item, Operand *out) {
  if (xpath_item_is_marker(item)) return true;
  if (item->kind != QUORVEL_NODE_ITEM) {
    out->kind = Kind::String;
    out->text = get_node_text(item);
    return out->text != nullptr;
  }
  const char *text = as_carrier(item)->text;
  char letter = carrier_letter(text);
  if (letter == kCarrierFloat && carrier_is_function(text)) return true;
  out->kind = letter == kCarrierFloat ? Kind::Number : kind_of_letter(letter);
  out->untagged = letter == 0;
  if (letter == kCarrierDate && text[2] == '\0') {  // the empty sequence
    out->empty = true;
    return true;
  }
  if (out->kind == Kind::Unread || out->kind == Kind::Number) return true;
  out->type = type_of_letter(letter);
  out->carried = true;
  out->text = out->kind == Kind::QName ? expanded_qname(text + 2)
                                       : qv::rt_strdup(carrier_text_value(text != nullptr ? text : ""));
  return out->text != nullptr;
}

// Reads one operand; false when memory runs out.
bool read_operand(const QuorvelXPathResult *value, Operand *out) {
  switch (value->kind) {
    case QUORVEL_XPATH_BOOLEAN:
      out->kind = Kind::Boolean;
      out->text = qv::rt_strdup(value->value.boolean ? "true" : "false");
      return out->text != nullptr;
    case QUORVEL_XPATH_NUMBER:
      out->kind = Kind::Number;
      return true;
    case QUORVEL_XPATH_STRING:
      out->untagged = value->type_name == nullptr;
      out->type = value->type_name != nullptr ? value->type_name : "xs:string";
      out->kind = kind_of_type(out->type, false);
      if (out->kind == Kind::String && carrier_letter(value->value.string) != 0) out->kind = Kind::Unread;
      if (out->kind == Kind::QName)
        out->text = expanded_qname(value->lexical ? value->lexical : value->value.string ? value->value.string : "");
      else
        out->text = qv::rt_strdup(value->value.string != nullptr ? value->value.string : "");
      return out->text != nullptr;
    case QUORVEL_XPATH_NODESET: break;
    default: return true;
  }
  const XPathNodeArray *nodes = value->value.nodes;
  uint64_t count = nodes != nullptr ? nodes->count : 0;
  if (count == 0) {
    out->empty = true;
    return true;
  }
  if (count > 1) {
    out->many = true;
    return true;
  }
  return read_item(nodes->items[0], out);
}

int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

bool holds(XPathOperatorKind code, int order) { return xpath_comparison_holds(code, order); }

// Days from 1970-01-01 to a proleptic Gregorian date (year 0 is 1 BCE).
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Fractions of a second as digit texts: "5" is more than "45".
int compare_fractions(string_view a, string_view b) {
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    char x = i < a.size() ? a[i] : '0', y = i < b.size() ? b[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Two date or time values of one type, each without a zone taken in the
// implicit zone (UTC); false when a text cannot be read.
bool compare_dates(string_view type, const char *a, const char *b, int *order) {
  XsdDateFields fa, fb;
  if (!xpath_read_date_fields(type, a, &fa) || !xpath_read_date_fields(type, b, &fb)) return false;
  auto instant = [](const XsdDateFields &f) {
    return days_from_civil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second -
           static_cast<int64_t>(f.zone_minutes) * 60;
  };
  int64_t ia = instant(fa), ib = instant(fb);
  *order = ia != ib ? (ia < ib ? -1 : 1) : compare_fractions(fa.fraction, fb.fraction);
  return true;
}

constexpr string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The octets of two base64 texts in order, compared as they are decoded.
int compare_base64(string_view a, string_view b) {
  struct Reader {
    string_view text;
    size_t at = 0;
    unsigned bits = 0;
    int count = 0;
    int next() {  // the next octet, or -1 at the end
      while (count < 8) {
        while (at < text.size() && kBase64.find(text[at]) == string_view::npos) ++at;
        if (at >= text.size()) return -1;
        bits = (bits << 6) | static_cast<unsigned>(kBase64.find(text[at++]));
        count += 6;
      }
      count -= 8;
      return static_cast<int>((bits >> count) & 255);
    }
  };
  Reader ra{a}, rb{b};
  while (true) {
    int x = ra.next(), y = rb.next();
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

bool ordered(Kind kind) {
  switch (kind) {
    case Kind::String:
    case Kind::Number:
    case Kind::Boolean:
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time:
    case Kind::HexBinary:
    case Kind::Base64Binary: return true;
    default: return false;
  }
}

TypedCompare refuse(XPathEvalContext *ctx, const Operand &a, const Operand &b, XPathOperatorKind code) {
  string_view ta = a.type.empty() ? "the left operand" : a.type, tb = b.type.empty() ? "the right operand" : b.type;
  xpath_context_error(ctx, "XPTY0004: %.*s and %.*s cannot be compared with %s", static_cast<int>(ta.size()),
                      ta.data(), static_cast<int>(tb.size()), tb.data(),
                      code <= XPATH_OP_NE ? "eq or ne" : "lt, le, gt or ge");
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return TypedCompare::Error;
}

// Which ordered duration type a duration is: 1 year-month, 2 day-time, 0
// neither. An item of a sequence keeps no more than "a duration", so its
// parts tell.
int duration_family(const Operand &o, const DurationParts &parts) {
  if (o.type == "xs:yearMonthDuration") return 1;
  if (o.type == "xs:dayTimeDuration") return 2;
  if (!o.carried) return 0;
  if (!parts.has_day_time) return 1;
  return parts.has_year_month ? 0 : 2;
}

// Two durations: equal when months and seconds are; ordered only when both
// are year-month or both day-time durations.
TypedCompare compare_durations(XPathEvalContext *ctx, XPathOperatorKind code, const Operand &a, const Operand &b) {
  DurationParts pa{}, pb{};
  if (!duration_parse(a.text, &pa) || !duration_parse(b.text, &pb)) return TypedCompare::Undecided;
  int order = pa.months == pb.months && pa.seconds == pb.seconds ? 0 : 1;
  if (code >= XPATH_OP_LT) {
    int family = duration_family(a, pa);
    if (family == 0 || family != duration_family(b, pb)) return refuse(ctx, a, b, code);
    double x = family == 1 ? pa.months : pa.seconds, y = family == 1 ? pb.months : pb.seconds;
    order = x < y ? -1 : (x > y ? 1 : 0);
  }
  return holds(code, order) ? TypedCompare::True : TypedCompare::False;
}

TypedCompare compare_same_kind(XPathEvalContext *ctx, XPathOperatorKind code, const Operand &a, const Operand &b) {
  if (a.kind == Kind::Duration) return compare_durations(ctx, code, a, b);
  if (code >= XPATH_OP_LT && !ordered(a.kind)) return refuse(ctx, a, b, code);
  int order = 0;
  switch (a.kind) {
    case Kind::String:
    case Kind::Boolean:
    case Kind::HexBinary:
    case Kind::QName: order = sign_of(std::strcmp(a.text, b.text)); break;
    case Kind::Base64Binary: order = compare_base64(a.text, b.text); break;
    default:
      if (!compare_dates(a.type, a.text, b.text, &order)) return TypedCompare::Undecided;
      break;
  }
  return holds(code, order) ? TypedCompare::True : TypedCompare::False;
}


// General comparisons of date and time values.

bool is_temporal(Kind kind) { return kind >= Kind::DateTime && kind <= Kind::GMonth; }

// An item a general comparison casts to the other operand's type: a node's
// string value or an xs:untypedAtomic item.
bool is_untyped(const Operand &o) { return o.kind == Kind::String && (o.type.empty() || o.type == "xs:untypedAtomic"); }

uint64_t side_count(const QuorvelXPathResult *side) {
  if (side->kind == QUORVEL_XPATH_STRING) return 1;
  if (side->kind != QUORVEL_XPATH_NODESET || side->value.nodes == nullptr) return 0;
  return side->value.nodes->count;
}

// Reads item `i` of one side; false when memory runs out.
bool side_item(const QuorvelXPathResult *side, uint64_t i, Operand *out) {
  if (side->kind == QUORVEL_XPATH_STRING) return read_operand(side, out);
  return read_item(side->value.nodes->items[i], out);
}

// How the items of one side read: all dates or times, all dates, times or
// untyped values, or something else. Reads types only, never texts.
enum class SideReading { Temporal, TemporalOrUntyped, Other };
SideReading read_side(const QuorvelXPathResult *side) {
  if (side->kind == QUORVEL_XPATH_STRING)
    return side->type_name != nullptr && is_temporal(kind_of_type(side->type_name, false)) ? SideReading::Temporal
                                                                                           : SideReading::Other;
  uint64_t count = side_count(side);
  SideReading reading = count > 0 ? SideReading::Temporal : SideReading::Other;
  for (uint64_t i = 0; i < count && reading != SideReading::Other; ++i) {
    const QuorvelNode *item = side->value.nodes->items[i];
    if (xpath_item_is_marker(item)) return SideReading::Other;
    char letter = item->kind == QUORVEL_NODE_ITEM ? carrier_letter(as_carrier(item)->text) : 0;
    if (item->kind == QUORVEL_NODE_ITEM && letter == kCarrierDate && as_carrier(item)->text[2] == '\0') {
      reading = SideReading::Other;  // the empty sequence
    } else if (item->kind != QUORVEL_NODE_ITEM || letter == kCarrierUntypedAtomic) {
      reading = SideReading::TemporalOrUntyped;
    } else if (letter == kCarrierFloat || !is_temporal(kind_of_letter(letter))) {
      reading = SideReading::Other;
    }
  }
  return reading;
}

// One pair of a general comparison, an untyped item read as the other's
// type (XPath 3.1 §3.7.1).
TypedCompare compare_pair(XPathEvalContext *ctx, XPathOperatorKind code, Operand &a, Operand &b) {
  Operand &untyped = is_untyped(a) ? a : b;
  const Operand &typed = is_untyped(a) ? b : a;
  if (is_untyped(untyped)) {
    XsdDateFields fields;
    if (!xpath_read_date_fields(typed.type, untyped.text, &fields)) {
      xpath_context_error(ctx, "FORG0001: '%s' is not a valid %.*s", untyped.text, static_cast<int>(typed.type.size()),
                          typed.type.data());
      std::memcpy(ctx->error_code, "FORG0001", 9);
      return TypedCompare::Error;
    }
    untyped.kind = typed.kind;
    untyped.type = typed.type;
  }
  if (a.kind != b.kind) return refuse(ctx, a, b, code);
  return compare_same_kind(ctx, code, a, b);
}

// A fraction of a second from its digits.
double fraction_value(string_view digits) {
  double value = 0, scale = 0.1;
  for (char c : digits) {
    value += (c - '0') * scale;
    scale /= 10;
  }
  return value;
}

}  // namespace

OrderingKey xpath_ordering_key(const QuorvelXPathResult *value) {
  OrderingKey key;
  Operand o;
  if (!read_operand(value, &o) || o.empty || o.many) {
    qv::rt_free(o.text);
    return key;
  }
  if (o.kind == Kind::Duration) {
    DurationParts parts{};
    if (duration_parse(o.text, &parts)) {
      int family = duration_family(o, parts);
      key.family = family == 1 ? "xs:yearMonthDuration" : family == 2 ? "xs:dayTimeDuration" : "xs:duration";
      key.ordered = family != 0;
      key.value = family == 1 ? parts.months : parts.seconds;
    }
  } else if (is_temporal(o.kind)) {
    XsdDateFields f;
    if (xpath_read_date_fields(o.type, o.text, &f)) {
      for (const KindName &row : kKinds)
        if (key.family == nullptr && row.kind == o.kind) key.family = row.type.data();
      key.ordered = ordered(o.kind);
      key.value = static_cast<double>(days_from_civil(f.year, f.month, f.day) * 86400 + f.hour * 3600 +
                                      f.minute * 60 + f.second - static_cast<int64_t>(f.zone_minutes) * 60) +
                  fraction_value(f.fraction);
    }
  }
  qv::rt_free(o.text);
  return key;
}

namespace {
}  // namespace

bool xpath_typed_key(const QuorvelXPathResult *value, TypedKeyKind *kind, char **text) {
  Operand o;
  *kind = TypedKeyKind::Other;
  *text = nullptr;
  if (!read_operand(value, &o)) return false;
  bool single = !o.empty && !o.many;
  if (single && o.kind == Kind::String) {
    *kind = TypedKeyKind::String;
    *text = o.text;
    return true;
  }
  if (single && o.kind == Kind::Number) *kind = TypedKeyKind::Number;
  qv::rt_free(o.text);
  return true;
}

bool xpath_comparison_holds(XPathOperatorKind code, int order) {
  switch (code) {
    case XPATH_OP_EQ: return order == 0;
    case XPATH_OP_NE: return order != 0;
    case XPATH_OP_LT: return order < 0;
    case XPATH_OP_LE: return order <= 0;
    case XPATH_OP_GT: return order > 0;
    case XPATH_OP_GE: return order >= 0;
    default: return false;
  }
}

int xpath_temporal_texts_equal(char letter, const char *a, const char *b) {
  const Kind kind = kind_of_letter(letter);
  if (kind < Kind::DateTime || kind > Kind::GMonth) return -1;
  int order = 0;
  if (!compare_dates(type_of_letter(letter), a, b, &order)) return -1;
  return order == 0;
}

TypedCompare xpath_typed_value_compare(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                                       const QuorvelXPathResult *right) {
  Operand a, b;
  TypedCompare verdict = TypedCompare::Undecided;
  if (!read_operand(left, &a) || !read_operand(right, &b)) {
    verdict = TypedCompare::Error;
  } else if (a.many || b.many) {
    xpath_context_error(ctx, "XPTY0004: a value comparison takes at most one item on each side");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    verdict = TypedCompare::Error;
  } else if (a.empty || b.empty) {
    verdict = TypedCompare::Empty;
  } else if (a.kind == Kind::Unread || b.kind == Kind::Unread) {
    verdict = TypedCompare::Undecided;
  } else if (a.kind == Kind::Number && b.kind == Kind::Number) {
    verdict = TypedCompare::Numbers;
  } else if (a.kind != b.kind && (a.untagged || b.untagged)) {
    // Not every function result names its type yet: a text without one
    // against a typed value is left to the comparison by lexical form.
    verdict = TypedCompare::Undecided;
  } else if (a.kind != b.kind) {
    verdict = refuse(ctx, a, b, code);
  } else {
    verdict = compare_same_kind(ctx, code, a, b);
  }
  qv::rt_free(a.text);
  qv::rt_free(b.text);
  return verdict;
}

TypedCompare xpath_temporal_general_compare(XPathEvalContext *ctx, XPathOperatorKind code,
                                            const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  SideReading ra = read_side(left);
  if (ra == SideReading::Other) return TypedCompare::Undecided;
  SideReading rb = read_side(right);
  if (ra == SideReading::Other || rb == SideReading::Other) return TypedCompare::Undecided;
  if (ra != SideReading::Temporal && rb != SideReading::Temporal) return TypedCompare::Undecided;
  uint64_t na = side_count(left), nb = side_count(right);
  TypedCompare verdict = TypedCompare::False;
  for (uint64_t i = 0; i < na && verdict == TypedCompare::False; ++i) {
    for (uint64_t j = 0; j < nb && verdict == TypedCompare::False; ++j) {
      Operand a, b;
      if (!side_item(left, i, &a) || !side_item(right, j, &b))
        verdict = TypedCompare::Error;
      else
        verdict = compare_pair(ctx, code, a, b);
      qv::rt_free(a.text);
      qv::rt_free(b.text);
    }
  }
  return verdict;
}
