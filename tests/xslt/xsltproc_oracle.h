// Running xsltproc over the same stylesheet and document files, for tests
// that take it as the oracle.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

inline constexpr const char *kXsltprocPath = "/usr/bin/xsltproc";

inline bool xsltproc_installed() { return access(kXsltprocPath, X_OK) == 0; }

// A folder of its own under the temporary directory, removed with its
// files when the value goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/quorvel-xslt-XXXXXX";
    const char *made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchFolder() {
    if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) path_.clear();
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::string &path() const { return path_; }
  // Writes the text to the file of that relative name; its full path.
  std::string write(const std::string &name, const std::string &text) const {
    std::string full = path_ + "/" + name;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      mkdir((path_ + "/" + name.substr(0, slash)).c_str(), 0755);
    if (FILE *file = std::fopen(full.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
    return full;
  }

 private:
  std::string path_;
};

// What a command writes on its standard output.
inline std::string command_output(const std::string &command) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

// xsltproc's result for the stylesheet and document files ("" when it
// fails), run from the folder `directory` when given.
inline std::string xsltproc_result(const std::string &stylesheet, const std::string &document,
                                   const std::string &directory = "/") {
  return command_output("cd '" + directory + "' && " + kXsltprocPath + " --nonet '" + stylesheet + "' '" +
                        document + "' 2>/dev/null");
}

// This library's result for the same files ("<...>" with the reason when a
// step fails), with the working directory set to `directory` meanwhile.
inline std::string library_result(const std::string &stylesheet, const std::string &document,
                                  const std::string &directory = "/") {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(directory.c_str()) != 0) return "<no working directory>";
  std::string result;
  XsltPtr xslt(quorvel_xslt_parse_file(stylesheet.c_str()));
  DocumentPtr doc(xslt ? quorvel_parse_file(document.c_str(), nullptr) : nullptr);
  if (!xslt) {
    result = std::string("<no stylesheet: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  } else if (!doc) {
    result = "<no document>";
  } else if (char *text = quorvel_xslt_apply_string(xslt.get(), doc.get())) {
    result = text;
    quorvel_free_string(text);
  } else {
    result = std::string("<null: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  }
  if (chdir(cwd) != 0) return "<working directory lost>";
  return result;
}

}  // namespace xslttest

#define QUORVEL_REQUIRE_XSLTPROC() \
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed (" << xslttest::kXsltprocPath << ")"
