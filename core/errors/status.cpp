// Status codes and their texts.
#include "quorvel.h"

#include <malloc.h>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"

namespace {

// The size from which a freed string is kept (the output buffers take
// blocks from this size on).
constexpr size_t kFreedStringRetainedSize = size_t{256} << 10;

constexpr const char *kStatusTexts[8] = {
    "I/O error",                 // -7
    "Not found",                 // -6
    "Invalid argument",          // -5
    "NULL argument",             // -4
    "XPath evaluation error",    // -3
    "XML parse error",           // -2
    "Memory allocation failed",  // -1
    "OK",                        // 0
};

}  // namespace

extern "C" {

const char *quorvel_status_string(int code) {
  if (code < -7 || code > 0) return "Unknown error";
  return kStatusTexts[code + 7];
}

const char *quorvel_error_message(int code) { return quorvel_status_string(code); }

// Strings handed to the caller come from the runtime allocator. A large
// one (a whole serialized document) is kept for the next large text, whose
// pages are then already the process's.
void quorvel_free_string(char *str) {
  const size_t size = str ? malloc_usable_size(str) : 0;
  if (size >= kFreedStringRetainedSize)
    retain_give(str, size, nullptr);
  else
    qv::rt_free(str);
}

}  // extern "C"
