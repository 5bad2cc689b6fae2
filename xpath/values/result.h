// The value of one evaluation step and its per-thread pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct XPathNodeArray;

// Marks a record that lies in the thread's pool.
inline constexpr int32_t kXPathResultPooled = 127;

// The typed flag of a number result: the form its text takes.
inline constexpr int32_t kNumberTextXsd = 1;      // the canonical XSD form
inline constexpr int32_t kNumberTextDecimal = 2;  // the XPath 1.0 plain decimal form

struct QuorvelXPathResult {
  int32_t kind;                // QuorvelXPathResultKind, or kXPathResultPooled
  union {
    XPathNodeArray *nodes;     // node set: owned, may be NULL for an empty set
    int32_t boolean;           // 0 or 1
    double number;
    char *string;              // owned, may be NULL
    QuorvelXPathResult *next_pooled;
  } value;
  int32_t integer_flag;        // the number is the exact integer below
  int64_t exact_integer;
  const char *type_name;       // borrowed XSD type name, NULL when untyped
  int32_t typed_flag;          // how the number is written: kNumberTextXsd or kNumberTextDecimal, else 0
  char *lexical;               // owned lexical text, may be NULL
};

static_assert(sizeof(QuorvelXPathResult) == 56);
static_assert(offsetof(QuorvelXPathResult, value) == 8);
static_assert(offsetof(QuorvelXPathResult, integer_flag) == 16);
static_assert(offsetof(QuorvelXPathResult, exact_integer) == 24);
static_assert(offsetof(QuorvelXPathResult, type_name) == 32);
static_assert(offsetof(QuorvelXPathResult, typed_flag) == 40);
static_assert(offsetof(QuorvelXPathResult, lexical) == 48);

// A cleared result of kind 0 to 3 from the pool or the allocator; NULL for
// another kind or when memory runs out. A node set starts without an array.
QuorvelXPathResult *xpath_result_new(int32_t kind);
// Releases the lexical text, the node array or string, and pools the record
// (or frees it when the pool is full). NULL and pooled records are ignored.
void xpath_result_free(QuorvelXPathResult *result);
