// Replays a fuzz target over its corpus: every regular file in the given
// directories is read and passed to LLVMFuzzerTestOneInput once. A fault
// aborts the program (the targets check their own invariants), so the test
// fails on the first input that still finds one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  long replayed = 0;
  for (int a = 1; a < argc; ++a) {
    std::vector<fs::path> files;
    if (!qvfuzz::corpus_files(argv[a], files)) return 1;
    for (const fs::path &file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // An exact-size heap copy, so the sanitizers see any read past the end.
      std::vector<uint8_t> input(bytes.begin(), bytes.end());
      std::fprintf(stderr, "%s\n", file.c_str());
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++replayed;
    }
  }
  std::fprintf(stderr, "replayed %ld inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
