// Helpers for the XML Schema tests: owned handles, schema texts wrapped in
// an xs:schema element, and scratch directories of schema files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "quorvel.h"

namespace xsdtest {

struct XsdFree {
  void operator()(QuorvelXsd *x) const { quorvel_xsd_free(x); }
};
using XsdPtr = std::unique_ptr<QuorvelXsd, XsdFree>;

// Concatenation by appending (g++ 12 reports a false -Wrestrict on some
// chains of operator+ over temporaries).
inline std::string cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &p : parts) out.append(p);
  return out;
}

inline const char *kXs = "http://www.w3.org/2001/XMLSchema";

// The body inside <xs:schema> with the xs prefix declared; `attributes`
// are added to the schema element.
inline std::string schema(const std::string &body, const std::string &attributes = "") {
  return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'" + (attributes.empty() ? "" : " " + attributes) +
         ">" + body + "</xs:schema>";
}

struct Compiled {
  XsdPtr xsd;
  int status = 99;
  std::string error() const {
    const char *e = quorvel_xsd_error(xsd.get());
    return e ? e : "";
  }
};

// A compile error without the position it ends with (" (line L, column C)").
inline std::string without_position(const std::string &error) {
  size_t at = error.rfind(" (line ");
  return at != std::string::npos && error.back() == ')' && error.find(", column ", at) != std::string::npos
             ? error.substr(0, at)
             : error;
}

// `version` 0 reads the schema as it says; 10 or 11 as that XML Schema
// version.
inline Compiled compile(const std::string &text, int version = 0) {
  Compiled c;
  c.xsd.reset(version ? quorvel_xsd_compile_version(text.data(), text.size(), version, &c.status)
                      : quorvel_xsd_compile(text.data(), text.size(), &c.status));
  return c;
}

// Compiles the text and expects it accepted (`error` NULL) or refused with
// a message holding `error`.
inline void expect_compile(const std::string &text, const char *error) {
  Compiled r = compile(text);
  if (!error) {
    EXPECT_EQ(r.status, QUORVEL_OK) << text << "\n" << r.error();
    return;
  }
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << text;
  EXPECT_NE(r.error().find(error), std::string::npos) << text << "\n" << r.error();
}

inline Compiled compile_file(const std::string &path) {
  Compiled c;
  c.xsd.reset(quorvel_xsd_compile_file(path.c_str(), &c.status));
  return c;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-xsd-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string &path() const { return path_; }
  // Writes a file (creating directories) and returns its full path.
  std::string write(const std::string &relative, const std::string &text) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
    return full.string();
  }

 private:
  std::string path_;
};

}  // namespace xsdtest
