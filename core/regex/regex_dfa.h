// A deterministic automaton for whole-subject matches, built once from a
// pattern's program when the pattern is small enough: the subject is read
// one byte (ASCII) or one code point at a time through a table of
// transitions, with no allocation and no backtracking. Code points are
// first sorted into classes that every character test of the pattern
// treats alike, so the table has one column per class.
//
// The states are the sets of ways the program can stand after reading a
// prefix (an instruction and its loop counters); counters of loops that no
// longer matter are cleared so that equal futures make one state. Patterns
// whose sets grow past the limits below (large counted repeats, long
// alternations) get no table, and their callers match another way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/regex_nfa.h"

namespace qv {

// Code points from `first` on (up to the next entry's) fall in `column`.
struct RegexDfaSpan {
  uint32_t first;
  uint32_t column;
};

class RegexDfa {
 public:
  RegexDfa() = default;
  ~RegexDfa();
  RegexDfa(const RegexDfa &) = delete;
  RegexDfa &operator=(const RegexDfa &) = delete;

  // Builds the table for `program`, laid out for whole-subject matches (its
  // end-of-subject test leads straight to the match). False, leaving no
  // table, when the program has instructions the table cannot express,
  // exceeds the limits, or memory runs out.
  bool build(const RegexProgram &program);
  bool built() const { return table_ != nullptr; }

  // 1 when the whole of subject[0, length) matches, 0 when not; the table
  // must be built.
  int matches(const char *subject, size_t length) const {
    uint32_t state = kStart;
    const char *p = subject;
    const char *end = subject + length;
    while (p < end) {
      const auto byte = static_cast<unsigned char>(*p);
      uint32_t column;
      if (byte < 0x80) {
        column = ascii_columns_[byte];
        ++p;
      } else {
        column = column_of(regex_next_code_point(p, end));
      }
      state = table_[state * columns_ + column];
      if (state == kDead) return 0;
    }
    return accepting_[state];
  }

  uint32_t states() const { return states_; }
  uint32_t columns() const { return columns_; }

  static constexpr uint32_t kDead = 0;
  static constexpr uint32_t kStart = 1;

 private:
  uint32_t column_of(uint32_t c) const;

  uint8_t ascii_columns_[128] = {};
  RegexDfaSpan *spans_ = nullptr;  // code points from 0x80 on, sorted
  uint32_t span_count_ = 0;
  uint32_t columns_ = 0;
  uint32_t states_ = 0;
  uint16_t *table_ = nullptr;      // states_ rows of columns_ next states
  uint8_t *accepting_ = nullptr;   // one per state
};

// The column partition of the code points for the character tests of
// `program`: two code points share a column when every test accepts both
// or neither. Fills `spans` (every code point from 0, sorted, adjacent spans
// in different columns), `representatives` (one code point per column) and
// returns false when there are more than `max_columns` columns or memory
// runs out.
bool regex_dfa_partition(const RegexProgram &program, size_t program_size, uint32_t max_columns,
                         GrowableArray<RegexDfaSpan, 16> &spans, GrowableArray<uint32_t, 16> &representatives);

}  // namespace qv
