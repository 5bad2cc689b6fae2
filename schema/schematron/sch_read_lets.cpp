// Reading the schema-scope variables (with the serialized element content
// of those declared by content) and the key declarations.
#include <cstring>

#include "schema/schematron/sch_reader.h"

namespace {

// The element children of `let`, serialized one after the other inside a
// wrapper element, so that the text parses back as one document whatever
// their number; NULL when it has none or memory runs out.
char *element_content(QuorvelElement *let) {
  // Besides answering the empty case, this guarantees one pass of the loop below, which is what
  // makes room for the closing tag. Text lying between the child elements is not included.
  if (quorvel_element_first_child_any(let) == nullptr) return nullptr;
  static constexpr char kOpen[] = "<fragment>";
  static constexpr char kClose[] = "</fragment>";
  auto *joined = static_cast<char *>(qv::rt_alloc(sizeof kOpen));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, kOpen, sizeof kOpen);
  // Counts the text without its terminator: the opening tag has 10 characters in 11 bytes.
  size_t length = sizeof kOpen - 1;
  for (QuorvelElement *c = quorvel_element_first_child_any(let); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    char *part = quorvel_element_serialize(c, nullptr);
    const size_t part_length = part != nullptr ? std::strlen(part) : 0;
    // Each growth reserves the closing tag and its terminator too, so the copy after the loop
    // needs no growth. For a single child "<a/>" that is 10 + 4 + 12 = 26 bytes, exactly the
    // finished text.
    auto *grown = part != nullptr ? static_cast<char *>(qv::rt_realloc(joined, length + part_length + sizeof kClose))
                                  : nullptr;
    // A failed growth leaves the old block allocated, so it is released here. The serialized part
    // goes back through quorvel_free_string, the joined text through rt_free.
    if (grown == nullptr) {
      quorvel_free_string(part);
      qv::rt_free(joined);
      return nullptr;
    }
    std::memcpy(grown + length, part, part_length + 1);
    length += part_length;
    joined = grown;
    quorvel_free_string(part);
  }
  std::memcpy(joined + length, kClose, sizeof kClose);
  return joined;
}

bool declared_before(const QuorvelSchematron *schema, const char *name) {
  for (uint64_t i = 0; i < schema->variable_count; ++i)
    if (std::strcmp(schema->variables[i].name, name) == 0) return true;
  return false;
}

}  // namespace

namespace qv {

void sch_read_schema_lets(SchReader &reader) {
  QuorvelSchematron *schema = reader.schema;
  for (QuorvelElement *let = quorvel_element_first_child_any(reader.root); let != nullptr && !reader.failed;
       let = quorvel_element_next_sibling_any(let)) {
    if (!sch_named(let, "let")) continue;
    const char *name = sch_attribute(let, "name");
    if (name == nullptr) continue;
    const char *written = sch_attribute(let, "value");
    char *value = nullptr;
    if (written != nullptr) {
      // The table holds only the variables kept so far, so a let sees those declared above it:
      // after a = 1, the value "$a + 1" is stored as "(1) + 1". A reference to a later one stays
      // as written.
      value = sch_substitute_typed(written, schema->variables, schema->variable_count);
    } else {
      // Without text the variable still stands for its elements, if any.
      const char *text = sch_text(let);
      if (text[0] == '\0' && quorvel_element_first_child_any(let) == nullptr) continue;
      // Content is a string, not an expression: the text it's becomes 'it''s'.
      value = sch_quote_literal(text);
    }
    if (declared_before(schema, name)) {
      rt_free(value);
      sch_fail(reader, "variable '%s' multiply defined in schema scope", name);
      return;
    }
    char *name_copy = rt_strdup(name);
    // The fragment slot goes with its variable: both are kept or neither.
    char *fragment = written == nullptr ? element_content(let) : nullptr;
    // A NULL fragment is normal for a let with a value attribute or without child elements;
    // otherwise it means memory ran out. The slot is appended last, once the other parts are known
    // to be there.
    bool kept = value != nullptr && name_copy != nullptr &&
                (written != nullptr || quorvel_element_first_child_any(let) == nullptr || fragment != nullptr) &&
                sch_append(schema->fragments, schema->fragment_count, fragment);
    if (kept && !sch_append(schema->variables, schema->variable_count, SchematronLet{name_copy, value, 0})) {
      // Takes the slot back so that fragments[i] keeps belonging to variables[i]. Pattern
      // variables join the table later without a slot, so the fragments cover only its front part.
      --schema->fragment_count;
      kept = false;
    }
    // The arrays own the three texts only once both appends have succeeded; until then they are
    // released here. The let is then left out without failing the schema.
    if (!kept) {
      rt_free(value);
      rt_free(name_copy);
      rt_free(fragment);
    }
  }
}

// Uses no variable table: references in match and use stay as written. Incomplete keys are passed
// over and do not fail the schema.
void sch_read_keys(SchReader &reader) {
  QuorvelSchematron *schema = reader.schema;
  for (QuorvelElement *key = quorvel_element_first_child_any(reader.root); key != nullptr;
       key = quorvel_element_next_sibling_any(key)) {
    if (!sch_named(key, "key")) continue;
    const char *name = sch_attribute(key, "name");
    const char *match = sch_attribute(key, "match");
    if (name == nullptr || match == nullptr) continue;
    const char *use = sch_attribute(key, "use");
    char *use_copy = nullptr;
    if (use != nullptr) {
      use_copy = rt_strdup(use);
    } else {
      const char *text = sch_text(key);
      if (text[0] == '\0') continue;
      use_copy = sch_quote_literal(text);
    }
    // Prefixing lets match find nodes at any depth: "item|/order" becomes "//item|/order".
    SchematronKey record{rt_strdup(name), sch_prefix_branches(match, nullptr, 0), use_copy};
    // A key is stored with all three texts or not at all.
    if (record.name == nullptr || record.match == nullptr || record.use == nullptr ||
        !sch_append(schema->keys, schema->key_count, record)) {
      rt_free(record.name);
      rt_free(record.match);
      rt_free(record.use);
    }
  }
}

}  // namespace qv
