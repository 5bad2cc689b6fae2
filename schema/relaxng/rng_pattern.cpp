// Pattern records: creation, freeing and deep copies, all without
// recursion (a pattern's children and siblings form a binary tree: first
// child on the left, next sibling on the right).
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/regex/whole_match.h"
#include "schema/relaxng/rng_model.h"

namespace qv {

// Creates, frees, copies and looks up the records of a grammar. Records start out zeroed, so their
// links and strings are null until filled, and a half-built tree can be freed by the same code as
// a finished one. A pattern owns its strings, its compiled regex and the records linked to it,
// while the grammar's index only borrows definitions from the list. Lookups use that sorted index
// once it exists and walk the list until then.
RngPattern *rng_pattern_new(int32_t kind) {
  auto *pattern = static_cast<RngPattern *>(rt_calloc(1, sizeof(RngPattern)));
  if (pattern != nullptr) pattern->kind = kind;
  return pattern;
}

namespace {

// Leaves the record and its two links alone, so the caller must deal with first_child and next
// itself.
void free_fields(RngPattern *pattern) {
  rt_free(pattern->name);
  rt_free(pattern->ns);
  rt_free(pattern->type);
  rt_free(pattern->datatype_library);
  rt_free(pattern->text);
  regex_whole_free(pattern->regex);
}

// Copies the fields of `from` into a fresh record without links; null when
// memory runs out.
RngPattern *copy_record(const RngPattern *from) {
  RngPattern *copy = rng_pattern_new(from->kind);
  if (copy == nullptr) return nullptr;
  copy->any_name = from->any_name;
  char *const *sources[] = {&from->name, &from->ns, &from->type, &from->datatype_library, &from->text};
  // Both arrays name the fields in the same order, and the loop bound of 5 is their length. A new
  // owned string has to go into both arrays, the bound and free_fields.
  char **targets[] = {&copy->name, &copy->ns, &copy->type, &copy->datatype_library, &copy->text};
  bool complete = true;
  for (size_t i = 0; i < 5; ++i) {
    if (*sources[i] == nullptr) continue;
    *targets[i] = rt_strdup(*sources[i]);
    complete = complete && *targets[i] != nullptr;
  }
  // The regex has one owner, so the copy compiles its own from the text; sharing the pointer would
  // free it twice.
  if (complete && from->regex != nullptr) {
    bool out_of_memory = false;
    copy->regex = regex_whole_compile(from->text, &out_of_memory);
    complete = !out_of_memory;
  }
  if (!complete) {
    free_fields(copy);
    rt_free(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

void rng_pattern_free(RngPattern *pattern) {
  while (pattern != nullptr) {
    if (pattern->first_child != nullptr) {
      // Rotate: the first child takes the pattern's place, the pattern
      // becomes the last sibling of the child's own subtree chain.
      RngPattern *child = pattern->first_child;
      // For P with children A and B, P keeps B as first child and A points on to P. A is freed, P
      // then rotates with B in the same way, and P itself goes once it has no child left.
      pattern->first_child = child->next;
      child->next = pattern;
      pattern = child;
    } else {
      RngPattern *next = pattern->next;
      free_fields(pattern);
      rt_free(pattern);
      pattern = next;
    }
  }
}

RngPattern *rng_pattern_deep_copy(const RngPattern *pattern) {
  struct Pending {
    const RngPattern *from;
    RngPattern **slot;
  };
  RngPattern *root = nullptr;
  GrowableArray<Pending, 32> pending;
  if (pattern != nullptr && !pending.push(Pending{pattern, &root})) return nullptr;
  while (!pending.empty()) {
    // Taken by value, because the pushes below may overwrite or move its place in the array.
    Pending item = pending.back();
    pending.pop();
    RngPattern *copy = copy_record(item.from);
    if (copy == nullptr) {
      rng_pattern_free(root);
      return nullptr;
    }
    *item.slot = copy;
    // The slots point into the copied records, not into the array, so they stay valid when it
    // grows. Links not yet filled are null, which lets the partial tree be freed from root.
    if ((item.from->next != nullptr && !pending.push(Pending{item.from->next, &copy->next})) ||
        (item.from->first_child != nullptr && !pending.push(Pending{item.from->first_child, &copy->first_child}))) {
      rng_pattern_free(root);
      return nullptr;
    }
  }
  return root;
}

void rng_define_list_free(RngDefine *definitions) {
  while (definitions != nullptr) {
    RngDefine *next = definitions->next;
    rt_free(definitions->name);
    rt_free(definitions->combine);
    rng_pattern_free(definitions->pattern);
    rt_free(definitions);
    definitions = next;
  }
}

void rng_grammar_free(RngGrammarDef *grammar) {
  if (grammar == nullptr) return;
  rng_define_list_free(grammar->definitions);
  // The entries are borrowed from the definitions list, so only the array is freed.
  rt_free(grammar->index);
  rng_pattern_free(grammar->start);
  rt_free(grammar->ns);
  rt_free(grammar->datatype_library);
  rt_free(grammar);
}

const RngDefine *rng_find_define(const RngDefine *definitions, const char *name) {
  if (name == nullptr) return nullptr;
  for (; definitions != nullptr; definitions = definitions->next) {
    if (std::strcmp(definitions->name, name) == 0) return definitions;
  }
  return nullptr;
}

const char *rng_error_kind_name(int32_t code) {
  static constexpr const char *kNames[] = {
      "invalid",           "not-allowed-anywhere", "not-allowed-here",   "not-allowed-yet",    "incomplete",
      "missing-required-attr", "attr-not-allowed",  "attr-value-invalid", "char-content-invalid",
  };
  // Codes index the table directly, so its order must follow RngErrorKind; a code of 9 or -1 reads
  // as "invalid".
  if (code < 0 || code > 8) return kNames[0];
  return kNames[code];
}

bool rng_index_definitions(RngGrammarDef *grammar) {
  uint64_t count = 0;
  for (const RngDefine *d = grammar->definitions; d != nullptr; d = d->next) ++count;
  // Room for at least one entry keeps a null result meaning failure alone, even without
  // definitions.
  auto **index = static_cast<RngDefine **>(rt_alloc((count != 0 ? count : 1) * sizeof(RngDefine *)));
  if (index == nullptr) return false;
  uint64_t i = 0;
  for (RngDefine *d = grammar->definitions; d != nullptr; d = d->next) index[i++] = d;
  std::sort(index, index + count,
            [](const RngDefine *a, const RngDefine *b) { return std::strcmp(a->name, b->name) < 0; });
  // The old index goes only after the new one is built, so a failed allocation leaves it usable.
  rt_free(grammar->index);
  grammar->index = index;
  grammar->index_count = count;
  return true;
}

const RngDefine *rng_grammar_find(const RngGrammarDef *grammar, const char *name) {
  if (name == nullptr || grammar == nullptr) return nullptr;
  if (grammar->index == nullptr) return rng_find_define(grammar->definitions, name);
  RngDefine *const *begin = grammar->index;
  RngDefine *const *end = begin + grammar->index_count;
  // The search stops at the first name not less than the key, which may be a different one: with
  // "a" and "c" indexed, "b" lands on "c", and the comparison below turns that into null.
  RngDefine *const *found = std::lower_bound(begin, end, name, [](const RngDefine *d, const char *key) {
    return std::strcmp(d->name, key) < 0;
  });
  return found != end && std::strcmp((*found)->name, name) == 0 ? *found : nullptr;
}

}  // namespace qv
