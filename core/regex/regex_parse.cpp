// Reading patterns into node trees. Branches and pieces are read in loops
// and chained to the right through a tail pointer, so the depth of the
// machine stack does not grow with the pattern's length; only groups nest
// calls, as deep as the calling thread's stack has room for.
#include <cstring>
#include <new>
#include <string_view>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/schema_regex.h"

namespace qv {
namespace {

SchemaRegexNode *new_node(uint32_t kind) {
  auto *node = static_cast<SchemaRegexNode *>(rt_calloc(1, sizeof(SchemaRegexNode)));
  if (node != nullptr) node->kind = kind;
  return node;
}

SchemaRegexNode *fail(SchemaRegexCursor &cursor) {
  cursor.error = 1;
  return nullptr;
}

// Right-nested chain of concatenations or alternations under construction:
// `tail` is the slot that holds the last element.
struct Chain {
  uint32_t kind;
  SchemaRegexNode *root = nullptr;
  SchemaRegexNode **tail = &root;

  explicit Chain(uint32_t joint_kind) : kind(joint_kind) {}
  Chain(const Chain &) = delete;
  Chain &operator=(const Chain &) = delete;
  ~Chain() { node_free(root); }

  // Takes ownership of `element`; false when memory runs out.
  bool append(SchemaRegexNode *element) {
    if (*tail == nullptr) {
      *tail = element;
      return true;
    }
    SchemaRegexNode *joint = new_node(kind);
    if (joint == nullptr) {
      node_free(element);
      return false;
    }
    joint->left = *tail;
    joint->right = element;
    *tail = joint;
    tail = &joint->right;
    return true;
  }
  SchemaRegexNode *release() {
    SchemaRegexNode *result = root;
    root = nullptr;
    return result;
  }
};

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_c_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

int control_escape(char letter) {
  switch (letter) {
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    default: return -1;
  }
}

uint32_t next_code_point(SchemaRegexCursor &cursor) {
  const char *p = cursor.position;
  // The pattern ends with a NUL, which no character's bytes run past.
  uint32_t c = regex_next_code_point(p, p + 4);
  cursor.position = p;
  return c;
}

// Reads a decimal number as the C library's base-10 conversion does
// (leading white space and a sign allowed). False when no digit follows or
// the value does not fit in 32 bits.
bool read_count(const char *&text, int32_t *value) {
  const char *p = text;
  while (is_c_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 0x80000000LL) return false;
  }
  int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT32_MAX || signed_value < INT32_MIN) return false;
  *value = static_cast<int32_t>(signed_value);
  text = p;
  return true;
}

bool xpath_syntax(const SchemaRegexCursor &cursor) { return (cursor.options & kRegexXPathSyntax) != 0; }
bool caseless(const SchemaRegexCursor &cursor) { return (cursor.options & kRegexCaseless) != 0; }

// Plain decimal digits up to a value of INT32_MAX; false when there is no
// digit or the value is larger.
bool read_digits(const char *&p, int32_t *value) {
  if (*p < '0' || *p > '9') return false;
  int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > INT32_MAX) return false;
  }
  *value = static_cast<int32_t>(number);
  return true;
}

// XPath's quantifier: exactly `{n}`, `{n,}` or `{n,m}` with n <= m.
bool read_strict_brace(SchemaRegexCursor &cursor, int32_t *min, int32_t *max) {
  const char *p = cursor.position + 1;
  int32_t low = 0;
  if (!read_digits(p, &low)) return false;
  int32_t high = low;
  if (*p == ',') {
    ++p;
    high = -1;
    if (*p != '}' && (!read_digits(p, &high) || high < low)) return false;
  }
  if (*p != '}') return false;
  cursor.position = p + 1;
  *min = low;
  *max = high;
  return true;
}

// Reads `{n}`, `{n,}` or `{n,m}` at the cursor (which stands on `{`).
// False, with the cursor unmoved, when the brace is no quantifier.
bool read_brace(SchemaRegexCursor &cursor, int32_t *min, int32_t *max) {
  if (xpath_syntax(cursor)) return read_strict_brace(cursor, min, max);
  const char *p = cursor.position + 1;
  int32_t low = 0;
  if (!read_count(p, &low) || low < 0) return false;
  int32_t high = low;
  if (*p == ',') {
    ++p;
    if (*p == '}') {
      high = -1;
    } else {
      if (!read_count(p, &high)) return false;
      if (high == -1) high = low;  // an upper bound of -1 counts as absent
      if (high < low) return false;
    }
  }
  if (*p != '}') return false;
  cursor.position = p + 1;
  *min = low;
  *max = high;
  return true;
}

// A `\p{..}` or `\P{..}` at the cursor (on the backslash) added to `set`;
// false on a syntax error or an unknown name.
bool read_property(SchemaRegexCursor &cursor, RegexCodeSet &set, bool *out_of_memory) {
  const char *p = cursor.position;
  if (p[2] != '{') return false;
  const char *name = p + 3;
  const char *close = std::strchr(name, '}');
  if (close == nullptr) return false;
  bool known = false;
  if (!set.add_property(std::string_view(name, static_cast<size_t>(close - name)), p[1] == 'P', &known)) {
    *out_of_memory = true;
    return false;
  }
  cursor.position = close + 1;
  return known;
}

// One character of a class that may bound a range: a character or a single
// escape. -1 when the cursor stands on something else (a class escape).
int64_t read_class_char(SchemaRegexCursor &cursor) {
  const char *p = cursor.position;
  if (*p != '\\') return next_code_point(cursor);
  char letter = p[1];
  if (letter == '\0' || letter == 'p' || letter == 'P') return -1;
  const bool dollar = letter == '$' && xpath_syntax(cursor);
  if (!dollar && std::strchr("nrt\\|.?*+(){}-[]^", letter) == nullptr) return -1;  // not a single-character escape
  cursor.position = p + 2;
  int control = control_escape(letter);
  return control >= 0 ? control : static_cast<unsigned char>(letter);
}

// Adds one class item at the cursor; false on a syntax error (or when
// memory runs out, which sets *out_of_memory).
bool read_class_item(SchemaRegexCursor &cursor, RegexCodeSet &set, bool *out_of_memory) {
  const char *p = cursor.position;
  if (*p == '\\' && (p[1] == 'p' || p[1] == 'P')) return read_property(cursor, set, out_of_memory);
  if (*p == '\\') {
    bool known = false;
    if (!set.add_escape(p[1], &known)) {
      *out_of_memory = true;
      return false;
    }
    if (known) {
      cursor.position = p + 2;
      return true;
    }
  }
  int64_t first = read_class_char(cursor);
  if (first < 0) return false;
  int64_t last = first;
  if (cursor.position[0] == '-' && cursor.position[1] != ']' && cursor.position[1] != '[' &&
      cursor.position[1] != '\0') {
    ++cursor.position;
    last = read_class_char(cursor);
    if (last < first) return false;
  }
  if (!set.add(static_cast<uint32_t>(first), static_cast<uint32_t>(last)) ||
      (caseless(cursor) && !set.add_case_variants(static_cast<uint32_t>(first), static_cast<uint32_t>(last)))) {
    *out_of_memory = true;
    return false;
  }
  return true;
}

struct ClassLevel {
  RegexCodeSet set;
  bool negate = false;
};

SchemaRegexNode *set_node(RegexCodeSet &set) {
  set.normalize();
  SchemaRegexNode *node = new_node(kRegexClass);
  if (node == nullptr) return nullptr;
  if (set.size()) {
    node->ranges = static_cast<RegexRange *>(rt_alloc(set.size() * sizeof(RegexRange)));
    if (node->ranges == nullptr) {
      rt_free(node);
      return nullptr;
    }
    std::memcpy(node->ranges, set.ranges(), set.size() * sizeof(RegexRange));
  }
  node->range_count = static_cast<uint32_t>(set.size());
  return node;
}

// Reads a character class after its `[`. A subtraction `-[...]` must be the
// last item of its class, so nested subtractions form a chain that is read
// in a loop and folded from the innermost class outwards.
SchemaRegexNode *parse_class(SchemaRegexCursor &cursor) {
  // Levels live on the heap one by one: a code-point set does not move.
  GrowableArray<ClassLevel *, 4> levels;
  struct Owner {
    GrowableArray<ClassLevel *, 4> &levels;
    ~Owner() {
      for (size_t i = 0; i < levels.size(); ++i) {
        levels[i]->~ClassLevel();
        rt_free(levels[i]);
      }
    }
  } owner{levels};
  bool open_level = true;
  bool first_item = true;
  bool out_of_memory = false;
  for (;;) {
    if (open_level) {
      void *memory = rt_alloc(sizeof(ClassLevel));
      if (memory == nullptr) return nullptr;
      auto *level = new (memory) ClassLevel();
      if (!levels.push(level)) {
        level->~ClassLevel();
        rt_free(memory);
        return nullptr;
      }
      if (*cursor.position == '^') {
        level->negate = true;
        ++cursor.position;
      }
      first_item = true;
      open_level = false;
    }
    const char c = *cursor.position;
    if (c == '\0') return fail(cursor);
    if (c == '-' && cursor.position[1] == '[' && !first_item) {
      cursor.position += 2;
      open_level = true;
      continue;
    }
    if (c != ']' || first_item) {
      if (c == ']') {  // a leading ] is a member
        if (!levels.back()->set.add(']', ']')) return nullptr;
        ++cursor.position;
      } else if (!read_class_item(cursor, levels.back()->set, &out_of_memory)) {
        return out_of_memory ? nullptr : fail(cursor);
      }
      first_item = false;
      continue;
    }
    ++cursor.position;
    // The class closed: fold it into the one it is subtracted from, which
    // must close right after it.
    for (size_t i = levels.size(); i-- > 0;) {
      ClassLevel &level = *levels[i];
      level.set.normalize();
      if (level.negate && !level.set.complement()) return nullptr;
      if (i + 1 < levels.size() && !level.set.subtract(levels[i + 1]->set)) return nullptr;
      if (i > 0) {
        if (*cursor.position != ']') return fail(cursor);
        ++cursor.position;
      }
    }
    return set_node(levels[0]->set);
  }
}

SchemaRegexNode *literal_node(uint32_t code_point) {
  SchemaRegexNode *node = new_node(kRegexLiteral);
  if (node != nullptr) node->literal = code_point;
  return node;
}

// A literal character as the flags read it: case-blind, a class of the
// character and its case variants.
SchemaRegexNode *character_node(const SchemaRegexCursor &cursor, uint32_t code_point) {
  if (!caseless(cursor)) return literal_node(code_point);
  RegexCodeSet set;
  if (!set.add(code_point, code_point) || !set.add_case_variants(code_point, code_point)) return nullptr;
  return set_node(set);
}

// `\N`: the longest run of digits that names a group opened before it;
// the group must also have closed.
SchemaRegexNode *parse_backref(SchemaRegexCursor &cursor) {
  const char *p = cursor.position + 1;
  uint32_t number = static_cast<uint32_t>(*p++ - '0');
  while (*p >= '0' && *p <= '9') {
    uint64_t longer = number * 10ull + static_cast<uint32_t>(*p - '0');
    if (longer > cursor.groups) break;
    number = static_cast<uint32_t>(longer);
    ++p;
  }
  if (number == 0 || number > cursor.groups || number >= cursor.closed.size() || !cursor.closed[number])
    return fail(cursor);
  cursor.position = p;
  SchemaRegexNode *node = new_node(kRegexBackref);
  if (node != nullptr) {
    node->literal = number;
    if (caseless(cursor)) node->flags = kRegexNodeCaseless;
  }
  return node;
}

SchemaRegexNode *dot_node(const SchemaRegexCursor &cursor) {
  if ((cursor.options & kRegexDotAll) == 0) return new_node(kRegexAny);
  RegexCodeSet set;
  if (!set.add(0, kRegexMaxCodePoint)) return nullptr;
  return set_node(set);
}

// A group after its `(`: capturing, or with XPath's `?:` not.
SchemaRegexNode *parse_group(SchemaRegexCursor &cursor) {
  if (!stack_left()) {
    cursor.too_deep = true;
    return fail(cursor);
  }
  uint32_t number = 0;
  if (xpath_syntax(cursor)) {
    if (cursor.position[0] == '?') {
      if (cursor.position[1] != ':') return fail(cursor);
      cursor.position += 2;
    } else {
      number = ++cursor.groups;
      while (cursor.closed.size() <= number)
        if (!cursor.closed.push(0)) return nullptr;
    }
  }
  ++cursor.open_groups;
  SchemaRegexNode *inner = parse_alt(cursor);
  --cursor.open_groups;
  if (inner == nullptr) return nullptr;
  if (*cursor.position != ')') {
    node_free(inner);
    return fail(cursor);
  }
  ++cursor.position;
  if (number == 0) return inner;
  cursor.closed[number] = 1;
  SchemaRegexNode *group = new_node(kRegexGroup);
  if (group == nullptr) {
    node_free(inner);
    return nullptr;
  }
  group->left = inner;
  group->literal = number;
  return group;
}

SchemaRegexNode *parse_escape(SchemaRegexCursor &cursor) {
  const char letter = cursor.position[1];
  if (letter == '\0') {  // a trailing backslash stands for itself
    ++cursor.position;
    return literal_node('\\');
  }
  if (xpath_syntax(cursor)) {
    if (letter >= '1' && letter <= '9') return parse_backref(cursor);
    if (letter == '$' || letter == '^') {
      cursor.position += 2;
      return literal_node(static_cast<unsigned char>(letter));
    }
  }
  RegexCodeSet set;
  bool out_of_memory = false;
  if (letter == 'p' || letter == 'P') {
    if (!read_property(cursor, set, &out_of_memory)) return out_of_memory ? nullptr : fail(cursor);
    return set_node(set);
  }
  bool known = false;
  if (!set.add_escape(letter, &known)) return nullptr;
  cursor.position += 2;
  if (known) return set_node(set);
  int control = control_escape(letter);
  if (control >= 0) return literal_node(static_cast<uint32_t>(control));
  if (is_ascii_alnum(static_cast<unsigned char>(letter))) return fail(cursor);
  return character_node(cursor, static_cast<unsigned char>(letter));
}

SchemaRegexNode *parse_atom(SchemaRegexCursor &cursor) {
  const char c = *cursor.position;
  switch (c) {
    case '(':
      ++cursor.position;
      return parse_group(cursor);
    case '.':
      ++cursor.position;
      return dot_node(cursor);
    case '[':
      ++cursor.position;
      return parse_class(cursor);
    case '\\':
      return parse_escape(cursor);
    case '*':
    case '+':
    case '?':
    case ')':
    case ']':
    case '|':
      return fail(cursor);
    default:
      break;
  }
  if (xpath_syntax(cursor)) {
    if (c == '{' || c == '}') return fail(cursor);
    if (c == '^' || c == '$') {
      ++cursor.position;
      SchemaRegexNode *anchor = new_node(c == '^' ? kRegexLineStart : kRegexLineEnd);
      if (anchor != nullptr && (cursor.options & kRegexMultiLine) != 0) anchor->flags = kRegexNodeMultiLine;
      return anchor;
    }
  }
  return character_node(cursor, next_code_point(cursor));
}

// An atom with at most one quantifier.
SchemaRegexNode *parse_piece(SchemaRegexCursor &cursor) {
  SchemaRegexNode *atom = parse_atom(cursor);
  if (atom == nullptr) return nullptr;
  int32_t min = 1;
  int32_t max = 1;
  bool quantified = true;
  switch (*cursor.position) {
    case '*': min = 0, max = -1, ++cursor.position; break;
    case '+': min = 1, max = -1, ++cursor.position; break;
    case '?': min = 0, max = 1, ++cursor.position; break;
    case '{': quantified = read_brace(cursor, &min, &max); break;
    default: quantified = false; break;
  }
  if (!quantified) {
    if (*cursor.position != '{' || !xpath_syntax(cursor)) return atom;
    node_free(atom);  // a brace that is no quantifier
    return fail(cursor);
  }
  uint32_t flags = 0;
  if (*cursor.position == '?' && xpath_syntax(cursor)) {
    flags = kRegexNodeLazy;
    ++cursor.position;
  }
  const char next = *cursor.position;
  if (next == '*' || next == '+' || next == '?' || (next == '{' && xpath_syntax(cursor))) {
    node_free(atom);
    return fail(cursor);
  }
  if (min == 1 && max == 1) return atom;
  SchemaRegexNode *repeat = new_node(kRegexRepeat);
  if (repeat == nullptr) {
    node_free(atom);
    return nullptr;
  }
  repeat->left = atom;
  repeat->min = min;
  repeat->max = max;
  repeat->flags = flags;
  return repeat;
}

// One branch: pieces up to NUL, `)` or `|`. An empty branch matches the
// empty string: it reads as any character repeated zero times.
SchemaRegexNode *parse_cat(SchemaRegexCursor &cursor) {
  Chain branch(kRegexConcat);
  for (;;) {
    const char c = *cursor.position;
    if (c == '\0' || c == ')' || c == '|') break;
    SchemaRegexNode *piece = parse_piece(cursor);
    if (piece == nullptr || !branch.append(piece)) return nullptr;
  }
  if (branch.root == nullptr) {
    SchemaRegexNode *none = new_node(kRegexAny);
    SchemaRegexNode *empty = none ? new_node(kRegexRepeat) : nullptr;
    if (empty == nullptr) {
      node_free(none);
      return nullptr;
    }
    empty->left = none;
    empty->min = empty->max = 0;
    return empty;
  }
  return branch.release();
}

}  // namespace

SchemaRegexNode *parse_alt(SchemaRegexCursor &cursor) {
  Chain alternatives(kRegexAlternation);
  for (;;) {
    SchemaRegexNode *branch = parse_cat(cursor);
    if (branch == nullptr || !alternatives.append(branch)) return nullptr;
    if (*cursor.position != '|') return alternatives.release();
    ++cursor.position;
  }
}

// Frees in constant stack space: a node with a left subtree is rotated so
// that the subtree moves up; a node without one is freed and its right
// subtree taken next.
void node_free(SchemaRegexNode *node) {
  while (node != nullptr) {
    if (node->left != nullptr) {
      SchemaRegexNode *left = node->left;
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      SchemaRegexNode *right = node->right;
      rt_free(node->ranges);
      rt_free(node);
      node = right;
    }
  }
}

}  // namespace qv
