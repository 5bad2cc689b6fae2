// Byte searches for the parsers' inner loops.
//
// Each operation goes through a kernel chosen once per process: the AVX2
// kernels when the processor (and the operating system) support AVX2, the
// portable kernels otherwise. The searches never read outside buf[0, len).
#pragma once

#include <cstddef>

// 1 when c occurs among the len bytes at buf, else 0 (0 for len 0).
int quorvel_text_contains(const char *buf, size_t len, char c);

// Offset of the first position i with buf[i] = a, buf[i + 1] = b and
// buf[i + 2] = c inside the len bytes; -1 when there is none (always for
// len <= 2).
ptrdiff_t quorvel_text_find3(const char *buf, size_t len, char a, char b, char c);

// Counts the occurrences of a, of b and of c among the len bytes and writes
// them to *count_a, *count_b and *count_c.
// What the parser's census learns of its input.
struct TextCensus {
  size_t lt;          // '<' bytes
  size_t close;       // "</" pairs (end tags)
  size_t assign;      // '=' followed by a quote (attribute values as usually written)
  size_t colon;       // ':' followed by a byte from 'A' up: the colons of prefixed
                      // names (letters, '_', bytes above 0x7F), not those of
                      // "http://" or "12:30"
  size_t rewrite;     // '&' and '\r' bytes (runs the parser may copy rewritten)
  size_t first_zero;  // offset of the first zero byte; len when there is none
  bool odd_bytes;     // a byte past ASCII or a control byte other than tab, line
                      // feed and carriage return: the text needs a full
                      // character check
  bool bracket;       // a ']' (which may end "]]>")

  bool operator==(const TextCensus &) const = default;
};

// The census of the len bytes at buf, in one pass over them.
void quorvel_text_census(const char *buf, size_t len, TextCensus *out);

// The same census, copying the len bytes to copy (which must not overlap
// them) in the same pass.
void quorvel_text_census_copy(const char *buf, size_t len, char *copy, TextCensus *out);

// Offset of the first byte of the len bytes at buf that does not begin a
// legal XML character (a control byte other than tab, line feed and
// carriage return, malformed UTF-8 (overlong, surrogate, past U+10FFFF, a
// stray continuation, a sequence cut short or by the end), U+FFFE or
// U+FFFF); len when every character is legal.
size_t quorvel_text_first_illegal_char(const char *buf, size_t len);

void quorvel_text_count3(const char *buf, size_t len, char a, char b, char c, size_t *count_a,
                         size_t *count_b, size_t *count_c);
