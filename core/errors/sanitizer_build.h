// Tells whether this translation unit is built under a sanitizer.
//
// Kernels that read a few bytes past the end of a text (staying inside its
// memory page, so the read cannot fault) switch that trick off here: an
// address sanitizer would report the read, and a memory or thread sanitizer
// would see bytes no one wrote. GCC announces only AddressSanitizer through
// a macro; clang answers __has_feature for each sanitizer; the build defines
// QUORVEL_SANITIZE_BUILD for its own sanitizer configurations.
#pragma once

#ifndef __has_feature
#define QUORVEL_HAS_FEATURE(x) 0
#else
#define QUORVEL_HAS_FEATURE(x) __has_feature(x)
#endif

#if defined(QUORVEL_SANITIZE_BUILD) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    QUORVEL_HAS_FEATURE(address_sanitizer) || QUORVEL_HAS_FEATURE(hwaddress_sanitizer) ||                \
    QUORVEL_HAS_FEATURE(memory_sanitizer) || QUORVEL_HAS_FEATURE(thread_sanitizer)
#define QUORVEL_SANITIZED 1
#else
#define QUORVEL_SANITIZED 0
#endif
