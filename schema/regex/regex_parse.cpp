// Reading patterns into node trees. Branches and pieces are read in loops
// and chained to the right through a tail pointer, so the depth of the
// machine stack does not grow with the pattern's length; only groups nest
// calls, and at most 32 groups may be open at once.
#include <cstring>

#include "core/alloc.h"
#include "schema/growable_array.h"
#include "schema/regex/regex_byte_sets.h"
#include "schema/regex/schema_regex.h"

namespace qv {
namespace {

constexpr int32_t kMaxOpenGroups = 32;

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

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }

// The set of a class escape letter (c d i s w, or its upper-case
// complement), or null when `letter` is none of them.
const RegexByteSet *class_escape(char letter, bool *complement) {
  *complement = is_upper_ascii(letter);
  return regex_escape_set(lower_ascii(letter));
}

int control_escape(char letter) {
  switch (letter) {
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    default: return -1;
  }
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

// Reads `{n}`, `{n,}` or `{n,m}` at the cursor (which stands on `{`).
// False, with the cursor unmoved, when the brace is no quantifier.
bool read_brace(SchemaRegexCursor &cursor, int32_t *min, int32_t *max) {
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

struct ClassLevel {
  uint8_t set[32];
  bool negate;
};

// Adds one class item at the cursor; false on a syntax error.
bool read_class_item(SchemaRegexCursor &cursor, uint8_t *set) {
  const char *p = cursor.position;
  if (*p != '\\') {
    auto first = static_cast<unsigned char>(p[0]);
    if (p[1] == '-' && p[2] != ']' && p[2] != '\0' && p[2] != '[') {
      auto last = static_cast<unsigned char>(p[2]);
      for (unsigned b = first; b <= last; ++b) regex_set_add(set, static_cast<unsigned char>(b));
      cursor.position = p + 3;
    } else {
      regex_set_add(set, first);
      cursor.position = p + 1;
    }
    return true;
  }
  char letter = p[1];
  if (letter == '\0') return false;
  bool complement = false;
  if (const RegexByteSet *escape = class_escape(letter, &complement)) {
    regex_set_merge(set, escape->bits, complement);
    cursor.position = p + 2;
    return true;
  }
  if (letter == 'p') {
    if (p[2] != '{') return false;
    const char *name = p + 3;
    const char *close = std::strchr(name, '}');
    if (close == nullptr) return false;
    const RegexByteSet *block = regex_block_set(name, static_cast<unsigned long>(close - name));
    if (block == nullptr) return false;
    regex_set_merge(set, block->bits, false);
    cursor.position = close + 1;
    return true;
  }
  int control = control_escape(letter);
  regex_set_add(set, static_cast<unsigned char>(control >= 0 ? control : letter));
  cursor.position = p + 2;
  return true;
}

// Reads a character class after its `[`. A subtraction `-[...]` must be the
// last item of its class, so nested subtractions form a chain that is read
// in a loop and folded from the innermost class outwards.
SchemaRegexNode *parse_class(SchemaRegexCursor &cursor) {
  GrowableArray<ClassLevel, 4> levels;
  bool open_level = true;
  bool first_item = true;
  for (;;) {
    if (open_level) {
      ClassLevel level{};
      if (*cursor.position == '^') {
        level.negate = true;
        ++cursor.position;
      }
      if (!levels.push(level)) return nullptr;
      if (*cursor.position == ']') {  // a leading ] is a member
        regex_set_add(levels.back().set, ']');
        ++cursor.position;
        first_item = false;
      } else {
        first_item = true;
      }
      open_level = false;
    }
    const char c = *cursor.position;
    if (c == '\0') return fail(cursor);
    if (c == '-' && cursor.position[1] == '[' && !first_item) {
      cursor.position += 2;
      open_level = true;
      continue;
    }
    if (c != ']') {
      if (!read_class_item(cursor, levels.back().set)) return fail(cursor);
      first_item = false;
      continue;
    }
    ++cursor.position;
    // The class closed: fold it into the one it is subtracted from, which
    // must close right after it.
    while (levels.size() > 1) {
      ClassLevel inner = levels.back();
      levels.pop();
      uint8_t *outer = levels.back().set;
      for (int i = 0; i < 32; ++i) {
        auto matched = static_cast<uint8_t>(inner.negate ? ~inner.set[i] : inner.set[i]);
        outer[i] = static_cast<uint8_t>(outer[i] & ~matched);
      }
      if (*cursor.position != ']') return fail(cursor);
      ++cursor.position;
    }
    SchemaRegexNode *node = new_node(kRegexClass);
    if (node == nullptr) return nullptr;
    std::memcpy(node->set, levels[0].set, sizeof node->set);
    node->negate = levels[0].negate ? 1 : 0;
    return node;
  }
}

SchemaRegexNode *class_node(const uint8_t *bits, bool complement) {
  SchemaRegexNode *node = new_node(kRegexClass);
  if (node != nullptr) regex_set_merge(node->set, bits, complement);
  return node;
}

SchemaRegexNode *literal_node(unsigned char byte) {
  SchemaRegexNode *node = new_node(kRegexLiteral);
  if (node != nullptr) node->literal = byte;
  return node;
}

SchemaRegexNode *parse_escape(SchemaRegexCursor &cursor) {
  const char letter = cursor.position[1];
  if (letter == '\0') {  // a trailing backslash stands for itself
    ++cursor.position;
    return literal_node('\\');
  }
  cursor.position += 2;
  bool complement = false;
  if (const RegexByteSet *escape = class_escape(letter, &complement)) return class_node(escape->bits, complement);
  int control = control_escape(letter);
  if (control >= 0) return literal_node(static_cast<unsigned char>(control));
  if (is_ascii_alnum(static_cast<unsigned char>(letter))) return fail(cursor);
  return literal_node(static_cast<unsigned char>(letter));
}

SchemaRegexNode *parse_atom(SchemaRegexCursor &cursor) {
  const char c = *cursor.position;
  switch (c) {
    case '(': {
      if (cursor.open_groups >= kMaxOpenGroups) return fail(cursor);
      ++cursor.position;
      ++cursor.open_groups;
      SchemaRegexNode *inner = parse_alt(cursor);
      --cursor.open_groups;
      if (inner == nullptr) return nullptr;
      if (*cursor.position != ')') {
        node_free(inner);
        return fail(cursor);
      }
      ++cursor.position;
      return inner;
    }
    case '.':
      ++cursor.position;
      return new_node(kRegexAny);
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
      ++cursor.position;
      return literal_node(static_cast<unsigned char>(c));
  }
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
  if (!quantified) return atom;
  const char next = *cursor.position;
  if (next == '*' || next == '+' || next == '?') {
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
      rt_free(node);
      node = right;
    }
  }
}

}  // namespace qv
