// The document type declaration: name, identifiers and the internal subset
// with one declaration per line.
#include "core/node_writers.h"
#include "output/serialize_write.h"

namespace {

std::string_view trim_blank(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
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
    // A line feed between every '>' that is directly followed by '<'.
    write_broken_at(out, subset, "><", 1, "\n");
    out_text(out, "\n]");
  }
  out_char(out, '>');
}
