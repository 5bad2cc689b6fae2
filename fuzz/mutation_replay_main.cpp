// Replays a fuzz target over its corpus and over a fixed number of
// mutations of each seed, made by a seeded generator so that every run
// tries the same inputs: bytes flipped, replaced by markup fragments,
// deleted, duplicated, or the input cut short. Usage:
//   <program> <mutations per seed> <directory>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

struct Random {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

constexpr std::string_view kFragments[] = {
    "<", ">", "</", "/>", "<b>", "</b>", "<a>", "</a>", "<p>", "</p>", "<div>", "<table>", "<td>",
    "</table>", "<svg>", "</svg>", "<math>", "<mi>", "<desc>", "<g>", "<font color=x>", "<![CDATA[",
    "]]>", "<!--", "-->", "<template>", "<select>", "<nobr>", "<i>", std::string_view("\0", 1),
    "<annotation-xml encoding=text/html>", "<foreignObject>", "&amp;", "<script>", "<textarea>",
};

std::string mutate(std::string input, Random &r) {
  int steps = 1 + static_cast<int>(r.below(4));
  for (int i = 0; i < steps; ++i) {
    size_t at = r.below(input.size() + 1);
    switch (r.below(5)) {
      case 0:
        if (at < input.size()) input[at] = static_cast<char>(input[at] ^ (1u << r.below(8)));
        break;
      case 1: input.insert(at, kFragments[r.below(std::size(kFragments))]); break;
      case 2: input.erase(at, r.below(16)); break;
      case 3: input.insert(at, input.substr(at, r.below(64))); break;
      default: input.resize(at); break;
    }
  }
  return input;
}

void run(const std::string &bytes) {
  // An exact-size heap copy, so the sanitizers see any read past the end.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  if (argc < 3) return 1;
  long per_seed = std::strtol(argv[1], nullptr, 10);
  long replayed = 0;
  for (int a = 2; a < argc; ++a) {
    std::vector<fs::path> files;
    if (!qvfuzz::corpus_files(argv[a], files)) return 1;
    for (const fs::path &file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Random r{0x9E3779B97F4A7C15ull ^ bytes.size()};
      for (long m = 0; m < per_seed; ++m) {
        std::string mutated = mutate(bytes, r);
        std::fprintf(stderr, "%s mutation %ld\n", file.c_str(), m);
        run(mutated);
        ++replayed;
      }
    }
  }
  std::fprintf(stderr, "replayed %ld mutated inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
