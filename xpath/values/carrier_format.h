// The item-carrier text: how non-node items travel inside node sets and
// between the engine, the function library, XSLT and XQuery.
//
//   plain text      an untyped text item; a text that would begin with
//                   0x03 or 0x0F is written with a leading 0x0F, which
//                   readers drop, so no plain text reads as a typed item
//   0x03 L payload  a typed item of kind letter L (ItemCarrierKind)
//
// Composite items hold further item texts as fields:
//   map        "\x03MAP" then per entry 0x02 key 0x01 value
//   array      "\x03MAR" then its members as a map keyed "1".."n" in
//              member order, so that field readers take both alike
//   sequence   "\x03SEQ" then per item 0x02 item
// Inside a key, value or item the bytes 0x01, 0x02 and 0x0E are written as
// 0x0E followed by '1', '2' or 'E', so that a field may itself be a map, an
// array or a sequence and reads back whole at any depth.
//
// A value or item of a type derived from the one its text shows (xs:byte
// on an integer, xs:token on a string) is stored in a map, an array or a
// sequence with a mark before its item text: 0x0E 'T' and the type's code
// (xpath_atomic_type_code) in two hexadecimal digits. Field readers drop
// the mark unless asked to keep it; a plain text that would begin with
// 0x0E is written with a leading 0x0F, as one beginning with 0x03 is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr char kCarrierMark = '\x03';
inline constexpr char kCarrierPlainMark = '\x0F';
inline constexpr char kCarrierFieldEscape = '\x0E';
inline constexpr char kCarrierEntryStart = '\x02';
inline constexpr char kCarrierKeyEnd = '\x01';

enum ItemCarrierKind : char {
  kCarrierBoolean = 'B',
  kCarrierNumber = 'N',
  kCarrierDecimal = 'D',
  kCarrierFloat = 'F',
  kCarrierDouble = 'O',
  kCarrierDate = 'E',          // without payload: the empty sequence
  kCarrierDateTime = 'T',
  kCarrierTime = 't',
  kCarrierGYear = 'Y',
  kCarrierGYearMonth = 'J',
  kCarrierGMonthDay = 'K',
  kCarrierGDay = 'Q',
  kCarrierGMonth = 'H',
  kCarrierHexBinary = 'X',
  kCarrierBase64Binary = 'W',
  kCarrierQName = 'Z',
  kCarrierDuration = 'd',
  kCarrierUntypedAtomic = 'U',
  kCarrierAnyUri = 'R',
  kCarrierNodeRef = 'P',
  kCarrierMap = 'M',
  kCarrierAttribute = 'A',
  kCarrierSequence = 'S',
};

// Booleans have one written form; readers take any payload starting with
// 't' as true.
inline constexpr std::string_view kCarrierTrue = "\x03" "Btrue";
inline constexpr std::string_view kCarrierFalse = "\x03" "Bfalse";
inline constexpr std::string_view kCarrierEmptySequence = "\x03" "E";
inline constexpr std::string_view kCarrierMapPrefix = "\x03" "MAP";
inline constexpr std::string_view kCarrierArrayPrefix = "\x03" "MAR";
inline constexpr std::string_view kCarrierSequencePrefix = "\x03" "SEQ";
// Node references: "\x03P" and 16 lower-case hexadecimal digits.
inline constexpr size_t kCarrierNodeRefLength = 18;

inline constexpr char kCarrierDerivedMark = '\x0E';
inline constexpr size_t kCarrierDerivedMarkLength = 4;

// The type code a derived-type mark at the start of an item text gives; 0
// for an unmarked text.
inline uint8_t carrier_derived_code(const char *text) {
  if (text == nullptr || text[0] != kCarrierDerivedMark || text[1] != 'T') return 0;
  const auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  const int high = hex(text[2]), low = high < 0 ? -1 : hex(text[3]);
  return low < 0 ? 0 : static_cast<uint8_t>(high * 16 + low);
}

// The kind letter of a typed carrier text, 0 for a plain text.
inline char carrier_letter(const char *text) { return text && text[0] == kCarrierMark ? text[1] : 0; }

// Texts that compare, and stand where a string is wanted, as xs:string does:
// a plain string, and an xs:anyURI (promoted to xs:string where one is required).
inline bool carrier_letter_is_string(char letter) { return letter == 0 || letter == kCarrierAnyUri; }
inline bool carrier_letter_is_numeric(char letter) {
  return letter == kCarrierDecimal || letter == kCarrierFloat || letter == kCarrierNumber || letter == kCarrierDouble;
}

// Function items: F followed by R (named reference) or by N and 0x02
// (inline function).
inline bool carrier_is_function(const char *text) {
  return carrier_letter(text) == kCarrierFloat &&
         (text[2] == 'R' || (text[2] == 'N' && text[3] == kCarrierEntryStart));
}

// The number of parameters a function item declares: the count after the
// last '#' of a named reference ("\x03FRname#2"), the names (joined by
// 0x01, ended by the 0x02 before the body's address) of an inline
// function; -1 when the text is no function item or unreadable.
inline int64_t carrier_function_arity(std::string_view text) {
  if (text.size() < 4 || !carrier_is_function(text.data())) return -1;
  if (text[2] == 'R') {
    const size_t hash = text.rfind('#');
    if (hash == std::string_view::npos || hash + 1 == text.size() || text.size() - hash > 6) return -1;
    int64_t arity = 0;
    for (char c : text.substr(hash + 1)) {
      if (c < '0' || c > '9') return -1;
      arity = arity * 10 + (c - '0');
    }
    return arity;
  }
  const std::string_view params = text.substr(4);
  const size_t mark = params.rfind(kCarrierEntryStart);
  if (mark == std::string_view::npos) return -1;
  if (mark == 0) return 0;
  int64_t count = 1;
  for (char c : params.substr(0, mark)) count += c == '\x01' ? 1 : 0;
  return count;
}
