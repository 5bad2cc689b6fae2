// Where the events of the push tokenizer start, for handlers that ask
// (quorvel_sax_parser_event_position): a line and column count kept over
// the bytes each step reads, and the start of the construct a step begins.
#include <cstring>

#include "parser/chartype.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// Advances (line, column) over bytes: a line ends at each LF, and at each
// CR that no LF follows.
void advance(uint32_t *line, uint32_t *column, const char *bytes, const char *end) {
  for (const char *q = bytes; q < end; ++q) {
    const char c = *q;
    if (c == '\n' || (c == '\r' && (q + 1 == end || q[1] != '\n'))) {
      ++*line;
      *column = 1;
    } else {
      ++*column;
    }
  }
}

}  // namespace

void sxs_mark_event(QuorvelSaxParser *p) {
  // Text read from an entity's replacement keeps the place of the text
  // that holds the reference.
  if (p->entity_depth) return;
  if (p->state != SXS_PROLOG && p->state != SXS_CONTENT && p->state != SXS_TEXT) return;
  const char *at = p->cursor;
  if (p->state == SXS_PROLOG) {
    // At top level a construct starts past white space (and the byte-order
    // mark, which is no character).
    if (!p->bom_checked && p->end - at >= 3 && std::memcmp(at, kBom, 3) == 0) at += 3;
    while (at < p->end && is_space_byte(static_cast<unsigned char>(*at))) ++at;
  }
  uint32_t line = p->track_line;
  uint32_t column = p->track_column;
  const char *from = p->cursor;
  if (!p->bom_checked && at - from >= 3 && std::memcmp(from, kBom, 3) == 0) from += 3;
  advance(&line, &column, from, at);
  p->event_line = line;
  p->event_column = column;
}

void sxs_track_step(QuorvelSaxParser *p, const char *before, uint32_t entity_depth) {
  if (entity_depth || !before) return;
  // A step that enters an entity has read the input up to the end of the
  // reference; the replacement text is not counted, and what it holds is
  // placed at the reference's '&'.
  const bool entered = p->entity_depth > entity_depth;
  const char *stop = entered ? p->entity_frames[entity_depth].resume : p->cursor;
  if (!stop || stop < before) return;
  if (p->state != SXS_ERROR && static_cast<size_t>(stop - before) >= 3 && std::memcmp(before, kBom, 3) == 0 &&
      p->track_line == 1 && p->track_column == 1)
    before += 3;
  if (entered) {
    const void *amp = memrchr(before, '&', static_cast<size_t>(stop - before));
    if (amp) {
      advance(&p->track_line, &p->track_column, before, static_cast<const char *>(amp));
      before = static_cast<const char *>(amp);
      p->event_line = p->track_line;
      p->event_column = p->track_column;
    }
  }
  advance(&p->track_line, &p->track_column, before, stop);
}
