// The Unicode normalization forms NFC, NFD, NFKC and NFKD over UTF-8 text.
#pragma once

#include <cstdint>
#include <string_view>

enum class NormalForm : uint8_t { NFC, NFD, NFKC, NFKD };

// The normalized text, NUL-terminated, from the runtime allocation layer
// (qv::rt_free); NULL when memory runs out.
char *unicode_normalize(std::string_view text, NormalForm form);

// The canonical combining class of a code point (0 for starters).
uint8_t unicode_combining_class(uint32_t cp);
