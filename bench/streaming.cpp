// Streaming without a tree over XMark 12 MB: the push SAX parser fed in
// 4 KiB pieces beside expat and libxml2's SAX2 push parser fed the same
// pieces, and the pull parser (over the buffer and over a file) in the
// same run. Every parser counts the start tags it reports and the bytes of
// text, so all do the same minimum of work per event.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#endif
#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif

namespace {

// Times five ways of reading one XMark string and counting what is in it. The push benchmarks hand
// a Counts to their parser as user data, and the handlers cast it back and add to it; the pull
// benchmarks pass theirs to drain, which adds to it event by event. Each iteration zeroes the
// counts and makes and frees its own parser, so that setup is part of the measured time. finish
// then publishes the element count of the last iteration, while the text bytes are summed only as
// work.
constexpr size_t kPiece = 4096;

struct Counts {
  size_t elements = 0;
  size_t text_bytes = 0;
};

// Loaded on the first call and kept. Each benchmark calls this before its loop, so reading the
// corpus is not timed.
const std::string &corpus() {
  static const std::string text = qvbench::load_corpus("xmark-12mb.xml");
  return text;
}

void finish(benchmark::State &state, const Counts &counts) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().size()));
  state.counters["elements"] = static_cast<double>(counts.elements);
}

void BM_SaxQuorvel(benchmark::State &state) {
  const std::string &text = corpus();
  // Value initialization leaves every handler that is not set below null.
  QuorvelSaxHandlers handlers{};
  handlers.start_element = [](void *u, const char *, const char **) { ++static_cast<Counts *>(u)->elements; };
  handlers.characters = [](void *u, const char *, uint64_t n) { static_cast<Counts *>(u)->text_bytes += n; };
  Counts counts;
  for (auto _ : state) {
    // Without this reset the counts would add up over the iterations instead of describing one
    // document.
    counts = Counts{};
    QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &counts);
    int result = 0;
    for (size_t at = 0; at < text.size() && result == 0; at += kPiece) {
      // The last piece is cut to what remains, and only there does at + n reach the size and flag
      // the end. 10,000 bytes go as 4096, 4096 and 1808; 8192 bytes go as two full pieces, the
      // second flagged, with no empty feed after it.
      const size_t n = text.size() - at < kPiece ? text.size() - at : kPiece;
      result = quorvel_sax_parser_feed(p, text.data() + at, n, at + n == text.size());
    }
    quorvel_sax_parser_free(p);
    if (result != 0) state.SkipWithError("parse failed");
  }
  finish(state, counts);
}
BENCHMARK(BM_SaxQuorvel)->Unit(benchmark::kMillisecond);

#if QUORVEL_HAVE_EXPAT
void BM_SaxExpat(benchmark::State &state) {
  const std::string &text = corpus();
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetStartElementHandler(parser, [](void *u, const XML_Char *, const XML_Char **) {
      ++static_cast<Counts *>(u)->elements;
    });
    // expat may report one run of text in several calls; summing lengths makes the split
    // irrelevant.
    XML_SetCharacterDataHandler(parser, [](void *u, const XML_Char *, int n) {
      static_cast<Counts *>(u)->text_bytes += static_cast<size_t>(n);
    });
    bool ok = true;
    for (size_t at = 0; at < text.size() && ok; at += kPiece) {
      const size_t n = text.size() - at < kPiece ? text.size() - at : kPiece;
      ok = XML_Parse(parser, text.data() + at, static_cast<int>(n), at + n == text.size()) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    if (!ok) state.SkipWithError("parse failed");
  }
  finish(state, counts);
}
BENCHMARK(BM_SaxExpat)->Unit(benchmark::kMillisecond);
#endif

#if QUORVEL_HAVE_LIBXML2
void BM_SaxLibxml2(benchmark::State &state) {
  const std::string &text = corpus();
  xmlSAXHandler sax{};
  // libxml2 calls startElementNs only when this marker is set.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = [](void *u, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int,
                          int, const xmlChar **) { ++static_cast<Counts *>(u)->elements; };
  sax.characters = [](void *u, const xmlChar *, int n) { static_cast<Counts *>(u)->text_bytes += static_cast<size_t>(n); };
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    // Created with no initial bytes, so the whole document passes through the loop below.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &counts, nullptr, 0, nullptr);
    bool ok = true;
    for (size_t at = 0; at < text.size() && ok; at += kPiece) {
      const size_t n = text.size() - at < kPiece ? text.size() - at : kPiece;
      // xmlParseChunk answers 0 for success and an error code otherwise.
      ok = xmlParseChunk(ctxt, text.data() + at, static_cast<int>(n), at + n == text.size()) == 0;
    }
    xmlFreeParserCtxt(ctxt);
    if (!ok) state.SkipWithError("parse failed");
  }
  finish(state, counts);
}
BENCHMARK(BM_SaxLibxml2)->Unit(benchmark::kMillisecond);
#endif

// Takes over p and frees it once quorvel_pull_next returns null. A null p skips the benchmark, and
// an error event marks the run as failed without leaving the loop.
void drain(benchmark::State &state, QuorvelPull *p, Counts &counts) {
  if (!p) {
    state.SkipWithError("no pull parser");
    return;
  }
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_START_ELEMENT) ++counts.elements;
    if (e->kind == QUORVEL_PULL_CHARACTERS) counts.text_bytes += e->value_len;
    if (e->kind == QUORVEL_PULL_ERROR) state.SkipWithError("parse failed");
  }
  quorvel_pull_free(p);
}

void BM_PullQuorvelBuffer(benchmark::State &state) {
  const std::string &text = corpus();
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    drain(state, quorvel_pull_new(text.data(), text.size()), counts);
  }
  finish(state, counts);
}
BENCHMARK(BM_PullQuorvelBuffer)->Unit(benchmark::kMillisecond);

void BM_PullQuorvelFile(benchmark::State &state) {
  const std::string &text = corpus();
  char path[] = "/tmp/quorvel_bench_XXXXXX";
  // mkstemp writes the chosen name over the X's, which is why path is a local array and not a
  // pointer to a literal.
  const int fd = mkstemp(path);
  // A short write counts as failure too, since a truncated file would not be the same document.
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the file");
    return;
  }
  close(fd);
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    drain(state, quorvel_pull_new_file(path), counts);
  }
  // Removed only after the loop, because every iteration opens the file again by name.
  unlink(path);
  finish(state, counts);
}
BENCHMARK(BM_PullQuorvelFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
