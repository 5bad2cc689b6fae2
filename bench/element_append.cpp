// Appending children: the append cache keeps every append constant-time, so
// appends per second stay flat from 1 to 100,000 children. pugixml's
// append_child on the same shapes runs beside it.
#include <benchmark/benchmark.h>

#include "core/document.h"
#include "core/element.h"
#include "core/root_registry.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

static void BM_QuorvelAppendChildren(benchmark::State &state) {
  const int64_t children = state.range(0);
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create_with_arena_size(static_cast<size_t>(children) * 64);
    QuorvelElement *root = quorvel_element_create_with_view("root", 4, doc->pool);
    quorvel_root_doc_register(root, doc);
    quorvel_document_set_root(doc, root);
    for (int64_t i = 0; i < children; ++i) {
      QuorvelElement *child = quorvel_element_create_with_view("item", 4, doc->pool);
      quorvel_element_append_child_hint_doc(root, &child->header, doc, nullptr);
    }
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
