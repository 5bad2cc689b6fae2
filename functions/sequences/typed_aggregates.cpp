// sum, avg, min and max under the typed rules (F&O 3.1 §14.4).
#include "functions/sequences/typed_aggregates.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "functions/sequences/aggregate_atoms.h"
#include "functions/collation/collation.h"
#include "functions/dates/exact_durations.h"
#include "functions/support/handler_support.h"
#include "xpath/values/carrier_text.h"
#include "core/memory/alloc.h"
#include "xpath/context/operators.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/typed_compare.h"
#include "xpath/values/value_carrier.h"

namespace {

// The types whose values one call may mix: the numbers (with untyped
// values cast to xs:double), xs:string with xs:anyURI, and every other
// type alone.
enum class Family { Numeric, String, Boolean, YearMonth, DayTime, Date, DateTime, Time, HexBinary, Base64Binary, None };

// Sorts an atom into the group that common_family compares. Untyped counts as numeric because
// typed_aggregate runs aggregate_cast_untyped before asking for the family. A kind without a case
// here gives None, which common_family turns into FORG0006, so a new kind needs a case before an
// aggregate accepts it.
Family family_of(AtomKind kind) {
  switch (kind) {
    case AtomKind::Integer:
    case AtomKind::Decimal:
    case AtomKind::Float:
    case AtomKind::Double:
    case AtomKind::Untyped: return Family::Numeric;
    case AtomKind::String:
    case AtomKind::AnyUri: return Family::String;
    case AtomKind::Boolean: return Family::Boolean;
    case AtomKind::YearMonth: return Family::YearMonth;
    case AtomKind::DayTime: return Family::DayTime;
    case AtomKind::Date: return Family::Date;
    case AtomKind::DateTime: return Family::DateTime;
    case AtomKind::Time: return Family::Time;
    case AtomKind::HexBinary: return Family::HexBinary;
    case AtomKind::Base64Binary: return Family::Base64Binary;
    default: return Family::None;
  }
}

// Gives the name used in error messages; the default branch stands for Max.
const char *function_name(AggregateMode mode) {
  switch (mode) {
    case AggregateMode::Sum: return "sum";
    case AggregateMode::Avg: return "avg";
    case AggregateMode::Min: return "min";
    default: return "max";
  }
}

// Names the type of a result that is built from text. Numeric, String, Boolean and None give null,
// since their results get their type elsewhere; duration_result and compared_extreme are called
// with the families named here.
const char *family_type(Family family) {
  switch (family) {
    case Family::YearMonth: return "xs:yearMonthDuration";
    case Family::DayTime: return "xs:dayTimeDuration";
    case Family::Date: return "xs:date";
    case Family::DateTime: return "xs:dateTime";
    case Family::Time: return "xs:time";
    case Family::HexBinary: return "xs:hexBinary";
    case Family::Base64Binary: return "xs:base64Binary";
    default: return nullptr;
  }
}

// The one family of the atoms; false with FORG0006 when they mix
// families, or hold a type the function does not take.
bool common_family(XPathEvalContext *ctx, const AtomList &list, AggregateMode mode, Family *out) {
  // sum and avg need values that can be added, so this flag narrows the accepted families and
  // picks the wording of the error.
  const bool additive = mode == AggregateMode::Sum || mode == AggregateMode::Avg;
  // Reads the first atom without a test, so the list must not be empty; typed_aggregate has
  // answered empty lists before it calls this. An integer followed by a date starts as Numeric and
  // drops to None at the date, which also ends the loop.
  Family family = family_of(list.atoms[0].kind);
  for (size_t i = 0; i < list.size() && family != Family::None; ++i)
    if (family_of(list.atoms[i].kind) != family) family = Family::None;
  // Even a list of one family fails here when it cannot be added: two xs:date values pass the
  // loop, yet sum rejects them while max takes them.
  if (additive && family != Family::Numeric && family != Family::YearMonth && family != Family::DayTime)
    family = Family::None;
  *out = family;
  if (family != Family::None) return true;
  return aggregate_fail(ctx, "FORG0006",
                        additive ? "takes numbers, or durations of one kind" : "takes values of one comparable type",
                        function_name(mode));
}

// Integer, decimal, float, double: the least common type of the numbers.
AtomKind numeric_type(const AtomList &list) {
  // Takes the greatest enumerator, which is the promoted type as long as AtomKind declares
  // Integer, Decimal, Float and Double in that order. The values 1, 2.5 and an xs:float give
  // Float.
  AtomKind type = AtomKind::Integer;
  for (size_t i = 0; i < list.size(); ++i)
    if (list.atoms[i].kind > type) type = list.atoms[i].kind;
  return type;
}

// For xs:float the value is rounded to single precision and widened again, so the stored double
// holds exactly a float value. Any other type passed in is labelled xs:double.
QuorvelXPathResult *ieee_result(double value, AtomKind type) {
  const bool single = type == AtomKind::Float;
  QuorvelXPathResult *r = fn_number_result(single ? static_cast<double>(static_cast<float>(value)) : value);
  if (r != nullptr) r->type_name = xq_atomic_type_stable(single ? "xs:float" : "xs:double");
  return r;
}

// Builds a result from a copy of the text, so the caller keeps its buffer. The type name is stored
// after the null test; string_extreme passes null for a plain string.
QuorvelXPathResult *typed_text(const char *text, const char *type_name) {
  QuorvelXPathResult *r = fn_string_result_copy(text);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

// Records the error and returns null, so that functions returning a result can fail in one
// statement, as aggregate_fail does for those returning bool.
QuorvelXPathResult *failed_result(XPathEvalContext *ctx, const char *code, const char *message, AggregateMode mode) {
  aggregate_fail(ctx, code, message, function_name(mode));
  return nullptr;
}

// An xs:integer result of the exact value.
QuorvelXPathResult *integer_result(const XPathDecimal &value) {
  // The xs:integer label is set just when the result came back with its integer flag.
  QuorvelXPathResult *r = xpath_exact_result(value, true);
  if (r != nullptr && r->integer_flag != 0) r->type_name = xq_atomic_type_stable("xs:integer");
  return r;
}

// -1, 0 or 1 as a is below, equal to or above b.
int decimal_order(const XPathDecimal &a, const XPathDecimal &b) {
  // Orders by the sign of the exact difference: 1.5 against 2.25 leaves -0.75 and gives -1. When
  // the subtraction fails, the order comes from the values as doubles, and two that convert to the
  // same double count as equal.
  XPathDecimal difference;
  if (xpath_decimal_arith(DecimalOp::kSubtract, a, b, &difference) != DecimalStatus::kOk) {
    const double x = xpath_decimal_to_double(a), y = xpath_decimal_to_double(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Zero is tested before the sign, so a zero difference means equal whatever its negative flag
  // says.
  if (difference.coefficient == 0) return 0;
  return difference.negative ? -1 : 1;
}

// Turns the number of items into a divisor. Just the coefficient is set, so a default XPathDecimal
// must stand for a non-negative whole number.
XPathDecimal decimal_count(size_t count) {
  XPathDecimal n;
  n.coefficient = count;
  return n;
}

// The exact digits of an integer or decimal atom.
const char *exact_text(const AggregateAtom &atom, char buffer[48]) {
  // The pointer returned is either the atom's own text or the caller's buffer, so both must
  // outlive its use. A wide atom has its digits in text; any other is formatted from exact.
  if (atom.wide) return atom.text;
  buffer[xpath_decimal_format(atom.exact, buffer)] = '\0';
  return buffer;
}

// An integer or decimal result of exact digits (taken over).
QuorvelXPathResult *exact_text_result(char *text, bool integer) {
  QuorvelXPathResult *r = integer ? xpath_integer_text_result(text) : xpath_decimal_text_result(text);
  qv::rt_free(text);
  return r;
}

// -1, 0 or 1 as atom a is below, equal to or above atom b.
int atom_order(const AggregateAtom &a, const AggregateAtom &b) {
  // The exact fields are compared when both atoms have them; one wide atom is enough to move both
  // to digit strings.
  if (!a.wide && !b.wide) return decimal_order(a.exact, b.exact);
  // Two buffers are needed because both texts must exist at the same time for the comparison.
  char a_buffer[48], b_buffer[48];
  return xq_dec_str_cmp(exact_text(a, a_buffer), exact_text(b, b_buffer));
}

// ---- sum and avg ----

// The sum (or mean) on the digits, for totals beyond the 128-bit values.
QuorvelXPathResult *wide_total(XPathEvalContext *ctx, const AtomList &list, AggregateMode mode, bool integers) {
  // The total starts as an allocated string, so each step can free the previous one in the same
  // way. The sum begins again at the first atom and takes nothing from the 128-bit total.
  char *total = qv::rt_strdup("0");
  BigIntegerStatus status = total != nullptr ? BigIntegerStatus::kOk : BigIntegerStatus::kNoMemory;
  for (size_t i = 0; status == BigIntegerStatus::kOk && i < list.size(); ++i) {
    char buffer[48], *next = nullptr;
    status = xpath_big_decimal_arith(DecimalOp::kAdd, total, exact_text(list.atoms[i], buffer), &next);
    // The old total is freed after the addition has read it, and next takes its place. The failure
    // exits below do not free total, so a failed operation must leave nothing allocated in next or
    // mean.
    qv::rt_free(total);
    total = next;
  }
  if (status == BigIntegerStatus::kOk && mode == AggregateMode::Avg) {
    // The conversion may use 23 characters, which leaves the last byte for the terminator; a
    // 64-bit count needs at most 20.
    char count[24], *mean = nullptr;
    *std::to_chars(count, count + 23, list.size()).ptr = '\0';
    status = xpath_big_decimal_arith(DecimalOp::kDivide, total, count, &mean);
    qv::rt_free(total);
    total = mean;
  }
  // Too many digits is an error of the expression and gets a code; any other failure returns null
  // without one being set here.
  if (status == BigIntegerStatus::kTooLarge) return failed_result(ctx, "FOAR0002", "has too many digits", mode);
  if (status != BigIntegerStatus::kOk) return nullptr;
  // A mean is a decimal even when each item is an integer: 1 and 2 give 1.5.
  return exact_text_result(total, integers && mode != AggregateMode::Avg);
}

// Adds exactly while the common type is integer or decimal, and in floating point once a float or
// double is present. One xs:double among decimals therefore moves the whole sum to the second
// half.
QuorvelXPathResult *numeric_total(XPathEvalContext *ctx, const AtomList &list, AggregateMode mode) {
  const AtomKind type = numeric_type(list);
  const bool average = mode == AggregateMode::Avg;
  if (type == AtomKind::Integer || type == AtomKind::Decimal) {
    // The 128-bit total is exact while it stays below 10^35 (at most 18
    // fraction digits, each addend of at most 18 digits); beyond, the
    // digits take over.
    constexpr unsigned __int128 kExactTotal = static_cast<unsigned __int128>(100000000000000000ull) * 1000000000000000000ull;
    // The limit is tested on the coefficient before each addition. A wide atom, a total at the
    // limit or a failed addition drops the partial total and hands the entire list to wide_total.
    // The wide test comes first, so the exact field of such an atom is not read.
    XPathDecimal total;
    for (size_t i = 0; i < list.size(); ++i)
      if (list.atoms[i].wide || total.coefficient >= kExactTotal ||
          xpath_decimal_arith(DecimalOp::kAdd, total, list.atoms[i].exact, &total) != DecimalStatus::kOk)
        return wide_total(ctx, list, mode, type == AtomKind::Integer);
    if (average) {
      // The divisor is at least 1, because typed_aggregate has already answered empty lists.
      xpath_decimal_arith(DecimalOp::kDivide, total, decimal_count(list.size()), &total);
      return xpath_decimal_result(total);
    }
    if (type == AtomKind::Decimal) return xpath_decimal_result(total);
    return integer_result(total);
  }
  double total = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    total += list.atoms[i].number;
    // Rounding after each addition keeps the arithmetic in single precision. The xs:float values
    // 16777216, 1 and 1 give 16777216, since each 1 is lost in rounding, where doubles would give
    // 16777218.
    if (type == AtomKind::Float) total = static_cast<float>(total);
  }
  if (average) total /= static_cast<double>(list.size());
  return ieee_result(total, type);
}

// Reads the exact amount of every duration (months or seconds) into its
// atom; false with FODT0002 for one beyond the decimal range.
bool read_durations(XPathEvalContext *ctx, AtomList &list, Family family, AggregateMode mode) {
  for (size_t i = 0; i < list.size(); ++i) {
    AggregateAtom &atom = list.atoms[i];
    // Fills the exact field that duration_total and duration_extreme work on, so this must run
    // before either reads it. P1Y2M becomes 14 months and PT1M30S becomes 90 seconds.
    const bool read = family == Family::YearMonth ? exact_duration_months(atom.text, &atom.exact)
                                                  : exact_duration_seconds(atom.text, &atom.exact);
    if (!read) return aggregate_fail(ctx, "FODT0002", "overflows the range of durations", function_name(mode));
  }
  return true;
}

// Writes the amount back as duration text, in months or seconds as read_durations stored it, and
// labels it with the family's type. An amount that cannot be written fails with FODT0002.
QuorvelXPathResult *duration_result(XPathEvalContext *ctx, const XPathDecimal &amount, Family family,
                                    AggregateMode mode) {
  char text[96];
  const bool written = family == Family::YearMonth ? exact_duration_months_text(amount, text)
                                                   : exact_duration_seconds_text(amount, text);
  if (!written) return failed_result(ctx, "FODT0002", "overflows the range of durations", mode);
  return typed_text(text, family_type(family));
}

QuorvelXPathResult *duration_total(XPathEvalContext *ctx, AtomList &list, Family family, AggregateMode mode) {
  if (!read_durations(ctx, list, family, mode)) return nullptr;
  XPathDecimal total;
  for (size_t i = 0; i < list.size(); ++i)
    if (xpath_decimal_arith(DecimalOp::kAdd, total, list.atoms[i].exact, &total) != DecimalStatus::kOk)
      return failed_result(ctx, "FODT0002", "overflows the range of durations", mode);
  // A sum beyond the range fails even when its mean would be within it.
  char text[96];
  // The text is thrown away here; writing it serves as the range test of the total, before the
  // division can make it smaller.
  if (family == Family::YearMonth && !exact_duration_months_text(total, text))
    return failed_result(ctx, "FODT0002", "overflows the range of durations", mode);
  // P1M and P2M add up to 3 months, whose mean of 1.5 is rounded to 2, because a yearMonthDuration
  // holds whole months. Seconds keep their fraction.
  if (mode == AggregateMode::Avg) {
    xpath_decimal_arith(DecimalOp::kDivide, total, decimal_count(list.size()), &total);
    // Months round half upward, as fn:round does (F&O 3.1 §8.2.5).
    if (family == Family::YearMonth) xpath_decimal_round(total, 0, DecimalRounding::kHalfUp, &total);
  }
  return duration_result(ctx, total, family, mode);
}

// ---- min and max ----

// The least (min) or greatest (max) of the numbers, of their common type;
// NaN when one is NaN.
QuorvelXPathResult *numeric_extreme(const AtomList &list, bool greatest) {
  const AtomKind type = numeric_type(list);
  if (type == AtomKind::Float || type == AtomKind::Double) {
    double best = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      double v = list.atoms[i].number;
      // Integers and decimals in the list must be compared as floats too, so each value is rounded
      // before it meets best.
      if (type == AtomKind::Float) v = static_cast<float>(v);
      // Returning at once is needed because each ordered comparison with NaN is false; the loop
      // would otherwise pass over it.
      if (std::isnan(v)) return ieee_result(v, type);
      // The first item replaces the starting 0, which would otherwise win min over 5 and 7.
      if (i == 0 || (greatest ? v > best : v < best)) best = v;
    }
    return ieee_result(best, type);
  }
  size_t best = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    const int order = atom_order(list.atoms[i], list.atoms[best]);
    // The comparison is strict, so the first of several equal items is kept: min over 1.0 and 1
    // gives the decimal.
    if (greatest ? order > 0 : order < 0) best = i;
  }
  // The item itself: an integer among decimals stays an integer.
  const AggregateAtom &chosen = list.atoms[best];
  // exact_text_result frees the text it is given, while chosen.text belongs to the atom, so a copy
  // is handed over.
  if (chosen.wide) {
    char *copy = qv::rt_strdup(chosen.text);
    return copy != nullptr ? exact_text_result(copy, chosen.kind == AtomKind::Integer) : nullptr;
  }
  if (chosen.kind == AtomKind::Integer) return integer_result(list.atoms[best].exact);
  return xpath_decimal_result(list.atoms[best].exact);
}

QuorvelXPathResult *string_extreme(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const AtomList &list,
                                   bool greatest) {
  // Without a second argument the default-constructed collation is used. One that cannot be
  // resolved ends the call before any comparison.
  Collation collation;
  if (nargs >= 2 && !collation_from_arg(ctx, args[1], &collation)) return nullptr;
  size_t best = 0;
  bool any_string = false;
  // Starts at 0 so that the first item counts towards any_string, although it has nothing to be
  // compared with. A string anywhere in the list makes the result a string, even when the chosen
  // item is an xs:anyURI.
  for (size_t i = 0; i < list.size(); ++i) {
    any_string = any_string || list.atoms[i].kind == AtomKind::String;
    if (i == 0) continue;
    const int order = collation_compare(collation, list.atoms[i].text, list.atoms[best].text);
    if (greatest ? order > 0 : order < 0) best = i;
  }
  // xs:anyURI values met by strings are promoted to xs:string.
  return typed_text(list.atoms[best].text, any_string ? nullptr : "xs:anyURI");
}

// Dates, times and binaries: ordered as the value comparisons order them.
QuorvelXPathResult *compared_extreme(XPathEvalContext *ctx, const AtomList &list, Family family, AggregateMode mode) {
  const char *type = family_type(family);
  // best and item are separate results owned by this function, and each exit must free whichever
  // it does not return. A single atom is returned without a comparison.
  QuorvelXPathResult *best = typed_text(list.atoms[0].text, type);
  for (size_t i = 1; best != nullptr && i < list.size(); ++i) {
    QuorvelXPathResult *item = typed_text(list.atoms[i].text, type);
    if (item == nullptr) {
      xpath_result_free(best);
      return nullptr;
    }
    const TypedCompare order =
        xpath_typed_value_compare(ctx, mode == AggregateMode::Max ? XPATH_OP_GT : XPATH_OP_LT, item, best);
    // After the swap item holds the loser, so the one free below is right in both cases. Equal
    // items are not swapped, and the earlier one stays.
    if (order == TypedCompare::True) std::swap(item, best);
    xpath_result_free(item);
    // Undecided means the two values have no order and gets its error here; for Error null is
    // returned and no further error is added.
    if (order == TypedCompare::Error || order == TypedCompare::Undecided) {
      xpath_result_free(best);
      if (order == TypedCompare::Undecided) return failed_result(ctx, "FORG0006", "met values without an order", mode);
      return nullptr;
    }
  }
  return best;
}

// Compares amounts rather than texts, so PT60S (60) is below PT2M (120). The winner is written
// anew from its amount, not copied from its text.
QuorvelXPathResult *duration_extreme(XPathEvalContext *ctx, AtomList &list, Family family, AggregateMode mode) {
  if (!read_durations(ctx, list, family, mode)) return nullptr;
  size_t best = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    const int order = decimal_order(list.atoms[i].exact, list.atoms[best].exact);
    if (mode == AggregateMode::Max ? order > 0 : order < 0) best = i;
  }
  return duration_result(ctx, list.atoms[best].exact, family, mode);
}

QuorvelXPathResult *extreme(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, AtomList &list,
                            Family family, AggregateMode mode) {
  const bool greatest = mode == AggregateMode::Max;
  switch (family) {
    case Family::Numeric: return numeric_extreme(list, greatest);
    case Family::String: return string_extreme(ctx, args, nargs, list, greatest);
    case Family::Boolean: {
      // false sorts before true, so max is true when one item is true and min when all are. The
      // first letter of the text decides, so the atom must spell true with a lower-case t.
      bool any_true = false, all_true = true;
      for (size_t i = 0; i < list.size(); ++i) {
        const bool value = list.atoms[i].text[0] == 't';
        any_true = any_true || value;
        all_true = all_true && value;
      }
      return fn_boolean_result(greatest ? any_true : all_true);
    }
    case Family::YearMonth:
    case Family::DayTime: return duration_extreme(ctx, list, family, mode);
    // Dates, times and binaries arrive here. None does not, as common_family has already failed
    // for it.
    default: return compared_extreme(ctx, list, family, mode);
  }
}

// The value sum() gives for no items: its second argument, else 0.
QuorvelXPathResult *sum_of_nothing(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
  // The second argument of sum is evaluated here and nowhere else, so a sum over items leaves it
  // unevaluated. Its value is returned as it is, without a check of its type.
  if (nargs < 2) return integer_result(XPathDecimal{});
  return fn_eval_arg(ctx, args, nargs, 1);
}

}  // namespace

// Evaluates the first argument, splits it into atoms, casts the untyped ones, settles on one
// family and then picks the function that computes the result. The order matters: the empty list
// must be answered before common_family reads the first atom, and the cast must come before the
// family test. The evaluated argument is owned here and is freed on each path that does not return
// it.
QuorvelXPathResult *typed_aggregate(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, AggregateMode mode) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  AtomList list;
  if (!aggregate_atomize(ctx, value, &list)) {
    xpath_result_free(value);
    return nullptr;
  }
  if (list.size() == 0) {
    xpath_result_free(value);
    return mode == AggregateMode::Sum ? sum_of_nothing(ctx, args, nargs) : xpath_empty_sequence();
  }
  // Must be noted before the cast, after which the atom no longer shows that it was untyped.
  const bool untyped = list.size() == 1 && list.atoms[0].kind == AtomKind::Untyped;
  Family family = Family::None;
  if (!aggregate_cast_untyped(ctx, &list) || !common_family(ctx, list, mode, &family)) {
    xpath_result_free(value);
    return nullptr;
  }
  // One typed value is its own sum, least and greatest: it keeps its type,
  // a type derived from a built-in one included.
  const bool extremes = mode == AggregateMode::Min || mode == AggregateMode::Max;
  // avg is left out because the mean of an integer is a decimal. An untyped value must be replaced
  // by its xs:double. A string goes on to string_extreme, where a collation argument is still
  // resolved.
  if (mode != AggregateMode::Avg && value->kind != QUORVEL_XPATH_NODESET && !untyped && family != Family::String)
    return value;
  // The atoms are used after this, so the list must not point into value.
  xpath_result_free(value);
  if (extremes) return extreme(ctx, args, nargs, list, family, mode);
  if (family == Family::Numeric) return numeric_total(ctx, list, mode);
  // Just the two duration families are left, since common_family refuses the others for sum and
  // avg.
  return duration_total(ctx, list, family, mode);
}
