// The members of an array carrier, with members that are arrays or
// sequences themselves expanded in place. Nesting is followed with a heap
// stack of pending member lists, so no depth of nesting costs call stack.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/text_algorithms.h"

namespace {

enum class Read { Yes, No, NoMemory };

// A key that reads whole as a base-10 integer (leading white space, a sign
// and leading zeros accepted), or 0.
int64_t key_position(const char *key) {
  int64_t value = 0;
  bool range_error = false;
  size_t used = xpath_read_int64(key, &value, &range_error);
  return (used > 0 && key[used] == '\0' && !range_error) ? value : 0;
}

// Reads a map text whose keys are the positions 1..n, each once, into its
// values in position order.
Read read_positional(const char *text, char ***out, size_t *out_count) {
  CarrierFieldReader reader{};
  if (!xpath_carrier_is_map(text) || !carrier_fields_begin(text, &reader)) return Read::No;
  std::string_view k, v;
  size_t n = 0;
  for (CarrierFieldReader count = reader; carrier_fields_next(&count, &k, &v);) ++n;
  char **slots = static_cast<char **>(qv::rt_calloc(n ? n : 1, sizeof(char *)));
  if (!slots) return Read::NoMemory;
  Read outcome = Read::Yes;
  bool malformed = false;
  while (outcome == Read::Yes && carrier_fields_next(&reader, &k, &v)) {
    char *key = xpath_carrier_field_decode(k, &malformed);
    if (!key) {
      outcome = malformed ? Read::No : Read::NoMemory;
      break;
    }
    int64_t position = key_position(key);
    qv::rt_free(key);
    if (position < 1 || static_cast<uint64_t>(position) > n || slots[position - 1]) {
      outcome = Read::No;
      break;
    }
    slots[position - 1] = xpath_carrier_field_decode(v, &malformed);
    if (!slots[position - 1]) outcome = malformed ? Read::No : Read::NoMemory;
  }
  if (outcome != Read::Yes) {
    free_items(slots, n);
    return outcome;
  }
  *out = slots;
  *out_count = n;
  return Read::Yes;
}

// The items a member stands for when it is an array or a sequence.
Read expand_member(const char *member, char ***out, size_t *count) {
  if (xpath_carrier_is_sequence(member)) {
    if (xpath_carrier_sequence_items(member, out, count)) return Read::Yes;
    return Read::No;  // a malformed sequence stays a text
  }
  return read_positional(member, out, count);
}

struct Pending {
  char **items;
  size_t count;
  size_t next;
};

struct Output {
  char **items = nullptr;
  size_t count = 0, capacity = 0;
  bool push(char *text) {
    if (count == capacity) {
      size_t grown = capacity ? capacity * 2 : 8;
      auto **bigger = static_cast<char **>(qv::rt_realloc(items, grown * sizeof(char *)));
      if (!bigger) return false;
      items = bigger;
      capacity = grown;
    }
    items[count++] = text;
    return true;
  }
};

}  // namespace

int xpath_array_members_of(const char *carrier, char ***members, size_t *count) {
  *members = nullptr;
  *count = 0;
  if (!carrier) return 0;
  Pending first{};
  if (read_positional(carrier, &first.items, &first.count) != Read::Yes) return 0;
  Pending *stack = static_cast<Pending *>(qv::rt_alloc(8 * sizeof(Pending)));
  size_t depth = 0, stack_capacity = 8;
  Output out;
  bool ok = stack != nullptr;
  if (ok) stack[depth++] = first;
  else free_items(first.items, first.count);
  while (ok && depth > 0) {
    Pending &top = stack[depth - 1];
    if (top.next == top.count) {
      free_items(top.items, top.count);
      --depth;
      continue;
    }
    char *member = top.items[top.next];
    top.items[top.next++] = nullptr;
    Pending nested{};
    Read r = expand_member(member, &nested.items, &nested.count);
    if (r == Read::NoMemory) {
      qv::rt_free(member);
      ok = false;
    } else if (r == Read::Yes) {
      qv::rt_free(member);
      if (depth == stack_capacity) {
        auto *bigger = static_cast<Pending *>(qv::rt_realloc(stack, 2 * stack_capacity * sizeof(Pending)));
        if (!bigger) {
          free_items(nested.items, nested.count);
          ok = false;
          break;
        }
        stack = bigger;
        stack_capacity *= 2;
      }
      stack[depth++] = nested;
    } else if (!out.push(member)) {
      qv::rt_free(member);
      ok = false;
    }
  }
  for (size_t i = 0; i < depth; ++i) free_items(stack[i].items, stack[i].count);
  qv::rt_free(stack);
  if (!ok) {
    free_items(out.items, out.count);
    return 0;
  }
  *members = out.items;
  *count = out.count;
  return 1;
}
