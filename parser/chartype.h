// Character classes of the XML scanners, one byte per input byte value.
#pragma once

#include <array>
#include <cstdint>

// Builds a table of class bits at compile time, so that the predicates below classify a byte with
// one lookup and one mask.
inline constexpr uint8_t kCharNameStart = 0x01;
inline constexpr uint8_t kCharName = 0x02;
inline constexpr uint8_t kCharSpace = 0x04;
inline constexpr uint8_t kCharNonAscii = 0x08;
inline constexpr uint8_t kCharTagEnd = 0x10;
inline constexpr uint8_t kCharSlash = 0x20;
inline constexpr uint8_t kCharEquals = 0x40;
inline constexpr uint8_t kCharQuote = 0x80;

// Bytes not assigned here, NUL among them, keep class 0, so a scan driven by any of the predicates
// stops at a terminating zero.
constexpr std::array<uint8_t, 256> make_chartype_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kCharNameStart | kCharName;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kCharNameStart | kCharName;
  t[':'] = t['_'] = kCharNameStart | kCharName;
  for (int c = '0'; c <= '9'; ++c) t[c] = kCharName;
  t['-'] = t['.'] = kCharName;
  t['\t'] = t['\n'] = t['\r'] = t[' '] = kCharSpace;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] = kCharNonAscii;
  t['>'] = kCharTagEnd;
  t['/'] = kCharSlash;
  t['='] = kCharEquals;
  t['"'] = t['\''] = kCharQuote;
  return t;
}

inline constexpr std::array<uint8_t, 256> _quorvel_chartype_table = make_chartype_table();

// 0x09 is kCharNameStart | kCharNonAscii: bytes from 0x80 up pass without their UTF-8 sequence
// being decoded.
constexpr bool is_name_start_byte(unsigned char c) { return _quorvel_chartype_table[c] & 0x09; }
// 0x0B adds kCharName, so '7' (0x02) passes here but cannot start a name.
constexpr bool is_name_byte(unsigned char c) { return _quorvel_chartype_table[c] & 0x0B; }
constexpr bool is_space_byte(unsigned char c) { return _quorvel_chartype_table[c] & kCharSpace; }
