// DTD-heavy documents.
//
// Input: a flags byte, then declarations, optionally a zero byte and a
// document body. The declarations are read as a stand-alone DTD (with an
// external subset and a parameter-entity loader that answers from the same
// text) and as the internal subset of a document whose body follows (or a
// default body that references entities and defaulted attributes).
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

// Answers every external parameter entity with the declarations again.
char *load_declarations(void *user_data, const char *, size_t *length, QuorvelDtd *) {
  const std::string *declarations = static_cast<const std::string *>(user_data);
  char *copy = static_cast<char *>(std::malloc(declarations->size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, declarations->data(), declarations->size() + 1);
  *length = declarations->size();
  return copy;
}

void read_standalone(const std::string &declarations) {
  QuorvelDtd *dtd = quorvel_dtd_parse(declarations.data(), declarations.size());
  if (!dtd) return;
  std::string copy = declarations;
  quorvel_dtd_set_pe_loader(dtd, load_declarations, &copy);
  quorvel_dtd_parse_external_subset(dtd, declarations.data(), declarations.size());
  quorvel_dtd_free(dtd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned flags = in.byte() & (QUORVEL_PARSE_DTD_DEFAULTS | QUORVEL_PARSE_KEEP_ENTITY_REFS |
                                      QUORVEL_PARSE_DROP_BLANK_TEXT | QUORVEL_PARSE_NO_POSITIONS);
  const std::string_view rest = in.rest();
  const size_t split = rest.find('\0');
  const std::string declarations(rest.substr(0, split));
  const std::string body = split == std::string_view::npos ? "<r a='1'>&e;<b/>&f;</r>" : std::string(rest.substr(split + 1));

  read_standalone(declarations);

  // Framed as the serializer writes a subset back (trimmed, on lines of its
  // own), so the tolerant declaration reader sees the same bytes around an
  // unfinished declaration in the document and in its round trip.
  const size_t first = declarations.find_first_not_of(" \t\r\n");
  const std::string trimmed =
      first == std::string::npos ? "" : declarations.substr(first, declarations.find_last_not_of(" \t\r\n") + 1 - first);
  const std::string text = "<!DOCTYPE r [\n" + trimmed + "\n]>" + body;
  char *bytes = static_cast<char *>(std::malloc(text.size()));
  if (!bytes) return 0;
  std::memcpy(bytes, text.data(), text.size());
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(bytes, text.size(), flags, &status);
  if (doc) {
    if (status != QUORVEL_OK) qvfuzz::fail("a document with a failure status");
    qvfuzz::check_round_trip(doc, flags);
    quorvel_document_free(doc);
  } else if (status == QUORVEL_OK) {
    qvfuzz::fail("no document and no failure status");
  }
  std::free(bytes);
  return 0;
}
