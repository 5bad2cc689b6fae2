// The document type declaration: name, identifiers and the internal subset
// with one declaration per line.
#include <algorithm>

#include "core/tree/node_writers.h"
#include "output/serialize_write.h"

namespace {

std::string_view trim_blank(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Where the scan for line-break points resumes after the construct that
// starts at `at` and whose bytes are a declaration's own content: past a
// quoted literal, or at the closing '>' of a comment or a processing
// instruction (which may still be followed by the next declaration).
// `at` itself when no such construct starts there.
size_t skip_content(std::string_view subset, size_t at) {
  const auto closing = [&](std::string_view close, size_t from) {
    const size_t found = subset.find(close, from);
    return found == std::string_view::npos ? subset.size() : found + close.size() - 1;
  };
  const char c = subset[at];
  if (c == '"' || c == '\'') return std::min(closing(std::string_view(&c, 1), at + 1) + 1, subset.size());
  if (subset.substr(at, 4) == "<!--") return closing("-->", at + 4);
  if (subset.substr(at, 2) == "<?") return closing("?>", at + 2);
  return at;
}

// The subset with a line feed between a '>' and a directly following '<'
// where one declaration ends and the next begins. Inside literals,
// comments and instructions the bytes stay as they are: an entity value
// such as "<a></a>" must read back unchanged.
void write_subset(OutputBuffer *out, std::string_view subset) {
  size_t written = 0;
  size_t i = 0;
  while (i < subset.size()) {
    if (const size_t end = skip_content(subset, i); end != i) {
      i = end;
      continue;
    }
    if (subset[i] == '>' && i + 1 < subset.size() && subset[i + 1] == '<') {
      out_bytes(out, subset.data() + written, i + 1 - written);
      out_char(out, '\n');
      written = i + 1;
    }
    ++i;
  }
  out_bytes(out, subset.data() + written, subset.size() - written);
}

void write_quoted(OutputBuffer *out, const char *text) {
  out_char(out, '"');
  out_cstr(out, text);
  out_char(out, '"');
}

}  // namespace

void serialize_doctype_internal(QuorvelNode *node, OutputBuffer *out) {
  auto *doctype = reinterpret_cast<QuorvelDoctypeRecord *>(node);
  if (!doctype->name) return;
  out_text(out, "<!DOCTYPE ");
  out_cstr(out, doctype->name);
  if (doctype->public_id) {
    out_text(out, " PUBLIC ");
    write_quoted(out, doctype->public_id);
    if (doctype->system_id) {
      out_char(out, ' ');
      write_quoted(out, doctype->system_id);
    }
  } else if (doctype->system_id) {
    out_text(out, " SYSTEM ");
    write_quoted(out, doctype->system_id);
  }
  const std::string_view subset = trim_blank(doctype->internal_subset ? doctype->internal_subset : "");
  if (!subset.empty()) {
    out_text(out, " [\n");
    write_subset(out, subset);
    out_text(out, "\n]");
  }
  out_char(out, '>');
}
