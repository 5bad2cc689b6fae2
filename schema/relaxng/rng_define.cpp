// Definitions: adding a new one, and combining one with an earlier
// definition of the same name.
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {
namespace {

// Splices the children of every member of the chain that has the combining
// kind (and children of its own) into the chain in its place, repeatedly
// from the front.
void flatten_same_kind(RngPattern *combined) {
  RngPattern **slot = &combined->first_child;
  while (*slot != nullptr) {
    RngPattern *member = *slot;
    if (member->kind != combined->kind || member->first_child == nullptr) {
      slot = &member->next;
      continue;
    }
    RngPattern *children = member->first_child;
    RngPattern *last = children;
    while (last->next != nullptr) last = last->next;
    last->next = member->next;
    *slot = children;
    member->first_child = nullptr;
    member->next = nullptr;
    rng_pattern_free(member);
  }
}

}  // namespace

// Combines `patterns` into `define` under the combine value `combine`
// ("interleave" or anything else for choice). Takes the chain.
bool rng_combine_into(RngDefine *define, const char *combine, RngPattern *patterns, RngMessage &message) {
  RngPattern *combined = rng_pattern_new(std::strcmp(combine, "interleave") == 0 ? kRngInterleave : kRngChoice);
  if (combined == nullptr) {
    rng_pattern_free(patterns);
    message.set_out_of_memory();
    return false;
  }
  RngPattern **tail = &combined->first_child;
  *tail = define->pattern;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = patterns;
  flatten_same_kind(combined);
  define->pattern = combined;
  return true;
}

bool rng_add_define(RngGrammarDef *grammar, const char *name, const char *combine, RngPattern *patterns,
                    RngMessage &message) {
  for (RngDefine *existing = grammar->definitions; existing != nullptr; existing = existing->next) {
    if (std::strcmp(existing->name, name) != 0) continue;
    if (combine != nullptr) {
      char *copy = rt_strdup(combine);
      if (copy == nullptr) {
        rng_pattern_free(patterns);
        message.set_out_of_memory();
        return false;
      }
      rt_free(existing->combine);
      existing->combine = copy;
    }
    if (existing->combine == nullptr) {
      rng_pattern_free(patterns);
      message.set("define %s: redefined without combine", name);
      return false;
    }
    return rng_combine_into(existing, existing->combine, patterns, message);
  }
  auto *define = static_cast<RngDefine *>(rt_calloc(1, sizeof(RngDefine)));
  bool complete = define != nullptr;
  if (complete) {
    define->name = rng_copy_text(name, &complete);
    define->combine = rng_copy_text(combine, &complete);
  }
  if (!complete) {
    if (define != nullptr) rng_define_list_free(define);
    rng_pattern_free(patterns);
    message.set_out_of_memory();
    return false;
  }
  define->pattern = patterns;
  define->next = grammar->definitions;
  grammar->definitions = define;
  return true;
}

}  // namespace qv
