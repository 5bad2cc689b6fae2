// Status codes and their texts.
#include "quorvel.h"

#include "core/memory/alloc.h"

namespace {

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

// Strings handed to the caller come from the runtime allocator.
void quorvel_free_string(char *str) { qv::rt_free(str); }

}  // extern "C"
