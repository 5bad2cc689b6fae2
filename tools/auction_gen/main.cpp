// auction_gen BYTES OUTPUT [SEED]
//
// Writes an auction-site document of about BYTES bytes to OUTPUT. The same
// BYTES and SEED give the same bytes on every machine. The file appears
// whole or not at all: it is written beside OUTPUT and renamed.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "auction_writer.h"

namespace {

bool parse_number(const char *text, uint64_t &value) {
  const char *end = text + std::strlen(text);
  auto result = std::from_chars(text, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

int usage() {
  std::fprintf(stderr, "usage: auction_gen BYTES OUTPUT [SEED]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) return usage();
  uint64_t bytes = 0, seed = auction::kDefaultSeed;
  if (!parse_number(argv[1], bytes) || bytes == 0) return usage();
  if (argc == 4 && !parse_number(argv[3], seed)) return usage();
  const std::string text = auction::write_sized(bytes, seed);
  const std::string output = argv[2];
  const std::string partial = output + ".partial";
  std::FILE *file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    std::perror(partial.c_str());
    return 1;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
