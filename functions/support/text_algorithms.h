// String algorithms of the XPath string and number functions, independent of
// results and contexts. Characters are UTF-8 sequences recognised by their
// lead byte alone; a sequence cut short by the end of the text counts as one
// byte. White space is the C locale's space class (space, tab, line feed,
// vertical tab, form feed, carriage return), fixed so that the process
// locale plays no part. Returned texts come from the runtime allocation
// layer (qv::rt_free); NULL means memory ran out.
#pragma once

#include <cstddef>
#include <cstdint>

bool xpath_is_space(unsigned char c);
// Bytes of the character starting at p (1 to 4); p must not point at the NUL.
size_t xpath_utf8_char_bytes(const char *p);
// Characters of a NUL-terminated text.
size_t xpath_utf8_length(const char *text);
// Code point of the character at p with the given byte count; a one-byte
// character stands for its byte value.
uint32_t xpath_utf8_code_point(const char *p, size_t bytes);

// XPath's rounding of a position: zero and infinities stay; halves round up.
double xpath_round_half_up(double value);

// fn:substring on characters numbered from 1: copies the characters whose
// position p satisfies start <= p < end (end = start + length after both
// are rounded; +infinity without a length). NaN start or length give "".
char *xpath_substring(const char *text, double start, bool has_length, double length);
// fn:translate: the first occurrence of a character in `from` decides.
char *xpath_translate(const char *text, const char *from, const char *to);
// fn:normalize-space.
char *xpath_normalize_space(const char *text);
// ASCII-only case change in place.
void xpath_ascii_upper(char *text);
void xpath_ascii_lower(char *text);
// ASCII case-insensitive tests used by the HTML case-insensitive collation.
bool xpath_starts_with_fold(const char *s, const char *t);
bool xpath_ends_with_fold(const char *s, const char *t);
bool xpath_contains_fold(const char *s, const char *t);

// strtoll-style base-10 read: optional leading white space, sign, digits.
// Returns bytes consumed (0 when none); *range_error on overflow.
size_t xpath_read_int64(const char *text, int64_t *value, bool *range_error);

// round(x, p) with the scale 10^p already chosen: rounds x * scale half up
// and divides back; values that have no digits below the scale are
// returned unchanged, so large values and precisions cannot overflow.
double xpath_round_scaled(double x, double scale);
