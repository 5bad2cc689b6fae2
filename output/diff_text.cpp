// The line-oriented text form of a diff.
//
// Values between quotation marks are escaped so that each operation stays
// on one line and its quotes can be found again: backslash, quotation mark,
// line feed, carriage return and tab become \\, \", \n, \r and \t.
#include "output/diff.h"
#include "output/serialize_write.h"

namespace {

void out_quoted(OutputBuffer *out, const char *text) {
  out_char(out, '"');
  const char *run = text;
  for (const char *p = text;; ++p) {
    char escape = 0;
    switch (*p) {
      case '\\': escape = '\\'; break;
      case '"': escape = '"'; break;
      case '\n': escape = 'n'; break;
      case '\r': escape = 'r'; break;
      case '\t': escape = 't'; break;
      case '\0': break;
      default: continue;
    }
    out_bytes(out, run, static_cast<size_t>(p - run));
    if (!*p) break;
    out_char(out, '\\');
    out_char(out, escape);
    run = p + 1;
  }
  out_char(out, '"');
}

void write_op(OutputBuffer *out, const DiffOp &op) {
  switch (op.type) {
    case kDiffInsert:
    case kDiffDelete:
    default:
      out_text(out, op.type == kDiffInsert ? "+ " : "x ");
      out_cstr(out, op.path);
      out_text(out, " <");
      out_cstr(out, op.name);
      out_text(out, ">\n");
      return;
    case kDiffText:
      out_text(out, "~ ");
      out_cstr(out, op.path);
      out_char(out, ' ');
      break;
    case kDiffAttribute:
      out_text(out, "- ");
      out_cstr(out, op.path);
      out_text(out, " @");
      out_cstr(out, op.name);
      out_char(out, ' ');
      break;
  }
  out_quoted(out, op.before);
  out_text(out, " -> ");
  out_quoted(out, op.after);
  out_char(out, '\n');
}

}  // namespace

extern "C" {

QUORVEL_API char *quorvel_diff_serialize(QuorvelDiff *diff) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  if (diff) {
    for (uint64_t i = 0; i < diff->count; ++i) write_op(out, diff->ops[i]);
  }
  return output_buffer_take(out, nullptr);
}

}  // extern "C"
