// format-number's picture rules and formatting. The picture is read one
// character at a time into a table of classes (allocated for its length),
// so no picture is too long and nothing recurses.
#include "functions/numbers/number_picture.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/numbers/numbering.h"
#include "functions/support/text_algorithms.h"
#include "functions/support/text_buffer.h"

namespace {

// Percent and PerMille mark the scale but do not count as active characters. Exponent is
// provisional until read_sub_picture has looked at its neighbours.
enum class Cls : uint8_t { Passive, Decimal, Grouping, Exponent, Percent, PerMille, Optional, Mandatory };

// The rules are checked character by character, while the byte offsets let the prefix and suffix
// be cut from the original text.
struct Char {
  Cls cls;
  uint32_t offset;  // bytes into the sub-picture
  uint32_t length;
};

// One sub-picture as its formatting properties.
struct SubPicture {
  // Views into the caller's picture, which must outlive this struct.
  std::string_view prefix, suffix;
  // max_frac counts mandatory and optional digits together: "0.0##" gives min_frac 1 and max_frac
  // 3.
  int32_t min_int = 0, opt_int = 0, min_frac = 0, max_frac = 0;
  bool has_exponent = false;
  int32_t min_exp = 0;
  int32_t scale = 0;  // 2 for percent, 3 for per-mille
  int32_t regular = 0;  // repeating integer grouping interval, 0 if none
  // Grouping positions: counted in digits from the decimal separator.
  int32_t *int_groups = nullptr;
  int32_t int_group_count = 0;
  // Both position lists lie in one array that the caller allocates and frees.
  int32_t *frac_groups = nullptr;
  int32_t frac_group_count = 0;
};

bool is_active(Cls c) { return c == Cls::Decimal || c == Cls::Grouping || c == Cls::Optional || c == Cls::Mandatory; }

// at must not exceed text.size(), because the subtraction is unsigned. An empty symbol never
// matches.
bool starts(std::string_view text, size_t at, std::string_view what) {
  return !what.empty() && text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

Cls classify(std::string_view text, size_t at, size_t bytes, const NumberPictureFormat &f) {
  uint32_t c = xpath_utf8_code_point(text.data() + at, bytes);
  // Each of the ten digits counted from the zero digit is a mandatory-digit sign, so "5" in a
  // picture means the same as "0". This test comes before the configurable symbols and wins over
  // them.
  if (c >= f.zero && c <= f.zero + 9) return Cls::Mandatory;
  std::string_view ch = text.substr(at, bytes);
  if (ch == f.decimal) return Cls::Decimal;
  if (ch == f.grouping) return Cls::Grouping;
  if (ch == f.digit) return Cls::Optional;
  if (ch == f.percent) return Cls::Percent;
  if (ch == f.per_mille) return Cls::PerMille;
  if (ch == f.exponent) return Cls::Exponent;
  return Cls::Passive;
}

// Reads one sub-picture; false when it breaks a rule. `groups` has room
// for as many positions as the sub-picture has characters.
bool read_sub_picture(std::string_view text, const NumberPictureFormat &f, Char *chars, int32_t *groups,
                      SubPicture *out) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    size_t bytes = xpath_utf8_char_bytes(text.data() + i);
    // A lead byte may announce more bytes than are left; the cut keeps offsets and lengths inside
    // the text.
    if (bytes > text.size() - i) bytes = text.size() - i;
    chars[n++] = Char{classify(text, i, bytes, f), static_cast<uint32_t>(i), static_cast<uint32_t>(bytes)};
    i += bytes;
  }
  // An exponent separator stands between two active characters; elsewhere
  // the character is passive.
  for (size_t i = 0; i < n; ++i)
    if (chars[i].cls == Cls::Exponent &&
        !(i > 0 && i + 1 < n && is_active(chars[i - 1].cls) && is_active(chars[i + 1].cls)))
      chars[i].cls = Cls::Passive;
  // The index n stands for "not found".
  size_t first = n, last = n, exponent = n;
  int percents = 0;
  for (size_t i = 0; i < n; ++i) {
    Cls c = chars[i].cls;
    if (c == Cls::Percent || c == Cls::PerMille) {
      ++percents;
      out->scale = c == Cls::Percent ? 2 : 3;
    }
    if (c == Cls::Exponent) {
      // Only separators between active characters are still of this class, so this is a second
      // real exponent.
      if (exponent != n) return false;
      exponent = i;
    }
    if (is_active(c) || c == Cls::Exponent) {
      if (first == n) first = i;
      last = i;
    }
  }
  // A sub-picture needs an active character, takes at most one percent or per-mille sign, and
  // cannot combine that sign with an exponent.
  if (first == n || percents > 1 || (exponent != n && percents > 0)) return false;
  // From the first to the last active character nothing passive may stand between: "0x0" breaks
  // the rule, while "x0x" has a prefix and a suffix.
  for (size_t i = first; i <= last; ++i)
    if (!is_active(chars[i].cls) && chars[i].cls != Cls::Exponent) return false;
  out->prefix = text.substr(0, chars[first].offset);
  out->suffix = text.substr(chars[last].offset + chars[last].length);
  size_t mantissa_end = last + 1;
  if (exponent != n) {
    out->has_exponent = true;
    // Just mandatory digits may follow the exponent separator. An active character is known to
    // stand there, so an accepted picture has min_exp of at least 1.
    for (size_t i = exponent + 1; i <= last; ++i) {
      if (chars[i].cls != Cls::Mandatory) return false;
      ++out->min_exp;
    }
    mantissa_end = exponent;
  }
  // The value mantissa_end means there is no decimal separator; the integer loops then cover the
  // whole mantissa and the fraction loop does nothing.
  size_t decimal = mantissa_end;
  int digits = 0;
  for (size_t i = first; i < mantissa_end; ++i) {
    Cls c = chars[i].cls;
    if (c == Cls::Decimal) {
      if (decimal != mantissa_end) return false;
      decimal = i;
    }
    if (c == Cls::Optional || c == Cls::Mandatory) ++digits;
    // Two grouping separators may not touch, nor may one touch the decimal separator on either
    // side.
    if (c == Cls::Grouping && i + 1 < mantissa_end &&
        (chars[i + 1].cls == Cls::Grouping || chars[i + 1].cls == Cls::Decimal))
      return false;
    if (c == Cls::Decimal && ((i > first && chars[i - 1].cls == Cls::Grouping) ||
                              (i + 1 < mantissa_end && chars[i + 1].cls == Cls::Grouping)))
      return false;
  }
  if (digits == 0) return false;
  // Without a decimal separator, the integer part may not end in a grouping separator, as in "0,".
  if (decimal == mantissa_end && chars[mantissa_end - 1].cls == Cls::Grouping) return false;
  // The integer part: no '#' after a mandatory digit; grouping positions
  // counted from the decimal separator leftwards.
  bool mandatory_seen = false;
  for (size_t i = first; i < decimal; ++i) {
    if (chars[i].cls == Cls::Optional && mandatory_seen) return false;
    mandatory_seen = mandatory_seen || chars[i].cls == Cls::Mandatory;
  }
  int32_t counted = 0;
  out->int_groups = groups;
  // Walking from right to left makes counted the number of digits to the right of a separator.
  // "#,##0" records position 3, with min_int 1 and opt_int 3.
  for (size_t i = decimal; i > first;) {
    Cls c = chars[--i].cls;
    if (c == Cls::Mandatory || c == Cls::Optional) {
      ++(c == Cls::Mandatory ? out->min_int : out->opt_int);
      ++counted;
    } else if (c == Cls::Grouping) {
      groups[out->int_group_count++] = counted;
    }
  }
  // The fractional part, read from the decimal separator rightwards.
  out->frac_groups = groups + out->int_group_count;
  bool optional_seen = false;
  counted = 0;
  // Mirrors the integer rule: a mandatory digit may not follow an optional one, so "0.#0" is
  // rejected. Positions count the digits between the decimal separator and the grouping separator.
  for (size_t i = decimal + 1; i < mantissa_end; ++i) {
    Cls c = chars[i].cls;
    if (c == Cls::Mandatory) {
      if (optional_seen) return false;
      ++out->min_frac;
      ++counted;
    } else if (c == Cls::Optional) {
      optional_seen = true;
      ++counted;
    } else if (c == Cls::Grouping) {
      out->frac_groups[out->frac_group_count++] = counted;
    }
  }
  out->max_frac = counted;
  // Regular grouping: every position a multiple of the first, and every
  // multiple below the integer part's digit count taken.
  if (out->int_group_count > 0) {
    int32_t g = out->int_groups[0];
    int32_t all_digits = out->min_int + out->opt_int;
    bool regular = g > 0;
    for (int32_t k = 0; regular && k < out->int_group_count; ++k)
      if (out->int_groups[k] != g * (k + 1)) regular = false;
    // "#,##0" has 4 digits and (4 - 1) / 3 = 1 separator, so the interval 3 is regular. "0000,000"
    // has room for (7 - 1) / 3 = 2 but holds 1, so its separator stays at that single place.
    if (regular && (all_digits - 1) / g > out->int_group_count) regular = false;
    if (regular) out->regular = g;
  }
  return true;
}

// position is the number of integer digits to the right. A regular interval goes on beyond the
// picture's own length, so "#,##0" writes 1234567 as "1,234,567"; irregular positions apply only
// where they were given.
bool int_separator_at(const SubPicture &s, int32_t position) {
  if (s.regular > 0) return position % s.regular == 0;
  for (int32_t k = 0; k < s.int_group_count; ++k)
    if (s.int_groups[k] == position) return true;
  return false;
}

// Fraction positions never repeat as a regular integer interval does.
bool frac_separator_at(const SubPicture &s, int32_t position) {
  for (int32_t k = 0; k < s.frac_group_count; ++k)
    if (s.frac_groups[k] == position) return true;
  return false;
}

// Moves an ASCII digit into the digit family of the format: with zero at U+0660, '3' becomes
// U+0663.
void put_digit(TextBuffer *out, char digit, uint32_t zero) {
  numbering_put_code_point(out, zero + static_cast<uint32_t>(digit - '0'));
}

// Writes the finite value by the sub-picture properties.
bool write_number(const SubPicture &s, const NumberPictureFormat &f, const NumberDigits &v, TextBuffer *out) {
  // The value is 0.d1d2d3... times ten to v.exponent, so 12.5 arrives as digits "125" with
  // exponent 2. The digits are laid out in run, rounded there as text, trimmed, and then written
  // with padding and separators. Local copies of the limits are adjusted, while s stays as parsed.
  int32_t min_int = s.min_int, min_frac = s.min_frac, max_frac = s.max_frac;
  int64_t point = 0, exponent = 0;
  // Percent and per-mille shift the exponent instead of multiplying a double, so no digit changes:
  // 0.256 has exponent 0, and 2 after percent scaling, which reads 25.6.
  const int64_t exp10 = v.exponent + (v.digits.empty() ? 0 : s.scale);
  // With an exponent the mantissa gets min_int integer digits and the exponent takes the rest.
  // 12345 with "0.00e0" has exponent 5 and min_int 1: the point goes after one digit, the exponent
  // is 4, and the text is "1.23e4".
  if (s.has_exponent) {
    if (min_int == 0 && max_frac == 0) min_frac = max_frac = 1;
    if (min_int == 0 && s.opt_int > 0) min_int = 1;
    point = v.digits.empty() ? 0 : s.min_int;
    exponent = v.digits.empty() ? 0 : exp10 - s.min_int;
  } else {
    // A picture with only optional integer digits, such as "#", still shows one digit for zero.
    if (min_int == 0 && max_frac == 0) min_int = 1;
    point = exp10;
  }
  // Integer digits, then fraction digits, as one run of text with the
  // point after `int_length` digits; one spare place in front for a carry.
  int64_t int_length = point > 0 ? point : 0;
  int64_t lead_zeros = point < 0 ? -point : 0;
  // The cap keeps a tiny value with a far exponent from asking for a huge run. One zero beyond
  // max_frac is enough, since that zero is then the digit that decides the rounding.
  if (lead_zeros > max_frac + 1) lead_zeros = max_frac + 1;  // rounds to zero anyway
  int64_t total = 1 + int_length + lead_zeros + static_cast<int64_t>(v.digits.size());
  // Bounds the allocation; beyond these limits the answer is false, as for a failed allocation.
  if (int_length > 100000 || total > 200000) return false;
  char *run = static_cast<char *>(qv::rt_alloc(static_cast<size_t>(total) + 1));
  if (run == nullptr) return false;
  size_t n = 0;
  // 9.5 with "0" becomes the run "095"; rounding up turns the 9 into 0 and this spare zero into 1,
  // giving "10".
  run[n++] = '0';
  for (int64_t i = 0; i < int_length; ++i)
    run[n++] = static_cast<size_t>(i) < v.digits.size() ? v.digits[static_cast<size_t>(i)] : '0';
  for (int64_t i = 0; i < lead_zeros; ++i) run[n++] = '0';
  for (size_t i = static_cast<size_t>(int_length); i < v.digits.size(); ++i) run[n++] = v.digits[i];
  size_t int_end = 1 + static_cast<size_t>(int_length);
  // Round half to even at max_frac fraction digits.
  size_t keep = int_end + static_cast<size_t>(max_frac);
  // A run that ends at or before keep has nothing to round; missing fraction digits are padded
  // when written.
  if (keep < n) {
    bool up = false;
    if (run[keep] > '5') {
      up = true;
    } else if (run[keep] == '5') {
      bool rest = false;
      for (size_t i = keep + 1; i < n; ++i) rest = rest || run[i] != '0';
      // An exact half goes to the even neighbour: 2.5 with "0" gives 2 and 3.5 gives 4, while 2.51
      // has a nonzero rest and gives 3.
      up = rest || ((run[keep - 1] - '0') % 2 == 1);
    }
    n = keep;
    // Carries leftwards through nines, across the point if need be. It ends at the spare zero at
    // the latest, because that place is never a 9 beforehand.
    for (size_t i = n; up && i > 0;) {
      --i;
      if (run[i] == '9') {
        run[i] = '0';
      } else {
        ++run[i];
        up = false;
      }
    }
  }
  // Integer digits without leading zeros, fraction without trailing ones.
  size_t int_start = 0;
  while (int_start < int_end && run[int_start] == '0') ++int_start;
  // Rounding can create new trailing zeros: 1.9996 with "0.0##" rounds to 2.000 and is cut back to
  // min_frac, "2.0".
  size_t frac_end = n;
  while (frac_end > int_end && frac_end - int_end > static_cast<size_t>(min_frac) && run[frac_end - 1] == '0')
    --frac_end;
  int64_t int_digits = static_cast<int64_t>(int_end - int_start);
  int64_t frac_digits = static_cast<int64_t>(frac_end - int_end);
  int64_t int_shown = int_digits > min_int ? int_digits : min_int;
  int64_t frac_shown = frac_digits > min_frac ? frac_digits : min_frac;
  // Zero with "#.#" would otherwise produce no digit at all; it gets one fraction digit, ".0".
  if (int_shown == 0 && frac_shown == 0) {
    if (max_frac > 0)
      frac_shown = 1;
    else
      int_shown = 1;
  }
  // i counts the digits left to write, this one included, so i - 1 is the position of a separator
  // after it. Places beyond int_digits are padding zeros. With "#,##0", 1234 writes '1' at i = 4,
  // and position 3 then takes a separator.
  for (int64_t i = int_shown; i > 0; --i) {
    char digit = i > int_digits ? '0' : run[int_end - static_cast<size_t>(i)];
    put_digit(out, digit, f.zero);
    if (i > 1 && int_separator_at(s, static_cast<int32_t>(i - 1))) text_buffer_put(out, f.grouping);
  }
  if (frac_shown > 0) {
    text_buffer_put(out, f.decimal);
    for (int64_t i = 0; i < frac_shown; ++i) {
      // Testing before the digit means a separator appears only if another fraction digit follows.
      if (i > 0 && frac_separator_at(s, static_cast<int32_t>(i))) text_buffer_put(out, f.grouping);
      put_digit(out, i < frac_digits ? run[int_end + static_cast<size_t>(i)] : '0', f.zero);
    }
  }
  qv::rt_free(run);
  if (s.has_exponent) {
    text_buffer_put(out, f.exponent);
    if (exponent < 0) text_buffer_put(out, f.minus);
    // A 64-bit magnitude has at most 19 digits, so 24 characters suffice.
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, exponent < 0 ? -exponent : exponent);
    // Pads the exponent to min_exp digits: 4 under "0e00" is written as "04".
    for (int64_t i = r.ptr - digits; i < s.min_exp; ++i) put_digit(out, '0', f.zero);
    for (char *p = digits; p < r.ptr; ++p) put_digit(out, *p, f.zero);
  }
  return true;
}

}  // namespace

// The texts are string literals, so the views stay valid for the whole run of the program.
NumberPictureFormat number_picture_default_format() {
  return NumberPictureFormat{".", ",", "e", "%", "\xE2\x80\xB0", "#", ";", "-", "Infinity", "NaN", '0'};
}

// Starts from the defaults and replaces the members that XPathDecimalFormat carries; a NULL text
// keeps its default.
NumberPictureFormat number_picture_format_of(const XPathDecimalFormat &format) {
  NumberPictureFormat f = number_picture_default_format();
  if (format.decimal_separator != nullptr) f.decimal = format.decimal_separator;
  if (format.grouping_separator != nullptr) f.grouping = format.grouping_separator;
  if (format.nan_text != nullptr) f.nan = format.nan_text;
  if (format.infinity_text != nullptr) f.infinity = format.infinity_text;
  // The cast through unsigned char keeps a byte above 127 from turning into a huge code point
  // where char is signed.
  f.zero = static_cast<unsigned char>(format.zero_digit);
  // This view points at the member of the caller's object, so format must outlive the returned
  // value.
  f.minus = std::string_view(&format.minus_sign, 1);
  return f;
}

// Prefers the decimal text, whose digits are kept exactly, and falls back to the double when the
// text is not a plain decimal. The returned digits are a view into storage, which the caller must
// keep alive as long as the result.
NumberDigits number_digits_of(const char *text, double value, char (&storage)[64]) {
  NumberDigits d{false, false, false, {}, 0, 0};
  const char *p = text != nullptr ? text : "";
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  size_t int_count = std::strspn(p, "0123456789");
  size_t frac_count = p[int_count] == '.' ? std::strspn(p + int_count + 1, "0123456789") : 0;
  size_t length = int_count + (p[int_count] == '.' ? 1 + frac_count : 0);
  // Taken only if the sign, digits and point use up the whole text, there is at least one digit,
  // and the digits fit storage. A text such as "1e5" goes on to the double.
  if (p[length] == '\0' && int_count + frac_count > 0 && int_count + frac_count < sizeof storage) {
    size_t n = 0;
    int64_t exponent = static_cast<int64_t>(int_count);
    for (size_t i = 0; i < length; ++i)
      if (p[i] != '.') {
        // Each leading zero is dropped and lowers the exponent, which starts as the integer digit
        // count. "0.05" starts at 1 and loses two zeros, leaving digits "5" and exponent -1, that
        // is 0.5 times 10^-1.
        if (n == 0 && p[i] == '0') {
          --exponent;
          continue;
        }
        storage[n++] = p[i];
      }
    while (n > 0 && storage[n - 1] == '0') --n;
    // A zero whose text has no minus sign can still be negative zero in the double, so its sign
    // bit is asked too.
    d.negative = negative || (n == 0 && std::signbit(value));
    d.digits = std::string_view(storage, n);
    d.approximate = value;
    d.exponent = n == 0 ? 0 : exponent;
    return d;
  }
  d.negative = std::signbit(value);
  d.approximate = value;
  // The sign bit of a NaN carries no meaning here and is cleared.
  if (std::isnan(value)) {
    d.nan = true;
    d.negative = false;
    return d;
  }
  if (std::isinf(value)) {
    d.infinite = true;
    return d;
  }
  // Zero is the empty digit string with exponent 0; the sign set above remains.
  if (value == 0) return d;
  char buffer[64];
  // Without a precision std::to_chars writes the shortest digits that read back as the same
  // double, so 0.1 yields the digit "1" and not its long binary expansion.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  size_t n = 0;
  const char *c = buffer;
  for (; c < r.ptr && *c != 'e'; ++c)
    if (*c != '.') storage[n++] = *c;
  int64_t sci = 0;
  if (c < r.ptr) {
    ++c;
    bool minus = *c == '-';
    // std::from_chars does not accept a leading '+', so the sign is stepped over by hand.
    if (*c == '-' || *c == '+') ++c;
    std::from_chars(c, r.ptr, sci);
    if (minus) sci = -sci;
  }
  while (n > 0 && storage[n - 1] == '0') --n;
  d.digits = std::string_view(storage, n);
  // Scientific form has one digit before the point, the digits here have none: 1250 is 1.25e+03,
  // so digits "125" take exponent 4.
  d.exponent = sci + 1;
  return d;
}

char *number_picture_format(std::string_view picture, const NumberPictureFormat &format, const NumberDigits &value,
                            bool *bad_picture) {
  *bad_picture = false;
  // The sub-pictures around the pattern separator.
  size_t split = std::string_view::npos;
  // Steps by whole characters, so a match cannot begin inside a multi-byte one.
  for (size_t i = 0; i < picture.size(); i += xpath_utf8_char_bytes(picture.data() + i))
    if (starts(picture, i, format.pattern)) {
      if (split != std::string_view::npos) {
        *bad_picture = true;
        return nullptr;
      }
      split = i;
    }
  std::string_view positive = picture.substr(0, split);
  std::string_view negative =
      split == std::string_view::npos ? std::string_view() : picture.substr(split + format.pattern.size());
  // The extra element keeps both requests above zero bytes for an empty picture.
  size_t room = picture.size() + 1;
  Char *chars = static_cast<Char *>(qv::rt_alloc(room * sizeof(Char)));
  // The first half holds the positions of the positive sub-picture and the second half those of
  // the negative one, so reading the second leaves the first intact.
  int32_t *groups = static_cast<int32_t *>(qv::rt_alloc(2 * room * sizeof(int32_t)));
  TextBuffer out{};
  SubPicture pos{}, neg{};
  // Both sub-pictures are checked whatever the value's sign, so a broken negative one is reported
  // for positive numbers too.
  bool ok = chars != nullptr && groups != nullptr;
  if (ok) {
    *bad_picture = !read_sub_picture(positive, format, chars, groups, &pos) ||
                   (split != std::string_view::npos && !read_sub_picture(negative, format, chars, groups + room, &neg));
    if (!*bad_picture) {
      // A negative value takes the negative sub-picture when there is one,
      // else the positive one after a minus sign.
      const SubPicture *used = &pos;
      if (value.negative && !value.nan) {
        if (split != std::string_view::npos)
          used = &neg;
        else
          text_buffer_put(&out, format.minus);
      }
      // A double scaled for percent or per-mille may overflow as a double.
      double scaled = value.approximate * (used->scale == 2 ? 100.0 : used->scale == 3 ? 1000.0 : 1.0);
      // Infinity is written between the prefix and suffix like a number, while NaN stands alone
      // without either.
      bool infinite = value.infinite || std::isinf(scaled);
      if (value.nan) {
        text_buffer_put(&out, format.nan);
      } else {
        text_buffer_put(&out, used->prefix);
        if (infinite)
          text_buffer_put(&out, format.infinity);
        else
          ok = write_number(*used, format, value, &out);
        text_buffer_put(&out, used->suffix);
      }
    }
  }
  // Freed only now, because pos and neg point into groups while the number is being written.
  qv::rt_free(chars);
  qv::rt_free(groups);
  // Partly built text is dropped; *bad_picture tells the caller whether the picture was the cause.
  if (!ok || *bad_picture) {
    text_buffer_free(&out);
    return nullptr;
  }
  return text_buffer_take(&out);
}
