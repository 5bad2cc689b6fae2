// The fast lane of the single-pass parser (see dp_fast_lane.h).
//
// The cursor, the record region, the depth and the document-order notes are
// locals here: the parser writes terminating zero bytes into the working
// copy, and a store through a char pointer may alias any field of the
// parser's state, which would make the compiler reload the state after
// every such store. The state is written back whenever the lane returns.
#include "parser/dp_fast_lane.h"


#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/node.h"
#include "parser/dp_name_scan.h"
#include "parser/dp_text_scan.h"
#include "parser/dp_value_scan.h"
#include "parser/dtd/dtd.h"
#include "parser/text_search.h"
#include "parser/wf/wf_chars.h"

namespace {

// Attributes a start tag may have to be read here; more go the general way,
// which switches to a hash table for its duplicate check.
constexpr int kLaneAttributes = 8;

struct LaneAttribute {
  char *name;
  size_t name_length;
  char *value;
  char *value_end;  // the closing quote
};

// A start tag as the lane reads it before writing anything.
struct LaneTag {
  char *name_end;
  char *gt;  // the '>' (of "/>" for an empty-element tag)
  bool empty;
  int count;
  LaneAttribute attributes[kLaneAttributes];
};

bool same_name(const LaneAttribute &a, const char *name, size_t length) {
  return a.name_length == length && std::memcmp(a.name, name, length) == 0;
}

// A byte that a terminator is about to overwrite and that the line index
// would miss: a line feed while line feeds are noted.
bool hides_newline(const DpState &s, const char *p) { return *p == '\n' && s.note_newlines; }

// A name of bytes past ASCII as well: whether its characters are those of
// an XML name (the ASCII ones were taken by the name-byte table already).
bool xml_name(const char *name, const char *name_end) {
  const auto *u = reinterpret_cast<const unsigned char *>(name);
  const auto *e = reinterpret_cast<const unsigned char *>(name_end);
  for (bool first = true; u < e; first = false) {
    uint32_t cp = *u;
    int n = 1;
    if (cp >= 0x80 && (n = qv::wf::decode_utf8(u, e, &cp)) <= 0) return false;
    if (!(first ? qv::wf::is_name_start_cp(cp) : qv::wf::is_name_cp(cp))) return false;
    u += n;
  }
  return true;
}

// Reads the start tag at lt without changing anything. False when it is not
// a tag the lane builds: a prefixed name, a namespace declaration, a value
// holding a tab or a line end, a repeated attribute, too many attributes, a
// terminator over a noted line feed (when `building`), or anything
// malformed; in the checking parse also a name of bytes past ASCII that is
// no XML name. Inlined into the lane, where `building` is a constant.
[[gnu::always_inline]] inline bool read_tag(const DpState &s, char *lt, LaneTag *tag, bool building) {
  bool past_ascii;
  char *p = dp_scan_unprefixed_name(lt + 1, &past_ascii);
  if (*p == ':') return false;
  tag->name_end = p;
  if (building && hides_newline(s, p)) return false;
  if (past_ascii && s.verify && !xml_name(lt + 1, p)) return false;
  tag->count = 0;
  for (;;) {
    char *before = p;
    p = dp_skip_space(p);
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '>') {
      tag->gt = p;
      tag->empty = false;
      break;
    }
    if (c == '/' && p[1] == '>') {
      tag->gt = p + 1;
      tag->empty = true;
      break;
    }
    // An attribute stands after white space.
    if (p == before || !is_name_start_byte(c) || tag->count == kLaneAttributes) return false;
    LaneAttribute &a = tag->attributes[tag->count];
    a.name = p;
    p = dp_scan_unprefixed_name(p, &past_ascii);
    if (*p == ':') return false;
    a.name_length = static_cast<size_t>(p - a.name);
    if (a.name_length >= 5 && std::memcmp(a.name, "xmlns", 5) == 0) return false;
    if (building && hides_newline(s, p)) return false;
    if (past_ascii && s.verify && !xml_name(a.name, p)) return false;
    p = dp_skip_space(p);
    if (*p != '=') return false;
    p = dp_skip_space(p + 1);
    char quote = *p;
    if (quote != '"' && quote != '\'') return false;
    a.value = ++p;
    // Values with tabs or line ends are normalised the general way, a '<'
    // is an error the general way reports; the padding after the input ends
    // the search.
    p = dp_scan_value(p, quote);
    if (*p != quote || p >= s.end) return false;
    a.value_end = p++;
    for (int k = 0; k < tag->count; ++k)
      if (same_name(tag->attributes[k], a.name, a.name_length)) return false;
    ++tag->count;
  }
  return tag->gt < s.end;
}

}  // namespace

bool dp_plain_start_tag(const DpState &s, char *lt) {
  LaneTag tag;
  return read_tag(s, lt, &tag, false);
}

namespace {

// Whether every link the lane may store is direct: the records it carves
// (the record region), the text they point into (the working copy) and the
// open elements with their last children all lie within a 32-bit link's
// reach of each other. Then the lane stores its distances unchecked.
bool lane_within_reach(const DpState &s) {
  auto low = reinterpret_cast<uintptr_t>(s.region < s.begin ? s.region : s.begin);
  auto high = reinterpret_cast<uintptr_t>(s.region_end > s.end ? s.region_end : s.end) + 65;
  auto take = [&](const void *record) {
    if (!record) return;
    auto at = reinterpret_cast<uintptr_t>(record);
    if (at < low) low = at;
    if (at + 256 > high) high = at + 256;
  };
  for (int d = 0; d < s.depth; ++d) {
    take(s.open[d]);
    take(s.last_child[d]);
  }
  return high - low < 0x7FFFFF00u;
}

// The distance stored in a link from holder to target: unchecked where the
// lane knows every link to be direct (kNear), else 0 when it is not.
template <bool kNear>
inline int32_t lane_distance(const void *holder, const void *target) {
  if (kNear) return static_cast<int32_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(holder));
  return link_direct_distance(holder, target);
}

template <bool kNear>
void lane(DpState &s) {
  char *cur = s.cur;
  char *const end = s.end;
  char *const begin = s.begin;
  char *region = s.region;
  char *const region_end = s.region_end;
  int depth = s.depth;
  // The lane carves its records upwards through the region, so they follow
  // each other in document order; they follow the records made before when
  // the region lies above the last of those.
  const QuorvelNode *last_node = s.last_node;
  const bool ascending = s.nodes_ascending && reinterpret_cast<const char *>(last_node) < region;
  size_t elements = 0, attributes = 0;
  QuorvelElement **const open = s.open;
  QuorvelNode **const last_child = s.last_child;
  DpOpenName *const open_name = s.open_name;
  const bool drop_blank = s.drop_blank;
  const bool positions = s.positions;
  const size_t element_size = dp_element_size(s);
  const int limit = s.limit;
  const bool watch_brackets = s.watch_brackets;
  // Attributes the document type declares may need their values collapsed
  // (dp_attribute_store): their tags go the general way.
  const bool declared_attributes = s.dtd && s.dtd->attribute_count;
  DpNameHashes &hashes = s.name_hashes;

  // The link a child appended to the open element is written to (the next
  // link of its last child, or its first-child link) and the record holding
  // that link. Kept as the lane goes: a new child's next link, an opened
  // element's first-child link, a closed element's next link (the closed
  // element is its parent's last child).
  CompactLink *tail_link = nullptr;
  const void *tail_holder = nullptr;
  if (depth > 0) {
    QuorvelNode *last = last_child[depth - 1];
    tail_link = last ? node_next_field(last) : &open[depth - 1]->first_child;
    tail_holder = last ? static_cast<const void *>(last) : open[depth - 1];
  }

  // Appends `node` (at `at` in the region) to the open element: the parent
  // link, the link from the previous child (or the parent's first-child
  // link). False, with nothing written, when a link would not be direct.
  auto wire = [&](QuorvelNode *node, CompactLink *parent_field, CompactLink *next_field) -> bool {
    int32_t up = lane_distance<kNear>(node, open[depth - 1]);
    int32_t across = lane_distance<kNear>(tail_holder, node);
    if (!tail_link || (!kNear && (!up || !across))) return false;
    *parent_field = up;
    *tail_link = across;
    tail_link = next_field;
    tail_holder = node;
    last_child[depth - 1] = node;
    last_node = node;
    return true;
  };

  while (depth > 0) {
    if (*cur != '<') {
      char *p = dp_scan_text_run<true>(cur, end, nullptr, nullptr);
      if (p >= end) break;
      size_t length = static_cast<size_t>(p - cur);
      // "]]>" may not stand in text: the general step reads such a run.
      if (watch_brackets && quorvel_text_find3(cur, length, ']', ']', '>') >= 0) break;
      if (drop_blank) {
        char *q = cur;
        while (q < p && is_space_byte(static_cast<unsigned char>(*q))) ++q;
        if (q == p) {
          cur = p;
          continue;
        }
      }
      if (static_cast<size_t>(region_end - region) < sizeof(QuorvelTextRecord)) break;
      auto *text = reinterpret_cast<QuorvelTextRecord *>(region);
      int32_t content = length ? lane_distance<kNear>(text, cur) : kLinkEmptyText;
      if (!kNear && !content) break;
      text->header = {QUORVEL_NODE_TEXT, dp_text_flags(cur, length), static_cast<uint32_t>(cur - begin) + 1};
      text->content = content;
      text->length = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
      text->next_sibling = 0;
      text->document = 0;
      if (!wire(&text->header, &text->parent, &text->next_sibling)) break;
      region += sizeof(QuorvelTextRecord);
      cur = p;
      continue;
    }

    char *lt = cur;
    unsigned char next = static_cast<unsigned char>(lt[1]);
    if (next == '/') {
      // The end tag of the open element, with nothing but white space
      // between its name and '>'; other end tags go the general way.
      char *gt = dp_end_tag_of(open_name[depth - 1], lt, end);
      if (!gt) break;
      QuorvelElement *closed = open[depth - 1];
      if (closed->flags2 & kElementTrailingPositions)
        element_trailing_positions(closed)->second_offset = static_cast<uint32_t>(gt + 1 - begin);
      --depth;
      tail_link = &closed->next_sibling;
      tail_holder = closed;
      *lt = '\0';
      cur = gt + 1;
      continue;
    }
    if (!is_name_start_byte(next)) break;

    LaneTag tag;
    if (!read_tag(s, lt, &tag, true)) break;
    if (tag.count && declared_attributes) break;
    if (!tag.empty && depth >= limit) break;
    size_t need = element_size + static_cast<size_t>(tag.count) * sizeof(QuorvelAttribute);
    if (static_cast<size_t>(region_end - region) < need) break;
    auto *e = reinterpret_cast<QuorvelElement *>(region);
    auto *first_attribute = reinterpret_cast<QuorvelAttribute *>(region + element_size);
    char *name = lt + 1;
    size_t name_length = static_cast<size_t>(tag.name_end - name);
    int32_t local = lane_distance<kNear>(e, name);
    int32_t attribute_link = tag.count ? lane_distance<kNear>(e, first_attribute) : 0;
    if (!kNear && (!local || (tag.count && !attribute_link))) break;
    // Read before the terminators are written: a load over a byte just
    // stored waits for the store.
    const DpOpenName pushed = dp_open_name(name, name_length);
    e->header = {QUORVEL_NODE_ELEMENT, kNodeFlagFrozen, static_cast<uint32_t>(lt - begin) + 1};
    e->flags2 = static_cast<uint8_t>((tag.count ? kElementRawIsAttributes : 0) |
                                     (positions ? kElementTrailingPositions : 0));
    e->name_length = static_cast<uint8_t>(name_length > 255 ? 255 : name_length);
    e->name_hash = dp_element_name_hash(hashes, pushed);
    e->attribute_count = static_cast<uint32_t>(tag.count);
    e->child_count = 0;
    e->extension = 0;
    e->first_child = 0;
    e->next_sibling = 0;
    e->first_attribute = attribute_link;
    e->local_name = local;
    if (!wire(&e->header, &e->parent, &e->next_sibling)) break;
    ++open[depth - 1]->child_count;
    char *past = tag.gt + 1;
    if (positions) {
      uint32_t past_offset = static_cast<uint32_t>(past - begin);
      *element_trailing_positions(e) = ElementTrailingPositions{past_offset, tag.empty ? past_offset : 0};
    }
    for (int k = 0; k < tag.count; ++k) {
      const LaneAttribute &a = tag.attributes[k];
      QuorvelAttribute *attribute = first_attribute + k;
      attribute->name = a.name;
      attribute->name_length = a.name_length;
      attribute->value.pointer = a.value;
      attribute->value_length = static_cast<uint64_t>(a.value_end - a.value);
      attribute->prefix = 0;
      attribute->next = static_cast<int16_t>(k + 1 < tag.count ? sizeof(QuorvelAttribute) / 8 : 0);
      attribute->hash = 0;
      a.name[a.name_length] = '\0';
      *a.value_end = '\0';
    }
    region += need;
    ++elements;
    attributes += static_cast<size_t>(tag.count);
    *tag.name_end = '\0';
    *lt = '\0';
    cur = past;
    if (tag.empty) continue;
    open[depth] = e;
    tail_link = &e->first_child;
    tail_holder = e;
    last_child[depth] = nullptr;
    open_name[depth] = pushed;
    ++depth;
  }

  s.cur = cur;
  s.region = region;
  s.depth = depth;
  if (last_node != s.last_node) s.nodes_ascending = ascending;
  s.last_node = last_node;
  s.elements += elements;
  s.attributes += attributes;
}

}  // namespace

void dp_fast_lane(DpState &s) {
  if (lane_within_reach(s))
    lane<true>(s);
  else
    lane<false>(s);
}
