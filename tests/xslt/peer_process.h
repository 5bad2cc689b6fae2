// Running xsltproc as the oracle of a test: in a temporary directory of its
// own, over files the test writes there.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace xslttest {

inline constexpr const char *kXsltprocPath = "/usr/bin/xsltproc";

inline bool xsltproc_available() { return access(kXsltprocPath, X_OK) == 0; }

// A directory removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/quorvel_peer_XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchDirectory() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

inline void write_text_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// What the command writes on standard output; *status gets its exit status.
inline std::string command_output(const std::string &command, int *status) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return output;
  }
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  *status = pclose(pipe);
  return output;
}

}  // namespace xslttest
