// States of the diagnostic pass: the derivative step over child element
// names, nullability, and the names that may start or are required by a
// pattern. Every walk is bounded in depth, so grammars whose references
// cycle without an element still end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "schema/relaxng/rng_diagnose.h"

namespace qv {
namespace {

// Groups and references nested up to this depth are spliced into a state as separate cells; deeper
// ones stay whole in one cell and are opened only when a name is stepped through them.
constexpr int kCellDepth = 8;
constexpr int kMaxWalkDepth = 64;
// Derivative steps nest this deep at most (references included).
constexpr int kMaxStepDepth = kRngMaxReferenceDepth;

// Cells live in the context's scratch memory and none is freed here. Null means the allocation
// failed, and each caller must check for it.
RngStateCell *new_cell(RngValidateContext &context, const RngPattern *pattern, RngStateCell *next) {
  auto *cell = static_cast<RngStateCell *>(rng_scratch_alloc(context, sizeof(RngStateCell)));
  if (cell != nullptr) {
    cell->pattern = pattern;
    cell->next = next;
  }
  return cell;
}

// A derived pattern of `kind` without children yet.
RngPattern *derived(RngValidateContext &context, int32_t kind) {
  // Only the kind is set below, so a derived pattern relies on rng_scratch_alloc handing out
  // zeroed memory for its null child and sibling links.
  auto *pattern = static_cast<RngPattern *>(rng_scratch_alloc(context, sizeof(RngPattern)));
  if (pattern != nullptr) pattern->kind = kind;
  return pattern;
}

// Appends a shallow copy of `member` (sharing its own children) at *tail.
bool append_copy(RngValidateContext &context, RngPattern **&tail, const RngPattern *member) {
  auto *copy = static_cast<RngPattern *>(rng_scratch_alloc(context, sizeof(RngPattern)));
  if (copy == nullptr) return false;
  *copy = *member;
  // The copy must lose the member's sibling link: in the grammar that link leads to patterns that
  // may already be consumed. Relinking the member itself would instead alter the grammar for later
  // steps.
  copy->next = nullptr;
  *tail = copy;
  tail = &copy->next;
  return true;
}

// An interleave of the given members.
RngPattern *derived_interleave(RngValidateContext &context, const RngPattern *const *members, size_t count) {
  RngPattern *pattern = derived(context, kRngInterleave);
  if (pattern == nullptr) return nullptr;
  RngPattern **tail = &pattern->first_child;
  for (size_t i = 0; i < count; ++i) {
    if (!append_copy(context, tail, members[i])) return nullptr;
  }
  return pattern;
}

// A group of what remains of a state.
RngPattern *derived_group(RngValidateContext &context, const RngStateCell *remains) {
  RngPattern *pattern = derived(context, kRngGroup);
  if (pattern == nullptr) return nullptr;
  RngPattern **tail = &pattern->first_child;
  for (; remains != nullptr; remains = remains->next) {
    if (!append_copy(context, tail, remains->pattern)) return nullptr;
  }
  return pattern;
}

// Follows a reference that leads to another reference until a real pattern is reached. Null means
// an undefined name or a chain longer than kRngMaxReferenceDepth, as happens when definitions
// refer only to each other.
const RngPattern *through_refs(const RngValidateContext &context, const RngPattern *pattern) {
  for (int references = 0; pattern != nullptr && pattern->kind == kRngRef;) {
    if (++references > kRngMaxReferenceDepth) return nullptr;
    pattern = rng_resolve(context, pattern->name);
  }
  return pattern;
}

// Asks whether the pattern accepts the name with nothing following it, by stepping a one-cell
// state. That cell lives in this stack frame and a repetition can return it as the next state; the
// callers in this file pass null for `rest` and use only the yes or no.
bool accepts_alone(RngValidateContext &context, const RngPattern *pattern, const char *name, int depth,
                   RngStateCell **rest) {
  if (pattern == nullptr) return false;
  RngStateCell cell{pattern, nullptr};
  RngStateCell *ignored = nullptr;
  return rng_d_state(context, &cell, name, rest != nullptr ? rest : &ignored, depth + 1);
}

// Advances one cell's pattern; true when it accepts `name`.
bool step_cell(RngValidateContext &context, RngStateCell *cell, const RngPattern *x, const char *name,
               RngStateCell **next, int depth) {
  // `x` is the cell's pattern with references already followed, while `cell` is the original link
  // in the state. *next is written only on acceptance, so after a refusal the caller can go on to
  // the following cell.
  switch (x->kind) {
    case kRngElement:
      if (!x->any_name && (x->name == nullptr || std::strcmp(x->name, name) != 0)) return false;
      *next = cell->next;
      return true;
    case kRngChoice:
      for (const RngPattern *alternative = x->first_child; alternative != nullptr; alternative = alternative->next) {
        if (accepts_alone(context, alternative, name, depth, nullptr)) {
          *next = cell->next;
          return true;
        }
      }
      return false;
    case kRngInterleave: {
      const RngPattern *members[64];
      size_t count = 0;
      for (const RngPattern *m = x->first_child; m != nullptr && count < 64; m = m->next) members[count++] = m;
      for (size_t i = 0; i < count; ++i) {
        if (!accepts_alone(context, members[i], name, depth, nullptr)) continue;
        // Closes the gap left by the accepted member. With members a, b, c and the name b, c moves
        // into slot 1 and count drops to 2, so the next state is an interleave of a and c followed
        // by the rest of the old state.
        std::copy(members + i + 1, members + count, members + i);
        --count;
        *next = cell->next;
        if (count > 0) {
          RngPattern *rest = derived_interleave(context, members, count);
          RngStateCell *head = rest != nullptr ? new_cell(context, rest, cell->next) : nullptr;
          if (head != nullptr) *next = head;
        }
        return true;
      }
      return false;
    }
    case kRngGroup:
    case kRngMixed: {
      // The children become a temporary state of their own, so that stepping it also passes over
      // nullable children. For a group of optional a, then b, then c, the name b passes a,
      // consumes b and leaves c in `remains`; the next state is then a group of c in front of
      // cell->next.
      RngStateCell *inner = nullptr;
      RngStateCell **tail = &inner;
      for (const RngPattern *child = x->first_child; child != nullptr; child = child->next) {
        RngStateCell *made = new_cell(context, child, nullptr);
        if (made == nullptr) return false;
        *tail = made;
        tail = &made->next;
      }
      RngStateCell *remains = nullptr;
      if (!rng_d_state(context, inner, name, &remains, depth + 1)) return false;
      if (x->kind == kRngMixed) {
        *next = cell;
        return true;
      }
      *next = cell->next;
      if (remains != nullptr) {
        RngPattern *rest = derived_group(context, remains);
        RngStateCell *head = rest != nullptr ? new_cell(context, rest, cell->next) : nullptr;
        if (head != nullptr) *next = head;
      }
      return true;
    }
    case kRngOptional:
      if (!accepts_alone(context, x->first_child, name, depth, nullptr)) return false;
      *next = cell->next;
      return true;
    case kRngZeroOrMore:
      // A repetition returns its own cell as the next state, so the same name can be accepted
      // again and the cells after it stay linked.
      if (!accepts_alone(context, x->first_child, name, depth, nullptr)) return false;
      *next = cell;
      return true;
    case kRngOneOrMore: {
      if (!accepts_alone(context, x->first_child, name, depth, nullptr)) return false;
      *next = cell->next;
      // One occurrence satisfies the pattern, so what is left is a zeroOrMore over the same
      // children. Being nullable, it lets the state end or move on, which the original oneOrMore
      // would not.
      RngPattern *rest = derived(context, kRngZeroOrMore);
      if (rest != nullptr) {
        rest->first_child = x->first_child;
        if (RngStateCell *head = new_cell(context, rest, cell->next)) *next = head;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool RngNameList::contains(const char *name) const {
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(names[i], name) == 0) return true;
  }
  return false;
}

void RngNameList::add(const char *name) {
  // Names are kept as pointers, so the strings must outlive the list. Duplicates are dropped, and
  // so is a name that arrives when either the list's own limit or the array's capacity is reached.
  if (count < limit && count < kRngMaxNames && !contains(name)) names[count++] = name;
}

// Appends the chain to a state and returns the new tail, which the caller passes on to append
// more. Attributes are left out because a state tracks child elements only. When a step or an
// allocation is refused, the cells linked so far remain a usable list.
RngStateCell **rng_cell_push(RngValidateContext &context, RngStateCell **tail, const RngPattern *chain, int depth) {
  if (!rng_walk_step(context)) return tail;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    if (item->kind == kRngAttribute) continue;
    if (depth < kCellDepth && item->kind == kRngGroup) {
      tail = rng_cell_push(context, tail, item->first_child, depth + 1);
      continue;
    }
    if (depth < kCellDepth && item->kind == kRngRef) {
      // A reference that does not resolve falls through and gets a cell of its own; stepping onto
      // that cell later refuses the name.
      if (const RngPattern *target = rng_resolve(context, item->name)) {
        tail = rng_cell_push(context, tail, target, depth + 1);
        continue;
      }
    }
    RngStateCell *cell = new_cell(context, item, nullptr);
    if (cell == nullptr) return tail;
    *tail = cell;
    tail = &cell->next;
  }
  return tail;
}

// Finds the first cell that accepts the name and puts the state after it in *next. A cell that
// refuses may be passed over only when it is nullable: with optional a, then b, the name b is
// accepted, but with a required it is refused at a.
bool rng_d_state(RngValidateContext &context, RngStateCell *state, const char *name, RngStateCell **next,
                 int depth) {
  if (depth > kMaxStepDepth || !rng_walk_step(context)) return false;
  for (RngStateCell *cell = state; cell != nullptr; cell = cell->next) {
    const RngPattern *x = through_refs(context, cell->pattern);
    if (x == nullptr) return false;
    if (x->kind == kRngAttribute) continue;
    if (step_cell(context, cell, x, name, next, depth)) return true;
    if (!rng_nullable_item(context, x, depth)) return false;
  }
  return false;
}

// Tells whether the pattern can be satisfied without a child element. Running out of depth answers
// false, so a definition that refers only to itself counts as not nullable.
bool rng_nullable_item(const RngValidateContext &context, const RngPattern *pattern, int depth) {
  if (pattern == nullptr || depth > kMaxStepDepth || !rng_walk_step(context)) return false;
  switch (pattern->kind) {
    case kRngEmpty:
    case kRngText:
    case kRngAttribute:
    case kRngOptional:
    case kRngZeroOrMore:
    case kRngList:
    case kRngMixed:
      return true;
    case kRngChoice:
      for (const RngPattern *child = pattern->first_child; child != nullptr; child = child->next) {
        if (rng_nullable_item(context, child, depth + 1)) return true;
      }
      return false;
    case kRngGroup:
    case kRngInterleave:
      // One child that needs content is enough to refuse; a group or interleave without children
      // is nullable.
      for (const RngPattern *child = pattern->first_child; child != nullptr; child = child->next) {
        if (!rng_nullable_item(context, child, depth + 1)) return false;
      }
      return true;
    case kRngOneOrMore:
      return rng_nullable_item(context, pattern->first_child, depth + 1);
    case kRngRef:
      return rng_nullable_item(context, rng_resolve(context, pattern->name), depth + 1);
    default:
      return false;
  }
}

// An empty state is nullable: nothing is left to require.
bool rng_state_nullable(const RngValidateContext &context, const RngStateCell *state) {
  for (; state != nullptr; state = state->next) {
    if (!rng_nullable_item(context, state->pattern, 0)) return false;
  }
  return true;
}

// Collects names in grammar order and stops at each element, so names inside an element's content
// are not gathered. Wildcard elements add nothing, having no name to show.
void rng_first_names_item(const RngValidateContext &context, const RngPattern *pattern, RngNameList &names,
                          int depth) {
  if (pattern == nullptr || depth > kMaxStepDepth || !rng_walk_step(context)) return;
  switch (pattern->kind) {
    case kRngRef:
      rng_first_names_item(context, rng_resolve(context, pattern->name), names, depth + 1);
      return;
    case kRngElement:
      if (pattern->name != nullptr && !pattern->any_name) names.add(pattern->name);
      return;
    case kRngChoice:
    case kRngInterleave:
    case kRngGroup:
    case kRngOptional:
    case kRngZeroOrMore:
    case kRngOneOrMore:
    case kRngMixed:
      for (const RngPattern *child = pattern->first_child; child != nullptr; child = child->next) {
        rng_first_names_item(context, child, names, depth + 1);
      }
      return;
    default:
      return;
  }
}

// Collects names that must appear. Optional and zeroOrMore patterns fall to the default case and
// add nothing.
void rng_req_names(const RngValidateContext &context, const RngPattern *pattern, RngNameList &names, int depth) {
  if (pattern == nullptr || depth > kMaxWalkDepth || !rng_walk_step(context)) return;
  switch (pattern->kind) {
    case kRngElement:
      if (pattern->name != nullptr && !pattern->any_name) names.add(pattern->name);
      return;
    case kRngChoice: {
      // Only a name required by every alternative is required by the choice: lists {a, b} and {b,
      // c} leave {b}. An alternative that requires nothing empties the result.
      RngNameList common;
      bool first = true;
      for (const RngPattern *child = pattern->first_child; child != nullptr; child = child->next) {
        RngNameList own;
        rng_req_names(context, child, own, depth + 1);
        // The first list is taken as it is; intersecting with the initially empty `common` would
        // always give nothing.
        if (first) {
          common = own;
          first = false;
          continue;
        }
        RngNameList kept;
        for (size_t i = 0; i < common.count; ++i) {
          if (own.contains(common.names[i])) kept.add(common.names[i]);
        }
        common = kept;
      }
      for (size_t i = 0; i < common.count; ++i) names.add(common.names[i]);
      return;
    }
    case kRngInterleave:
    case kRngOneOrMore:
    case kRngMixed:
      for (const RngPattern *child = pattern->first_child; child != nullptr && names.count < 8; child = child->next) {
        rng_req_names(context, child, names, depth + 1);
      }
      return;
    case kRngGroup:
    case kRngRef: {
      const RngPattern *chain =
          pattern->kind == kRngGroup ? pattern->first_child : rng_resolve(context, pattern->name);
      // Only the first child that is not nullable counts, because it is the next one that cannot
      // be skipped. For optional a, then b, then c, the result is b alone.
      for (const RngPattern *child = chain; child != nullptr; child = child->next) {
        if (rng_nullable_item(context, child, depth + 1)) continue;
        rng_req_names(context, child, names, depth + 1);
        return;
      }
      return;
    }
    default:
      return;
  }
}

void rng_render_expected(const RngValidateContext &context, const RngStateCell *state, bool mixed, char *out,
                         size_t size) {
  RngNameList names;
  for (const RngStateCell *cell = state; cell != nullptr; cell = cell->next) {
    rng_first_names_item(context, cell->pattern, names, 0);
  }
  // The two extra rows hold the end-tag and text entries that may precede the names.
  char entries[kRngMaxNames + 2][128];
  size_t count = 0;
  if (rng_state_nullable(context, state)) std::snprintf(entries[count++], 128, "the element end-tag");
  if (mixed) std::snprintf(entries[count++], 128, "text");
  for (size_t i = 0; i < names.count; ++i) {
    // The word element stands before the first name only. A nullable state with names a and b
    // gives: the element end-tag, element "a" or "b".
    std::snprintf(entries[count++], 128, i == 0 ? "element \"%s\"" : "\"%s\"", names.names[i]);
  }
  size_t used = 0;
  out[0] = '\0';
  for (size_t i = 0; i < count && used < size; ++i) {
    const char *separator = i == 0 ? "" : (i + 1 == count ? " or " : ", ");
    int written = std::snprintf(out + used, size - used, "%s%s", separator, entries[i]);
    if (written < 0) break;
    // snprintf returns the full length even when it truncates, so `used` may reach or pass `size`.
    // The loop condition then stops before size - used could wrap around.
    used += static_cast<size_t>(written);
  }
}

// Sorts the caller's list in place, so its order is changed afterwards. Names c, a, b with the
// conjunction or give "a", "b" or "c".
void rng_render_quoted_list(RngNameList &names, const char *conjunction, char *out, size_t size) {
  std::sort(names.names, names.names + names.count,
            [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  size_t used = 0;
  out[0] = '\0';
  for (size_t i = 0; i < names.count && used < size; ++i) {
    const char *separator = "";
    char joined[32];
    if (i > 0 && i + 1 == names.count) {
      std::snprintf(joined, sizeof joined, " %s ", conjunction);
      separator = joined;
    } else if (i > 0) {
      separator = ", ";
    }
    int written = std::snprintf(out + used, size - used, "%s\"%s\"", separator, names.names[i]);
    if (written < 0) break;
    used += static_cast<size_t>(written);
  }
}

void rng_type_phrase(const RngPattern *data, char *out, size_t size) {
  // A missing or empty type name is shown as string, so type[0] is always a real character below.
  const char *type = data->type != nullptr && data->type[0] != '\0' ? data->type : "string";
  const char first = type[0] >= 'A' && type[0] <= 'Z' ? static_cast<char>(type[0] - 'A' + 'a') : type[0];
  // The article follows the first letter, not the sound: ID gives an ID, NCName gives a NCName.
  // strchr also matches the terminating null, hence the second test.
  const bool vowel = std::strchr("aeiou", first) != nullptr && first != '\0';
  std::snprintf(out, size, "%s %s", vowel ? "an" : "a", type);
}

// Looks through groups, choices and references but not into the content of elements. A wildcard
// element counts as a match for any name.
bool rng_name_in_tree(const RngValidateContext &context, const RngPattern *chain, const char *name, int depth) {
  if (depth > kMaxWalkDepth || !rng_walk_step(context)) return false;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    if (item->kind == kRngElement) {
      if (item->any_name || (item->name != nullptr && std::strcmp(item->name, name) == 0)) return true;
    } else if (item->kind == kRngRef) {
      if (rng_name_in_tree(context, rng_resolve(context, item->name), name, depth + 1)) return true;
    } else if (rng_name_in_tree(context, item->first_child, name, depth + 1)) {
      return true;
    }
  }
  return false;
}

// Returns the first element pattern with exactly this name, in grammar order. Unlike
// rng_name_in_tree it passes over wildcards. Null also results when the depth limit cuts the walk
// short.
const RngPattern *rng_find_element_pattern(const RngValidateContext &context, const RngPattern *chain,
                                           const char *name, int depth) {
  if (depth > kMaxWalkDepth || !rng_walk_step(context)) return nullptr;
  for (const RngPattern *item = chain; item != nullptr; item = item->next) {
    const RngPattern *found = nullptr;
    if (item->kind == kRngElement) {
      if (!item->any_name && item->name != nullptr && std::strcmp(item->name, name) == 0) found = item;
    } else if (item->kind == kRngRef) {
      found = rng_find_element_pattern(context, rng_resolve(context, item->name), name, depth + 1);
    } else {
      found = rng_find_element_pattern(context, item->first_child, name, depth + 1);
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

}  // namespace qv
