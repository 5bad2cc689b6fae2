// map:merge and map:put over the written fields of their maps: each entry's
// key and value are taken as escaped in the input texts and written once
// into the new map, so that no entry is decoded, copied into its own heap
// strings or escaped again. map:merge compares keys by identity through one
// hash index.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/items/map_field_builds.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

struct Field {
  std::string_view key;
  std::string_view value;
};

// A field text the merge can copy as written: every escape well formed.
// A key must hold no escape at all, so that it is its own item text (a key
// with an escape or a type mark takes the decoding merge).
bool copyable(std::string_view text, bool key) {
  for (size_t at = text.find(kCarrierFieldEscape); at != std::string_view::npos;
       at = text.find(kCarrierFieldEscape, at + 2)) {
    if (key || at + 1 >= text.size()) return false;
    const char code = text[at + 1];
    if (code != '1' && code != '2' && code != 'E') return false;
  }
  return true;
}

// The map text of the fields, in order; NULL when memory runs out.
char *write_map(const qv::GrowableArray<Field, 16> &fields) {
  size_t length = kCarrierMapPrefix.size() + 1;
  for (size_t i = 0; i < fields.size(); ++i) length += 2 + fields[i].key.size() + fields[i].value.size();
  auto *text = static_cast<char *>(qv::rt_alloc(length));
  if (text == nullptr) return nullptr;
  char *at = text;
  const auto put = [&at](std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    at += s.size();
  };
  put(kCarrierMapPrefix);
  for (size_t i = 0; i < fields.size(); ++i) {
    *at++ = kCarrierEntryStart;
    put(fields[i].key);
    *at++ = kCarrierKeyEnd;
    put(fields[i].value);
  }
  *at = '\0';
  return text;
}

}  // namespace

QuorvelXPathResult *map_text_result(char *text) {
  if (text == nullptr) return nullptr;
  QuorvelNode *carrier = as_segment_node(text, std::strlen(text));
  qv::rt_free(text);
  XPathNodeArray *array = carrier ? xpath_nodeset_new() : nullptr;
  if (!array || xpath_nodeset_add(array, carrier) != QUORVEL_OK) {
    xpath_nodeset_dispose_node(carrier);
    xpath_nodeset_free(array);
    return nullptr;
  }
  array->owns_carriers = 1;
  array->sequence = 1;
  return fn_nodeset_result(array);
}

MergeByFields map_merge_by_fields(XPathEvalContext *ctx, const QuorvelXPathResult *maps, bool keep_last,
                                  bool reject, QuorvelXPathResult **result) {
  *result = nullptr;
  const XPathNodeArray *items = maps->kind == QUORVEL_XPATH_NODESET ? maps->value.nodes : nullptr;
  const uint64_t count = items ? items->count : 0;
  // Arrays are written with position keys and take the decoding merge.
  for (uint64_t i = 0; i < count; ++i) {
    const char *text = map_text_of(items->items[i]);
    if (text != nullptr && !xpath_carrier_is_plain_map(text)) return MergeByFields::NotTaken;
  }
  qv::GrowableArray<Field, 16> fields;
  MapKeyIndex index;
  // Most merges take maps of one entry each (map:entry in a loop).
  if (!index.reserve(count)) return MergeByFields::Failed;
  for (uint64_t i = 0; i < count; ++i) {
    CarrierFieldReader reader{};
    const char *text = map_text_of(items->items[i]);
    if (text == nullptr || !carrier_fields_begin(text, &reader)) continue;
    std::string_view key, value;
    while (carrier_fields_next(&reader, &key, &value)) {
      if (!copyable(key, true) || !copyable(value, false)) return MergeByFields::NotTaken;
      size_t held = 0;
      if (!index.insert(key, fields.size(), &held)) return MergeByFields::Failed;
      if (held == fields.size()) {
        if (!fields.push(Field{key, value})) return MergeByFields::Failed;
      } else if (reject) {
        fn_coded_error(ctx, "FOJS0003", "map:merge: a key occurs in more than one map");
        return MergeByFields::Failed;
      } else if (keep_last) {
        fields[held].value = value;
      }
    }
  }
  *result = map_text_result(write_map(fields));
  return *result ? MergeByFields::Done : MergeByFields::Failed;
}

char *map_put_fields(const char *map_text, const char *key, const char *value, bool *failed) {
  *failed = false;
  if (!xpath_carrier_is_plain_map(map_text)) return nullptr;
  std::string_view found;
  const int state = xpath_carrier_map_find(map_text, key, &found);
  if (state < 0) return nullptr;
  // The new entry, escaped, after a map prefix.
  const std::string_view k(key), v(value);
  char *entry = xpath_carrier_map_encode(&k, &v, 1);
  if (entry == nullptr) {
    *failed = true;
    return nullptr;
  }
  const std::string_view written(entry + kCarrierMapPrefix.size());
  // The entry replaced runs from its 0x02 (keys hold none unescaped) to the
  // end of its value; a new key goes at the end.
  const std::string_view whole(map_text);
  size_t from = whole.size(), to = whole.size();
  if (state == 1) {
    from = whole.rfind(kCarrierEntryStart, static_cast<size_t>(found.data() - map_text));
    to = static_cast<size_t>(found.data() - map_text) + found.size();
  }
  const size_t length = from + written.size() + (whole.size() - to);
  auto *text = static_cast<char *>(qv::rt_alloc(length + 1));
  if (text != nullptr) {
    std::memcpy(text, map_text, from);
    std::memcpy(text + from, written.data(), written.size());
    std::memcpy(text + from + written.size(), map_text + to, whole.size() - to);
    text[length] = '\0';
  }
  qv::rt_free(entry);
  *failed = text == nullptr;
  return text;
}
