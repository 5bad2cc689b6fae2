// Writing the parsed XMark documents back out: throughput (input bytes per
// second) of quorvel_document_serialize and of canonical XML, beside
// libxml2 (xmlDocDumpMemory, xmlC14NDocDumpMemory) and pugixml (saving to a
// string writer) in the same run. Each library parses the document once,
// outside the timed loop.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if QUORVEL_HAVE_LIBXML2
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

// The benchmark argument is an index into this array, so Arg(0) is the 1 MB document and Arg(1)
// the 12 MB one. A file added here runs only once the registrations below get an argument for it.
const char *const kFiles[] = {"xmark-1mb.xml", "xmark-12mb.xml"};

// Loads the corpus file of the benchmark's argument; empty (with the
// benchmark marked failed) when it is missing.
std::string corpus_for(benchmark::State &state) {
  std::string text = qvbench::load_corpus(kFiles[state.range(0)]);
  // SkipWithError only marks the run and does not leave the function, so callers must test for the
  // empty text and return before they parse.
  if (text.empty()) state.SkipWithError("corpus not found");
  state.SetLabel(kFiles[state.range(0)]);
  return text;
}

// Times whatever `write` does, including the release of its output. Throughput counts input bytes,
// so writers whose outputs differ in length are still compared over the same amount of work; the
// length returned by the last call is reported apart, as output_bytes.
template <typename Write>
void run_writes(benchmark::State &state, size_t input_size, Write write) {
  size_t output_size = 0;
  for (auto _ : state) {
    output_size = write();
    benchmark::DoNotOptimize(output_size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input_size));
  state.counters["output_bytes"] = static_cast<double>(output_size);
}

// `write` must hand over a string that quorvel_free_string can release, since both the untimed
// first call and each timed call free it here. The document has to outlive run_writes because the
// lambda holds it by reference.
template <typename Write>
void run_quorvel(benchmark::State &state, Write write) {
  const std::string text = corpus_for(state);
  if (text.empty()) return;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (!doc) {
    state.SkipWithError("parse failed");
    return;
  }
  // The text's length is taken once, outside the timed loop: the entry
  // points hand out a plain string.
  char *first = write(doc);
  const size_t size = first ? std::char_traits<char>::length(first) : 0;
  quorvel_free_string(first);
  run_writes(state, text.size(), [&] {
    char *out = write(doc);
    // The pointer is tested before it is freed. A made string is reported with the length measured
    // on the first call, which relies on repeated writes of one unchanged document being equally
    // long; a null one counts as 0.
    const bool made = out != nullptr;
    quorvel_free_string(out);
    return made ? size : 0;
  });
  quorvel_document_free(doc);
}

void BM_QuorvelSerialize(benchmark::State &state) {
  run_quorvel(state, [](QuorvelDocument *doc) { return quorvel_document_serialize(doc, nullptr); });
}
BENCHMARK(BM_QuorvelSerialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QuorvelCanonical(benchmark::State &state) {
  run_quorvel(state, [](QuorvelDocument *doc) { return quorvel_c14n_canonicalize(doc); });
}
BENCHMARK(BM_QuorvelCanonical)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QuorvelCanonicalExclusive(benchmark::State &state) {
  run_quorvel(state, [](QuorvelDocument *doc) {
    return quorvel_c14n_canonicalize_ex(doc, nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0);
  });
}
BENCHMARK(BM_QuorvelCanonicalExclusive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if QUORVEL_HAVE_LIBXML2
// Unlike run_quorvel, `write` frees its own buffer and returns the length, which libxml2 reports
// itself, so no untimed first call is needed.
template <typename Write>
void run_libxml2(benchmark::State &state, Write write) {
  const std::string text = corpus_for(state);
  if (text.empty()) return;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr, XML_PARSE_NONET);
  if (!doc) {
    state.SkipWithError("parse failed");
    return;
  }
  run_writes(state, text.size(), [&] { return write(doc); });
  xmlFreeDoc(doc);
}

void BM_Libxml2Serialize(benchmark::State &state) {
  run_libxml2(state, [](xmlDocPtr doc) {
    xmlChar *out = nullptr;
    int size = 0;
    // This call returns nothing; a failed dump shows only in `out` and `size`, and then counts as
    // 0 bytes.
    xmlDocDumpMemory(doc, &out, &size);
    xmlFree(out);
    return static_cast<size_t>(size);
  });
}
BENCHMARK(BM_Libxml2Serialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Libxml2Canonical(benchmark::State &state) {
  run_libxml2(state, [](xmlDocPtr doc) {
    xmlChar *out = nullptr;
    int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    xmlFree(out);
    // A failure comes back as a negative number. Cast directly, -1 would become
    // 18446744073709551615 with a 64-bit size_t, so it is reported as 0.
    return static_cast<size_t>(size < 0 ? 0 : size);
  });
}
BENCHMARK(BM_Libxml2Canonical)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Libxml2CanonicalExclusive(benchmark::State &state) {
  run_libxml2(state, [](xmlDocPtr doc) {
    xmlChar *out = nullptr;
    int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &out);
    xmlFree(out);
    return static_cast<size_t>(size < 0 ? 0 : size);
  });
}
BENCHMARK(BM_Libxml2CanonicalExclusive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

#if QUORVEL_HAVE_PUGIXML
// pugixml delivers its output in chunks, so each call has to append to what came before.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
};

void BM_PugixmlSerialize(benchmark::State &state) {
  const std::string text = corpus_for(state);
  if (text.empty()) return;
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) {
    state.SkipWithError("parse failed");
    return;
  }
  run_writes(state, text.size(), [&] {
    // A new writer for each iteration keeps the size to one save; a shared one would hold three
    // copies after three iterations. Growing and releasing the string is therefore part of the
    // time.
    StringWriter writer;
    // Raw format adds no indentation or line breaks.
    doc.save(writer, "", pugi::format_raw);
    return writer.text.size();
  });
}
BENCHMARK(BM_PugixmlSerialize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
