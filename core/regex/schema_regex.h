// The schema regular-expression engine: the XML Schema regular-expression
// syntax compiled into a tree of nodes, laid out as an automaton and matched
// against a whole subject by simulating every way of matching at once, in
// time linear in the subject.
//
// Shared by XML Schema pattern facets and RELAX NG `pattern` parameters;
// the XPath functions read the same syntax with their additions (anchors,
// groups that capture, back-references, reluctant quantifiers and the
// flags) and search with the backtracking matcher of capture_regex.h.
// Patterns and subjects are UTF-8 and are read by code point: `.`,
// literals, classes and repetition counts each take one character. Nothing
// is kept between calls; all functions may run on any number of threads at
// once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"

namespace qv {

struct RegexRange;

enum SchemaRegexNodeKind : uint32_t {
  kRegexEnd = 0,          // only at the end of the subject (made by callers)
  kRegexLiteral = 1,      // one character equal to `literal`
  kRegexClass = 2,        // one character within `ranges`
  kRegexAny = 3,          // any one character but line feed and carriage return
  kRegexConcat = 4,       // `left` followed by `right`
  kRegexAlternation = 5,  // `left`, or else `right`
  kRegexRepeat = 6,       // `left` between `min` and `max` (-1: unbounded) times
  kRegexGroup = 7,        // `left`, captured as group number `literal`
  kRegexBackref = 8,      // the text group number `literal` captured
  kRegexLineStart = 9,    // `^`: the start of the subject (or of a line)
  kRegexLineEnd = 10,     // `$`: the end of the subject (or of a line)
};

// Bits of a node's `flags`.
enum SchemaRegexNodeFlag : uint32_t {
  kRegexNodeLazy = 1,       // a repeat takes as few iterations as it can
  kRegexNodeCaseless = 2,   // a back-reference compares case-blind
  kRegexNodeMultiLine = 4,  // an anchor also matches next to a line feed
};

// How a pattern is read: XML Schema's language (none of these bits), or
// XPath's with its flags.
enum SchemaRegexOption : uint32_t {
  kRegexXPathSyntax = 1,  // `^` `$` anchors, `(?:`, `\N`, reluctant quantifiers
  kRegexDotAll = 2,       // flag s: `.` takes every character
  kRegexMultiLine = 4,    // flag m: anchors at line breaks too
  kRegexCaseless = 8,     // flag i
};

// One heap record per node, zero-initialised on creation. Concatenations
// and alternations nest to the right: `abc` is concat(a, concat(b, c)).
struct SchemaRegexNode {
  uint32_t kind;
  SchemaRegexNode *left;
  SchemaRegexNode *right;
  uint32_t literal;             // a code point
  RegexRange *ranges;    // sorted, disjoint, owned by the node
  uint32_t range_count;
  int32_t min;
  int32_t max;
  uint32_t flags;               // SchemaRegexNodeFlag bits
};

// Compile state: the caller sets it up on its own stack on the pattern.
struct SchemaRegexCursor {
  const char *position;
  int32_t open_groups;
  uint32_t error;
  uint32_t options = 0;  // SchemaRegexOption bits
  uint32_t groups = 0;   // capturing groups opened so far
  bool too_deep = false; // groups nest deeper than the thread's stack allows
  // Entry k is 1 once the k-th capturing group has closed (entry 0 unused).
  GrowableArray<uint8_t, 16> closed{};
};

// One link of a continuation chain: the node still to be matched and the
// next link (null at the end).
struct SchemaRegexContinuation {
  const SchemaRegexNode *node;
  const SchemaRegexContinuation *next;
};

// Reads a whole pattern from the cursor. The result is accepted only when it
// is not null, the error flag is clear and the cursor stands on the
// terminating NUL; otherwise the caller frees what it got with node_free.
// A syntax error sets the error flag; exhausted memory yields null without it.
SchemaRegexNode *parse_alt(SchemaRegexCursor &cursor);

// Whether a character node (literal, class or `.`) accepts `c`.
bool regex_node_accepts(const SchemaRegexNode *node, uint32_t c);

// Releases a tree (null is accepted). Runs in constant stack space.
void node_free(SchemaRegexNode *node);

// Matches `node` followed by every link of `continuation` from the start of
// the NUL-terminated `subject`; returns the end of the longest such match,
// or null. For a whole-string match pass one link holding a node of
// kind end. Exhausted memory makes the match fail.
const char *rre_match(const SchemaRegexNode *node, const char *subject,
                      const SchemaRegexContinuation *continuation);

// Compiles `pattern` (NUL-terminated) and returns the tree, or null when the
// pattern is null, empty, malformed or memory runs out; `out_of_memory`, when
// given, tells the last case apart. The caller releases the tree with
// node_free.
SchemaRegexNode *schema_regex_compile(const char *pattern, bool *out_of_memory = nullptr);
// Whether the pattern is an XML Schema regular expression at all (the
// grammar only, read by code points), whatever the matcher supports.
bool schema_regex_syntax_valid(const char *pattern);
// The same grammar as XML Schema 1.0 reads it: a '-' that bounds no range
// stands only at the start or the end of a positive character group, where
// 1.1 (and the grammar above) takes it anywhere.
bool schema10_regex_syntax_valid(const char *pattern);
// The same grammar with XPath's additions when `xpath` is set, and with
// XML Schema 1.0's rule for '-' when `dash_at_ends` is.
bool regex_syntax_valid(const char *pattern, bool xpath, bool dash_at_ends = false);

// 1 when `tree` matches the whole of the `length` bytes at `subject`, else 0
// (also for a null tree or subject, and when memory runs out).
int schema_regex_matches_whole(const SchemaRegexNode *tree, const char *subject, size_t length);

// 1 when `pattern` is not null, not empty and compiles; otherwise 0.
int rng_regex_supported(const char *pattern);

// Compiles, matches the whole subject and frees: 1 for a match, 0 for no
// match, for a pattern that does not compile and for null arguments.
int rng_regex_matches(const char *pattern, const char *subject);

// Owns one compiled tree; for callers that compile a pattern once and test
// many values against it.
class SchemaRegex {
 public:
  SchemaRegex() = default;
  explicit SchemaRegex(SchemaRegexNode *tree) : tree_(tree) {}
  ~SchemaRegex() { node_free(tree_); }
  SchemaRegex(const SchemaRegex &) = delete;
  SchemaRegex &operator=(const SchemaRegex &) = delete;
  SchemaRegex(SchemaRegex &&other) noexcept : tree_(other.tree_) { other.tree_ = nullptr; }
  SchemaRegex &operator=(SchemaRegex &&other) noexcept {
    if (this != &other) {
      node_free(tree_);
      tree_ = other.tree_;
      other.tree_ = nullptr;
    }
    return *this;
  }

  // False when the pattern does not compile (or memory ran out).
  bool compile(const char *pattern) {
    node_free(tree_);
    tree_ = schema_regex_compile(pattern);
    return tree_ != nullptr;
  }
  bool compiled() const { return tree_ != nullptr; }
  const SchemaRegexNode *tree() const { return tree_; }
  bool matches(const char *subject, size_t length) const {
    return schema_regex_matches_whole(tree_, subject, length) == 1;
  }

 private:
  SchemaRegexNode *tree_ = nullptr;
};

}  // namespace qv
