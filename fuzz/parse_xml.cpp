// XML parsing through every entry point and mode.
//
// Input: a flags byte (the QUORVEL_PARSE_* bits), a mode byte (entry point,
// strict mode, nesting limit), then the text. A document that parsed
// without recovery must serialize to text that parses again and serializes
// to the same text; its copy must serialize like it; the plain element
// writer must write what the general one writes; the other writers
// (canonical forms, HTML, indentation) must not fail on it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

enum EntryPoint { kFlags, kOptions, kPlain, kWithEncoding, kInPlace, kFragment, kEntryPoints };

void exercise_writers(QuorvelDocument *doc) {
  const QuorvelSerializeOptions indented{2, 1, "UTF-8"};
  char *text = quorvel_document_serialize(doc, &indented);
  quorvel_free_string(text);
  text = quorvel_document_serialize_html(doc, nullptr);
  quorvel_free_string(text);
  const char *const prefixes[] = {"a", nullptr};
  for (int32_t mode : {QUORVEL_C14N_INCLUSIVE, QUORVEL_C14N_EXCLUSIVE}) {
    text = quorvel_c14n_canonicalize_ex(doc, nullptr, mode, prefixes, mode);
    quorvel_free_string(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned flags = in.byte() & 0x3Fu;
  const uint8_t mode = in.byte();
  const std::string_view text = in.rest();
  const int entry = (mode & 7) % kEntryPoints;

  // Exact-size heap copy: the sanitizers see any read past the end.
  char *bytes = static_cast<char *>(std::malloc(text.size() + 1));
  if (!bytes) return 0;
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  int status = 0;
  QuorvelDocument *doc = nullptr;
  unsigned reparse_flags = 0;
  switch (entry) {
    case kFlags:
      doc = quorvel_parse_string_flags(bytes, text.size(), flags, &status);
      reparse_flags = flags;
      break;
    case kOptions: {
      const QuorvelParseOptions options{flags, (mode & 8) ? 1 : -1, (mode >> 4) * 4, (mode & 0x40) ? 1 : 0};
      doc = quorvel_parse_string_ex(bytes, text.size(), &options, &status);
      reparse_flags = (mode & 0x40) ? flags | QUORVEL_PARSE_RECOVER : flags;
      break;
    }
    case kPlain:
      doc = quorvel_parse_string(bytes, text.size(), &status);
      break;
    case kWithEncoding:
      doc = quorvel_parse_string_with_encoding(bytes, text.size(), &status);
      break;
    case kInPlace:
      doc = quorvel_parse_string_inplace(bytes, text.size(), &status);
      break;
    case kFragment: {
      QuorvelDocument *target = quorvel_document_create();
      QuorvelElement *fragment = quorvel_parse_fragment(bytes, text.size(), target, &status);
      if (fragment) quorvel_free_string(quorvel_element_serialize(fragment, nullptr));
      quorvel_document_free(target);
      break;
    }
  }
  if (doc) {
    if (status != QUORVEL_OK && !(reparse_flags & QUORVEL_PARSE_RECOVER)) qvfuzz::fail("a document with a failure status");
    // Recovery repairs the markup, so only documents parsed without it are
    // held to the round trip.
    if (!(reparse_flags & QUORVEL_PARSE_RECOVER)) {
      qvfuzz::check_round_trip(doc, reparse_flags);
      qvfuzz::check_copy(doc);
    }
    qvfuzz::check_plain_writer(doc);
    exercise_writers(doc);
    quorvel_document_free(doc);
  } else if (entry != kFragment && status == QUORVEL_OK) {
    qvfuzz::fail("no document and no failure status");
  }
  std::free(bytes);
  return 0;
}
