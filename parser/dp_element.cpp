// Element records, names and attributes of the parsers (see dp_element.h).
#include "parser/dp_element.h"

#include <cstring>
#include <string_view>

#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "parser/dtd/dtd.h"
#include "parser/value_collapse.h"

// The extension record is carved from the record region, next to the
// element's attributes.
ElementExtension *dp_ensure_extension(DpState &s, DpOpenTag &tag) {
  if (!tag.extension) {
    auto *block = static_cast<ElementExtensionBlock *>(dp_carve(s, sizeof(ElementExtensionBlock)));
    if (block) tag.extension = element_extension_place(tag.element, block, s.pool, s.doc);
  }
  return tag.extension;
}

bool dp_add_raw(DpState &s, DpOpenTag &tag, const char *name, const char *value) {
  ElementExtension *ext = dp_ensure_extension(s, tag);
  auto *raw = static_cast<DpRawAttribute *>(dp_carve(s, sizeof(DpRawAttribute)));
  if (!ext || !raw) return false;
  raw->prefix = name;
  raw->uri = value;
  if (tag.raw_tail)
    tag.raw_tail->next = raw;
  else
    ext->raw_attributes = raw;
  tag.raw_tail = raw;
  return true;
}

bool dp_list_raw(DpState &s, DpOpenTag &tag) {
  if (tag.raw_listed) return true;
  tag.raw_listed = true;
  for (QuorvelAttribute *a = attribute_first(tag.element); a; a = attribute_next(a))
    if (!dp_add_raw(s, tag, a->name, a->value.pointer)) return false;
  return true;
}

bool dp_name_element(DpState &s, DpOpenTag &tag, char *name, char **name_end_out) {
  QuorvelElement *e = tag.element;
  uint32_t hash = 0x811C;
  char *last_colon = nullptr;
  char *p = name;
  // The low 16 bits of each step depend only on the low 16 bits before it,
  // so the hash is cut to 16 bits once, at the end.
  for (unsigned char c; is_name_byte(c = static_cast<unsigned char>(*p)); ++p) {
    if (c == ':') {
      last_colon = p;
      hash = 0x811C;
    } else {
      hash = (hash ^ c) * 0x193;
    }
  }
  hash &= 0xFFFF;
  char *name_end = p;
  *name_end_out = name_end;
  char *local = name;
  size_t length = static_cast<size_t>(name_end - name);
  if (dp_local_part(name, name_end, last_colon) != name) {
    *last_colon = '\0';
    ElementExtension *ext = dp_ensure_extension(s, tag);
    if (!ext) return false;
    ext->prefix = name;
    local = last_colon + 1;
  } else if (last_colon) {
    hash = element_name_hash(name, length);  // unsplit names are hashed whole
  }
  size_t local_length = static_cast<size_t>(name_end - local);
  tag.local = local;
  tag.local_length = local_length;
  if (!dp_link(s, e, &e->local_name, local)) return false;
  e->name_length = static_cast<uint8_t>(local_length > 255 ? 255 : local_length);
  e->name_hash = static_cast<uint16_t>(hash);
  return true;
}

namespace {

// Whether the document type declares the attribute with a type other than
// CDATA: its value then loses leading and trailing spaces and keeps one
// space between tokens (XML 1.0 §3.3.3).
bool tokenized_type(const DpState &s, const DpOpenTag &tag, const char *name, size_t name_length) {
  std::string_view element(tag.local, tag.local_length);
  char joined[256];
  if (tag.extension && tag.extension->prefix) {
    // The prefix and the local name stand apart (the colon between them
    // has made way for a terminator): the declaration names them joined.
    const char *prefix = tag.extension->prefix;
    const size_t prefix_length = std::strlen(prefix);
    if (prefix_length + 1 + tag.local_length > sizeof joined) return false;
    std::memcpy(joined, prefix, prefix_length);
    joined[prefix_length] = ':';
    std::memcpy(joined + prefix_length + 1, tag.local, tag.local_length);
    element = std::string_view(joined, prefix_length + 1 + tag.local_length);
  }
  const DtdAttributeDeclaration *declaration =
      dtd_lookup_attribute_view(s.dtd, element, std::string_view(name, name_length));
  return declaration && declaration->type && std::strcmp(declaration->type, "CDATA") != 0;
}

}  // namespace

bool dp_attribute_store(DpState &s, DpOpenTag &tag, char *name, size_t name_length, const char *colon, char *value,
                        size_t value_length, bool has_amp, bool has_control) {
  char *stored = value;
  size_t stored_length = value_length;
  if (has_control) {
    stored = dp_normalise_copy(s, value, value_length, true, &stored_length);
    if (!stored) return dp_fail(s, name);
  }
  auto *attribute = static_cast<QuorvelAttribute *>(dp_carve(s, sizeof(QuorvelAttribute)));
  if (!attribute) return dp_fail(s, name);
  attribute->name = name;
  attribute->name_length = name_length;
  bool pending = false;
  if (has_amp && stored_length > 0) {
    pending = true;
    if (s.dtd) {
      if (char *decoded = dp_decode(s, stored, stored_length, true)) {
        stored = decoded;
        stored_length = std::strlen(decoded);
        pending = false;
      }
      if (dp_decode_fatal(s)) return dp_fail_expansion(s, name);
    }
  }
  if (s.dtd && s.dtd->attribute_count && !pending && tokenized_type(s, tag, name, name_length)) {
    const size_t collapsed = collapse_value_spaces(stored, stored_length, nullptr);
    if (collapsed != stored_length) {
      auto *copy = static_cast<char *>(quorvel_pool_alloc(s.pool, collapsed + 1));
      if (!copy) return dp_fail(s, name);
      collapse_value_spaces(stored, stored_length, copy);
      copy[collapsed] = '\0';
      stored = copy;
      stored_length = collapsed;
      has_control = true;  // stored otherwise than the source gave it
    }
  }
  attribute->value.pointer = stored;
  attribute->value_length = stored_length;
  if (pending) attribute->hash |= kAttributePending;

  if (colon) {
    auto *info = static_cast<AttributePrefixInfo *>(dp_carve(s, sizeof(AttributePrefixInfo)));
    char *prefix = info ? quorvel_pool_strndup(s.pool, name, static_cast<size_t>(colon - name)) : nullptr;
    if (!prefix) return dp_fail(s, name);
    info->prefix = prefix;
    info->owner = tag.element;
    if (!dp_link(s, attribute, &attribute->prefix, info)) return dp_fail(s, name);
  }

  // A value stored otherwise than the source gave it needs the list, with
  // the attributes before this one entered first.
  if ((has_amp || has_control) && !dp_list_raw(s, tag)) return dp_fail(s, name);
  bool linked = tag.last_attribute ? attribute_link_next(tag.last_attribute, attribute, s.doc)
                                   : attribute_link_first(tag.element, attribute, s.doc);
  if (!linked) return dp_fail(s, name);
  tag.last_attribute = attribute;
  ++tag.attribute_count;
  ++s.attributes;
  if (tag.raw_listed && !dp_add_raw(s, tag, name, value)) return dp_fail(s, name);
  return true;
}
