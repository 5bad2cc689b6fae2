// map:get, map:size, map:keys, map:contains, map:put, map:remove and
// map:merge. Maps travel as carrier texts; no handler changes a map in
// place: each builds a new one. A missing or failing argument fails the
// call rather than read as an empty key or an empty map.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "functions/items/map_field_builds.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/item_texts.h"
#include "xpath/index/map_index.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/node_array.h"

namespace {

enum class Found { Yes, No, NoMemory };

// The value stored under `key` in a map text: the entry with the same key
// (op:same-key) in a map, the position as written in an array; *value is a
// new text when found.
// `holder` is the carrier whose text the map is.
Found lookup(XPathEvalContext *ctx, const QuorvelNode *holder, const char *map_text, const char *key, char **value) {
  *value = nullptr;
  CarrierFieldReader reader{};
  if (!map_text || !carrier_fields_begin(map_text, &reader)) return Found::No;
  std::string_view v;
  bool malformed = false;
  int state = 0;
  if (xpath_carrier_is_plain_map(map_text)) {
    state = xpath_map_find_indexed(ctx, holder, map_text, key, &v);
    if (state < 0) return Found::NoMemory;
  } else {
    // An array: its keys are positions written plainly (no escapes), found
    // through the array's index.
    state = xpath_array_find_indexed(ctx, holder, map_text, carrier_text_value(key), &v);
    if (state < 0) return Found::NoMemory;
  }
  if (state == 0) return Found::No;
  *value = xpath_carrier_field_decode_marked(v, &malformed);
  if (*value) return Found::Yes;
  return malformed ? Found::No : Found::NoMemory;
}

// The value stored under `key` in the map of argument 0: false when the
// call must fail, else *found tells whether the key is there and *value
// holds its text (NULL when absent).
bool value_by_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *key, ContainerKind kind,
                  char **value, bool *found) {
  *value = nullptr;
  const char *map_text = nullptr;
  QuorvelXPathResult *r = map_first_arg(ctx, args, nargs, 0, &map_text, kind);
  Found state = r ? lookup(ctx, fn_first_item(r), map_text, key, value) : Found::NoMemory;
  xpath_result_free(r);
  *found = state == Found::Yes;
  return r != nullptr && state != Found::NoMemory;
}

// The same with the key of argument 1.
bool value_by_key_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **value, bool *found) {
  *value = nullptr;
  *found = false;
  char *key = nullptr;
  if (!map_value_arg(ctx, args, nargs, 1, &key)) return false;
  bool ok = value_by_key(ctx, args, nargs, key, ContainerKind::Map, value, found);
  qv::rt_free(key);
  return ok;
}

// The value a stored text stands for (taken over): a plain text as a
// string, anything else with its items and types; the empty sequence when
// the key was not found.
QuorvelXPathResult *stored_value(XPathEvalContext *ctx, char *value, bool found) {
  QuorvelXPathResult *r = nullptr;
  if (!found) r = seq_new();
  else if (value[0] != kCarrierMark && carrier_derived_code(value) == 0)
    r = fn_string_result_copy(value[0] == kCarrierPlainMark ? value + 1 : value);
  else r = xpath_item_text_result(ctx, value);
  qv::rt_free(value);
  return r;
}

// The new map of a builder, which is emptied; NULL when a pair was lost or
// memory runs out.
QuorvelXPathResult *finish(XPathMapBuilder *builder) {
  QuorvelXPathResult *result = builder->failed ? nullptr : xpath_map_value(builder);
  map_entries_free(builder);
  return result;
}

bool push_entry(XPathMapBuilder *out, const char *key, const char *value) {
  return map_entries_push(out, key, std::strlen(key), value, std::strlen(value));
}

}  // namespace

QuorvelXPathResult *map_first_value(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *key,
                                    ContainerKind kind) {
  bool absent = false;
  QuorvelXPathResult *value = map_value_if_present(ctx, args, nargs, key, kind, &absent);
  return absent ? stored_value(ctx, nullptr, false) : value;
}

QuorvelXPathResult *map_value_if_present(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *key,
                                         ContainerKind kind, bool *absent) {
  char *value = nullptr;
  bool found = false;
  *absent = false;
  if (!value_by_key(ctx, args, nargs, key, kind, &value, &found)) return nullptr;
  if (!found) {
    *absent = true;
    return nullptr;
  }
  return stored_value(ctx, value, found);
}

QuorvelXPathResult *map_put_entry(XPathMapBuilder *entries, const char *key, const char *value) {
  for (uint64_t i = 0; i < entries->count; ++i) {
    bool failed = false;
    const bool same = xpath_map_keys_same(entries->keys[i], key, &failed);
    if (failed) {
      map_entries_free(entries);
      return nullptr;
    }
    if (!same) continue;
    char *copy = qv::rt_strdup(value);
    if (!copy) {
      map_entries_free(entries);
      return nullptr;
    }
    qv::rt_free(entries->values[i]);
    entries->values[i] = copy;
    return finish(entries);
  }
  push_entry(entries, key, value);
  return finish(entries);
}

// The stored value with its items and types; the empty sequence for a
// missing key.
XPATH_CORE_HANDLER(fn_map_get) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool found = false;
  if (!value_by_key_arg(ctx, args, nargs, &value, &found)) return nullptr;
  return stored_value(ctx, value, found);
}

XPATH_CORE_HANDLER(fn_map_contains) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool found = false;
  if (!value_by_key_arg(ctx, args, nargs, &value, &found)) return nullptr;
  qv::rt_free(value);
  return fn_boolean_result(found);
}

namespace {

// The number of entries of a map, or of members of an array.
QuorvelXPathResult *container_size(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, ContainerKind kind) {
  const char *map_text = nullptr;
  QuorvelXPathResult *r = map_first_arg(ctx, args, nargs, 0, &map_text, kind);
  if (!r) return nullptr;
  double count = 0;
  CarrierFieldReader reader{};
  std::string_view k, v;
  if (map_text && carrier_fields_begin(map_text, &reader))
    while (carrier_fields_next(&reader, &k, &v)) ++count;
  xpath_result_free(r);
  return fn_number_result(count);
}

}  // namespace

XPATH_CORE_HANDLER(fn_map_size) {
  FN_UNUSED_EXTRAS;
  return container_size(ctx, args, nargs, ContainerKind::Map);
}

XPATH_CORE_HANDLER(fn_array_size) {
  FN_UNUSED_EXTRAS;
  return container_size(ctx, args, nargs, ContainerKind::Array);
}

XPATH_CORE_HANDLER(fn_map_keys) {
  FN_UNUSED_EXTRAS;
  const char *map_text = nullptr;
  QuorvelXPathResult *r = map_first_arg(ctx, args, nargs, 0, &map_text, ContainerKind::Map);
  if (!r) return nullptr;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  CarrierFieldReader reader{};
  std::string_view k, v;
  bool malformed = false;
  if (ok && map_text && carrier_fields_begin(map_text, &reader)) {
    while (ok && carrier_fields_next(&reader, &k, &v)) {
      // A key keeps its derived type (xs:token, xs:int, ...).
      char *key = xpath_carrier_field_decode_marked(k, &malformed);
      ok = (key || malformed) && (!key || seq_push_str(ctx, seq, key));
      qv::rt_free(key);
    }
  }
  xpath_result_free(r);
  if (!ok) {
    xpath_result_free(seq);
    return nullptr;
  }
  return seq;
}

XPATH_CORE_HANDLER(fn_map_put) {
  FN_UNUSED_EXTRAS;
  char *key = nullptr, *value = nullptr;
  XPathMapBuilder entries{};
  QuorvelXPathResult *result = nullptr;
  bool ok = map_value_arg(ctx, args, nargs, 1, &key) && map_member_arg(ctx, args, nargs, 2, &value);
  bool copied = false;
  if (ok) {  // one plain map: its fields copied, the one entry rewritten
    const char *map_text = nullptr;
    QuorvelXPathResult *r = map_first_arg(ctx, args, nargs, 0, &map_text, ContainerKind::Map);
    ok = r != nullptr;
    if (ok && r->kind == QUORVEL_XPATH_NODESET && r->value.nodes && r->value.nodes->count == 1) {
      bool no_memory = false;
      char *text = map_put_fields(map_text, key, value, &no_memory);
      copied = text != nullptr;
      if (copied) result = map_text_result(text);
      ok = copied ? result != nullptr : !no_memory;
    }
    xpath_result_free(r);
  }
  if (ok && !copied && map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Map))
    result = map_put_entry(&entries, key, value);
  map_entries_free(&entries);
  qv::rt_free(key);
  qv::rt_free(value);
  return result;
}

// map:remove($map, $keys): the map without the entries of any of the keys.
XPATH_CORE_HANDLER(fn_map_remove) {
  FN_UNUSED_EXTRAS;
  XPathMapBuilder entries{}, out{};
  QuorvelXPathResult *result = nullptr;
  QuorvelXPathResult *keys = fn_eval_arg(ctx, args, nargs, 1);
  MapKeyIndex removed;
  bool ok = keys != nullptr;
  if (ok && keys->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *items = keys->value.nodes;
    for (uint64_t i = 0; ok && items != nullptr && i < items->count; ++i) {
      if (xpath_item_is_marker(items->items[i])) continue;
      char *key = xpath_map_key_item_text(items->items[i]);
      size_t held = 0;
      ok = key != nullptr && removed.insert(key, i, &held);
      qv::rt_free(key);
    }
  } else if (ok) {
    char *key = xpath_map_key_text(ctx, keys);
    size_t held = 0;
    ok = key != nullptr && removed.insert(key, 0, &held);
    qv::rt_free(key);
  }
  xpath_result_free(keys);
  if (ok && map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Map)) {
    for (uint64_t i = 0; ok && i < entries.count && !out.failed; ++i) {
      bool failed = false;
      if (removed.find(entries.keys[i], &failed) == MapKeyIndex::kAbsent && !failed)
        push_entry(&out, entries.keys[i], entries.values[i]);
      ok = !failed;
    }
    if (ok && !entries.failed) result = finish(&out);
  }
  map_entries_free(&out);
  map_entries_free(&entries);
  return result;
}

namespace {

enum class Duplicates { UseFirst, UseLast, UseAny, Combine, Reject, Invalid };

// The duplicates option of map:merge (use-first when absent). False when
// the call must fail.
bool merge_duplicates_option(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Duplicates *out) {
  *out = Duplicates::UseFirst;
  if (nargs < 2) return true;
  QuorvelXPathResult *options = fn_eval_arg(ctx, args, nargs, 1);
  if (options == nullptr) return false;
  // A missing option reads as use-first; memory running out fails the call
  // rather than read as a missing option.
  std::string_view field;
  const int found = xpath_carrier_map_find(map_text_of(fn_first_item(options)), "duplicates", &field);
  bool malformed = false;
  char *value = found == 1 ? xpath_carrier_field_decode(field, &malformed) : nullptr;
  xpath_result_free(options);
  if (found < 0 || (found == 1 && value == nullptr)) return false;
  if (value == nullptr) return true;
  constexpr struct {
    const char *name;
    Duplicates duplicates;
  } kValues[] = {{"use-first", Duplicates::UseFirst}, {"use-last", Duplicates::UseLast},
                 {"use-any", Duplicates::UseAny},     {"combine", Duplicates::Combine},
                 {"reject", Duplicates::Reject}};
  *out = Duplicates::Invalid;
  for (const auto &v : kValues)
    if (std::strcmp(value, v.name) == 0) *out = v.duplicates;
  qv::rt_free(value);
  if (*out != Duplicates::Invalid) return true;
  fn_coded_error(ctx, "FOJS0005", "map:merge: the duplicates option must be use-first, use-last, use-any, combine or reject");
  return false;
}

// The value of a key met again under the combine option: both values'
// items in one sequence. NULL when memory runs out.
char *combined_value(const char *first, const char *second) {
  char **items[2] = {nullptr, nullptr};
  size_t counts[2] = {0, 0};
  const char *values[2] = {first, second};
  char *single[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    if (xpath_carrier_is_sequence(values[i])) {
      if (!xpath_carrier_sequence_items_marked(values[i], &items[i], &counts[i])) {
        if (i == 1 && single[0] == nullptr) free_items(items[0], counts[0]);
        return nullptr;  // no memory (or an unreadable sequence): never drop items
      }
    } else if (values[i][0] != '\0' && std::strcmp(values[i], "\x03" "E") != 0) {
      single[i] = const_cast<char *>(values[i]);
      items[i] = &single[i];
      counts[i] = 1;
    }
  }
  size_t total = counts[0] + counts[1];
  auto *views = static_cast<std::string_view *>(qv::rt_alloc((total > 0 ? total : 1) * sizeof(std::string_view)));
  char *text = nullptr;
  if (views != nullptr) {
    size_t n = 0;
    for (int i = 0; i < 2; ++i)
      for (size_t k = 0; k < counts[i]; ++k) views[n++] = items[i][k];
    text = xpath_carrier_sequence_encode(views, total);
  }
  qv::rt_free(views);
  for (int i = 0; i < 2; ++i)
    if (single[i] == nullptr) free_items(items[i], counts[i]);
  return text;
}

}  // namespace

// One entry per key, in the order keys first appear; a repeated key is
// resolved by the duplicates option.
XPATH_CORE_HANDLER(fn_map_merge) {
  FN_UNUSED_EXTRAS;
  Duplicates duplicates = Duplicates::UseFirst;
  if (!merge_duplicates_option(ctx, args, nargs, &duplicates)) return nullptr;
  if (duplicates != Duplicates::Combine) {
    QuorvelXPathResult *maps = fn_eval_arg(ctx, args, nargs, 0);
    if (maps == nullptr) return nullptr;
    if (!container_result_fits(ctx, maps, ContainerKind::Maps)) {
      xpath_result_free(maps);
      return nullptr;
    }
    QuorvelXPathResult *merged = nullptr;
    const MergeByFields done = map_merge_by_fields(ctx, maps, duplicates == Duplicates::UseLast,
                                                   duplicates == Duplicates::Reject, &merged);
    xpath_result_free(maps);
    if (done != MergeByFields::NotTaken) return merged;
  }
  XPathMapBuilder entries{}, out{};
  QuorvelXPathResult *result = nullptr;
  bool ok = map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Maps) && !entries.failed;
  MapKeyIndex index;
  for (uint64_t i = 0; ok && i < entries.count && !out.failed; ++i) {
    size_t seen = 0;
    if (!index.insert(entries.keys[i], out.count, &seen)) {
      ok = false;
      break;
    }
    if (seen == out.count) {
      push_entry(&out, entries.keys[i], entries.values[i]);
      continue;
    }
    if (duplicates == Duplicates::Reject) {
      fn_coded_error(ctx, "FOJS0003", "map:merge: a key occurs in more than one map");
      ok = false;
    } else if (duplicates == Duplicates::UseLast || duplicates == Duplicates::Combine) {
      char *value = duplicates == Duplicates::UseLast ? qv::rt_strdup(entries.values[i])
                                                      : combined_value(out.values[seen], entries.values[i]);
      ok = value != nullptr;
      if (ok) {
        qv::rt_free(out.values[seen]);
        out.values[seen] = value;
      }
    }
  }
  if (ok) result = finish(&out);
  map_entries_free(&out);
  map_entries_free(&entries);
  return result;
}

// map:entry($key, $value): a map of one entry.
XPATH_CORE_HANDLER(fn_map_entry) {
  FN_UNUSED_EXTRAS;
  char *key = nullptr, *value = nullptr;
  QuorvelXPathResult *result = nullptr;
  if (map_value_arg(ctx, args, nargs, 0, &key) && map_member_arg(ctx, args, nargs, 1, &value)) {
    const std::string_view k(key), v(value);
    result = map_text_result(xpath_carrier_map_encode(&k, &v, 1));
  }
  qv::rt_free(key);
  qv::rt_free(value);
  return result;
}
