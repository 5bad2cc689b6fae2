// DTD-aware entity expansion.
//
// One walk serves both passes: the first only counts, the second writes into
// a buffer of exactly the counted size. The walk keeps the entities being
// expanded on an explicit stack of at most kEntityNestingLimit names (deeper
// replacements are inserted as written), so the nesting never turns into C
// recursion. Every byte the walk reads or inserts unexpanded is charged
// against the expansion limit, so nested entities ("billion laughs") stop as
// soon as the budget is spent instead of taking exponential time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "core/memory/pool.h"
#include "core/text/predefined_entities.h"
#include "parser/chartype.h"
#include "core/text/char_reference.h"
#include "core/text/decode_buffers.h"
#include "parser/dtd/dtd.h"
#include "parser/entity_decode.h"
#include "quorvel.h"

namespace {

// Longest character reference read after a "&#38;" in an entity's value.
constexpr size_t kSpelledReferenceMax = 40;

struct ExpansionSink {
  char *buffer;                 // NULL while counting
  uint64_t capacity;            // bytes the buffer holds, NUL excluded
  uint64_t length;              // bytes produced
  uint64_t work;                // bytes charged; never above the limit
};

bool charge(ExpansionSink &sink, const EntityNameStack &stack, uint64_t bytes) {
  if (bytes > stack.limit - sink.work) {
    stack.limit_hit = true;
    qv::set_last_error_message("Entity expansion exceeds the limit of %llu bytes",
                               static_cast<unsigned long long>(stack.limit));
    return false;
  }
  sink.work += bytes;
  return true;
}

bool emit(ExpansionSink &sink, const char *bytes, uint64_t count) {
  if (sink.buffer) {
    if (count > sink.capacity - sink.length) return false;
    std::memcpy(sink.buffer + sink.length, bytes, count);
  }
  sink.length += count;
  return true;
}

bool charge_and_emit(ExpansionSink &sink, const EntityNameStack &stack, const char *bytes, uint64_t count) {
  return charge(sink, stack, count) && emit(sink, bytes, count);
}

// Text of an entity's replacement read in an attribute value: each white
// space character it holds reads as a space (XML 1.0 3.3.3).
bool charge_and_emit_normalised(ExpansionSink &sink, const EntityNameStack &stack, const char *bytes, uint64_t count) {
  if (!charge(sink, stack, count)) return false;
  for (uint64_t i = 0; i < count;) {
    uint64_t run = 0;
    while (i + run < count && bytes[i + run] != '\t' && bytes[i + run] != '\n' && bytes[i + run] != '\r') ++run;
    if (!emit(sink, bytes + i, run)) return false;
    i += run;
    if (i < count && !emit(sink, " ", 1)) return false;
    if (i < count) ++i;
  }
  return true;
}

bool stack_holds(const EntityNameStack &stack, std::string_view name) {
  for (int i = 0; i < stack.count; ++i)
    if (std::string_view(stack.entries[i].name, stack.entries[i].name_length) == name) return true;
  return false;
}

bool refuse(const EntityNameStack &stack, const char *what, const EntityNameEntry &entity) {
  stack.refusal->refused = true;
  std::snprintf(stack.refusal->message, sizeof stack.refusal->message, what, static_cast<int>(entity.name_length),
                entity.name);
  return false;
}

// Walks text and the replacements it refers to, pushing names on top of
// the caller's entries; false on failure.
bool walk_text(const QuorvelDtd *dtd, const char *text, EntityNameStack &stack, ExpansionSink &sink) {
  const int base = stack.count;
  const char *cursor = text;
  // Set once a search for ';' in the current text failed, so that a text
  // full of '&' without ';' is not searched again and again.
  bool no_semicolon_left = false;
  for (;;) {
    if (*cursor == '\0') {
      if (stack.count == base) return true;
      cursor = stack.entries[--stack.count].resume;
      no_semicolon_left = false;
      continue;
    }
    // In an attribute value no '<' may come from an entity.
    const bool guarded = stack.refusal && stack.count > base;
    if (guarded && *cursor == '<')
      return refuse(stack, "'<' in the text of entity '%.*s' used in an attribute value",
                    stack.entries[stack.count - 1]);
    if (*cursor != '&') {
      const size_t run = std::strcspn(cursor, guarded ? "&<" : "&");
      if (!(guarded ? charge_and_emit_normalised(sink, stack, cursor, run) : charge_and_emit(sink, stack, cursor, run)))
        return false;
      cursor += run;
      continue;
    }
    // Where the name of an entity reference begins: after the '&', or after
    // a character reference to '&' in an entity's value, which leaves '&'
    // in the replacement text and so starts a reference there.
    const char *name_begin = cursor + 1;
    if (cursor[1] == '#') {
      // Decoded where it stands.
      qv::CharReference reference;
      if (!qv::read_char_reference(cursor, stack.strict, &reference)) return false;
      if (guarded && reference.length == 1 && reference.bytes[0] == '<')
        return refuse(stack, "'<' in the text of entity '%.*s' used in an attribute value",
                      stack.entries[stack.count - 1]);
      if (!charge(sink, stack, reference.consumed)) return false;
      const char *rest = cursor + reference.consumed;
      const bool starts_reference = stack.count > base && reference.length == 1 && reference.bytes[0] == '&' &&
                                    (*rest == '#' || is_name_start_byte(static_cast<unsigned char>(*rest)));
      if (!starts_reference) {
        // In an entity's value a character reference was replaced when the
        // entity was declared: in an attribute its white space is a space.
        const bool space = guarded && reference.length == 1 &&
                           (reference.bytes[0] == '\t' || reference.bytes[0] == '\n' || reference.bytes[0] == '\r');
        if (!emit(sink, space ? " " : reference.bytes, space ? 1 : reference.length)) return false;
        cursor = rest;
        continue;
      }
      if (*rest == '#') {
        // "&#38;#60;": the replacement text holds "&#60;".
        char spelled[kSpelledReferenceMax + 2] = "&";
        size_t n = 1;
        while (n < kSpelledReferenceMax && rest[n - 1] && rest[n - 1] != ';') {
          spelled[n] = rest[n - 1];
          ++n;
        }
        if (rest[n - 1] == ';') spelled[n++] = ';';
        spelled[n] = '\0';
        qv::CharReference inner;
        if (!qv::read_char_reference(spelled, stack.strict, &inner)) return false;
        if (!charge(sink, stack, inner.consumed - 1) || !emit(sink, inner.bytes, inner.length)) return false;
        cursor = rest + inner.consumed - 1;
        continue;
      }
      name_begin = rest;
    }
    const char *semicolon = no_semicolon_left ? nullptr : std::strchr(name_begin, ';');
    if (!semicolon) {
      no_semicolon_left = true;
      if (!charge_and_emit(sink, stack, "&", 1)) return false;
      cursor = name_begin;
      continue;
    }
    const std::string_view name(name_begin, static_cast<size_t>(semicolon - name_begin));
    const size_t reference_length = name.size() + 2;
    if (!charge(sink, stack, reference_length)) return false;
    if (stack_holds(stack, name)) {  // refers to itself
      if (stack.refusal) return refuse(stack, "Entity '%.*s' refers to itself", {name.data(), name.size(), nullptr});
      return false;
    }
    const char *replacement = dtd_lookup_entity_view(dtd, name.data(), name.size());
    if (!replacement) {
      if (!emit(sink, "&", 1) || !emit(sink, name_begin, reference_length - 1)) return false;
      cursor = semicolon + 1;
    } else if (stack.count >= kEntityNestingLimit || qv::predefined_entity_replacement(name)) {
      // A predefined entity stands for its character, never for markup.
      if (!charge_and_emit(sink, stack, replacement, std::strlen(replacement))) return false;
      cursor = semicolon + 1;
    } else {
      stack.entries[stack.count++] = {name.data(), name.size(), semicolon + 1};
      cursor = replacement;
      no_semicolon_left = false;
    }
  }
}

bool walk(const QuorvelDtd *dtd, const char *text, EntityNameStack *stack, ExpansionSink &sink) {
  const int base = stack->count;
  if (base < 0 || base > kEntityNestingLimit) return false;
  const bool ok = walk_text(dtd, text, *stack, sink);
  stack->count = base;
  return ok;
}

}  // namespace

uint64_t entity_expansion_limit(uint64_t input_length) {
  if (input_length > UINT64_MAX / kEntityExpansionInputFactor) return UINT64_MAX;
  const uint64_t scaled = input_length * kEntityExpansionInputFactor;
  return scaled > kEntityExpansionMinLimit ? scaled : kEntityExpansionMinLimit;
}

uint64_t calculate_expanded_length(const QuorvelDtd *dtd, const char *text, EntityNameStack *stack) {
  if (!text || !stack) return 0;
  ExpansionSink sink = {};
  bool ok = walk(dtd, text, stack, sink);
  stack->work = sink.work;
  return ok ? sink.length : 0;
}

char *expand_entity_references(const QuorvelDtd *dtd, const char *text, EntityNameStack *stack,
                               size_t *out_length) {
  if (!text || !stack) return nullptr;
  const uint64_t total = calculate_expanded_length(dtd, text, stack);
  if (total == 0 && text[0] != '\0') return nullptr;
  if (total >= SIZE_MAX) return nullptr;
  char *buffer = static_cast<char *>(qv::rt_alloc(static_cast<size_t>(total) + 1));
  if (!buffer) {
    stack->out_of_memory = true;
    return nullptr;
  }
  ExpansionSink sink = {buffer, total, 0, 0};
  if (!walk(dtd, text, stack, sink) || sink.length != total) {
    qv::rt_free(buffer);
    return nullptr;
  }
  buffer[total] = '\0';
  if (out_length) *out_length = static_cast<size_t>(total);
  return buffer;
}

namespace {

// The DTD-aware decoding with the given limit; the stack reports the work
// done, whether the limit was hit and whether memory ran out.
char *decode_with_limit(const QuorvelStringView *view, const QuorvelDtd *dtd, QuorvelPool *pool, uint64_t limit,
                        EntityNameStack *stack) {
  char *text = qv::decode_view_copy(view);
  if (!text) {
    stack->out_of_memory = true;
    return nullptr;
  }
  stack->strict = quorvel_get_strict_mode() != 0;
  stack->limit = limit;
  size_t length = 0;
  char *expanded = expand_entity_references(dtd, text, stack, &length);
  qv::rt_free(text);
  if (!expanded || !pool) return expanded;
  char *result = qv::decode_result_alloc(pool, length + 1);
  if (result)
    std::memcpy(result, expanded, length + 1);
  else
    stack->out_of_memory = true;
  qv::rt_free(expanded);
  return result;
}

}  // namespace

char *quorvel_decode_entities_view_with_dtd(const QuorvelStringView *view, const QuorvelDtd *dtd,
                                            QuorvelPool *pool) {
  if (!dtd) return quorvel_decode_entities_view(view, pool);
  if (qv::decode_view_is_empty(view)) return qv::decode_result_empty(pool);
  EntityNameStack stack = {};
  return decode_with_limit(view, dtd, pool, entity_expansion_limit(view->length), &stack);
}

char *quorvel_decode_entities_view_budgeted(const QuorvelStringView *view, const QuorvelDtd *dtd, QuorvelPool *pool,
                                            uint64_t *budget, bool *over_budget, bool *out_of_memory,
                                            EntityRefusal *refusal) {
  if (!dtd || qv::decode_view_is_empty(view)) return decode_entities_view_checked(view, pool, out_of_memory);
  if (!budget) return quorvel_decode_entities_view_with_dtd(view, dtd, pool);
  EntityNameStack stack = {};
  stack.refusal = refusal;
  char *result = decode_with_limit(view, dtd, pool, *budget, &stack);
  if (stack.limit_hit) {
    if (over_budget) *over_budget = true;
    return nullptr;
  }
  if (stack.out_of_memory && out_of_memory) *out_of_memory = true;
  // The length pass charged the expansion's work once; the fill pass
  // repeats the same walk.
  *budget -= stack.work < *budget ? stack.work : *budget;
  return result;
}
