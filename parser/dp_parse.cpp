// The single-pass parser's frame: sizing the arena from a census of the
// input, the working copies, the main loop, the end of input and failure.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/documents/diagnostics.h"
#include "core/errors/last_error.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "core/memory/thread_state.h"
#include "parser/direct_parse.h"
#include "parser/dp_fast_lane.h"
#include "parser/dp_sizing.h"
#include "parser/dp_state.h"
#include "parser/dp_verify.h"
#include "parser/dtd/dtd.h"
#include "parser/entity_decode.h"
#include "parser/text_search.h"
#include "parser/wf/wf_check.h"

namespace {

constexpr int kInlineStack = 256;

constexpr size_t kRegionChunk = 65536;

// A checking parse that gives up, setting no message, where it cannot vouch
// for the text (see direct_parse).
constexpr unsigned kQuietAttempt = 0x40000000u;

struct StackStorage {
  QuorvelElement *open[kInlineStack];
  QuorvelNode *last_child[kInlineStack];
  DpOpenName open_name[kInlineStack];
};

bool init_stacks(DpState &s, StackStorage &inline_storage) {
  s.limit = quorvel_get_max_depth();
  s.capacity = s.limit > kInlineStack ? s.limit : kInlineStack;
  if (s.capacity == kInlineStack) {
    s.open = inline_storage.open;
    s.last_child = inline_storage.last_child;
    s.open_name = inline_storage.open_name;
    return true;
  }
  size_t n = static_cast<size_t>(s.capacity);
  size_t a = (n * sizeof(QuorvelElement *) + 15) & ~size_t{15};
  size_t c = (n * sizeof(QuorvelNode *) + 15) & ~size_t{15};
  size_t d = (n * sizeof(DpOpenName) + 15) & ~size_t{15};
  auto *block = static_cast<char *>(qv::rt_alloc(a + c + d));
  if (!block) return false;
  s.stack_block = block;
  s.open = reinterpret_cast<QuorvelElement **>(block);
  s.last_child = reinterpret_cast<QuorvelNode **>(block + a);
  s.open_name = reinterpret_cast<DpOpenName *>(block + a + c);
  return true;
}

// Line and column (both 1-based) of an offset, counted in the unmodified
// source text: the working copy has bytes overwritten by then.
void line_and_column(const char *text, size_t offset, int *line, int *column) {
  int l = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++l;
      line_start = i + 1;
    }
  }
  *line = l;
  *column = static_cast<int>(offset - line_start + 1);
}

// Leaves "XML parse error at byte N: <message>" (or "malformed input") with
// its line and column in the thread's last error.
void report_failure(const char *text, size_t offset, const char *message) {
  int line = 1, column = 1;
  line_and_column(text, offset, &line, &column);
  qv::set_last_error(line, column, "XML parse error at byte %ld: %s", static_cast<long>(offset),
                     message && message[0] ? message : "malformed input");
}

// Recovery: every well-formedness error the lenient reading passed over,
// with its line and column, in the document's diagnostics (code 13).
struct PassedOver {
  QuorvelDocument *doc;
  bool out_of_memory;
};
void note_passed_over(void *context, uint64_t, uint32_t line, uint32_t column, const char *message) {
  auto *c = static_cast<PassedOver *>(context);
  // An error the parse already listed as a repair, at the same place, is
  // not listed twice.
  QuorvelDocument *doc = c->doc;
  for (int i = 0; i < doc->diag_count; ++i)
    if (doc->diagnostics[i].line == line && doc->diagnostics[i].column == column && doc->diagnostics[i].code != 13)
      return;
  QuorvelDiagnostic *d = quorvel_diag_emit(&c->doc->diagnostics, &c->doc->diag_count, &c->doc->diag_capacity, 13,
                                           nullptr, "%s", message);
  if (!d) {
    c->out_of_memory = true;
    return;
  }
  d->line = line;
  d->column = column;
}
bool list_passed_over_errors(QuorvelDocument *doc, const char *text, size_t len) {
  PassedOver context{doc, false};
  qv::WfChecker checker;
  checker.collect(note_passed_over, &context);
  checker.feed(text, len, true);
  return !context.out_of_memory && !checker.out_of_memory();
}

bool debug_parse_enabled() {
  static QV_THREAD_LOCAL int memo = -1;
  if (memo < 0) memo = std::getenv("QUORVEL_DEBUG_PARSE") != nullptr ? 1 : 0;
  return memo == 1;
}

// Drops whitespace text nodes at the end of the top-level list.
void trim_trailing_text(DpState &s) {
  while (s.top_tail && s.top_tail->kind == QUORVEL_NODE_TEXT) {
    QuorvelNode *previous = nullptr;
    for (QuorvelNode *n = s.top_head; n != s.top_tail; n = quorvel_node_get_next_sibling(n)) previous = n;
    if (previous)
      quorvel_node_set_next_sibling(previous, nullptr);
    else
      s.top_head = nullptr;
    s.top_tail = previous;
  }
}

bool finish(DpState &s) {
  while (s.depth > 0) {
    if (!s.recover) return dp_fail(s, s.cur);
    QuorvelElement *open = s.open[s.depth - 1];
    if (!dp_diag(s, s.cur, 11,
                           "Element %s still open at end of document", element_local_name(open)))
      return dp_fail(s, s.cur);
    dp_close_position(s, s.depth - 1, s.cur);
    --s.depth;
  }
  if (!s.root) return dp_fail(s, s.cur);
  QuorvelDocument *doc = s.doc;
  doc->root = doc->first_root = s.root;
  quorvel_root_doc_register(s.root, doc);
  if (s.top_head && !s.root_linked && !dp_append_toplevel(s, &s.root->header)) return dp_fail(s, s.cur);
  trim_trailing_text(s);
  doc->first_top = s.top_head;
  doc->last_top = s.top_tail;
  doc->namespaces_used = s.namespaces_seen ? 1 : 0;
  doc->default_namespace_used = s.default_namespace_seen ? 1 : 0;
  doc->dtd = s.dtd;
  doc->declaration_present = s.declaration_seen ? 1 : 0;
  doc->standalone = s.standalone;
  if (s.dtd_defaults && s.dtd && quorvel_dtd_apply_attribute_defaults(doc) != QUORVEL_OK) return dp_fail(s, s.cur);
  if (s.encoding && !(doc->encoding = qv::rt_strdup(s.encoding))) return dp_fail(s, s.cur);
  if (s.version && !(doc->version = qv::rt_strdup(s.version))) return dp_fail(s, s.cur);
  dp_publish_node_order(s);
  return true;
}

// A recovering parse that stops at text it cannot read keeps the tree read
// before it, as libxml2 does: the open elements are closed, and the place
// is listed with its message as the point from which the text is dropped.
bool keep_what_was_read(DpState &s) {
  if (!dp_diag(s, s.cur, kDpRepairRestDropped, "%s; the text from here on is dropped",
               s.message[0] ? s.message : "not well-formed"))
    return false;
  s.message[0] = '\0';
  return finish(s);
}

bool run(DpState &s) {
  const bool lane = dp_fast_lane_allowed(s);
  for (;;) {
    // A quiet attempt gives up at the first thing it does not vouch for.
    if (s.quiet && s.unverified) return false;
    // Elements the DTD gives namespace declarations go the general way.
    if (lane && s.namespace_default_count == 0 && dp_fast_lane_now(s)) dp_fast_lane(s);
    if (s.depth == 0) {
      char *p = dp_skip_space(s.cur);
      if (p > s.cur && s.top_tail &&
          (s.top_tail->kind == QUORVEL_NODE_COMMENT || (s.root_linked && s.top_tail == &s.root->header))) {
        QuorvelTextRecord *text = dp_text_create_norm(s, s.cur, static_cast<size_t>(p - s.cur), s.cur);
        if (!text || !dp_append_toplevel(s, &text->header)) return dp_fail(s, s.cur);
        text->header.flags |= kTextFlagOutsideRoot;
      }
      s.cur = p;
      if (s.cur >= s.end) return finish(s);
    }
    if (s.cur >= s.end) {
      if (s.entity_count == 0) return finish(s);
      if (!dp_leave_entity(s)) return false;
      continue;
    }
    // Before the root the checker vouches for the prolog (see
    // dp_start_tag_verified), after it the parser for plain start tags,
    // comments and CDATA sections (dp_verify.h); everything else the general
    // steps read leaves the checking to the checker.
    const bool in_prolog = s.depth == 0 && !s.root && s.entity_count == 0;
    if (*s.cur != '<') {
      s.unverified |= !in_prolog;
      if (!dp_char_data(s)) return false;
      continue;
    }
    if (s.cur + 1 >= s.end) return dp_stop(s, s.cur, "'<' at the end of the text");
    unsigned char next = static_cast<unsigned char>(s.cur[1]);
    bool ok;
    if (is_name_start_byte(next)) {
      if (s.verify && !s.unverified && !dp_start_tag_verified(s)) s.unverified = true;
      ok = dp_start_tag(s);
    } else if (next == '/') {
      s.unverified = true;
      ok = s.entity_count == 0 ? dp_end_tag(s) : dp_entity_end_tag(s);
    } else if (next == '!') {
      if (s.verify && !in_prolog && !s.unverified && !dp_bang_verified(s)) s.unverified = true;
      ok = dp_bang(s);
    } else if (next == '?') {
      s.unverified |= !in_prolog;
      ok = dp_processing_instruction(s);
    } else {
      return dp_stop(s, s.cur, "'<' starts no markup");
    }
    if (!ok) return false;
  }
}

}  // namespace

bool dp_region_start(DpState &s, size_t size) {
  auto *block = static_cast<char *>(quorvel_pool_alloc(s.pool, size));
  if (!block) return false;
  s.region = block;
  s.region_end = block + size;
  return true;
}

bool dp_region_refill(DpState &s, size_t size) { return dp_region_start(s, size > kRegionChunk ? size : kRegionChunk); }

void dp_publish_node_order(DpState &s) {
  // Records beyond the arena (blocks of their own once it ran full) may lie
  // anywhere, between other documents' records too.
  QuorvelArena *arena = s.arena;
  auto inside = [arena](const QuorvelNode *node) {
    auto *p = reinterpret_cast<const char *>(node);
    return p >= arena->data && p < arena->data + arena->used;
  };
  QuorvelDocument *doc = s.doc;
  doc->ordered_valid = 0;
  if (!s.nodes_ascending || !s.first_node || !inside(s.first_node) || !inside(s.last_node)) return;
  doc->ordered_first = s.first_node;
  doc->ordered_last = s.last_node;
  doc->ordered_stamp = doc->mutation_counter;
  doc->ordered_valid = 1;
}

bool dp_note_newline(DpState &s, const char *p) {
  QuorvelDocument *doc = s.doc;
  if (doc->overwritten_newline_count == s.newline_capacity) {
    size_t capacity = s.newline_capacity ? s.newline_capacity * 2 : 64;
    void *grown = qv::rt_realloc(doc->overwritten_newlines, capacity * sizeof(uint32_t));
    if (!grown) return false;
    doc->overwritten_newlines = static_cast<uint32_t *>(grown);
    s.newline_capacity = capacity;
  }
  doc->overwritten_newlines[doc->overwritten_newline_count++] = static_cast<uint32_t>(dp_offset(s, p));
  return true;
}

char *dp_decode(DpState &s, const char *bytes, size_t length, bool attribute_value) {
  QuorvelStringView view{bytes, length};
  if (!s.dtd) return decode_entities_view_checked(&view, s.pool, &s.decode_out_of_memory);
  // An attribute value's reference to an entity the parse could not read
  // would otherwise stay in the value as its text.
  if (attribute_value && dp_refuse_undeclared_reference(s, bytes, length)) {
    s.decode_refused = true;
    return nullptr;
  }
  EntityRefusal refusal = {};
  char *decoded = quorvel_decode_entities_view_budgeted(&view, s.dtd, s.pool, &s.entity_budget,
                                                        &s.entity_over_budget, &s.decode_out_of_memory,
                                                        attribute_value ? &refusal : nullptr);
  if (refusal.refused) {
    s.decode_refused = true;
    std::snprintf(s.message, sizeof s.message, "%s", refusal.message);
  }
  return decoded;
}

bool dp_fail_expansion(DpState &s, const char *p) {
  if (s.decode_refused) return dp_fail(s, p);
  if (!s.entity_over_budget) return dp_fail(s, p, "out of memory while decoding references");
  std::snprintf(s.message, sizeof s.message, "Entity expansion exceeds the limit of %llu bytes",
                static_cast<unsigned long long>(entity_expansion_limit(static_cast<uint64_t>(s.doc->source_length))));
  return dp_fail(s, p);
}

bool dp_diag(DpState &s, const char *p, int code, const char *format, ...) {
  QuorvelDiagnostic *d = quorvel_diag_emit(&s.doc->diagnostics, &s.doc->diag_count, &s.doc->diag_capacity, code,
                                           nullptr, nullptr);
  if (!d) {
    // Out of memory is no place a recovering parse may read on from: the
    // parse fails, and no repair takes over from here.
    s.stopped = false;
    return false;
  }
  va_list args;
  va_start(args, format);
  std::vsnprintf(d->message, sizeof d->message, format, args);
  va_end(args);
  // Text read from an entity has no place in the input: the entity's
  // reference stands for it.
  const char *at = s.entity_count ? s.entity_frames[0].reference : p;
  int line = 1, column = 1;
  if (s.input && at >= s.begin && at <= s.end) line_and_column(s.input, dp_offset(s, at), &line, &column);
  d->line = static_cast<uint32_t>(line);
  d->column = static_cast<uint32_t>(column);
  return true;
}

bool dp_fail(DpState &s, const char *p, const char *message) {
  s.cur = const_cast<char *>(p);
  if (message) std::snprintf(s.message, sizeof s.message, "%s", message);
  return false;
}

bool dp_stop(DpState &s, const char *p, const char *message) {
  s.stopped = true;
  return dp_fail(s, p, message);
}

bool dp_append_toplevel(DpState &s, QuorvelNode *node) {
  // The root was noted when its start tag was read.
  if (!s.root || node != &s.root->header) dp_note_node(s, node);
  if (s.root && !s.root_linked && node != &s.root->header) {
    s.root_linked = true;
    if (!dp_append_toplevel(s, &s.root->header)) return false;
  }
  if (s.root && node == &s.root->header) s.root_linked = true;
  if (CompactLink *next = node_next_field(node)) *next = 0;
  if (s.top_tail && !dp_link(s, s.top_tail, node_next_field(s.top_tail), node)) return false;
  if (!s.top_tail) s.top_head = node;
  s.top_tail = node;
  return true;
}

namespace {

QuorvelDocument *direct_parse(const char *text, size_t len, unsigned flags, DirectParseMode mode, bool drop_blank,
                              bool dtd_defaults, bool keep_entity_refs, bool recover,
                              const DpExternalReading &external) {
  if (!text || len == 0) {
    qv::set_last_error(1, 1, "empty document");
    return nullptr;
  }
  // Recovering: a well-formed text reads as the checking parse reads it,
  // with nothing to list. A quiet checking parse is tried first; it gives
  // up, leaving no message, at the first thing it does not vouch for, and
  // the lenient parse with its list of errors then reads the text.
  if (recover && !(flags & kDpTextChecked) && mode == DirectParseMode::kCopy)
    if (QuorvelDocument *doc = direct_parse(text, len, flags | kQuietAttempt, mode, drop_blank, dtd_defaults,
                                            keep_entity_refs, false, external))
      return doc;
  // The text is checked for well-formedness unless the caller has done it
  // or the parse recovers. Copy mode checks along the way (see
  // DpState::verify); in place, the parse overwrites the text, so the
  // checker reads it first.
  const bool check = !recover && !(flags & kDpTextChecked);
  if (check && mode != DirectParseMode::kCopy && !qv::wf_check_document(text, len, flags)) return nullptr;
  DpState s;
  s.verify = check && mode == DirectParseMode::kCopy;
  s.quiet = flags & kQuietAttempt;
  s.input = text;
  s.pe_loader = external.pe_loader;
  s.pe_loader_data = external.pe_loader_data;
  s.external_entities = external.general_entities;
  s.refuse_undeclared = external.refuse_undeclared;
  s.entity_base = external.base;
  s.dup_check = !(flags & QUORVEL_PARSE_NO_DUP_ATTR_CHECK);
  s.offsets = len < 0x7FFFFFFF;
  s.positions = s.offsets && !(flags & QUORVEL_PARSE_NO_POSITIONS);
  s.drop_blank = drop_blank;
  s.dtd_defaults = dtd_defaults;
  s.keep_entity_refs = keep_entity_refs;
  s.recover = recover;
  s.entity_budget = entity_expansion_limit(len);
  bool copy_mode = mode == DirectParseMode::kCopy;

  // One pass takes the census and finds zero bytes: a zero byte is no XML
  // character, and every name and value of the tree ends at one, so a text
  // holding one is refused rather than cut short.
  TextCensus census;
  quorvel_text_census(text, len, &census);
  if (census.first_zero < len) {
    if (s.quiet) return nullptr;
    if (!s.verify || qv::wf_check_document(text, len, flags)) report_failure(text, census.first_zero, nullptr);
    return nullptr;
  }
  s.plain_text = census.rewrite == 0;
  if (s.verify) {
    // The parser vouches only for what its fast lane reads, in a text whose
    // characters are all legal.
    s.unverified = !dp_fast_lane_allowed(s) || (census.odd_bytes && quorvel_text_first_illegal_char(text, len) < len);
    s.watch_brackets = census.bracket;
  }
  size_t cap = 0;
  if (!dp_arena_capacity(len, census, s.positions, &cap)) return nullptr;
  RecordBound bound = dp_record_bound(census);
  QuorvelDocument *doc = nullptr;
  if (external.arena_zone && !qv::hooks_active()) {
    if (cap > SIZE_MAX - kArenaHeaderSize) return nullptr;
    doc = document_create_in_lent_block(qv::zone_alloc(external.arena_zone, cap + kArenaHeaderSize),
                                        cap + kArenaHeaderSize);
  } else if (QuorvelArena *own = quorvel_arena_create(cap)) {
    doc = document_create_in_arena(own);
  }
  if (!doc) return nullptr;
  QuorvelArena *arena = doc->pool->arena;
  QuorvelPool *pool = doc->pool;
  s.pool = pool;
  s.arena = arena;
  s.doc = doc;

  StackStorage inline_stacks;
  char *work = static_cast<char *>(quorvel_pool_alloc(pool, len + 65));
  // In copy mode the working copy serves as the source text as well: the
  // parser overwrites no byte there but markup and the line feeds it notes.
  char *source = copy_mode ? work : const_cast<char *>(text);
  s.note_newlines = copy_mode && s.offsets;
  bool ok = work && dp_region_start(s, dp_region_size(bound, s.positions)) && init_stacks(s, inline_stacks);
  if (ok && len > 255) {
    pool->intern_table = quorvel_hash_table_create(128, pool);
    ok = pool->intern_table != nullptr;
  }
  if (ok) {
    std::memcpy(work, text, len);
    std::memset(work + len, 0, 65);
    doc->source_text = source;
    doc->source_length = len;
    doc->scan_copy = work;
    doc->scan_borrowed = 1;
    s.begin = work;
    s.end = work + len;
    s.cur = work;
    if (len >= 3 && std::memcmp(work, "\xEF\xBB\xBF", 3) == 0) s.cur += 3;
    ok = run(s);
    if (!ok && s.recover && s.stopped && s.root && s.entity_count == 0) ok = keep_what_was_read(s);
    if (!ok && s.entity_count > 0) {
      // A failure inside an entity's text is reported at the reference.
      const DpEntityFrame &outer = s.entity_frames[0];
      if (!s.message[0])
        std::snprintf(s.message, sizeof s.message, "Entity '%.*s' failed to parse",
                      static_cast<int>(s.entity_frames[s.entity_count - 1].name_length),
                      s.entity_frames[s.entity_count - 1].name);
      s.cur = outer.reference;
    }
  }
  qv::rt_free(s.dup_slots);
  qv::rt_free(s.stack_block);

  // The checker's message stands for a text it refuses; the parser's for one
  // it refuses alone (too deep, out of memory).
  if (!ok) {
    size_t offset = s.begin ? dp_offset(s, s.cur) : 0;
    if (!s.quiet && (!s.verify || qv::wf_check_document(text, len, flags))) report_failure(text, offset, s.message);
    if (debug_parse_enabled())
      std::fprintf(stderr,
                   "dp fail: pos=%ld off=%ld depth=%d arena_used=%zu arena_cap=%zu elem_idx=%zu attr_idx=%zu lt=%zu "
                   "q=%zu est=%zu attrcap=%zu\n",
                   static_cast<long>(offset), static_cast<long>(len - offset), s.depth,
                   static_cast<size_t>(arena->used), static_cast<size_t>(arena->capacity), s.elements, s.attributes,
                   census.lt, census.assign, bound.items, bound.attributes);
    // Everything made so far goes with the document.
    doc->root = doc->first_root = s.root;
    doc->dtd = s.dtd;
    quorvel_document_free(doc);
    return nullptr;
  }
  if (s.verify && s.unverified && (s.quiet || !qv::wf_check_document(text, len, flags))) {
    quorvel_document_free(doc);
    return nullptr;
  }
  if (recover && !(flags & kDpTextChecked) && !list_passed_over_errors(doc, text, len)) {
    quorvel_document_free(doc);
    qv::set_last_error(0, 0, "out of memory");
    return nullptr;
  }
  if (debug_parse_enabled())
    std::fprintf(stderr, "dp ok: arena_used=%zu arena_cap=%zu elem_idx=%zu attr_idx=%zu\n",
                 static_cast<size_t>(arena->used), static_cast<size_t>(arena->capacity), s.elements, s.attributes);
  return doc;
}

}  // namespace

QuorvelDocument *direct_parse_internal(const char *text, size_t len, unsigned flags, DirectParseMode mode,
                                       bool drop_blank, bool dtd_defaults, bool keep_entity_refs, bool recover) {
  return direct_parse(text, len, flags, mode, drop_blank, dtd_defaults, keep_entity_refs, recover, {});
}

QuorvelDocument *direct_parse_with_pe_loader(const char *text, size_t len, QuorvelDtdPeLoader loader,
                                             void *loader_data) {
  DpExternalReading external;
  external.pe_loader = loader;
  external.pe_loader_data = loader_data;
  return direct_parse(text, len, 0, DirectParseMode::kCopy, false, false, false, false, external);
}

QuorvelDocument *direct_parse_external(const char *text, size_t len, unsigned flags,
                                       const DpExternalReading &external) {
  return direct_parse(text, len, flags & (QUORVEL_PARSE_NO_DUP_ATTR_CHECK | QUORVEL_PARSE_NO_POSITIONS | kDpTextChecked),
                      DirectParseMode::kCopy, flags & QUORVEL_PARSE_DROP_BLANK_TEXT, flags & QUORVEL_PARSE_DTD_DEFAULTS,
                      flags & QUORVEL_PARSE_KEEP_ENTITY_REFS, flags & QUORVEL_PARSE_RECOVER, external);
}
