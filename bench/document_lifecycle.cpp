// Creating and freeing documents: the retained-block cache should make a
// create/free cycle cost no trip to the allocator for the arena block.
#include <benchmark/benchmark.h>

#include "quorvel.h"

static void BM_DocumentCreateFree(benchmark::State &state) {
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create();
    benchmark::DoNotOptimize(doc);
    quorvel_document_free(doc);
  }
}
BENCHMARK(BM_DocumentCreateFree);

static void BM_DocumentTopLevelNodes(benchmark::State &state) {
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create();
    for (int i = 0; i < state.range(0); ++i) quorvel_document_add_comment(doc, "comment");
    benchmark::DoNotOptimize(quorvel_document_comment_count(doc));
    quorvel_document_free(doc);
  }
}
BENCHMARK(BM_DocumentTopLevelNodes)->Arg(8)->Arg(64);

BENCHMARK_MAIN();
