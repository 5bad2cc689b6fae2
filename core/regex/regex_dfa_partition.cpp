// Sorting code points into the columns of a deterministic automaton: every
// character test's ranges cut the code points into intervals, and the
// intervals that every test treats alike share a column.
#include <algorithm>

#include "core/regex/regex_code_set.h"
#include "core/regex/regex_dfa.h"

namespace qv {
namespace {

// Splits the code points so that the automaton needs one table column per group instead of one per
// character. collect_cuts gathers the points where some test may change its answer.
// regex_dfa_partition then asks every test about the first code point of each interval and numbers
// the distinct answer patterns as columns. Too many tests or columns, or a test of an unexpected
// kind, makes it return false, and the pattern gets no table.
constexpr size_t kMaxTests = 256;
constexpr size_t kWords = kMaxTests / 64;

struct Signature {
  uint64_t bits[kWords];
};

// Where the tests may change their answer: the first code point of each
// range and the one after its last.
bool collect_cuts(const RegexProgram &program, size_t program_size, GrowableArray<uint32_t, 64> &cuts,
                  GrowableArray<const SchemaRegexNode *, 16> &tests) {
  auto cut_around = [&](uint32_t first, uint32_t last) { return cuts.push(first) && cuts.push(last + 1); };
  // Makes the first span start at 0, which column_of relies on.
  if (!cuts.push(0)) return false;
  for (size_t pc = 0; pc < program_size; ++pc) {
    const RegexInstruction &instruction = program[static_cast<int32_t>(pc)];
    if (instruction.op != kOpTest) continue;
    const SchemaRegexNode *node = instruction.node;
    if (tests.size() >= kMaxTests || !tests.push(node)) return false;
    bool ok = true;
    switch (node->kind) {
      case kRegexLiteral:
        ok = cut_around(node->literal, node->literal);
        break;
      case kRegexClass:
        for (uint32_t i = 0; ok && i < node->range_count; ++i) ok = cut_around(node->ranges[i].first, node->ranges[i].last);
        break;
      case kRegexAny:
        ok = cut_around('\n', '\n') && cut_around('\r', '\r');
        break;
      default:
        return false;
    }
    if (!ok) return false;
  }
  std::sort(cuts.data(), cuts.data() + cuts.size());
  size_t kept = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    // A range ending at U+10FFFF leaves a cut one past it, which starts no interval. The cuts are
    // sorted, so the rest can go too.
    if (cuts[i] > kRegexMaxCodePoint) break;
    if (kept == 0 || cuts[kept - 1] != cuts[i]) cuts[kept++] = cuts[i];
  }
  cuts.truncate(kept);
  return true;
}

}  // namespace

bool regex_dfa_partition(const RegexProgram &program, size_t program_size, uint32_t max_columns,
                         GrowableArray<RegexDfaSpan, 16> &spans, GrowableArray<uint32_t, 16> &representatives) {
  GrowableArray<uint32_t, 64> cuts;
  GrowableArray<const SchemaRegexNode *, 16> tests;
  if (!collect_cuts(program, program_size, cuts, tests)) return false;
  GrowableArray<Signature, 16> signatures;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const uint32_t first = cuts[i];
    Signature signature{};
    for (size_t t = 0; t < tests.size(); ++t) {
      // Test 70 sets bit 6 of word 1.
      if (regex_node_accepts(tests[t], first)) signature.bits[t / 64] |= uint64_t{1} << (t % 64);
    }
    uint32_t column = 0;
    while (column < signatures.size() && !std::equal(signature.bits, signature.bits + kWords, signatures[column].bits)) {
      ++column;
    }
    // Signatures and representatives grow together, so a column number indexes both. A lone test
    // for a-z cuts at 0, 97 and 123, giving columns 0, 1, 0 and representatives 0 and 97.
    if (column == signatures.size()) {
      if (column >= max_columns || !signatures.push(signature) || !representatives.push(first)) return false;
    }
    // Touching ranges of one class, such as a-m and n-z, cut where no answer changes; the earlier
    // span simply runs on.
    if (!spans.empty() && spans.back().column == column) continue;
    if (!spans.push(RegexDfaSpan{first, column})) return false;
  }
  return true;
}

}  // namespace qv
