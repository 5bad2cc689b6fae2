// Appending children: the append cache keeps every append constant-time, so
// appends per second stay flat from 1 to 100,000 children. pugixml's
// append_child on the same shapes runs beside it.
#include <benchmark/benchmark.h>

#include "bench/tree_setup.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

static void BM_QuorvelAppendChildren(benchmark::State &state) {
  const int64_t children = state.range(0);
  for (auto _ : state) {
    QuorvelElement *root = nullptr;
    QuorvelDocument *doc = qvbench::document_with_root(static_cast<size_t>(children) * 64, &root);
    for (int64_t i = 0; i < children; ++i) qvbench::append_item(doc, root);
    benchmark::DoNotOptimize(root->child_count);
    quorvel_document_free(doc);
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_QuorvelAppendChildren)->Arg(1)->Arg(10)->Arg(100000);

#if QUORVEL_HAVE_PUGIXML
static void BM_PugixmlAppendChildren(benchmark::State &state) {
  const int64_t children = state.range(0);
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    for (int64_t i = 0; i < children; ++i) root.append_child("item");
    benchmark::DoNotOptimize(root.first_child());
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_PugixmlAppendChildren)->Arg(1)->Arg(10)->Arg(100000);
#endif

BENCHMARK_MAIN();
