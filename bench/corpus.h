// Loading the generated auction documents (made by the build into
// QUORVEL_CORPUS_DIR) and measuring the peak memory of one run of a
// function in a child process.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace qvbench {

// The document's bytes. A missing document ends the program: a benchmark
// of an empty input measures nothing.
inline std::string load_corpus(const char *name) {
  std::string path = std::string(QUORVEL_CORPUS_DIR) + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "missing auction document %s (the build generates it)\n", path.c_str());
    std::exit(1);
  }
  std::string data;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

// Peak resident memory of one run, measured in a fresh process so that no
// cache or free list of an earlier run hides or adds anything: the benchmark
// program runs itself with `--peak=<case>` and `peak_probe_main` answers by
// running that case once and printing the growth of its high-water mark.
inline long status_kb(const char *key) {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, key_length) == 0 && line[key_length] == ':') {
      value = std::atol(line + key_length + 1);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// Runs `run` and prints the bytes by which the peak resident size grew.
inline int peak_probe_main(const std::function<void()> &run) {
  long before = status_kb("VmRSS");
  run();
  long peak = status_kb("VmHWM");
  std::printf("%ld\n", (peak - before) * 1024);
  return 0;
}

inline double peak_in_fresh_process(const std::string &case_name) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return -1;
  exe[n] = '\0';
  std::string command = std::string("'") + exe + "' --peak=" + case_name;
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long bytes = -1;
  if (std::fscanf(pipe, "%ld", &bytes) != 1) bytes = -1;
  pclose(pipe);
  return static_cast<double>(bytes);
}

}  // namespace qvbench
