// The members of an array carrier, with members that are arrays or
// sequences themselves expanded in place. Nesting is followed with a heap
// stack of pending member lists, so no depth of nesting costs call stack.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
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


}  // namespace

int xpath_array_members_of(const char *carrier, char ***members, size_t *count) {
  *members = nullptr;
  *count = 0;
  if (!carrier) return 0;
  Pending first{};
  if (read_positional(carrier, &first.items, &first.count) != Read::Yes) return 0;
  qv::GrowableArray<Pending, 8> stack;
  qv::GrowableArray<char *, 0> out;
  bool ok = stack.push(first);
  while (ok && !stack.empty()) {
    Pending &top = stack.back();
    if (top.next == top.count) {
      free_items(top.items, top.count);
      stack.pop();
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
      if (!stack.push(nested)) {
        free_items(nested.items, nested.count);
        ok = false;
      }
    } else if (!out.push(member)) {
      qv::rt_free(member);
      ok = false;
    }
  }
  for (Pending &pending : stack) free_items(pending.items, pending.count);
  if (!ok) {
    const size_t made = out.size();
    free_items(out.release(), made);
    return 0;
  }
  *count = out.size();
  *members = out.release();
  return 1;
}
