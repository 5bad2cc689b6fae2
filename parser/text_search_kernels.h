// The two kernel families behind the byte searches of text_search.h
// (text_search_selection.h holds the pointers that select one of them).
#pragma once

#include <cstddef>

using TextContainsFn = int (*)(const char *buf, size_t len, char c);
using TextFind3Fn = ptrdiff_t (*)(const char *buf, size_t len, char a, char b, char c);
using TextCountFn = size_t (*)(const char *buf, size_t len, char c);
struct TextCensus;
using TextCensusFn = void (*)(const char *buf, size_t len, TextCensus *out);
using TextCensusCopyFn = void (*)(const char *buf, size_t len, char *copy, TextCensus *out);
using TextCharsFn = size_t (*)(const char *buf, size_t len);

// Portable kernels.
int contains_scalar(const char *buf, size_t len, char c);
ptrdiff_t find3_scalar(const char *buf, size_t len, char a, char b, char c);
size_t count_scalar(const char *buf, size_t len, char c);
void census_scalar(const char *buf, size_t len, TextCensus *out);
void census_copy_scalar(const char *buf, size_t len, char *copy, TextCensus *out);

// AVX2 kernels: call them only when the processor supports AVX2.
int quorvel_text_contains_avx2(const char *buf, size_t len, char c);
ptrdiff_t quorvel_text_find3_avx2(const char *buf, size_t len, char a, char b, char c);
size_t quorvel_text_count_char_avx2(const char *buf, size_t len, char c);
void quorvel_text_census_avx2(const char *buf, size_t len, TextCensus *out);
void quorvel_text_census_copy_avx2(const char *buf, size_t len, char *copy, TextCensus *out);
// The three counts of quorvel_text_count3 in one pass over the bytes.
void quorvel_text_count3_avx2(const char *buf, size_t len, char a, char b, char c, size_t *count_a, size_t *count_b,
                              size_t *count_c);

// The character check of quorvel_text_first_illegal_char over 64-byte
// blocks; call them only when the processor supports SSSE3 or AVX2. The
// portable kernel is qv::wf_first_illegal_char.
size_t quorvel_text_first_illegal_sse(const char *buf, size_t len);
size_t quorvel_text_first_illegal_avx2(const char *buf, size_t len);
