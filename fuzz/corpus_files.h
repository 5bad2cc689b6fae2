// The seed files of a corpus directory, in name order, for the replay
// drivers of the fuzz targets.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qvfuzz {

// False, after a message on standard error, when the directory cannot be
// read.
inline bool corpus_files(const char *directory, std::vector<std::filesystem::path> &files) {
  std::error_code error;
  for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(directory, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (error) {
    std::fprintf(stderr, "cannot read %s: %s\n", directory, error.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

}  // namespace qvfuzz
