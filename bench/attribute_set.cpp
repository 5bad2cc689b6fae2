// Setting many distinct attributes on one element: every set first looks
// for an attribute of the same name, which the attribute index keeps
// constant-time, so sets per second stay flat from 10 to 10,000 attributes
// instead of falling with their number. Setting them all again (replacing
// values) runs through the same lookup. pugixml beside it: append_attribute
// alone (no search), and the same find-or-append that a set needs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

std::vector<std::string> attribute_names(int64_t count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  char text[32];
  for (int64_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "attr%lld", static_cast<long long>(i));
    names.emplace_back(text);
  }
  return names;
}

void BM_QuorvelSetDistinctAttributes(benchmark::State &state) {
  const std::vector<std::string> names = attribute_names(state.range(0));
  for (auto _ : state) {
    QuorvelDocument *doc = quorvel_document_create();
    QuorvelElement *element = quorvel_element_create(doc, "element");
    for (const std::string &name : names) quorvel_element_set_attribute(element, name.c_str(), "a value");
    benchmark::DoNotOptimize(quorvel_element_attribute_count(element));
    quorvel_document_free(doc);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuorvelSetDistinctAttributes)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_QuorvelReplaceAttributeValues(benchmark::State &state) {
  const std::vector<std::string> names = attribute_names(state.range(0));
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelElement *element = quorvel_element_create(doc, "element");
  for (const std::string &name : names) quorvel_element_set_attribute(element, name.c_str(), "a value");
  for (auto _ : state) {
    for (const std::string &name : names) quorvel_element_set_attribute(element, name.c_str(), "new");
  }
  benchmark::DoNotOptimize(quorvel_element_attribute_count(element));
  quorvel_document_free(doc);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuorvelReplaceAttributeValues)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

#if QUORVEL_HAVE_PUGIXML
void BM_PugixmlAppendAttributes(benchmark::State &state) {
  const std::vector<std::string> names = attribute_names(state.range(0));
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("element");
    for (const std::string &name : names) element.append_attribute(name.c_str()).set_value("a value");
    benchmark::DoNotOptimize(element.first_attribute());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PugixmlAppendAttributes)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_PugixmlFindOrAppendAttributes(benchmark::State &state) {
  const std::vector<std::string> names = attribute_names(state.range(0));
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("element");
    for (const std::string &name : names) {
      pugi::xml_attribute attribute = element.attribute(name.c_str());
      if (!attribute) attribute = element.append_attribute(name.c_str());
      attribute.set_value("a value");
    }
    benchmark::DoNotOptimize(element.first_attribute());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PugixmlFindOrAppendAttributes)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
#endif

}  // namespace

BENCHMARK_MAIN();
