// The diagnostic pass: expected-pattern states advanced by a simple
// derivative step, and the texts that say what was expected.
#pragma once

#include <cstddef>

#include "schema/relaxng/rng_validate.h"

namespace qv {

struct RngStateCell {
  const RngPattern *pattern;
  RngStateCell *next;
};

// A list of names, at most `kRngMaxNames`, kept in order of arrival.
inline constexpr size_t kRngMaxNames = 32;
struct RngNameList {
  const char *names[kRngMaxNames];
  size_t count = 0;
  size_t limit = 31;

  bool contains(const char *name) const;
  // Adds the name unless present or the list is full.
  void add(const char *name);
};

// Cells of a pattern chain: groups replaced by their children and
// references by their definitions (both to a depth of 8), attributes left
// out. Appended at *tail; returns the new tail.
RngStateCell **rng_cell_push(RngValidateContext &context, RngStateCell **tail, const RngPattern *chain, int depth);
// Advances the state over an element named `name`; true when accepted,
// with the new state in *next.
bool rng_d_state(RngValidateContext &context, RngStateCell *state, const char *name, RngStateCell **next, int depth);
bool rng_nullable_item(const RngValidateContext &context, const RngPattern *pattern, int depth);
bool rng_state_nullable(const RngValidateContext &context, const RngStateCell *state);
void rng_first_names_item(const RngValidateContext &context, const RngPattern *pattern, RngNameList &names,
                          int depth);
void rng_req_names(const RngValidateContext &context, const RngPattern *pattern, RngNameList &names, int depth);
// "the element end-tag", "text" and the names that may come next.
void rng_render_expected(const RngValidateContext &context, const RngStateCell *state, bool mixed, char *out,
                         size_t size);
// "a", or "a", "b" <conjunction> "c", sorted in byte order.
void rng_render_quoted_list(RngNameList &names, const char *conjunction, char *out, size_t size);
// "an integer", "a date", "a string".
void rng_type_phrase(const RngPattern *data, char *out, size_t size);
bool rng_name_in_tree(const RngValidateContext &context, const RngPattern *chain, const char *name, int depth);
const RngPattern *rng_find_element_pattern(const RngValidateContext &context, const RngPattern *chain,
                                           const char *name, int depth);

}  // namespace qv
