// The process-wide pointers that select one kernel family of
// text_search_kernels.h, set once by the dispatcher.
#pragma once

#include <atomic>

#include "parser/text_search_kernels.h"

// NULL until the selection has run; afterwards all five point into the
// same family and never change. The character check has its own choice,
// SSSE3 being enough for it.
extern std::atomic<TextContainsFn> g_contains_fn;
extern std::atomic<TextFind3Fn> g_find3_fn;
extern std::atomic<TextCountFn> g_count_fn;
extern std::atomic<TextCensusFn> g_census_fn;
extern std::atomic<TextCensusCopyFn> g_census_copy_fn;
extern std::atomic<TextCharsFn> g_chars_fn;
