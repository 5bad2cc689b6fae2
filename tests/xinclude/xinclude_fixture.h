// Shared pieces of the XInclude tests: a temporary directory of files and
// helpers that parse, process and serialize.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "quorvel.h"

namespace xitest {

constexpr const char *kNs = "http://www.w3.org/2001/XInclude";

// A fresh directory under the system's temporary directory, removed with
// everything in it when the fixture ends.
class XIncludeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_xi_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the file at dir/relative (creating directories) and returns its
  // full path.
  std::string write(const std::string &relative, const std::string &content) {
    std::filesystem::path path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path.string();
  }
  std::string path(const std::string &relative) const { return dir_ + "/" + relative; }

  std::string dir_;
};

inline QuorvelDocument *parse(const std::string &text) {
  int status = 0;
  return quorvel_parse_string(text.data(), text.size(), &status);
}

// The root element's serialization ("" without root).
inline std::string root_text(QuorvelDocument *doc) {
  char *text = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
  std::string out = text ? text : "";
  quorvel_free_string(text);
  return out;
}

constexpr unsigned kNoFixUp = QUORVEL_XINCLUDE_NO_BASE_FIXUP | QUORVEL_XINCLUDE_NO_LANG_FIXUP;

// Parses the host text, processes its includes with the options (NULL for
// the defaults) and flags (by default without the xml:base and xml:lang
// fix-up) against the base and returns the root's serialization, or
// "<rc N>" when processing fails.
inline std::string include(const std::string &host, const std::string &base,
                           const QuorvelXIncludeOptions *options = nullptr, unsigned flags = kNoFixUp) {
  QuorvelDocument *doc = parse(host);
  if (!doc) return "<parse failed>";
  int rc = quorvel_xinclude_process_flags(doc, base.empty() ? nullptr : base.c_str(), options, flags);
  std::string out = rc == 0 ? root_text(doc) : "<rc " + std::to_string(rc) + ">";
  quorvel_document_free(doc);
  return out;
}

// "<r xmlns:xi=...>" + body + "</r>".
inline std::string host(const std::string &body) {
  return std::string("<r xmlns:xi=\"") + kNs + "\">" + body + "</r>";
}
inline std::string expected(const std::string &body) { return host(body); }

}  // namespace xitest
