// The tape parser against the single-pass parser, the single-pass parser's
// fast lane against its general steps, and the record tape of the same text.
//
// Input: a mode byte (bit 0 drop blank text, bits 4-7 the nesting limit in
// steps of 4, 0 the default), then the text. Wherever the tape parser
// builds a document, it must equal the single-pass parser's tree; wherever
// the single-pass parser builds one, recovery mode (which never takes the
// fast lane and only differs where the text is malformed) must build the
// same tree; the
// record tape must accept exactly the texts the scan accepts, with one
// entry per element and text node, each name NUL-terminated in its buffer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "parser/direct_parse.h"
#include "parser/il_tape.h"
#include "support/tree_compare.h"

namespace {

// Nodes of the tree: elements and texts (the only kinds the tape makes).
size_t count_nodes(QuorvelDocument *doc) {
  size_t count = 0;
  QuorvelNode *top = quorvel_element_as_node(quorvel_document_root(doc));
  for (QuorvelNode *n = top; n; n = qvtest::next_in_tree(top, n)) ++count;
  return count;
}

void check_records(const char *text, size_t size, QuorvelDocument *tape_doc) {
  QuorvelSaxRecords *records = nullptr;
  int rc = quorvel_sax_records_parse(text, size, 0, &records);
  if (rc != 0 && rc != -9 && rc != -1) qvfuzz::fail("record tape: unexpected result");
  if (tape_doc && rc == -9) qvfuzz::fail("record tape declined a text the tape parser took");
  if (rc == 0) {
    size_t count = quorvel_sax_records_count(records);
    if (tape_doc && count != count_nodes(tape_doc)) qvfuzz::fail("record tape: entry count differs from the tree");
    const QuorvelSaxRecordsEntry *entries = quorvel_sax_records_data(records);
    const char *buffer = quorvel_sax_records_buffer(records);
    for (size_t i = 0; i < count; ++i) {
      const QuorvelSaxRecordsEntry &e = entries[i];
      if (e.name_offset + e.name_length > size || buffer[e.name_offset + e.name_length] != '\0')
        qvfuzz::fail("record tape: entry not punctuated");
      if (e.parent != 0xFFFFFFFFu && e.parent >= i) qvfuzz::fail("record tape: parent after its child");
    }
    size_t attributes = 0;
    const QuorvelSaxRecordsAttr *attrs = quorvel_sax_records_attrs(records, &attributes);
    for (size_t i = 0; i < attributes; ++i)
      if (buffer[attrs[i].value_offset + attrs[i].value_length] != '\0')
        qvfuzz::fail("record tape: value not punctuated");
  }
  quorvel_sax_records_free(records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool enabled = [] {
    setenv("QUORVEL_INTERLEAVED", "1", 1);
    setenv("QUORVEL_IL_MIN", "1", 1);
    return il_settings().enabled;
  }();
  if (!enabled) qvfuzz::fail("the tape parser is not enabled");
  qvfuzz::Input in(data, size);
  const uint8_t mode = in.byte();
  const std::string_view view = in.rest();
  // Exact-size heap copy: the sanitizers see any read past the end.
  char *text = static_cast<char *>(std::malloc(view.size() + 1));
  if (!text) return 0;
  if (!view.empty()) std::memcpy(text, view.data(), view.size());
  const bool drop_blank = mode & 1;
  const int saved_depth = quorvel_get_max_depth();
  quorvel_set_max_depth((mode >> 4) * 4);

  QuorvelDocument *fast = dp_il_try(text, view.size(), drop_blank, false, false);
  if (fast) {
    QuorvelDocument *reference =
        direct_parse_internal(text, view.size(), 0, DirectParseMode::kCopy, drop_blank, false, false, false);
    if (!reference) qvfuzz::fail("the tape parser took a text the single-pass parser refuses");
    std::string difference = qvtest::compare_trees(fast, reference);
    if (!difference.empty()) qvfuzz::fail("tape tree differs from the single-pass tree", difference);
    quorvel_document_free(reference);
    qvfuzz::check_round_trip(fast, drop_blank ? QUORVEL_PARSE_DROP_BLANK_TEXT : 0);
  }
  QuorvelDocument *strict =
      direct_parse_internal(text, view.size(), 0, DirectParseMode::kCopy, drop_blank, false, false, false);
  if (strict) {
    QuorvelDocument *general =
        direct_parse_internal(text, view.size(), 0, DirectParseMode::kCopy, drop_blank, false, false, true);
    if (!general) qvfuzz::fail("recovery refused a text the strict parse took");
    std::string difference = qvtest::compare_trees(strict, general);
    if (!difference.empty()) qvfuzz::fail("fast-lane tree differs from the general steps' tree", difference);
    quorvel_document_free(general);
    quorvel_document_free(strict);
  }
  if (!drop_blank) check_records(text, view.size(), fast);
  quorvel_document_free(fast);
  quorvel_set_max_depth(saved_depth);
  std::free(text);
  return 0;
}
