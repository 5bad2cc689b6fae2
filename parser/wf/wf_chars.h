// Characters and names of XML 1.0 (fifth edition) for the well-formedness
// checker: one table for the ASCII bytes, code-point ranges beyond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::wf {

inline constexpr uint8_t kAsciiNameStart = 0x01;
inline constexpr uint8_t kAsciiName = 0x02;
inline constexpr uint8_t kAsciiSpace = 0x04;
inline constexpr uint8_t kAsciiChar = 0x08;      // a legal Char
inline constexpr uint8_t kAsciiTextStop = 0x10;  // ends a run of plain text
inline constexpr uint8_t kAsciiPubid = 0x20;

constexpr std::array<uint8_t, 256> make_ascii_table() {
  std::array<uint8_t, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = kAsciiChar;
  t['\t'] = t['\n'] = t['\r'] = kAsciiChar | kAsciiSpace;
  t[' '] |= kAsciiSpace;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kAsciiNameStart | kAsciiName | kAsciiPubid;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kAsciiNameStart | kAsciiName | kAsciiPubid;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kAsciiName | kAsciiPubid;
  t[':'] |= kAsciiNameStart | kAsciiName;
  t['_'] |= kAsciiNameStart | kAsciiName;
  t['-'] |= kAsciiName;
  t['.'] |= kAsciiName;
  for (const char *p = " \r\n-'()+,./:=?;!*#@$_%"; *p; ++p) t[static_cast<unsigned char>(*p)] |= kAsciiPubid;
  // Every byte that is not a plain character of text stops a run: markup,
  // references, ']' (of "]]>"), control bytes and every non-ASCII byte.
  for (int c = 0; c < 256; ++c)
    if (c < 0x20 || c >= 0x80) t[c] |= kAsciiTextStop;
  t['<'] |= kAsciiTextStop;
  t['&'] |= kAsciiTextStop;
  t[']'] |= kAsciiTextStop;
  return t;
}

inline constexpr std::array<uint8_t, 256> kAscii = make_ascii_table();

inline bool is_space(unsigned char c) { return kAscii[c] & kAsciiSpace; }
inline bool is_space_byte(char c) { return kAscii[static_cast<unsigned char>(c)] & kAsciiSpace; }

// Decodes the UTF-8 sequence at p (p < end, *p >= 0x80): its code point
// and length, or length 0 when the bytes are no well-formed UTF-8 (overlong
// forms, surrogates and values past U+10FFFF included), or -1 when the
// sequence is cut by `end` and may go on.
inline int decode_utf8(const unsigned char *p, const unsigned char *end, uint32_t *cp) {
  unsigned char b = p[0];
  int n;
  uint32_t v, min;
  if (b >= 0xC2 && b <= 0xDF) { n = 2; v = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 3; v = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 4; v = b & 0x07; min = 0x10000; }
  else return 0;
  for (int i = 1; i < n; ++i) {
    if (p + i >= end) return -1;
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Char of XML 1.0 for code points past ASCII.
inline bool is_char_cp(uint32_t c) {
  if (c < 0x80) return kAscii[c] & kAsciiChar;
  return (c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

inline bool is_name_start_cp(uint32_t c) {
  if (c < 0x80) return kAscii[c] & kAsciiNameStart;
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool is_name_cp(uint32_t c) {
  if (c < 0x80) return kAscii[c] & kAsciiName;
  return is_name_start_cp(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Skips sixteen bytes at a time while each is a printable ASCII byte, a
// tab, a line feed or a carriage return (and, with kMarkup, none of '<',
// '&' and ']', which end a run of text); returns where the bytes left
// may stop that, to be read one at a time.
template <bool kMarkup>
inline const unsigned char *skip_plain_ascii(const unsigned char *u, const unsigned char *e) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), bracket = _mm_set1_epi8(']');
  while (e - u >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
    // Signed comparison: bytes past ASCII are negative, so below 0x20 too.
    __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
    __m128i stop = _mm_andnot_si128(allowed, _mm_cmplt_epi8(v, space));
    if (kMarkup)
      stop = _mm_or_si128(stop, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                             _mm_cmpeq_epi8(v, bracket)));
    int mask = _mm_movemask_epi8(stop);
    if (mask) return u + __builtin_ctz(static_cast<unsigned>(mask));
    u += 16;
  }
#else
  (void)e;
#endif
  return u;
}

}  // namespace qv::wf

namespace qv {

// Offset of the first byte of the len bytes at text that does not belong to
// a legal XML character (a control byte, invalid UTF-8, a surrogate, U+FFFE
// or U+FFFF); len when every character is legal.
size_t wf_first_illegal_char(const char *text, size_t len);

}  // namespace qv
