// Top level: whitespace, the XML declaration, the document type
// declaration, comments, processing instructions and the start of an
// element.
#include <cstring>

#include "parser/chartype.h"
#include "parser/stream/sax_parser.h"

SxsStep sxs_step_prolog(QuorvelSaxParser *p) {
  if (!p->bom_checked) {
    // A UTF-8 byte-order mark may open the input.
    const size_t have = static_cast<size_t>(p->end - p->cursor);
    const bool partial = have < 3 && std::memcmp(p->cursor, "\xEF\xBB\xBF", have) == 0;
    if (partial && !p->is_final && have) return SxsStep::kWait;
    p->bom_checked = 1;
    if (have >= 3 && std::memcmp(p->cursor, "\xEF\xBB\xBF", 3) == 0) p->cursor += 3;
  }
  while (p->cursor < p->end && is_space_byte(static_cast<unsigned char>(*p->cursor))) ++p->cursor;
  // At the end of the last piece the dispatcher ends the document.
  if (p->cursor == p->end) return p->is_final ? SxsStep::kNext : SxsStep::kWait;
  if (*p->cursor != '<') return sxs_fail(p, "Expected '<' at top level");
  const size_t left = static_cast<size_t>(p->end - p->cursor);
  if (left == 1) {
    if (!p->is_final) return SxsStep::kWait;
    ++p->cursor;
    p->state = SXS_ELEMENT_NAME;
    return SxsStep::kNext;
  }
  const unsigned char next = static_cast<unsigned char>(p->cursor[1]);
  if (next == '!') {
    const bool comment = left >= 4 && std::memcmp(p->cursor, "<!--", 4) == 0;
    if (!p->is_final && (left < 4 || (left < 9 && !comment))) return SxsStep::kWait;
    if (left >= 9 && std::memcmp(p->cursor, "<!DOCTYPE", 9) == 0) return sxs_skip_doctype(p);
    if (comment) return sxs_read_comment(p, p->cursor + 4);
    sxs_count(p, p->cursor, 1);
    ++p->cursor;  // on the '!', which cannot start a name
    p->state = SXS_ELEMENT_NAME;
    return SxsStep::kNext;
  }
  if (next == '?') {
    if (sxs_at_xml_declaration(p)) return sxs_skip_xml_declaration(p);
    return sxs_read_pi(p, p->cursor + 2);
  }
  if (is_name_start_byte(next)) {
    sxs_count(p, p->cursor, 1);
    ++p->cursor;
    p->state = SXS_ELEMENT_NAME;
    return SxsStep::kNext;
  }
  return sxs_fail(p, "Unexpected character after '<'");
}
