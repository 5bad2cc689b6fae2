// Unique Element Type Declaration, No Duplicate Types, ID Attribute
// Default, One ID per Element Type, Notation Attributes, One Notation Per
// Element Type, No Notation on Empty Element, Attribute Default Legal and
// Notation Declared (XML 1.0 sections 3.2, 3.2.2, 3.3.1, 3.3.2, 4.2.2).
#include "parser/dtd/dtd_declaration_checks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_value_rules.h"

using namespace qv::dtd;

namespace {

// Checks the declarations of a DTD against each other once they are in its tables: elements first,
// then attributes, then entities, stopping at the first check that returns false. A violation goes
// through one helper that writes the message and names the element, while running out of memory
// sets a separate flag and leaves the message alone. Two heap arrays, one of names and one of
// attribute declarations, are sorted so that duplicates become neighbours. They hold views and
// pointers into the DTD, which must outlive the check; the destructor frees the arrays alone.
struct DeclarationChecker {
  // The first four members are filled by position in dtd_check_declarations, so their order
  // matters.
  const QuorvelDtd *dtd;
  char *message;
  size_t size;
  const char **element;
  // Declarations of type ID or NOTATION, gathered to compare per element.
  const DtdAttributeDeclaration **special = nullptr;
  size_t special_count = 0;
  size_t special_capacity = 0;
  bool *out_of_memory = nullptr;
  // The names of one mixed content model, sorted to find a repeated one.
  std::string_view *names = nullptr;
  size_t names_capacity = 0;

  ~DeclarationChecker() {
    qv::rt_free(special);
    qv::rt_free(names);
  }

  bool no_memory() {
    *out_of_memory = true;
    return false;
  }

  // The format attribute counts the implicit this as argument 1, hence 3 and 4. Returning false
  // lets a check end with return fail(...); the element name is kept as a pointer, not copied.
  __attribute__((format(printf, 3, 4))) bool fail(const char *element_name, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
    *element = element_name;
    return false;
  }

  // Element types named more than once in a mixed content model: the
  // names sorted, a repeat stands beside its twin.
  bool check_mixed(const DtdElementDeclaration *d) {
    if (d->content_kind != kDtdContentMixed || !d->content_model) return true;
    // For "(#PCDATA | b | i | b)*" the list is the text between the outer parentheses. Its three
    // bars give room for 4 names, and b, i, b sort to b, b, i, so the comparison fails at i = 1.
    std::string_view model(d->content_model);
    const size_t open = model.find('('), close = model.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return true;
    const std::string_view list = model.substr(open + 1, close - open - 1);
    const size_t most = static_cast<size_t>(std::count(list.begin(), list.end(), '|')) + 1;
    // The array is kept from one model to the next and grows only when a model has more items than
    // it can hold.
    if (most > names_capacity) {
      auto *bigger = static_cast<std::string_view *>(qv::rt_realloc(names, most * sizeof(std::string_view)));
      if (!bigger) return no_memory();
      names = bigger;
      names_capacity = most;
    }
    size_t count = 0;
    each_listed(list, [&](std::string_view name, std::string_view) {
      if (name != "#PCDATA") names[count++] = name;
      return true;
    });
    std::sort(names, names + count);
    for (size_t i = 1; i < count; ++i) {
      if (names[i] != names[i - 1]) continue;
      return fail(d->name, "No Duplicate Types: '%.*s' appears more than once in the mixed content of '%s'",
                  static_cast<int>(names[i].size() > 127 ? 127 : names[i].size()), names[i].data(), d->name);
    }
    return true;
  }

  bool check_elements() {
    // add_named refuses a second record under a taken name, so the element table cannot show a
    // repeat; this field has to tell of it.
    if (dtd->repeated_element)
      return fail(dtd->repeated_element, "Unique Element Type Declaration: element '%s' is declared more than once",
                  dtd->repeated_element);
    if (!dtd->elements) return true;
    for (uint64_t b = 0; b < dtd->elements->bucket_count; ++b)
      for (PoolHashEntry *entry = dtd->elements->buckets[b]; entry; entry = entry->next)
        if (!check_mixed(static_cast<const DtdElementDeclaration *>(entry->value))) return false;
    return true;
  }

  bool check_default(const DtdAttributeDeclaration *d) {
    const bool is_id = d->type && std::strcmp(d->type, "ID") == 0;
    if (is_id && d->default_kind != kDtdDefaultRequired && d->default_kind != kDtdDefaultImplied)
      return fail(d->element_name, "ID Attribute Default: ID attribute '%s' of element '%s' is neither #IMPLIED nor #REQUIRED",
                  d->attribute_name, d->element_name);
    if (d->default_value && !value_fits_type(d, d->default_value))
      return fail(d->element_name, "Attribute Default Legal: default '%s' of attribute '%s' of element '%s' does not fit its type",
                  d->default_value, d->attribute_name, d->element_name);
    return true;
  }

  // Calls f(name) for each name of a list written "a | b | c"; stops at
  // the first false.
  template <typename F>
  static bool each_listed(std::string_view list, F f) {
    // With "a | b" the bar at 2 yields a and start 3. No further bar is found, so bar becomes 5,
    // yields b, and start 6 ends the loop. Blank items are skipped.
    for (size_t start = 0; start <= list.size();) {
      size_t bar = list.find('|', start);
      if (bar == std::string_view::npos) bar = list.size();
      const std::string_view name = trim_value(list.substr(start, bar - start));
      start = bar + 1;
      // After the last item start is one past the size, where substr would throw, so it is clamped
      // and the rest is empty.
      if (!name.empty() && !f(name, list.substr(start > list.size() ? list.size() : start))) return false;
    }
    return true;
  }

  // d->allowed must not be null, which check_attributes tests first. For an undeclared name the
  // false from fail stops the walk, so the message is already written when declared is false.
  bool check_notation_type(const DtdAttributeDeclaration *d) {
    const bool declared = each_listed(d->allowed, [&](std::string_view name, std::string_view) {
      if (dtd_lookup_notation(dtd, name)) return true;
      return fail(d->element_name, "Notation Attributes: notation '%.*s' of attribute '%s' is not declared",
                  static_cast<int>(name.size() > 127 ? 127 : name.size()), name.data(), d->attribute_name);
    });
    if (!declared) return false;
    const DtdElementDeclaration *owner = dtd_lookup_element(dtd, d->element_name);
    // An element type with attributes but no declaration of its own passes this test.
    if (owner && owner->content_kind == kDtdContentEmpty)
      return fail(d->element_name, "No Notation on Empty Element: element '%s' is declared EMPTY", d->element_name);
    return true;
  }

  bool check_attributes() {
    if (!dtd->attributes) return true;
    for (uint64_t b = 0; b < dtd->attributes->bucket_count; ++b)
      for (PoolHashEntry *entry = dtd->attributes->buckets[b]; entry; entry = entry->next)
        for (auto *d = static_cast<const DtdAttributeDeclaration *>(entry->value); d; d = d->same_key) {
          // The sort below calls strcmp on both names and the type, so a record lacking a name is
          // left out here, and one without a type by the test before gathering.
          if (!d->element_name || !d->attribute_name) continue;
          if (!check_default(d)) return false;
          const bool notation = d->type && std::strcmp(d->type, "NOTATION") == 0 && d->allowed;
          if (notation && !check_notation_type(d)) return false;
          if (!notation && !(d->type && std::strcmp(d->type, "ID") == 0)) continue;
          // Capacity goes 16, 32, 64. The old array stays in special until the reallocation
          // succeeds, so the destructor still frees it after a failure.
          if (special_count == special_capacity) {
            const size_t grown = special_capacity ? special_capacity * 2 : 16;
            auto *bigger = static_cast<const DtdAttributeDeclaration **>(
                qv::rt_realloc(special, grown * sizeof(const DtdAttributeDeclaration *)));
            if (!bigger) return no_memory();
            special = bigger;
            special_capacity = grown;
          }
          special[special_count++] = d;
        }
    // At most one attribute of type ID, and one of type NOTATION, per
    // element type: sorted by element and type, two of one kind stand
    // side by side.
    std::sort(special, special + special_count, [](const DtdAttributeDeclaration *a, const DtdAttributeDeclaration *b) {
      const int by_element = std::strcmp(a->element_name, b->element_name);
      if (by_element != 0) return by_element < 0;
      const int by_type = std::strcmp(a->type, b->type);
      // The attribute name breaks ties, so the pair reported does not hang on bucket order: ID
      // attributes y and x are named as x and y.
      return by_type != 0 ? by_type < 0 : std::strcmp(a->attribute_name, b->attribute_name) < 0;
    });
    for (size_t i = 1; i < special_count; ++i) {
      const DtdAttributeDeclaration *a = special[i - 1], *b = special[i];
      if (std::strcmp(a->type, b->type) != 0 || std::strcmp(a->element_name, b->element_name) != 0) continue;
      return fail(a->element_name, "One %s per Element Type: element '%s' has attributes '%s' and '%s' of type %s",
                  a->type, a->element_name, a->attribute_name, b->attribute_name, a->type);
    }
    return true;
  }

  bool check_entities() {
    if (!dtd->entities) return true;
    for (uint64_t b = 0; b < dtd->entities->bucket_count; ++b)
      for (PoolHashEntry *entry = dtd->entities->buckets[b]; entry; entry = entry->next) {
        const auto *e = static_cast<const DtdEntityDeclaration *>(entry->value);
        // An entity belongs to no element type, so a violation here reports a null element.
        if (e && e->notation && !dtd_lookup_notation(dtd, e->notation))
          return fail(nullptr, "Notation Declared: notation '%s' of entity '%s' is not declared", e->notation,
                      e->name);
      }
    return true;
  }
};

}  // namespace

bool dtd_check_declarations(const QuorvelDtd *dtd, char *message, size_t size, const char **element,
                            bool *out_of_memory) {
  DeclarationChecker checker{dtd, message, size, element};
  // The flag is written only when memory runs out, so the caller must clear it beforehand to tell
  // that case from a violation.
  checker.out_of_memory = out_of_memory;
  *element = nullptr;
  return checker.check_elements() && checker.check_attributes() && checker.check_entities();
}
