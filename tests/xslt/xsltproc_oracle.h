// Running xsltproc over the same stylesheet and document files, for tests
// that take it as the oracle.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvel.h"
#include "peer_process.h"
#include "xslt_fixture.h"

namespace xslttest {

inline bool xsltproc_installed() { return xsltproc_available(); }

// A scratch directory that also writes files under relative names,
// making the folders on the way.
class ScratchFolder : public ScratchDirectory {
 public:
  // Writes the text to the file of that relative name; its full path.
  std::string write(const std::string &name, const std::string &text) const {
    std::string full = path() + "/" + name;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      mkdir((path() + "/" + name.substr(0, slash)).c_str(), 0755);
    write_text_file(full, text);
    return full;
  }
};

// What a command writes on its standard output.
inline std::string command_output(const std::string &command) {
  int status = 0;
  return command_output(command, &status);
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

// A stylesheet run over "<d/>" into two folders, xsltproc's (-o
// peer/out) and this library's (quorvel_xslt_transform_file to mine/out),
// each run from inside its folder so that secondary results land there.
// "" when both ran, else what went wrong.
inline std::string run_into_folders(const std::string &sheet_text, const ScratchFolder &peer,
                                    const ScratchFolder &mine) {
  ScratchFolder source;
  std::string sheet = source.write("t.xsl", sheet_text);
  std::string document = source.write("d.xml", "<d/>");
  int status = 0;
  std::string said = command_output("cd '" + peer.path() + "' && " + kXsltprocPath + " --nonet -o '" + peer.path() +
                                        "/out' '" + sheet + "' '" + document + "' 2>&1",
                                    &status);
  if (status != 0) return "xsltproc failed: " + said;
  XsltPtr xslt(quorvel_xslt_parse_file(sheet.c_str()));
  if (!xslt) return std::string("no stylesheet: ") + (quorvel_last_error() ? quorvel_last_error() : "");
  if (quorvel_xslt_transform_file(xslt.get(), document.c_str(), (mine.path() + "/out").c_str(), nullptr, 0) != 0)
    return std::string("transform failed: ") + (quorvel_last_error() ? quorvel_last_error() : "");
  return "";
}

}  // namespace xslttest

#define QUORVEL_REQUIRE_XSLTPROC() \
  if (!xslttest::xsltproc_installed()) GTEST_SKIP() << "xsltproc is not installed (" << xslttest::kXsltprocPath << ")"
