// Index loops over children: quorvel_element_child(e, 0), (e, 1), ... walks
// each sibling link once through the child cursor, so children per second
// stay flat from 1,000 to 100,000 children. Sibling iteration by
// quorvel_element_next_sibling_any, and pugixml's child iteration, run
// beside it on the same shapes.
#include <benchmark/benchmark.h>

#include "bench/tree_setup.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

// A root with `children` child elements, a text node between each two.
QuorvelDocument *wide_document(int64_t children, QuorvelElement **root_out) {
  QuorvelElement *root = nullptr;
  QuorvelDocument *doc = qvbench::document_with_root(static_cast<size_t>(children) * 96, &root);
  for (int64_t i = 0; i < children; ++i) {
    qvbench::append_item(doc, root);
    QuorvelTextRecord *text = quorvel_text_create(" ", 1, doc->pool, doc);
    quorvel_element_append_child_hint_doc(root, &text->header, doc, nullptr);
  }
  *root_out = root;
  return doc;
}

void BM_QuorvelChildByIndex(benchmark::State &state) {
  const int64_t children = state.range(0);
  QuorvelElement *root = nullptr;
  QuorvelDocument *doc = wide_document(children, &root);
  for (auto _ : state) {
    for (unsigned i = 0; i < static_cast<unsigned>(children); ++i) benchmark::DoNotOptimize(quorvel_element_child(root, i));
  }
  state.SetItemsProcessed(state.iterations() * children);
  quorvel_document_free(doc);
}
BENCHMARK(BM_QuorvelChildByIndex)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_QuorvelNextSibling(benchmark::State &state) {
  const int64_t children = state.range(0);
  QuorvelElement *root = nullptr;
  QuorvelDocument *doc = wide_document(children, &root);
  for (auto _ : state) {
    for (QuorvelElement *c = quorvel_element_first_child_any(root); c; c = quorvel_element_next_sibling_any(c))
      benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * children);
  quorvel_document_free(doc);
}
BENCHMARK(BM_QuorvelNextSibling)->Arg(1000)->Arg(10000)->Arg(100000);

#if QUORVEL_HAVE_PUGIXML
void BM_PugixmlChildIteration(benchmark::State &state) {
  const int64_t children = state.range(0);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  for (int64_t i = 0; i < children; ++i) {
    root.append_child("item");
    root.append_child(pugi::node_pcdata).set_value(" ");
  }
  for (auto _ : state) {
    for (pugi::xml_node c = root.child("item"); c; c = c.next_sibling("item")) benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_PugixmlChildIteration)->Arg(1000)->Arg(10000)->Arg(100000);
#endif

}  // namespace

BENCHMARK_MAIN();
