// Variable references in Schematron expressions: replacing them with the
// values of a table, finding those that stay undefined, quoting text as a
// string literal and putting "//" before the branches of a union.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/schematron/sch_model.h"

namespace {

// Letters and digits of ASCII and every byte from 0x80 on (the bytes of
// non-ASCII UTF-8 characters), independent of the process locale.
bool is_alnum_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool is_name_byte(unsigned char c) { return is_alnum_byte(c) || c == '-' || c == '.' || c == '_'; }

// A text buffer on the runtime allocation layer that doubles when full and
// remembers whether it ever failed to grow.
struct TextBuilder {
  char *data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool failed = false;

  explicit TextBuilder(size_t initial) {
    data = static_cast<char *>(qv::rt_alloc(initial + 1));
    capacity = initial;
    failed = data == nullptr;
  }
  ~TextBuilder() { qv::rt_free(data); }
  TextBuilder(const TextBuilder &) = delete;
  TextBuilder &operator=(const TextBuilder &) = delete;

  void add(const char *bytes, size_t count) {
    if (failed) return;
    if (length + count > capacity) {
      size_t grown = capacity * 2;
      while (grown < length + count) grown *= 2;
      auto *block = static_cast<char *>(qv::rt_realloc(data, grown + 1));
      if (block == nullptr) {
        failed = true;
        return;
      }
      data = block;
      capacity = grown;
    }
    std::memcpy(data + length, bytes, count);
    length += count;
  }
  void add(char c) { add(&c, 1); }
  void add(const char *text) { add(text, std::strlen(text)); }
  // Hands the text over; NULL when any growth failed.
  char *take() {
    if (failed) return nullptr;
    data[length] = '\0';
    char *text = data;
    data = nullptr;
    return text;
  }
};

const SchematronLet *find_entry(const SchematronLet *table, uint64_t count, const char *name, size_t length) {
  for (uint64_t i = 0; i < count; ++i) {
    const char *entry = table[i].name;
    if (entry != nullptr && std::strncmp(entry, name, length) == 0 && entry[length] == '\0') return &table[i];
  }
  return nullptr;
}

// Copies `text[0, length)` into the builder with each reference replaced.
void substitute_into(TextBuilder &out, const char *text, size_t length, const SchematronLet *table, uint64_t count) {
  char quote = 0;
  size_t i = 0;
  while (i < length) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
    if (c != '$') {
      out.add(c);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < length && is_name_byte(static_cast<unsigned char>(text[end]))) ++end;
    const SchematronLet *entry = find_entry(table, count, text + i + 1, end - i - 1);
    // A name may be followed by a full stop or hyphen that ends a sentence
    // of a message ("has no $child."): without an entry for the whole run,
    // the run without its trailing stops and hyphens.
    for (size_t shorter = end; entry == nullptr && shorter > i + 2 &&
                               (text[shorter - 1] == '.' || text[shorter - 1] == '-');) {
      --shorter;
      entry = find_entry(table, count, text + i + 1, shorter - i - 1);
      if (entry != nullptr) end = shorter;
    }
    if (entry == nullptr || entry->value == nullptr || entry->value[0] == '\0') {
      out.add(c);
      ++i;
      continue;
    }
    // A variable's value is one operand: in parentheses, so that operators
    // around the reference do not bind into it. Inside a string literal the
    // value is text and goes in as it stands, as do the values of abstract
    // pattern parameters, which are macro text by design.
    const bool bracket = quote == 0 && entry->macro == 0;
    if (bracket) out.add('(');
    out.add(entry->value);
    if (bracket) out.add(')');
    i = end;
  }
}

// End of the top-level branch that starts at `start`: the offset of the
// next '|' outside literals and brackets (not one of "||"), else the length.
size_t branch_end(const char *text, size_t start, size_t length) {
  char quote = 0;
  long depth = 0;
  for (size_t i = start; i < length; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        break;
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      case '|':
        if (i + 1 < length && text[i + 1] == '|') {
          ++i;
        } else if (depth == 0) {
          return i;
        }
        break;
      default:
        break;
    }
  }
  return length;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The variable whose reference opens the branch [first, end), when it has a
// value and is not an abstract pattern's parameter; NULL otherwise.
const SchematronLet *leading_variable(const char *text, size_t first, size_t end, const SchematronLet *table,
                                      uint64_t count) {
  if (first >= end || text[first] != '$') return nullptr;
  size_t name_end = first + 1;
  while (name_end < end && is_name_byte(static_cast<unsigned char>(text[name_end]))) ++name_end;
  const SchematronLet *entry = find_entry(table, count, text + first + 1, name_end - first - 1);
  if (entry == nullptr || entry->value == nullptr || entry->value[0] == '\0' || entry->macro != 0) return nullptr;
  return entry;
}

}  // namespace

namespace qv {

char *sch_substitute_typed(const char *text, const SchematronLet *table, uint64_t count) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  TextBuilder out(length + 64);
  substitute_into(out, text, length, table, count);
  return out.take();
}

char *sch_substitute_parameters(const char *text, const SchematronLet *table, uint64_t count) {
  if (text == nullptr) return nullptr;
  GrowableArray<SchematronLet, 16> parameters;
  for (uint64_t i = 0; i < count; ++i)
    if (table[i].macro != 0 && !parameters.push(table[i])) return nullptr;
  return sch_substitute_typed(text, parameters.data(), parameters.size());
}

bool sch_has_undefined_reference(const char *text) {
  char quote = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (quote != 0) {
      if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"') {
      quote = *p;
    } else if (*p == '$') {
      const auto next = static_cast<unsigned char>(p[1]);
      if (is_alnum_byte(next) || next == '_') return true;
    }
  }
  return false;
}

char *sch_quote_literal(const char *text) {
  const size_t length = std::strlen(text);
  TextBuilder out(length + 8);
  out.add('\'');
  for (const char *p = text; *p != '\0'; ++p) {
    out.add(*p);
    if (*p == '\'') out.add('\'');
  }
  out.add('\'');
  return out.take();
}

char *sch_prefix_branches(const char *written, const SchematronLet *table, uint64_t count) {
  if (written == nullptr) return nullptr;
  const size_t length = std::strlen(written);
  TextBuilder out(length + 64);
  size_t start = 0;
  for (;;) {
    const size_t end = branch_end(written, start, length);
    size_t first = start;
    while (first < end && is_space(written[first])) ++first;
    out.add(written + start, first - start);
    const SchematronLet *head = leading_variable(written, first, end, table, count);
    if (head != nullptr) {
      // "//" before a variable's value, as one operand: the value evaluated
      // at every node of the document, the results in document order.
      size_t rest = first + 1;
      while (rest < end && is_name_byte(static_cast<unsigned char>(written[rest]))) ++rest;
      out.add("(/descendant-or-self::node() ! (");
      out.add(head->value);
      out.add("))");
      size_t tail = rest;
      while (tail < end && is_space(written[tail])) ++tail;
      if (tail == end) out.add("/.");
      substitute_into(out, written + rest, end - rest, table, count);
    } else {
      // An empty branch is left as it is, so the text stays as broken as written.
      if (first < end && written[first] != '/' && written[first] != '(') out.add("//");
      substitute_into(out, written + first, end - first, table, count);
    }
    if (end == length) break;
    out.add('|');
    start = end + 1;
  }
  return out.take();
}

}  // namespace qv
