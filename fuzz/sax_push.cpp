// The push SAX tokenizer fed a document in random pieces.
//
// Input: a flags byte (bit 0x08 skips the duplicate-attribute check, 0x10
// the position counting), a byte that seeds the piece sizes, then the
// text. The text is parsed once in a single final feed and once in pieces;
// both must agree on the result and on every event, text apart from how it
// is split (and, where references are present, how it is decoded, since a
// reference that cannot be decoded keeps the raw bytes of its piece). The
// same pieces then go through the recorder, whose records must point
// inside its arena, and the whole text through the pull parser, iterparse
// and the pull tree builder. A document the builder completes without an
// error must serialize as the tree parser's does, CDATA sections apart
// (the builder makes them text).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

struct Log {
  std::vector<std::string> events;
  std::string text;            // all characters, in order
  bool text_pending = false;   // the last event was text
};

Log &log_of(void *user) { return *static_cast<Log *>(user); }

void add(void *user, std::string event) {
  Log &log = log_of(user);
  log.events.push_back(std::move(event));
  log.text_pending = false;
}

const QuorvelSaxHandlers kHandlers = {
    [](void *u) { add(u, "start-document"); },
    [](void *u) { add(u, "end-document"); },
    [](void *u, const char *name, const char **attrs) {
      std::string e = std::string("start ") + name;
      for (size_t i = 0; attrs[i]; i += 2) e += std::string(" ") + attrs[i] + "=" + attrs[i + 1];
      add(u, e);
    },
    [](void *u, const char *name) { add(u, std::string("end ") + name); },
    [](void *u, const char *text, uint64_t length) {
      Log &log = log_of(u);
      log.text.append(text, length);
      if (!log.text_pending) log.events.push_back("text");
      log.text_pending = true;
    },
    [](void *u, const char *text) { add(u, std::string("comment ") + text); },
    [](void *u, const char *text) { add(u, std::string("cdata ") + text); },
    [](void *u, const char *target, const char *data) { add(u, std::string("pi ") + target + "|" + data); },
    [](void *u, const char *prefix, const char *uri) { add(u, std::string("map ") + prefix + "=" + uri); },
    [](void *u, const char *prefix) { add(u, std::string("unmap ") + prefix); },
    [](void *u, const char *message, int32_t line, int32_t column) {
      add(u, std::string("error ") + message + " " + std::to_string(line) + ":" + std::to_string(column));
    },
};

// Piece boundaries drawn from a small generator seeded by the input.
std::vector<size_t> piece_ends(size_t length, uint8_t seed) {
  std::vector<size_t> ends;
  uint32_t state = 0x9E3779B9u ^ seed;
  size_t at = 0;
  while (at < length) {
    state = state * 1664525u + 1013904223u;
    const uint32_t r = state >> 24;
    at += (seed & 1) ? 1 + r % 4 : 1 + r % 64;  // tiny pieces for odd seeds
    ends.push_back(at < length ? at : length);
  }
  return ends;
}

void check_recorder(const char *bytes, const std::vector<size_t> &ends, unsigned flags) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new_flags(flags);
  if (!rec) return;
  size_t at = 0;
  for (size_t i = 0; i < ends.size() || i == 0; ++i) {
    const size_t end = ends.empty() ? 0 : ends[i];
    const int final_piece = i + 1 >= ends.size();
    quorvel_sax_recorder_feed(rec, bytes + at, end - at, final_piece);
    at = end;
    size_t count = 0, length = 0;
    const QuorvelSaxRecord *records = quorvel_sax_recorder_records(rec, &count);
    const char *arena = quorvel_sax_recorder_arena(rec, &length);
    for (size_t k = 0; k < count; ++k) {
      const QuorvelSaxRecord &r = records[k];
      if (r.kind > 10) qvfuzz::fail("recorder kind out of range");
      if (r.name_offset + static_cast<uint64_t>(r.name_length) > length ||
          r.value_offset + static_cast<uint64_t>(r.value_length) > length)
        qvfuzz::fail("recorder string outside its arena");
      if (r.value_length > 0 && arena[r.value_offset + r.value_length] != '\0')
        qvfuzz::fail("recorder string without its NUL");
    }
  }
  quorvel_sax_recorder_free(rec);
}

void exercise_pull_and_iterparse(const char *bytes, size_t length, unsigned flags) {
  if (QuorvelPull *pull = quorvel_pull_new_flags(bytes, length, flags)) {
    while (const QuorvelPullEvent *e = quorvel_pull_next(pull))
      if (e->kind < QUORVEL_PULL_START_ELEMENT || e->kind > QUORVEL_PULL_END_PREFIX_MAPPING) qvfuzz::fail("pull kind out of range");
    quorvel_pull_free(pull);
  }
  for (int mode : {0, 1}) {
    if (QuorvelIterparse *it = quorvel_iterparse_new_ex_flags(bytes, length, mode, flags)) {
      while (quorvel_iterparse_next(it)) {
      }
      quorvel_iterparse_free(it);
    }
  }
}

// The builder stops at the steps the seed asks for; between stops the open
// elements must all be there. What it completes must be the parser's tree.
void exercise_pull_tree(std::string_view text, uint8_t seed) {
  QuorvelPull *pull = quorvel_pull_new_in_place(text.data(), text.size(), 0);
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelPullTree *tree = pull && doc ? quorvel_pull_tree_new(pull, doc) : nullptr;
  bool completed = false;
  if (tree) {
    const char *local = (seed & 0x40u) ? "a" : nullptr;
    if (quorvel_pull_tree_filter(tree, seed & 0x0fu, local, nullptr, seed & 0x20u) != QUORVEL_OK)
      qvfuzz::fail("pull tree filter refused");
    QuorvelPullTreeStep step;
    bool error = false;
    while (quorvel_pull_tree_next(tree, &step) == QUORVEL_OK) {
      if (step.kind == QUORVEL_PULL_TREE_ERROR) error = true;
      if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT) {
        completed = !error;
        break;
      }
      const size_t depth = quorvel_pull_tree_depth(tree);
      for (size_t i = 0; i < depth; ++i)
        if (!quorvel_pull_tree_open_element(tree, i)) qvfuzz::fail("pull tree: an open element is missing");
    }
  }
  if (completed && text.find("<![CDATA[") == std::string_view::npos) {
    int status = 0;
    QuorvelDocument *parsed = quorvel_parse_string(text.data(), text.size(), &status);
    if (parsed && status == QUORVEL_OK) {
      const std::string built = qvfuzz::serialize_root(doc);
      if (qvfuzz::serialize_root(parsed) != built) qvfuzz::fail("pull tree differs from the parsed tree", built);
    }
    quorvel_document_free(parsed);
  }
  quorvel_pull_tree_free(tree);
  quorvel_pull_free(pull);
  quorvel_document_free(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned flags = in.byte() & 0x18u;
  const uint8_t seed = in.byte();
  const std::string_view text = in.rest();
  // Exact-size heap copy: the sanitizers see any read past the end.
  char *bytes = static_cast<char *>(std::malloc(text.size() + 1));
  if (!bytes) return 0;
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());

  Log whole;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&kHandlers, &whole);
  quorvel_sax_parser_set_skip_flags(p, flags);
  const int whole_result = quorvel_sax_parser_feed(p, bytes, text.size(), 1);
  quorvel_sax_parser_free(p);

  const std::vector<size_t> ends = piece_ends(text.size(), seed);
  Log pieces;
  p = quorvel_sax_parser_create(&kHandlers, &pieces);
  quorvel_sax_parser_set_skip_flags(p, flags);
  int pieces_result = 0;
  size_t at = 0;
  for (size_t end : ends) {
    if (pieces_result == 0) pieces_result = quorvel_sax_parser_feed(p, bytes + at, end - at, 0);
    at = end;
  }
  const int last = quorvel_sax_parser_feed(p, bytes + at, 0, 1);
  if (pieces_result == 0) pieces_result = last;
  quorvel_sax_parser_free(p);

  if (whole_result != pieces_result) qvfuzz::fail("result depends on the pieces");
  if (whole.events != pieces.events) qvfuzz::fail("events depend on the pieces");
  if ((text.empty() || !std::memchr(text.data(), '&', text.size())) && whole.text != pieces.text)
    qvfuzz::fail("text depends on the pieces", pieces.text);

  check_recorder(bytes, ends, flags);
  exercise_pull_and_iterparse(bytes, text.size(), flags);
  exercise_pull_tree(text, seed);
  std::free(bytes);
  return 0;
}
