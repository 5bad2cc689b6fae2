// The build pass of the tape parser: turns an accepted tape into a document
// with the same records the single-pass parser makes for the same text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "parser/dp_element.h"
#include "parser/dp_sizing.h"
#include "parser/dp_state.h"
#include "parser/il_tape.h"
#include "parser/wf/wf_check.h"

namespace {

// The element of one element record: name, attributes, position record.
QuorvelElement *build_element(DpState &s, const IlTape &tape, const IlRecord &r) {
  DpOpenTag tag;
  tag.element = static_cast<QuorvelElement *>(dp_carve(s, dp_element_size(s)));
  if (!tag.element) return nullptr;
  QuorvelElement *e = tag.element;
  e->header.kind = QUORVEL_NODE_ELEMENT;
  e->header.flags = kNodeFlagFrozen;
  e->header.source_offset1 = r.source_offset1;
  ++s.elements;
  char *name_end = nullptr;
  if (!dp_name_element(s, tag, s.begin + r.name_offset, &name_end)) return nullptr;
  for (uint32_t k = 0; k < r.attribute_count; ++k) {
    const IlAttrRecord &a = tape.attributes[r.first_attribute + k];
    char *name = s.begin + a.name_offset;
    char *value = s.begin + a.value_offset;
    name[a.name_length] = '\0';
    value[a.value_length] = '\0';
    auto *colon = static_cast<const char *>(memrchr(name, ':', a.name_length));
    if (!dp_attribute_store(s, tag, name, a.name_length, colon, value, a.value_length, false, a.normalise != 0))
      return nullptr;
  }
  e->attribute_count = tag.attribute_count;
  if (tag.attribute_count && !tag.raw_listed) e->flags2 |= kElementRawIsAttributes;
  if (s.positions) {
    *element_trailing_positions(e) = ElementTrailingPositions{r.start_end, r.end};
    e->flags2 |= kElementTrailingPositions;
  }
  *name_end = '\0';
  return e;
}

// Builds the records in document order. The open-element stack of the
// single-pass parser is kept alongside the index of each open record, so
// that children are wired exactly as that parser wires them.
bool build_records(DpState &s, const IlTape &tape, uint32_t *open_records) {
  int level = 0;
  for (size_t i = 0; i < tape.count; ++i) {
    const IlRecord &r = tape.records[i];
    while (level > 0 && open_records[level - 1] != r.parent) --level;
    s.depth = level;
    if (r.kind == kIlText) {
      if (level == 0) return false;
      char *run = s.begin + r.name_offset;
      run[r.name_length] = '\0';
      QuorvelTextRecord *text =
          r.flag ? dp_text_create_norm(s, run, r.name_length, run) : dp_text_create(s, run, r.name_length, run);
      if (!text || !dp_wire_child(s, &text->header)) return false;
      continue;
    }
    QuorvelElement *e = build_element(s, tape, r);
    if (!e) return false;
    if (level == 0) {
      if (s.root) return false;
      s.root = e;
      dp_note_node(s, &e->header);
    } else if (!dp_wire_child(s, &e->header)) {
      return false;
    }
    if (r.empty) continue;
    s.open[level] = e;
    s.last_child[level] = nullptr;
    open_records[level] = static_cast<uint32_t>(i);
    ++level;
  }
  return s.root != nullptr;
}

// The document for an accepted tape over `copy` (len bytes and 65 zero
// bytes, from pool_block_obtain with `release`), which becomes the
// document's source text; NULL when memory runs out, with the copy freed.
QuorvelDocument *build(const IlTape &tape, const TextCensus &census, char *copy, size_t len, BlockRelease release,
                       bool drop_blank, bool positions) {
  // The arena the single-pass parser would make for the same text: the
  // census bounds the records as tightly as the tape's counts do.
  size_t capacity = 0;
  QuorvelArena *arena = dp_arena_capacity(len, census, positions, &capacity) ? quorvel_arena_create(capacity) : nullptr;
  QuorvelDocument *doc = arena ? document_create_in_arena(arena) : nullptr;
  if (!doc) {
    pool_block_release(copy, release);
    return nullptr;
  }
  doc->source_text = copy;
  doc->source_length = len;
  doc->source_owned = 1;
  doc->source_release = release;
  doc->scan_slack = 64;  // the copy's padding goes back with it

  DpState s;
  s.pool = doc->pool;
  s.arena = arena;
  s.doc = doc;
  s.drop_blank = drop_blank;
  s.positions = positions;
  // The working copy lies in the arena, next to the records that point
  // into it (a text far away would need overflow links); names and values
  // are terminated there, and the copy stays untouched as source text.
  char *work = static_cast<char *>(quorvel_pool_alloc(s.pool, len + 65));
  size_t levels = static_cast<size_t>(tape.max_depth) + 1;
  auto *open = static_cast<QuorvelElement **>(qv::rt_alloc(levels * sizeof(QuorvelElement *)));
  auto *last = static_cast<QuorvelNode **>(qv::rt_alloc(levels * sizeof(QuorvelNode *)));
  auto *open_records = static_cast<uint32_t *>(qv::rt_alloc(levels * sizeof(uint32_t)));
  bool ok = work && open && last && open_records && dp_region_start(s, dp_region_size(dp_record_bound(census), positions));
  if (ok) {
    std::memcpy(work, copy, len + 65);
    doc->scan_copy = work;
    doc->scan_borrowed = 1;
    s.begin = s.cur = work;
    s.end = work + len;
    s.open = open;
    s.last_child = last;
    s.limit = static_cast<int>(levels);
  }
  if (ok && len > 255) {
    s.pool->intern_table = quorvel_hash_table_create(128, s.pool);
    ok = s.pool->intern_table != nullptr;
  }
  ok = ok && build_records(s, tape, open_records);
  qv::rt_free(open);
  qv::rt_free(last);
  qv::rt_free(open_records);
  doc->root = doc->first_root = s.root;
  if (!ok) {
    quorvel_document_free(doc);
    return nullptr;
  }
  quorvel_root_doc_register(s.root, doc);
  dp_publish_node_order(s);
  return doc;
}

// Whether the text can start as the scan requires (after a byte-order mark
// and whitespace, '<' and a name start): most texts the scan declines are
// turned away here, before the input is copied.
bool plausible_start(const char *text, size_t len) {
  const char *p = text;
  const char *end = text + len;
  if (len >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  while (p < end && is_space_byte(static_cast<unsigned char>(*p))) ++p;
  return end - p >= 2 && *p == '<' && is_name_start_byte(static_cast<unsigned char>(p[1]));
}

bool stats_enabled() {
  const char *value = std::getenv("QUORVEL_IL_STATS");
  return value && value[0] != '\0';
}

}  // namespace

QuorvelDocument *dp_il_try(const char *text, size_t len, bool drop_blank, bool keep_entity_refs, bool dtd_defaults,
                           bool no_positions, bool checked, bool no_dup_check) {
  if (!text || len == 0 || len > 0x7FFFFFFE || keep_entity_refs || dtd_defaults) return nullptr;
  const IlSettings &settings = il_settings();
  if (!settings.enabled || len < settings.min_length || !plausible_start(text, len)) return nullptr;
  if (!checked && !qv::wf_check_document(text, len, no_dup_check ? QUORVEL_PARSE_NO_DUP_ATTR_CHECK : 0u)) return nullptr;
  // The source copy: a block kept from an earlier document when one fits
  // (the document gives it back when freed), else a new one.
  BlockRelease release = nullptr;
  auto *copy = static_cast<char *>(retain_take(len + 65, nullptr));
  if (!copy) copy = static_cast<char *>(pool_block_obtain(len + 65, &release));
  if (!copy) return nullptr;
  TextCensus census;
  quorvel_text_census_copy(text, len, copy, &census);
  std::memset(copy + len, 0, 65);
  IlTape tape;
  uint32_t root = kIlNone;
  bool accepted = il_tape_reserve(&tape, census) &&
                  quorvel_il_scan(copy, len, drop_blank ? 1 : 0, &tape, &root, nullptr, nullptr);
  if (tape.records && stats_enabled())
    std::fprintf(stderr, "il: records=%zu attrs=%zu\n", tape.count, tape.attribute_count);
  QuorvelDocument *doc = nullptr;
  if (accepted)
    doc = build(tape, census, copy, len, release, drop_blank, !no_positions);
  else
    pool_block_release(copy, release);
  il_tape_release(&tape);
  return doc;
}
