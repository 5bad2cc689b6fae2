// Parsing the XMark documents into trees: throughput (bytes per second) and
// the peak memory of one parse (as a multiple of the input size), for
// quorvel_parse_string beside pugixml, libxml2 and expat in the same run.
#include <benchmark/benchmark.h>

#include <functional>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#endif
#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif

namespace {

const char *const kFiles[] = {"xmark-1mb.xml", "xmark-12mb.xml"};

// Each library's parse, run once more with its allocations counted, gives
// the peak memory figure.
template <typename Parse, typename Meter>
void run_parse(benchmark::State &state, Parse parse, Meter with_meter) {
  const std::string text = qvbench::load_corpus(kFiles[state.range(0)]);
  if (text.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  qvbench::MemoryMeter::reset();
  with_meter([&] { parse(text); });
  state.counters["peak_x_input"] = static_cast<double>(qvbench::MemoryMeter::peak) / static_cast<double>(text.size());
  state.SetLabel(kFiles[state.range(0)]);
}

using qvbench::MemoryMeter;
using Run = std::function<void()>;

void BM_Quorvel(benchmark::State &state) {
  run_parse(
      state,
      [](const std::string &text) {
        QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
        bool ok = doc != nullptr;
        quorvel_document_free(doc);
        return ok;
      },
      [](const Run &run) {
        quorvel_set_memory_management_functions(MemoryMeter::alloc, MemoryMeter::release);
        run();
        quorvel_set_memory_management_functions(nullptr, nullptr);
      });
}
BENCHMARK(BM_Quorvel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if QUORVEL_HAVE_PUGIXML
void BM_Pugixml(benchmark::State &state) {
  run_parse(
      state,
      [](const std::string &text) {
        pugi::xml_document doc;
        return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
      },
      [](const Run &run) {
        auto old_alloc = pugi::get_memory_allocation_function();
        auto old_free = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions(MemoryMeter::alloc, MemoryMeter::release);
        run();
        pugi::set_memory_management_functions(old_alloc, old_free);
      });
}
BENCHMARK(BM_Pugixml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

#if QUORVEL_HAVE_LIBXML2
void BM_Libxml2(benchmark::State &state) {
  run_parse(
      state,
      [](const std::string &text) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr, XML_PARSE_NONET);
        bool ok = doc != nullptr;
        xmlFreeDoc(doc);
        return ok;
      },
      [](const Run &run) {
        xmlFreeFunc old_free;
        xmlMallocFunc old_malloc;
        xmlReallocFunc old_realloc;
        xmlStrdupFunc old_strdup;
        xmlMemGet(&old_free, &old_malloc, &old_realloc, &old_strdup);
        xmlMemSetup(MemoryMeter::release, MemoryMeter::alloc, MemoryMeter::resize, MemoryMeter::duplicate);
        run();
        xmlMemSetup(old_free, old_malloc, old_realloc, old_strdup);
      });
}
BENCHMARK(BM_Libxml2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

#if QUORVEL_HAVE_EXPAT
bool expat_parse(const std::string &text, const XML_Memory_Handling_Suite *memory) {
  XML_Parser parser = XML_ParserCreate_MM(nullptr, memory, nullptr);
  bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

const XML_Memory_Handling_Suite *g_expat_memory = nullptr;

void BM_Expat(benchmark::State &state) {
  static const XML_Memory_Handling_Suite counted = {MemoryMeter::alloc, MemoryMeter::resize, MemoryMeter::release};
  run_parse(
      state, [](const std::string &text) { return expat_parse(text, g_expat_memory); },
      [](const Run &run) {
        g_expat_memory = &counted;
        run();
        g_expat_memory = nullptr;
      });
}
BENCHMARK(BM_Expat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
