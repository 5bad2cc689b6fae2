// Saxon-HE as a benchmark peer: one `java ... Transform -t -repeat:5` run
// of a stylesheet over a source, both given as text, read back from its
// timing report.
#pragma once

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvbench {

inline constexpr const char *kSaxonJar = "/usr/share/java/Saxon-HE.jar";
inline constexpr const char *kJava = "/usr/bin/java";

inline bool saxon_installed() { return std::filesystem::exists(kSaxonJar) && std::filesystem::exists(kJava); }

// The milliseconds of the last line of Saxon's -t report that starts with
// `label`: "... 1.5s (1500.0ms)" or "... 621.3ms". -1 when there is none.
inline double last_milliseconds(const std::string &report, const std::string &label) {
  size_t line = report.rfind(label);
  if (line == std::string::npos) return -1;
  size_t end = report.find("ms", line);
  if (end == std::string::npos) return -1;
  size_t start = end;
  while (start > line && (std::isdigit(static_cast<unsigned char>(report[start - 1])) || report[start - 1] == '.'))
    --start;
  double value = -1;
  std::from_chars(report.data() + start, report.data() + end, value);
  return value;
}

inline double first_milliseconds(const std::string &report, const std::string &label) {
  size_t line = report.find(label);
  return line == std::string::npos ? -1 : last_milliseconds(report.substr(0, report.find('\n', line)), label);
}

// What the shell command writes to its standard output.
inline std::string command_output(const std::string &command) {
  std::string report;
  if (std::FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, got);
    pclose(pipe);
  }
  return report;
}

// The first compile (cold), the last compile and the last run of five, in
// milliseconds; negative when Saxon did not report them.
struct SaxonTimes {
  double compile_cold = -1;
  double compile_warm = -1;
  double run_warm = -1;
};

inline SaxonTimes saxon_times(const std::string &sheet_text, const std::string &source_text) {
  SaxonTimes times;
  char folder[] = "/tmp/qv-bench-saxon-XXXXXX";
  if (!mkdtemp(folder)) return times;
  const std::string sheet = std::string(folder) + "/sheet.xsl", source = std::string(folder) + "/in.xml";
  std::ofstream(sheet) << sheet_text;
  std::ofstream(source) << source_text;
  const std::string command = std::string(kJava) + " -cp " + kSaxonJar + " net.sf.saxon.Transform -t -repeat:5 '-s:" +
                              source + "' '-xsl:" + sheet + "' -o:/dev/null 2>&1";
  const std::string report = command_output(command);
  std::filesystem::remove_all(folder);
  times.compile_cold = first_milliseconds(report, "Stylesheet compilation time");
  times.compile_warm = last_milliseconds(report, "Stylesheet compilation time");
  times.run_warm = last_milliseconds(report, "Execution time");
  return times;
}

// The warm execution times of an XQuery over a source file: the last
// `keep` "Execution time" lines of one `net.sf.saxon.Query -t
// -repeat:<repeat>` run, in milliseconds (empty when Saxon reported none).
inline std::vector<double> saxon_query_times(const std::string &query_text, const std::string &source, int repeat,
                                             size_t keep) {
  std::vector<double> times;
  char folder[] = "/tmp/qv-bench-saxon-XXXXXX";
  if (!mkdtemp(folder)) return times;
  const std::string query = std::string(folder) + "/query.xq";
  std::ofstream(query) << query_text;
  const std::string command = std::string(kJava) + " -cp " + kSaxonJar + " net.sf.saxon.Query -t -repeat:" +
                              std::to_string(repeat) + " '-s:" + source + "' '-q:" + query + "' 2>&1 >/dev/null";
  const std::string report = command_output(command);
  std::filesystem::remove_all(folder);
  const std::string label = "\nExecution time";
  for (size_t at = report.find(label); at != std::string::npos; at = report.find(label, at + 1)) {
    const double ms = last_milliseconds(report.substr(0, report.find('\n', at + 1)), "Execution time");
    if (ms >= 0) times.push_back(ms);
  }
  if (times.size() > keep) times.erase(times.begin(), times.end() - static_cast<std::ptrdiff_t>(keep));
  return times;
}

}  // namespace qvbench
