// Growth tables of tree building through the public editing calls: the cost
// per item must stay flat as the tree grows, whatever the order of calls.
//
// Append pattern (the order a streaming builder uses): an item appended to
// the root, a child to the item, a text to the child, a newline text to the
// root; repeated 20,000 / 40,000 / 80,000 times.
// Chain: every element created as the only child of the one made before,
// 50,000 / 100,000 / 250,000 levels deep, with a text set on the deepest.
// Parsed chain: a document of 50,000 / 100,000 / 250,000 nested elements,
// parsed, then an attribute set on every element from the top down (each
// call finds the element's document; the parse is not timed).
// pugixml builds the same shapes in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

static void BM_QuorvelAppendPattern(benchmark::State &state) {
  const int64_t items = state.range(0);
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create();
    QuorvelElement *root = quorvel_element_create(doc, "root");
    quorvel_document_set_root(doc, root);
    for (int64_t i = 0; i < items; ++i) {
      QuorvelElement *item = quorvel_element_create(doc, "item");
      quorvel_element_append_child(root, quorvel_element_as_node(item));
      QuorvelElement *child = quorvel_element_create(doc, "name");
      quorvel_element_append_child(item, quorvel_element_as_node(child));
      quorvel_element_append_child(child, quorvel_text_node_create(doc, "value"));
      quorvel_element_append_child(root, quorvel_text_node_create(doc, "\n"));
    }
    benchmark::DoNotOptimize(quorvel_element_child_count(root));
    quorvel_document_free(doc);
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_QuorvelAppendPattern)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

static void BM_QuorvelCreateChildChain(benchmark::State &state) {
  const int64_t depth = state.range(0);
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create();
    QuorvelElement *element = quorvel_element_create(doc, "root");
    quorvel_document_set_root(doc, element);
    for (int64_t i = 1; i < depth; ++i) element = quorvel_element_create_child(element, "level");
    quorvel_element_set_text(element, "bottom");
    benchmark::DoNotOptimize(element);
    quorvel_document_free(doc);
  }
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_QuorvelCreateChildChain)->Arg(50000)->Arg(100000)->Arg(250000)->Unit(benchmark::kMillisecond);

static std::string nested_chain(int64_t depth) {
  std::string text;
  for (int64_t i = 0; i < depth; ++i) text += "<a>";
  for (int64_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

static void BM_QuorvelParsedChainEdit(benchmark::State &state) {
  const int64_t depth = state.range(0);
  const std::string text = nested_chain(depth);
  const int saved_depth = quorvel_get_max_depth();
  quorvel_set_max_depth(static_cast<int>(depth) + 1);
  for (auto _ : state) {
    state.PauseTiming();
    QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
    state.ResumeTiming();
    for (QuorvelNode *n = quorvel_element_as_node(quorvel_document_root(doc)); n; n = quorvel_node_first_child(n))
      quorvel_element_set_attribute(quorvel_node_as_element(n), "k", "v");
    state.PauseTiming();
    quorvel_document_free(doc);
    state.ResumeTiming();
  }
  quorvel_set_max_depth(saved_depth);
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_QuorvelParsedChainEdit)->Arg(50000)->Arg(100000)->Arg(250000)->Unit(benchmark::kMillisecond);

#if QUORVEL_HAVE_PUGIXML
static void BM_PugixmlParsedChainEdit(benchmark::State &state) {
  const int64_t depth = state.range(0);
  const std::string text = nested_chain(depth);
  for (auto _ : state) {
    state.PauseTiming();
    auto *doc = new pugi::xml_document;
    doc->load_buffer(text.data(), text.size());
    state.ResumeTiming();
    for (pugi::xml_node n = doc->first_child(); n; n = n.first_child()) n.append_attribute("k").set_value("v");
    state.PauseTiming();
    delete doc;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_PugixmlParsedChainEdit)->Arg(50000)->Arg(100000)->Arg(250000)->Unit(benchmark::kMillisecond);

static void BM_PugixmlAppendPattern(benchmark::State &state) {
  const int64_t items = state.range(0);
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    for (int64_t i = 0; i < items; ++i) {
      pugi::xml_node item = root.append_child("item");
      item.append_child("name").append_child(pugi::node_pcdata).set_value("value");
      root.append_child(pugi::node_pcdata).set_value("\n");
    }
    benchmark::DoNotOptimize(root.first_child());
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_PugixmlAppendPattern)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

static void BM_PugixmlCreateChildChain(benchmark::State &state) {
  const int64_t depth = state.range(0);
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("root");
    for (int64_t i = 1; i < depth; ++i) node = node.append_child("level");
    node.text().set("bottom");
    benchmark::DoNotOptimize(node);
  }
  state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_PugixmlCreateChildChain)->Arg(50000)->Arg(100000)->Arg(250000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
