// The backtracking matcher. It keeps its own stacks instead of recursing,
// so neither the pattern nor the subject decides how deep the machine stack
// grows:
//   links    continuation chains, shared and immutable (a chain is the index
//            of its first link); a link without a node ends one iteration of
//            the innermost repeat being iterated;
//   choices  the points to come back to on failure: another alternative, a
//            repeat's continuation after fewer iterations, or the barrier
//            that marks the start of a repeat's current iteration;
//   repeats  the repeats whose iterations are being matched, innermost last;
//   positions  the position after each iteration of those repeats.
// Each iteration is matched on its own: when it reaches the end of its
// chain, every choice made inside it is dropped (it commits to its first
// way of matching), exactly as if the operand had been matched alone.
//
// Going on with a chain that ends the whole match (it passes through no
// iteration end) from a given position either succeeds, ending the match,
// or fails whatever came before; such failures are remembered, so that
// adjacent repeats such as `\c*\c*x` cost polynomial rather than
// exponential time.
#include <cstring>

#include "schema/growable_array.h"
#include "schema/regex/regex_code_set.h"
#include "schema/regex/regex_memo.h"
#include "schema/regex/schema_regex.h"

namespace qv {
namespace {

constexpr int32_t kNoLink = -1;
// Failures are remembered once this many repeat continuations were resumed.
constexpr uint64_t kResumesBeforeMemo = 4096;

// Chain numbers of links: not yet known, or a chain through an iteration end.
constexpr uint32_t kUnknownChain = 0;
constexpr uint32_t kIterationChain = UINT32_MAX;

struct Link {
  const SchemaRegexNode *node;  // null: the end of an iteration
  int32_t next;
  uint32_t number;  // canonical chain number, computed on demand
};

enum ChoiceKind : uint8_t {
  kTryNode,        // match `node` at `position` with `chain`
  kResume,         // go on with `chain` at `position`
  kIterationStart,  // the innermost repeat's current iteration failed
  kGoingOn          // going on with `chain` at `position` failed
};

struct Choice {
  const SchemaRegexNode *node;
  const char *position;
  int32_t chain;
  uint32_t link_mark;
  uint32_t number;  // kResume, kGoingOn: the chain's number (or kIterationChain)
  ChoiceKind kind;
};

struct RepeatState {
  const SchemaRegexNode *node;
  int32_t outer_chain;
  int32_t iteration_link;
  uint32_t position_base;
  uint32_t barrier;
  int64_t count;
};

struct MatchState {
  const SchemaRegexNode *node;  // null: go on with the chain
  const char *position;
  int32_t chain;
};

class Matcher {
 public:
  Matcher(const char *begin, const char *end) : begin_(begin), end_(end) {}

  // Prepends the caller's continuation links; false when memory runs out.
  bool push_chain(const SchemaRegexContinuation *continuation, int32_t *chain) {
    GrowableArray<const SchemaRegexNode *, 8> nodes;
    for (; continuation != nullptr; continuation = continuation->next) {
      if (!nodes.push(continuation->node)) return false;
    }
    *chain = kNoLink;
    for (size_t i = nodes.size(); i-- > 0;) {
      if (!push_link(nodes[i], *chain, chain)) return false;
    }
    return true;
  }

  const char *run(MatchState state) {
    for (;;) {
      if (state.node == nullptr && state.chain == kNoLink) return state.position;
      bool advanced = step(state);
      if (out_of_memory_) return nullptr;
      if (!advanced && !backtrack(state)) return nullptr;
    }
  }

 private:
  bool push_link(const SchemaRegexNode *node, int32_t next, int32_t *index) {
    *index = static_cast<int32_t>(links_.size());
    if (links_.size() >= INT32_MAX || !links_.push(Link{node, next, kUnknownChain})) return oom();
    return true;
  }
  bool push_choice(ChoiceKind kind, const SchemaRegexNode *node, const char *position, int32_t chain,
                   size_t link_mark, uint32_t number = kIterationChain) {
    if (!choices_.push(Choice{node, position, chain, static_cast<uint32_t>(link_mark), number, kind})) return oom();
    return true;
  }

  // The canonical number of a chain, or kIterationChain for one that passes
  // through an iteration end; 0 when memory runs out.
  uint32_t chain_number(int32_t chain) {
    if (chain == kNoLink) return RegexMemo::kEmptyChain;
    pending_.clear();
    for (int32_t at = chain; at != kNoLink && links_[static_cast<size_t>(at)].number == kUnknownChain;
         at = links_[static_cast<size_t>(at)].next) {
      if (!pending_.push(at)) return kUnknownChain;
    }
    for (size_t i = pending_.size(); i-- > 0;) {
      Link &link = links_[static_cast<size_t>(pending_[i])];
      const uint32_t next = link.next == kNoLink ? RegexMemo::kEmptyChain : links_[static_cast<size_t>(link.next)].number;
      if (link.node == nullptr || next == kIterationChain) {
        link.number = kIterationChain;
      } else {
        link.number = memo_.chain_number(link.node, next);
        if (link.number == kUnknownChain) return kUnknownChain;
      }
    }
    return links_[static_cast<size_t>(chain)].number;
  }
  bool oom() {
    out_of_memory_ = true;
    return false;
  }

  // Takes the character at the state's position when `accepts` says so.
  template <typename Accepts>
  bool consume(MatchState &state, Accepts accepts) {
    if (state.position >= end_) return false;
    const char *next = state.position;
    if (!accepts(regex_next_code_point(next, end_))) return false;
    state.position = next;
    state.node = nullptr;
    return true;
  }

  // Performs one step from `state`; false when it fails.
  bool step(MatchState &state) {
    const SchemaRegexNode *node = state.node;
    if (node == nullptr) {
      const Link &link = links_[static_cast<size_t>(state.chain)];
      if (link.node != nullptr) {
        state.node = link.node;
        state.chain = link.next;
        return true;
      }
      return end_iteration(state);
    }
    switch (node->kind) {
      case kRegexEnd:
        if (state.position != end_) return false;
        state.node = nullptr;
        return true;
      case kRegexLiteral:
        return consume(state, [node](uint32_t c) { return c == node->literal; });
      case kRegexClass:
        return consume(state, [node](uint32_t c) { return regex_ranges_contain(node->ranges, node->range_count, c); });
      case kRegexAny:
        return consume(state, [](uint32_t c) { return c != '\n' && c != '\r'; });
      case kRegexConcat: {
        int32_t chain = kNoLink;
        if (!push_link(node->right, state.chain, &chain)) return false;
        state.node = node->left;
        state.chain = chain;
        return true;
      }
      case kRegexAlternation:
        if (!push_choice(kTryNode, node->right, state.position, state.chain, links_.size())) return false;
        state.node = node->left;
        return true;
      case kRegexRepeat:
        return begin_repeat(state);
      default:
        return false;
    }
  }

  bool begin_repeat(MatchState &state) {
    RepeatState repeat{state.node, state.chain, kNoLink, static_cast<uint32_t>(positions_.size()), 0, 0};
    if (positions_.size() >= UINT32_MAX || !positions_.push(state.position)) return oom();
    if (!push_link(nullptr, kNoLink, &repeat.iteration_link)) return false;
    if (!repeats_.push(repeat)) return oom();
    if (state.node->max == 0) return finish_repeat(state);
    return start_iteration(state);
  }

  bool start_iteration(MatchState &state) {
    RepeatState &repeat = repeats_.back();
    repeat.barrier = static_cast<uint32_t>(choices_.size());
    if (!push_choice(kIterationStart, nullptr, nullptr, kNoLink, links_.size())) return false;
    state.node = repeat.node->left;
    state.position = positions_.back();
    state.chain = repeat.iteration_link;
    return true;
  }

  // The operand of the innermost repeat matched once, ending at the state's
  // position: commit to that match and iterate again or stop.
  bool end_iteration(MatchState &state) {
    RepeatState &repeat = repeats_.back();
    choices_.truncate(repeat.barrier);
    links_.truncate(static_cast<size_t>(repeat.iteration_link) + 1);
    if (state.position == positions_.back()) return finish_repeat(state);  // an empty iteration ends the loop
    if (!positions_.push(state.position)) return oom();
    ++repeat.count;
    if (repeat.node->max >= 0 && repeat.count >= repeat.node->max) return finish_repeat(state);
    return start_iteration(state);
  }

  // Iterations are over: go on after the most of them, leaving choices to
  // go on after fewer, down to the least number allowed.
  bool finish_repeat(MatchState &state) {
    RepeatState repeat = repeats_.back();
    repeats_.pop();
    links_.truncate(static_cast<size_t>(repeat.iteration_link));
    const int64_t min = repeat.node->min;
    bool enough = repeat.count >= min;
    if (enough) {
      const uint32_t number = repeat.count > min ? chain_number(repeat.outer_chain) : kIterationChain;
      if (number == kUnknownChain) return oom();
      for (int64_t k = min; k < repeat.count; ++k) {
        if (!push_choice(kResume, nullptr, positions_[repeat.position_base + static_cast<size_t>(k)],
                         repeat.outer_chain, links_.size(), number)) {
          return false;
        }
      }
      state.node = nullptr;
      state.position = positions_[repeat.position_base + static_cast<size_t>(repeat.count)];
      state.chain = repeat.outer_chain;
    }
    positions_.truncate(repeat.position_base);
    return enough;
  }

  bool backtrack(MatchState &state) {
    while (!choices_.empty()) {
      const Choice choice = choices_.back();
      choices_.pop();
      links_.truncate(choice.link_mark);
      switch (choice.kind) {
        case kTryNode:
          state = MatchState{choice.node, choice.position, choice.chain};
          return true;
        case kResume:
          // Remembering costs more than it saves until backtracking has
          // gone on for a while.
          if (choice.number != kIterationChain && ++resumes_ > kResumesBeforeMemo) {
            const auto offset = static_cast<size_t>(choice.position - begin_);
            if (memo_.known_failure(choice.number, offset)) break;
            if (!push_choice(kGoingOn, nullptr, choice.position, choice.chain, links_.size(), choice.number)) {
              return false;
            }
          }
          state = MatchState{nullptr, choice.position, choice.chain};
          return true;
        case kGoingOn:
          memo_.add_failure(choice.number, static_cast<size_t>(choice.position - begin_));
          break;
        case kIterationStart:
          if (finish_repeat(state)) return true;
          if (out_of_memory_) return false;
          break;
      }
    }
    return false;
  }

  const char *begin_;
  const char *end_;
  bool out_of_memory_ = false;
  RegexMemo memo_;
  GrowableArray<int32_t, 16> pending_;
  uint64_t resumes_ = 0;
  GrowableArray<Link, 32> links_;
  GrowableArray<Choice, 32> choices_;
  GrowableArray<RepeatState, 8> repeats_;
  GrowableArray<const char *, 32> positions_;
};

const char *match_range(const SchemaRegexNode *node, const char *subject, const char *end,
                        const SchemaRegexContinuation *continuation) {
  if (node == nullptr || subject == nullptr) return nullptr;
  Matcher matcher(subject, end);
  int32_t chain = kNoLink;
  if (!matcher.push_chain(continuation, &chain)) return nullptr;
  return matcher.run(MatchState{node, subject, chain});
}

}  // namespace

const char *rre_match(const SchemaRegexNode *node, const char *subject,
                      const SchemaRegexContinuation *continuation) {
  if (subject == nullptr) return nullptr;
  return match_range(node, subject, subject + std::strlen(subject), continuation);
}

int schema_regex_matches_whole(const SchemaRegexNode *tree, const char *subject, size_t length) {
  static constexpr SchemaRegexNode kEnd{};
  const SchemaRegexContinuation end_link{&kEnd, nullptr};
  if (subject == nullptr) return 0;
  return match_range(tree, subject, subject + length, &end_link) != nullptr ? 1 : 0;
}

}  // namespace qv
