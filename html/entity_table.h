// Tables of the HTML named character references (generated part in
// entity_table.cpp) and the numeric-reference replacement table.
#pragma once

#include <cstddef>
#include <cstdint>

struct HtmlEntity {
  const char *name;     // reference name without the terminating ';'
  uint32_t code_point;
  uint32_t second_code_point;  // 0: one code point
};

inline constexpr size_t kHtmlEntityCount = 2032;
inline constexpr size_t kHtmlLegacyCount = 104;

// Single-code-point references, sorted by name in byte order.
extern const HtmlEntity k_html_entities[kHtmlEntityCount];
// Names also recognised without ';' (HTML5 mode), in byte order.
extern const char *const k_legacy_ent[kHtmlLegacyCount];

// The two-code-point references that are recognised, one per name length
// from 9 to 13.
inline constexpr HtmlEntity k_html_entities2[5] = {
    {"NotSubset", 0x2282, 0x20D2},   {"ThickSpace", 0x205F, 0x200A},     {"NotSuperset", 0x2283, 0x20D2},
    {"varsubsetneq", 0x228A, 0xFE00}, {"NotEqualTilde", 0x2242, 0x0338},
};

// Replacements of numeric references in 0x80-0x9F (HTML5 mode).
struct HtmlC1Replacement {
  uint8_t number;
  uint16_t code_point;
};
inline constexpr HtmlC1Replacement k_c1[27] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};
