// Bookkeeping that keeps the matcher polynomial on patterns with adjacent
// repeats: canonical numbers for continuation chains (two chains with the
// same nodes in the same order get the same number) and the set of
// (chain, position) pairs from which going on is known to fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "schema/regex/schema_regex.h"

namespace qv {

class RegexMemo {
 public:
  static constexpr uint32_t kEmptyChain = 1;

  RegexMemo() = default;
  ~RegexMemo();
  RegexMemo(const RegexMemo &) = delete;
  RegexMemo &operator=(const RegexMemo &) = delete;

  // The canonical number of the chain `node` followed by the chain numbered
  // `next`; 0 when memory runs out.
  uint32_t chain_number(const SchemaRegexNode *node, uint32_t next);
  bool known_failure(uint32_t chain, size_t offset) const;
  // Remembers a failure; false when memory runs out (nothing is lost but
  // the shortcut).
  bool add_failure(uint32_t chain, size_t offset);

 private:
  struct Entry {
    uint64_t first;
    uint64_t second;
    uint32_t value;  // 0: free slot
  };
  struct Table {
    Entry *entries = nullptr;
    size_t capacity = 0;
    size_t used = 0;
  };
  static const Entry *find(const Table &table, uint64_t first, uint64_t second);
  static bool insert(Table &table, uint64_t first, uint64_t second, uint32_t value);

  Table chains_;
  Table failures_;
  uint32_t next_number_ = kEmptyChain + 1;
};

}  // namespace qv
