// Canonical XML of one element carrying many namespace declarations: the
// writers sort and deduplicate an element's declarations once and look
// prefixes up through a table, so the time grows as n log n. Plain
// serialization of the same document is measured beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "quorvel.h"

namespace {

std::string many_declarations(long count) {
  std::string text = "<r";
  for (long i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += " xmlns:p" + n + "='urn:" + n + "'";
  }
  return text + "><c/></r>";
}

template <typename Write>
void run(benchmark::State &state, Write write) {
  const std::string text = many_declarations(state.range(0));
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (!doc) {
    state.SkipWithError("parse failed");
    return;
  }
  for (auto _ : state) {
    char *out = write(doc);
    if (!out) state.SkipWithError("no output");
    benchmark::DoNotOptimize(out);
    quorvel_free_string(out);
  }
  quorvel_document_free(doc);
}

void BM_CanonicalDeclarations(benchmark::State &state) {
  run(state, [](QuorvelDocument *doc) { return quorvel_c14n_canonicalize(doc); });
}
BENCHMARK(BM_CanonicalDeclarations)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_CanonicalExclusiveDeclarations(benchmark::State &state) {
  run(state, [](QuorvelDocument *doc) {
    return quorvel_c14n_canonicalize_ex(doc, nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0);
  });
}
BENCHMARK(BM_CanonicalExclusiveDeclarations)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SerializeDeclarations(benchmark::State &state) {
  run(state, [](QuorvelDocument *doc) { return quorvel_document_serialize(doc, nullptr); });
}
BENCHMARK(BM_SerializeDeclarations)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
