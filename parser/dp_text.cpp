// Character data: text records over the working copy, line-end
// normalisation, entity decoding and entity-reference nodes.
#include "core/documents/diagnostics.h"
#include "core/records/leaf.h"
#include "parser/dp_state.h"
#include "parser/dp_text_scan.h"
#include "parser/entity_decode.h"
#include "parser/line_ends.h"

namespace {

constexpr size_t kMaxEntityName = 64;


// Text pieces and entity-reference nodes for a run holding '&'.
bool split_entity_refs(DpState &s, char *run, char *run_end) {
  char *piece = run;
  auto flush = [&](char *upto) -> bool {
    if (upto == piece) return true;
    size_t length = static_cast<size_t>(upto - piece);
    QuorvelTextRecord *text = nullptr;
    char *decoded = nullptr;
    if (std::memchr(piece, '&', length)) {
      decoded = dp_decode(s, piece, length);
      if (dp_decode_fatal(s)) return false;
    }
    if (decoded) {
      // Memory running out here fails the parse: the raw bytes are kept
      // only for references that cannot be decoded.
      text = dp_text_create(s, decoded, std::strlen(decoded), run);
    } else {
      // A piece is not terminated in the working copy: it gets its own copy.
      size_t normalised_length = 0;
      char *normalised = dp_eol_collapse(s, piece, length, &normalised_length);
      text = normalised ? dp_text_create(s, normalised, normalised_length, run) : nullptr;
    }
    return text && dp_wire_child(s, &text->header);
  };
  for (char *p = run; p < run_end; ++p) {
    if (*p != '&') continue;
    char *name = p + 1;
    char *name_end = name;
    while (name_end < run_end && is_name_byte(static_cast<unsigned char>(*name_end)) &&
           static_cast<size_t>(name_end - name) <= kMaxEntityName)
      ++name_end;
    size_t name_length = static_cast<size_t>(name_end - name);
    if (name_length == 0 || name_length > kMaxEntityName || name_end >= run_end || *name_end != ';') continue;
    if (!flush(p)) return false;
    QuorvelEntityRefRecord *ref = quorvel_entity_ref_create(name, name_length, s.pool);
    if (!ref) return false;
    ref->header.source_offset1 = dp_source_offset1(s, run);
    if (!dp_wire_child(s, &ref->header)) return false;
    piece = name_end + 1;
    p = name_end;
  }
  return flush(run_end);
}

}  // namespace

char *dp_normalise_copy(DpState &s, const char *bytes, size_t length, bool as_space, size_t *out_length) {
  char *copy = static_cast<char *>(quorvel_pool_alloc(s.pool, length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, bytes, length);
  size_t n = collapse_line_ends(copy, length);
  if (as_space)
    for (size_t i = 0; i < n; ++i)
      if (copy[i] == '\n' || copy[i] == '\t') copy[i] = ' ';
  copy[n] = '\0';
  *out_length = n;
  return copy;
}

char *dp_eol_collapse(DpState &s, const char *bytes, size_t length, size_t *out_length) {
  return dp_normalise_copy(s, bytes, length, false, out_length);
}

QuorvelTextRecord *dp_text_create_norm(DpState &s, const char *bytes, size_t length, const char *source) {
  if (!std::memchr(bytes, '\r', length)) return dp_text_create(s, bytes, length, source);
  size_t normalised_length = 0;
  char *normalised = dp_eol_collapse(s, bytes, length, &normalised_length);
  return normalised ? dp_text_create(s, normalised, normalised_length, source) : nullptr;
}

namespace {

// The usual text run, a borrowed run inside an element, made and wired in
// one step: every field of the record written once, the parent and content
// links stored directly. False, with nothing made, when the region is full
// or a link needs more than a direct distance: the general path then does
// the work.
inline bool dp_wire_plain_text(DpState &s, const char *run, size_t length) {
  if (static_cast<size_t>(s.region_end - s.region) < sizeof(QuorvelTextRecord)) return false;
  auto *text = reinterpret_cast<QuorvelTextRecord *>(s.region);
  QuorvelElement *parent = s.open[s.depth - 1];
  QuorvelNode *&last = s.last_child[s.depth - 1];
  int32_t up = link_direct_distance(text, parent);
  int32_t content = length ? link_direct_distance(text, run) : kLinkEmptyText;
  CompactLink *before = last ? node_next_field(last) : &parent->first_child;
  const void *before_holder = last ? static_cast<const void *>(last) : parent;
  int32_t across = link_direct_distance(before_holder, text);
  if (!up || !content || !across || !before) return false;
  s.region += sizeof(QuorvelTextRecord);
  text->header = {QUORVEL_NODE_TEXT, dp_text_flags(run, length), dp_source_offset1(s, run)};
  text->content = content;
  text->length = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  text->next_sibling = 0;
  text->parent = up;
  text->document = 0;
  dp_note_node(s, &text->header);
  *before = across;
  last = &text->header;
  return true;
}

}  // namespace

bool dp_char_data(DpState &s) {
  char *run = s.cur;
  char *p = run;
  bool has_amp = false, has_cr = false;
  for (;;) {
    p = s.plain_text ? dp_scan_text_run<true>(p, s.end, &has_amp, &has_cr)
                     : dp_scan_text_run<false>(p, s.end, &has_amp, &has_cr);
    if (p >= s.end) {
      p = s.end;
      break;
    }
    // In recovery a '<' that starts no markup stays text.
    unsigned char after = static_cast<unsigned char>(p[1]);
    if (s.recover && p + 1 < s.end && after != '/' && after != '!' && after != '?' && !is_name_start_byte(after)) {
      if (!dp_diag(s, p, 12,
                             "Unescaped < not allowed in a text node"))
        return dp_fail(s, p);
      ++p;
      continue;
    }
    break;
  }
  s.cur = p;
  size_t length = static_cast<size_t>(p - run);
  if (s.depth == 0)
    return dp_all_space(run, p) ? true : dp_stop(s, run, s.root ? "Extra content at the end of the document"
                                                                 : "Text before the root element");
  if (s.drop_blank && p < s.end && dp_all_space(run, p)) return true;

  if (has_amp && s.keep_entity_refs) {
    if (split_entity_refs(s, run, p)) return true;
    return dp_decode_fatal(s) ? dp_fail_expansion(s, run) : dp_fail(s, run);
  }

  if (!has_amp && !has_cr && !s.join_text && dp_wire_plain_text(s, run, length)) return true;

  QuorvelTextRecord *text = nullptr;
  if (!has_amp) {
    text = has_cr ? dp_text_create_norm(s, run, length, run) : dp_text_create(s, run, length, run);
  } else {
    bool entered = true;
    if (s.dtd && dp_enter_markup_entity(s, run, p, &entered)) return entered;
    const char *bytes = run;
    size_t bytes_length = length;
    if (has_cr) {
      bytes = dp_eol_collapse(s, run, length, &bytes_length);
      if (!bytes) return dp_fail(s, run);
    }
    char *decoded = dp_decode(s, bytes, bytes_length);
    if (dp_decode_fatal(s)) return dp_fail_expansion(s, run);
    // Text whose decoding fails keeps its (normalised) raw bytes.
    text = decoded ? dp_text_create(s, decoded, std::strlen(decoded), run) : dp_text_create(s, bytes, bytes_length, run);
  }
  if (!text) return dp_fail(s, run);
  return s.join_text ? dp_wire_text(s, text) : dp_wire_child(s, &text->header);
}
