// One whole run of a stylesheet over a source in this library (compile,
// parse, apply and serialize, as the XSLT benchmarks time it), and the
// files and child processes the benchmarks beside xsltproc share.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "quorvel.h"

namespace qvbench {

// The compiled stylesheet applied to the source, serialized; both are
// taken and freed. Empty when either is NULL or the run fails.
inline std::string quorvel_apply_and_free(QuorvelXslt *xslt, QuorvelDocument *source) {
  char *output = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  std::string result = output ? output : "";
  quorvel_free_string(output);
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  return result;
}

// The serialized result; empty when any step fails.
inline std::string quorvel_transform_text(const std::string &sheet, const std::string &source_text) {
  QuorvelXslt *xslt = quorvel_xslt_parse(sheet.data(), sheet.size());
  QuorvelDocument *source = xslt ? quorvel_parse_string(source_text.data(), source_text.size(), nullptr) : nullptr;
  return quorvel_apply_and_free(xslt, source);
}

// The compiled stylesheet file applied to the document file, serialized;
// empty when any step fails.
inline std::string quorvel_whole_run(const std::string &sheet, const std::string &document) {
  QuorvelXslt *xslt = quorvel_xslt_parse_file(sheet.c_str());
  QuorvelDocument *source = xslt ? quorvel_parse_file(document.c_str(), nullptr) : nullptr;
  return quorvel_apply_and_free(xslt, source);
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::string &path) {
  std::string text;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Writes the text to the file; false when it cannot.
inline bool write_file(const std::string &path, const std::string &text) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

// The first line of /proc/loadavg; empty when it cannot be read.
inline std::string loadavg_line() {
  char load[64] = "";
  if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, f)) load[0] = '\0';
    std::fclose(f);
  }
  std::string line(load);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// Runs the registered benchmarks with the load average at the start among
// the context lines (a shared machine's rows spread with its load).
inline int run_benchmarks_with_load(int argc, char **argv) {
  benchmark::AddCustomContext("loadavg at start", loadavg_line());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Waits for the child; true when it exited 0. Its peak memory in MB goes to
// *peak_mb when that is not NULL.
inline bool wait_child(pid_t child, double *peak_mb) {
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) return false;
  if (peak_mb) *peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `xsltproc --nonet --novalid -o output sheet document` as a child
// process, from fork to exit; true when it exits 0.
inline bool xsltproc_run(const char *xsltproc, const std::string &sheet, const std::string &document,
                         const std::string &output) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execl(xsltproc, xsltproc, "--nonet", "--novalid", "-o", output.c_str(), sheet.c_str(), document.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  return wait_child(child, nullptr);
}

}  // namespace qvbench
