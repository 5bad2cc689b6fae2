// Line and column of pull events, counted over the text the tokenizer
// reads as far as each event's start.
#include <cstring>

#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Counts lines and columns from where the last count stopped to `to`.
void count_to(QuorvelPull *p, size_t to) {
  const char *s = p->text;
  size_t i = p->counted;
  // A byte-order mark is no character.
  if (p->at_start && to >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) i = 3;
  p->at_start = 0;
  for (; i < to; ++i) {
    const bool cr = s[i] == '\r';
    if (cr || (s[i] == '\n' && !p->after_cr)) {
      ++p->line;
      p->column = 1;
    } else if (s[i] != '\n') {
      ++p->column;
    }
    p->after_cr = cr;
  }
  if (to > p->counted) p->counted = to;
}

}  // namespace

void pull_stamp_position(QuorvelPull *p, QuorvelPullEvent *event) {
  const QuorvelSaxParser *parser = p->parser;
  if (!parser || p->no_positions) return;
  const char *cursor = parser->cursor;
  if (!cursor || !p->text || cursor < p->text || cursor > p->text + p->length) return;
  const size_t end = static_cast<size_t>(cursor - p->text);
  size_t start = p->event_end < end ? p->event_end : end;
  if (event->kind == 0 || event->kind == 1 || event->kind == 8 || event->kind == 9) {
    // A tag holds no '<' after its first: it starts at the last one.
    for (size_t i = end; i > start; --i)
      if (p->text[i - 1] == '<') {
        start = i - 1;
        break;
      }
  } else if (event->kind != 2) {
    while (start < end && is_blank(p->text[start])) ++start;
  }
  if (event->kind != 6) p->event_end = end;
  if (start < p->counted) start = p->counted;
  count_to(p, start);
  event->line = p->line;
  event->column = p->column;
}
