// Start tags: the element record, its name and prefix, its attributes and
// namespace declarations, and its place in the tree.
#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/documents/diagnostics.h"
#include "core/tree/namespace_declarations.h"
#include "parser/dp_element.h"
#include "parser/dp_state.h"
#include "parser/dtd/dtd.h"
#include "parser/entity_decode.h"
#include "parser/text_search.h"

namespace {

// Stop tables of attribute values: 1 at the closing quote, 2 at '&', 3 at
// tab, line feed and carriage return.
constexpr std::array<uint8_t, 256> make_value_stops(char quote) {
  std::array<uint8_t, 256> t{};
  t[static_cast<unsigned char>(quote)] = 1;
  t['&'] = 2;
  t['\t'] = t['\n'] = t['\r'] = 3;
  return t;
}
constexpr std::array<uint8_t, 256> _dp_val_stop_dq = make_value_stops('"');
constexpr std::array<uint8_t, 256> _dp_val_stop_sq = make_value_stops('\'');

constexpr size_t kInlineValueScan = 48;

struct Value {
  char *begin;
  char *end;  // the closing quote
  bool has_amp;
  bool has_control;  // tab, line feed or carriage return
};

// Finds the end of a quoted value starting after the quote at p.
bool scan_value(DpState &s, char *p, char quote, Value *out) {
  const std::array<uint8_t, 256> &stops = quote == '"' ? _dp_val_stop_dq : _dp_val_stop_sq;
  out->begin = p;
  out->has_amp = out->has_control = false;
  char *limit = p + kInlineValueScan;
  if (limit > s.end) limit = s.end;
  for (; p < limit; ++p) {
    uint8_t stop = stops[static_cast<unsigned char>(*p)];
    if (stop == 0) continue;
    if (stop == 1) {
      out->end = p;
      return true;
    }
    if (stop == 2)
      out->has_amp = true;
    else
      out->has_control = true;
  }
  if (p >= s.end) return false;
  auto *close = static_cast<char *>(std::memchr(p, quote, static_cast<size_t>(s.end - p)));
  if (!close) return false;
  size_t rest = static_cast<size_t>(close - p);
  if (!out->has_amp) out->has_amp = quorvel_text_contains(p, rest, '&');
  if (!out->has_control)
    out->has_control = quorvel_text_contains(p, rest, '\n') || quorvel_text_contains(p, rest, '\t') ||
                       quorvel_text_contains(p, rest, '\r');
  out->end = close;
  return true;
}

uint32_t fnv1a(const char *p, size_t n) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x01000193u;
  return h;
}

// xmlns and xmlns:p declarations.
bool add_namespace(DpState &s, DpOpenTag &tag, const char *name, size_t name_length, char *value, size_t value_length,
                   bool has_amp, bool has_control) {
  const char *prefix = nullptr;
  if (name_length > 6) prefix = quorvel_pool_strndup(s.pool, name + 6, name_length - 6);
  if (name_length > 6 && !prefix) return false;
  // A declaration's value is normalised like that of any attribute: a tab
  // or line end written in it is a space, and references are decoded (kept
  // raw, the URI would grow by one escape on every round trip).
  char *text = value;
  size_t text_length = value_length;
  if (has_control) {
    text = dp_normalise_copy(s, value, value_length, true, &text_length);
    if (!text) return false;
  }
  const char *uri = text;
  if (has_amp) {
    if (char *decoded = dp_decode(s, text, text_length, true)) uri = decoded;
    if (dp_decode_fatal(s)) return false;
  }
  if (!dp_list_raw(s, tag)) return false;
  ElementExtension *ext = dp_ensure_extension(s, tag);
  auto *ns = static_cast<QuorvelNamespace *>(dp_carve(s, sizeof(QuorvelNamespace)));
  if (!ext || !ns) return false;
  ns->prefix = prefix;
  ns->uri = uri;
  if (tag.namespace_tail)
    tag.namespace_tail->next = ns;
  else
    ext->namespaces = ns;
  tag.namespace_tail = ns;
  s.namespaces_seen = true;
  if (!prefix && *uri) s.default_namespace_seen = true;
  return dp_add_raw(s, tag, name, value);
}

// Duplicate check: true when an attribute of this name was already linked.
bool is_duplicate(DpState &s, DpOpenTag &tag, uint32_t hash, const char *name, size_t name_length) {
  if (hash == 0) hash = 1;
  if (!s.dup_slots) {
    s.dup_slots = static_cast<uint32_t *>(qv::rt_calloc(16, sizeof(uint32_t)));
    if (!s.dup_slots) return false;
    s.dup_mask = 15;
  }
  if (8 * (s.dup_entries + 1) >= 7 * (s.dup_mask + 1)) {
    uint32_t grown_size = (s.dup_mask + 1) * 8;
    auto *grown = static_cast<uint32_t *>(qv::rt_calloc(grown_size, sizeof(uint32_t)));
    if (grown) {
      for (uint32_t i = 0; i <= s.dup_mask; ++i) {
        uint32_t h = s.dup_slots[i];
        if (!h) continue;
        uint32_t j = h & (grown_size - 1);
        while (grown[j]) j = (j + 1) & (grown_size - 1);
        grown[j] = h;
      }
      qv::rt_free(s.dup_slots);
      s.dup_slots = grown;
      s.dup_mask = grown_size - 1;
    }
  }
  uint32_t i = hash & s.dup_mask;
  while (s.dup_slots[i]) {
    if (s.dup_slots[i] == hash) {
      for (QuorvelAttribute *a = attribute_first(tag.element); a; a = attribute_next(a))
        if (a->name_length == name_length && std::memcmp(a->name, name, name_length) == 0) return true;
      return false;
    }
    i = (i + 1) & s.dup_mask;
  }
  if (s.dup_entries + 1 < s.dup_mask + 1) {
    s.dup_slots[i] = hash;
    ++s.dup_entries;
  }
  return false;
}

// Few attributes are compared directly; from the ninth on the hash table
// keeps the check linear.
constexpr uint32_t kDirectDuplicateCheck = 8;

bool is_duplicate_name(DpState &s, DpOpenTag &tag, const char *name, size_t name_length) {
  if (tag.attribute_count < kDirectDuplicateCheck) {
    for (QuorvelAttribute *a = attribute_first(tag.element); a; a = attribute_next(a))
      if (a->name_length == name_length && std::memcmp(a->name, name, name_length) == 0) return true;
    return false;
  }
  if (tag.attribute_count == kDirectDuplicateCheck) {
    // Switching to the table: enter the names seen so far.
    for (QuorvelAttribute *a = attribute_first(tag.element); a; a = attribute_next(a))
      is_duplicate(s, tag, fnv1a(a->name, a->name_length), a->name, a->name_length);
  }
  return is_duplicate(s, tag, fnv1a(name, name_length), name, name_length);
}

void clear_duplicates(DpState &s) {
  if (s.dup_entries) {
    std::memset(s.dup_slots, 0, (s.dup_mask + 1) * sizeof(uint32_t));
    s.dup_entries = 0;
  }
}

// One attribute: name, '=', quoted value. p points at the name's first byte.
bool read_attribute(DpState &s, DpOpenTag &tag, char **cursor) {
  char *name = *cursor;
  // The last colon is noted on the way: it splits off the prefix.
  char *name_end = name;
  const char *colon = nullptr;
  for (unsigned char c; is_name_byte(c = static_cast<unsigned char>(*name_end)); ++name_end)
    if (c == ':') colon = name_end;
  size_t name_length = static_cast<size_t>(name_end - name);
  char *p = dp_skip_space(name_end);
  if (*p != '=') return dp_stop(s, p, "Expected '=' after attribute name");
  if (!dp_keep_newline(s, name_end)) return dp_fail(s, name);
  *name_end = '\0';
  p = dp_skip_space(p + 1);
  if (*p != '"' && *p != '\'') return dp_stop(s, p, "Expected a quoted attribute value");
  Value value;
  if (!scan_value(s, p + 1, *p, &value)) return dp_stop(s, p, "Attribute value not closed");
  *value.end = '\0';
  *cursor = value.end + 1;
  size_t value_length = static_cast<size_t>(value.end - value.begin);

  // "xmlns" and "xmlns:" declare the default namespace, "xmlns:p" a prefix;
  // other names that merely begin with "xmlns" are ordinary attributes.
  if (is_namespace_declaration_name(name, name_length)) {
    if (!add_namespace(s, tag, name, name_length, value.begin, value_length, value.has_amp, value.has_control))
      return dp_decode_fatal(s) ? dp_fail_expansion(s, name) : dp_fail(s, name);
    return true;
  }

  if (s.dup_check && is_duplicate_name(s, tag, name, name_length)) {
    size_t shown = name_length > 129 ? 129 : name_length;
    // A diagnostic that cannot be recorded fails the parse like any other
    // allocation: the document would hide what was repaired.
    if (!dp_diag(s, name, 9,
                           "Attribute %.*s redefined", static_cast<int>(shown), name))
      return dp_fail(s, name);
    return true;
  }

  return dp_attribute_store(s, tag, name, name_length, colon, value.begin, value_length, value.has_amp,
                            value.has_control);
}

// A recovering parse that cannot read the rest of a start tag keeps the
// element, with the attributes read before, as an empty element, and goes
// on reading at the place it stopped, as content (libxml2 does the same).
// False when it cannot: no recovery, a failure that is not malformed text,
// or a stop right behind the name, whose terminator would overwrite it.
bool keep_broken_start_tag(DpState &s, char *name_end, const char *name) {
  if (!s.recover || !s.stopped || s.cur <= name_end) return false;
  *name_end = '\0';
  if (!dp_diag(s, s.cur, kDpRepairBrokenStartTag, "%s: the start tag of %s ends here, the rest is read as text",
               s.message[0] ? s.message : "Start tag not closed", name))
    return false;
  s.stopped = false;
  s.message[0] = '\0';
  return true;
}

// Whether the element's qualified name, split in place at its colon (the
// prefix zero-terminated before `local`), is `qname`.
bool has_qualified_name(const char *name, const DpOpenTag &tag, const char *qname) {
  const size_t prefix_length = tag.local > name ? static_cast<size_t>(tag.local - name) - 1 : 0;
  if (prefix_length) {
    if (std::strncmp(qname, name, prefix_length) != 0 || qname[prefix_length] != ':') return false;
    qname += prefix_length + 1;
  }
  return std::strlen(qname) == tag.local_length && std::memcmp(qname, tag.local, tag.local_length) == 0;
}

// Whether the start tag declared the prefix (NULL: the default namespace).
bool declares(const DpOpenTag &tag, const char *prefix) {
  const ElementExtension *ext = tag.extension;
  for (const QuorvelNamespace *ns = ext ? ext->namespaces : nullptr; ns; ns = ns->next) {
    if (ns->prefix == nullptr ? prefix == nullptr : prefix != nullptr && std::strcmp(ns->prefix, prefix) == 0)
      return true;
    if (ns == tag.namespace_tail) break;
  }
  return false;
}

// The namespace declarations the DTD gives this element by default, after
// those it writes (which they do not override), each bound as a written one
// is and kept in the raw list, so that the output declares it too.
bool bind_defaulted_namespaces(DpState &s, DpOpenTag &tag, const char *name) {
  for (uint32_t i = 0; i < s.namespace_default_count; ++i) {
    const DtdAttributeDeclaration *declaration = s.namespace_defaults[i];
    const char *attribute = declaration->attribute_name;
    const char *value = declaration->default_value;
    const char *prefix = attribute[5] == ':' ? attribute + 6 : nullptr;
    if (!value || (prefix && !*value) || !has_qualified_name(name, tag, declaration->element_name) ||
        declares(tag, prefix))
      continue;
    const size_t length = std::strlen(value);
    const bool has_amp = std::memchr(value, '&', length) != nullptr;
    // A prefix is not bound to the empty URI (Namespaces in XML 1.0), be
    // the value empty as written or through its references.
    if (prefix && has_amp) {
      const char *decoded = dp_decode(s, value, length, true);
      if (dp_decode_fatal(s)) return false;
      if (decoded && !*decoded) continue;
    }
    // The value is decoded in place: each element gets a copy of its own.
    char *copy = quorvel_pool_strndup(s.pool, value, length);
    if (!copy) return false;
    const bool has_control = std::strpbrk(copy, "\t\n\r") != nullptr;
    if (!add_namespace(s, tag, attribute, std::strlen(attribute), copy, length, has_amp, has_control)) return false;
  }
  return true;
}

}  // namespace

bool dp_start_tag(DpState &s) {
  char *lt = s.cur;
  DpOpenTag tag;
  tag.element = static_cast<QuorvelElement *>(dp_carve(s, dp_element_size(s)));
  if (!tag.element) return dp_fail(s, lt);
  QuorvelElement *e = tag.element;
  e->header.kind = QUORVEL_NODE_ELEMENT;
  e->header.flags = kNodeFlagFrozen;
  e->header.source_offset1 = dp_source_offset1(s, lt);
  ++s.elements;

  char *name_end = nullptr;
  if (!dp_name_element(s, tag, lt + 1, &name_end) || !dp_keep_newline(s, name_end)) return dp_fail(s, lt);

  if (s.dup_check) clear_duplicates(s);
  char *p = name_end;
  bool empty = false;
  for (;;) {
    p = dp_skip_space(p);
    unsigned char c = static_cast<unsigned char>(*p);
    if (is_name_start_byte(c)) {
      if (read_attribute(s, tag, &p)) continue;
    } else if (c == '>') {
      ++p;
      break;
    } else if (c == '/' && p[1] == '>') {
      p += 2;
      empty = true;
      break;
    } else {
      dp_stop(s, p, "Start tag not closed");
    }
    if (!keep_broken_start_tag(s, name_end, lt + 1)) return false;
    p = s.cur;
    empty = true;
    break;
  }
  if (p > s.end) return dp_fail(s, s.end);
  if (s.namespace_default_count && !bind_defaulted_namespaces(s, tag, lt + 1))
    return dp_decode_fatal(s) ? dp_fail_expansion(s, lt + 1) : dp_fail(s, lt);
  e->attribute_count = tag.attribute_count;
  if (tag.attribute_count && !tag.raw_listed) e->flags2 |= kElementRawIsAttributes;
  if (s.positions) {
    uint32_t past = static_cast<uint32_t>(dp_offset(s, p));
    *element_trailing_positions(e) = ElementTrailingPositions{past, empty ? past : 0};
    e->flags2 |= kElementTrailingPositions;
  }
  *name_end = '\0';
  *lt = '\0';

  if (s.depth == 0) {
    if (s.root) return dp_stop(s, lt, "Extra content at the end of the document: a second root element");
    s.root = e;
    dp_note_node(s, &e->header);
  } else {
    if (!dp_wire_child(s, &e->header)) return dp_fail(s, lt);
  }
  s.cur = p;
  if (empty) return true;
  if (s.depth >= s.limit) return dp_fail(s, lt, "Element nesting too deep");
  s.open[s.depth] = e;
  s.last_child[s.depth] = nullptr;
  s.open_name[s.depth] = dp_open_name(tag.local, tag.local_length);
  ++s.depth;
  return true;
}
