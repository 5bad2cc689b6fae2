// End tags, comments, CDATA sections, declarations and processing
// instructions.
#include <cstdio>

#include "core/documents/diagnostics.h"
#include "core/records/leaf.h"
#include "parser/dp_state.h"
#include "parser/text_search.h"

namespace {

// Reads the markup that starts at s.cur with "</", "<!" or "<?" and moves s.cur past it. End tags
// pop the stack of open elements through s.depth, while comments, CDATA sections and instructions
// become leaf records that are carved, filled and then linked into the tree. Content without
// carriage returns stays in the working copy: records point into it, and zero bytes written over
// the delimiters end the strings. Overwriting the '<' also ends a text run that stops there, so
// parsing is destructive and the bounds of a construct must be found before its delimiters are
// overwritten.
template <typename Record>
Record *carve_leaf(DpState &s, uint32_t kind, const char *lt) {
  auto *record = static_cast<Record *>(dp_carve(s, sizeof(Record)));
  if (record) {
    record->header.kind = kind;
    record->header.flags = kNodeFlagFrozen;
    record->header.source_offset1 = dp_source_offset1(s, lt);
  }
  return record;
}

// Places a comment or processing instruction: top-level list at depth 0,
// else the open element.
bool place(DpState &s, QuorvelNode *node, QuorvelDocument **document_field) {
  // The document field is written only for a top-level node; inside an element the node is reached
  // through its parent.
  if (s.depth == 0) {
    *document_field = s.doc;
    return dp_append_toplevel(s, node);
  }
  return dp_wire_child(s, node);
}

// Names are short: a byte loop beats a call to memcmp.
bool names_equal(const char *a, size_t a_length, const char *b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Local name length: the stored length below 255, else measured.
size_t local_length(const QuorvelElement *e, const char *local) {
  // The stored length saturates at 255, so 255 means "255 or more": a name of 300 bytes stores 255
  // and is measured up to its terminating zero.
  return e->name_length < 255 ? e->name_length : std::strlen(local);
}

// The common case: the end tag names the element on top of the stack, with
// nothing between the name and '>' but whitespace. False when it is not that
// case; the general path then decides.
bool close_top_quickly(DpState &s, char *lt) {
  if (s.depth == 0) return false;
  char *gt = dp_end_tag_of(s.open_name[s.depth - 1], lt, s.end);
  if (!gt) return false;
  // The position is recorded before the pop, while s.depth - 1 still indexes the element being
  // closed.
  dp_close_position(s, s.depth - 1, gt + 1);
  --s.depth;
  *lt = '\0';
  s.cur = gt + 1;
  return true;
}

}  // namespace

bool dp_end_tag(DpState &s) {
  char *lt = s.cur;
  if (close_top_quickly(s, lt)) return true;
  char *name = lt + 2;
  char *name_end = dp_skip_name(name);
  char *gt = dp_skip_space(name_end);
  // At depth 0 the message is "Stray end tag" even when the '>' is missing too.
  if (*gt != '>' || s.depth == 0) return dp_stop(s, lt, s.depth ? "Couldn't find end of end tag" : "Stray end tag");
  // The end tag's local part is compared with the element's local name;
  // prefixes are not compared.
  auto *last_colon = static_cast<const char *>(memrchr(name, ':', static_cast<size_t>(name_end - name)));
  const char *compared = dp_local_part(name, name_end, last_colon);
  size_t compared_length = static_cast<size_t>(name_end - compared);
  char *past = gt + 1;

  QuorvelElement *open = s.open[s.depth - 1];
  const char *local = element_local_name(open);
  if (names_equal(local, local_length(open, local), compared, compared_length)) {
    dp_close_position(s, s.depth - 1, past);
    --s.depth;
  } else if (!s.recover) {
    // The name from the end tag is not zero-terminated in the working copy, hence the explicit
    // length in the format.
    std::snprintf(s.message, sizeof s.message, "end tag does not match: expected </%.*s>, got </%.*s>",
                  static_cast<int>(std::strlen(local)), local, static_cast<int>(compared_length), compared);
    return dp_fail(s, lt);
  } else {
    // The top element has just failed to match, so the search starts one below it and stops at the
    // innermost match. With a, b and c open (depth 3), "</a>" tests b, then a, and finds level 0.
    int found = -1;
    for (int level = s.depth - 2; level >= 0 && found < 0; --level) {
      const char *candidate = element_local_name(s.open[level]);
      if (names_equal(candidate, local_length(s.open[level], candidate), compared, compared_length)) found = level;
    }
    if (found < 0) {
      if (!dp_diag(s, lt, 10,
                             "Stray close tag </%.*s> dropped", static_cast<int>(compared_length), compared))
        return dp_fail(s, lt);
    } else {
      // Closes what lies above the match: in that example c and b go, depth falls from 3 to 1, and
      // a itself is closed after the loop.
      while (s.depth - 1 > found) {
        if (!dp_diag(s, lt, 10,
                               "Element %s closed implicitly by </%.*s>", element_local_name(s.open[s.depth - 1]),
                               static_cast<int>(compared_length), compared))
          return dp_fail(s, lt);
        // Implicitly closed elements get the same end position as the element the tag names, just
        // past its '>'.
        dp_close_position(s, s.depth - 1, past);
        --s.depth;
      }
      dp_close_position(s, s.depth - 1, past);
      --s.depth;
    }
  }
  *lt = '\0';
  // A dropped stray tag is skipped here as well, with the stack unchanged.
  s.cur = past;
  return true;
}

// Tells the constructs apart by their opening bytes, checking the bytes left first so that no
// comparison runs past the input.
bool dp_bang(DpState &s) {
  char *lt = s.cur;
  size_t left = static_cast<size_t>(s.end - lt);
  if (left >= 4 && lt[2] == '-' && lt[3] == '-') {
    char *content = lt + 4;
    // The search starts behind "<!--", so the opening dashes cannot serve as the close. For
    // "<!--a-->" the content is at lt + 4, the match at 1, and the cursor ends at lt + 8.
    ptrdiff_t at = quorvel_text_find3(content, static_cast<size_t>(s.end - content), '-', '-', '>');
    if (at < 0) return dp_fail(s, lt);
    char *close = content + at;
    auto *comment = carve_leaf<QuorvelCommentRecord>(s, QUORVEL_NODE_COMMENT, lt);
    if (!comment) return dp_fail(s, lt);
    *close = '\0';
    *lt = '\0';
    comment->content = content;
    if (std::memchr(content, '\r', static_cast<size_t>(close - content))) {
      size_t normalised_length = 0;
      comment->content = dp_eol_collapse(s, content, static_cast<size_t>(close - content), &normalised_length);
      if (!comment->content) return dp_fail(s, lt);
    }
    if (!place(s, &comment->header, &comment->document)) return dp_fail(s, lt);
    s.cur = close + 3;
    return true;
  }
  if (left >= 9 && std::memcmp(lt + 2, "[CDATA[", 7) == 0) {
    char *content = lt + 9;
    ptrdiff_t at = quorvel_text_find3(content, static_cast<size_t>(s.end - content), ']', ']', '>');
    if (at < 0) return dp_fail(s, lt);
    char *close = content + at;
    // The cursor moves before the depth test, so a section outside the root element is passed over
    // without a record.
    s.cur = close + 3;
    *lt = '\0';
    if (s.depth == 0) return true;
    auto *cdata = carve_leaf<QuorvelCdataRecord>(s, QUORVEL_NODE_CDATA, lt);
    if (!cdata) return dp_fail(s, lt);
    size_t length = static_cast<size_t>(close - content);
    if (std::memchr(content, '\r', length)) {
      size_t normalised_length = 0;
      cdata->content = dp_eol_collapse(s, content, length, &normalised_length);
      if (!cdata->content) return dp_fail(s, lt);
    } else {
      *close = '\0';
      cdata->content = content;
    }
    return dp_wire_child(s, &cdata->header);
  }
  // The doctype parser advances a local cursor, and s.cur takes its value only on success.
  char *cursor = lt;
  if (!dp_parse_doctype(s, &cursor)) return dp_fail(s, lt);
  *lt = '\0';
  s.cur = cursor;
  return true;
}

namespace {

// The first "?>" at or after p (its '?'), or NULL: the data of an
// instruction may hold '?' and '>' apart.
char *find_pi_close(char *p, char *end) {
  while (p < end) {
    auto *question = static_cast<char *>(std::memchr(p, '?', static_cast<size_t>(end - p)));
    if (!question || question + 1 >= end) return nullptr;
    if (question[1] == '>') return question;
    p = question + 1;
  }
  return nullptr;
}

}  // namespace

bool dp_processing_instruction(DpState &s) {
  char *lt = s.cur;
  char *target = lt + 2;
  if (!is_name_start_byte(static_cast<unsigned char>(*target))) return dp_fail(s, lt);
  char *target_end = dp_skip_name(target);
  char *data = target_end;
  // In "<?a?>" the target ends on the closing '?' itself; stepping over it would make the search
  // miss the close.
  if (*data != '?') {
    if (data >= s.end) return dp_fail(s, lt);
    ++data;
  }
  // The data starts after all the white space that follows the target.
  while (data < s.end && is_space_byte(static_cast<unsigned char>(*data))) ++data;
  char *question = find_pi_close(data, s.end);
  if (!question) return dp_fail(s, lt);
  // Must run before the terminator is written: the byte after the target may be a line feed that
  // the line index still needs.
  if (!dp_keep_newline(s, target_end)) return dp_fail(s, lt);
  *target_end = '\0';
  *question = '\0';
  *lt = '\0';
  s.cur = question + 2;
  // Only the exact three-byte target counts, so "xml-stylesheet" becomes an ordinary node while
  // the declaration yields none.
  if (target_end - target == 3 && std::memcmp(target, "xml", 3) == 0) {
    dp_read_xml_declaration(s, data);
    return true;
  }
  auto *pi = carve_leaf<QuorvelPiRecord>(s, QUORVEL_NODE_PI, lt);
  if (!pi) return dp_fail(s, lt);
  pi->target = target;
  // The '?' is already zero, so an instruction without data shows an empty string here and stores
  // NULL.
  pi->data = *data ? data : nullptr;
  if (std::memchr(data, '\r', static_cast<size_t>(question - data))) {
    size_t normalised_length = 0;
    pi->data = dp_eol_collapse(s, data, static_cast<size_t>(question - data), &normalised_length);
    if (!pi->data) return dp_fail(s, lt);
  }
  if (!place(s, &pi->header, &pi->document)) return dp_fail(s, lt);
  return true;
}
