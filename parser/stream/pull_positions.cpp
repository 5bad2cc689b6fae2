// Line and column of pull events, counted over the text the tokenizer
// reads as far as each event's start.
#include <cstring>

#include "parser/stream/pull.h"
#include "parser/stream/sax_parser.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Counts lines and columns from where the last count stopped to `to`. A
// line ends at every CR and at every LF that does not follow a CR; the
// column counts the bytes after the last line end. The count of line ends
// runs over byte pairs without branches, so that it vectorises; the
// column needs only the stretch after the last one.
void count_to(QuorvelPull *p, size_t to) {
  const char *s = p->text;
  size_t i = p->counted;
  // A byte-order mark is no character.
  if (p->at_start && to >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) i = 3;
  p->at_start = 0;
  if (i < to) {
    size_t ends = 0;
    size_t last = i;  // just past the last line end, i when there is none
    if (!std::memchr(s + i, '\r', to - i)) {
      // The usual input: LF alone, found a line at a time.
      const char *q = s + i;
      while ((q = static_cast<const char *>(std::memchr(q, '\n', static_cast<size_t>(s + to - q))))) {
        ends += !(q == s + i && p->after_cr);
        last = static_cast<size_t>(++q - s);
      }
    } else {
      ends = (s[i] == '\r') + (s[i] == '\n' && !p->after_cr);
      for (size_t k = i + 1; k < to; ++k)
        ends += static_cast<size_t>(s[k] == '\r') + static_cast<size_t>(s[k] == '\n' && s[k - 1] != '\r');
      last = to;
      while (last > i && s[last - 1] != '\n' && s[last - 1] != '\r') --last;
    }
    p->line += static_cast<int32_t>(ends);
    if (last > i) {
      p->column = static_cast<int32_t>(1 + (to - last));
    } else {
      p->column += static_cast<int32_t>(to - i);
    }
    p->after_cr = s[to - 1] == '\r';
  }
  if (to > p->counted) p->counted = to;
}

}  // namespace

void pull_positions_drop(QuorvelPull *p, size_t dropped) {
  if (!p->no_positions) count_to(p, dropped);
  p->counted = p->counted > dropped ? p->counted - dropped : 0;
  p->event_end = p->event_end > dropped ? p->event_end - dropped : 0;
}

void pull_position_here(QuorvelPull *p, int *line, int *column) {
  *line = *column = 0;
  const QuorvelSaxParser *parser = p->parser;
  if (!parser || p->no_positions) return;
  const char *cursor = parser->cursor;
  if (!cursor || !p->text || cursor < p->text || cursor > p->text + p->length) return;
  count_to(p, static_cast<size_t>(cursor - p->text));
  *line = p->line;
  *column = p->column;
}

void pull_stamp_position(QuorvelPull *p, QuorvelPullEvent *event) {
  const QuorvelSaxParser *parser = p->parser;
  if (!parser || p->no_positions || p->positions_on_demand) return;
  const char *cursor = parser->cursor;
  if (!cursor || !p->text || cursor < p->text || cursor > p->text + p->length) return;
  const size_t at = static_cast<size_t>(cursor - p->text);
  size_t start = at;
  size_t end = at;
  switch (event->kind) {
    case QUORVEL_PULL_START_ELEMENT:
    case QUORVEL_PULL_END_ELEMENT:
    case QUORVEL_PULL_START_PREFIX_MAPPING:
    case QUORVEL_PULL_END_PREFIX_MAPPING:
      // The tokenizer stands past the tag, which holds no '<' after its
      // first: it starts at the last one.
      for (size_t i = at; i > p->counted; --i)
        if (p->text[i - 1] == '<') {
          start = i - 1;
          break;
        }
      break;
    case QUORVEL_PULL_COMMENT:
    case QUORVEL_PULL_CDATA:
    case QUORVEL_PULL_PROCESSING_INSTRUCTION: {
      // The tokenizer stands at the opener (outside the root) or past it
      // (inside); the construct ends at its closer.
      const size_t opener = event->kind == QUORVEL_PULL_COMMENT ? 4 : event->kind == QUORVEL_PULL_CDATA ? 9 : 2;
      if (at < p->length && p->text[at] == '<') start = at;
      else start = at >= p->counted + opener ? at - opener : p->counted;
      const char *closer = event->kind == QUORVEL_PULL_COMMENT ? "-->" : event->kind == QUORVEL_PULL_CDATA ? "]]>" : "?>";
      const size_t closer_length = event->kind == QUORVEL_PULL_PROCESSING_INSTRUCTION ? 2 : 3;
      end = p->length;
      for (size_t i = at; i + closer_length <= p->length; ++i)
        if (std::memcmp(p->text + i, closer, closer_length) == 0) {
          end = i + closer_length;
          break;
        }
      break;
    }
    default:
      // Text and the end of the input follow the last construct.
      start = p->event_end < at ? p->event_end : at;
      if (event->kind != QUORVEL_PULL_CHARACTERS)
        while (start < at && is_blank(p->text[start])) ++start;
      break;
  }
  p->event_end = end;
  if (start < p->counted) start = p->counted;
  count_to(p, start);
  event->line = p->line;
  event->column = p->column;
}
