// xsl:result-document writes its file at once, creating the directories on
// its path, and keeps it when the transform fails afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "peer_process.h"
#include "transform_helpers.h"

namespace {

using TempDirectory = xslttest::ScratchDirectory;

std::string read_file(const std::string &path) { return xslttest::read_text_file(path); }

// Yields the permission bits, or 0 when the path is missing or is not a directory, so a directory
// that was never created fails a comparison with 0755.
mode_t directory_mode(const std::string &path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  return info.st_mode & 0777;
}

// The text in after follows the result-document inside the same template. The href is pasted in
// unescaped, so it must hold no quote, ampersand, less-than sign or curly brace.
std::string secondary_sheet(const std::string &href, const std::string &after) {
  return xslttest::stylesheet("<xsl:template match=\"/\"><main/><xsl:result-document href=\"" + href +
                                  "\"><doc><xsl:value-of select=\"/r\"/></doc></xsl:result-document>" + after +
                                  "</xsl:template>",
                              "2.0");
}

TEST(XsltResultDocument, CreatesDirectoriesAndWritesTheFile) {
  TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  // The mask belongs to the whole process. Fixing it at 022 turns a requested 0777 into 0755; it
  // is restored ahead of the ASSERT, which would leave the test early.
  mode_t old_mask = umask(022);
  std::string href = dir.path() + "/out/a/b.xml";
  auto main = xslttest::transform_string(secondary_sheet(href, ""), "<r>caf\xC3\xA9</r>");
  umask(old_mask);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->find("<doc>"), std::string::npos) << *main;
  EXPECT_EQ(directory_mode(dir.path() + "/out"), 0755u);
  EXPECT_EQ(directory_mode(dir.path() + "/out/a"), 0755u);
  std::string written = read_file(href);
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << written;
  EXPECT_NE(written.find("<doc>caf\xC3\xA9</doc>"), std::string::npos) << written;
}

TEST(XsltResultDocument, FileStaysWhenTheTransformFailsAfterwards) {
  TempDirectory dir;
  std::string href = dir.path() + "/out/a/b.xml";
  // The braces make the name an attribute value template yielding a string with spaces, which is
  // no valid element name.
  auto main = xslttest::transform_string(secondary_sheet(href, "<xsl:element name=\"{'not a name'}\"/>"), "<r>x</r>");
  EXPECT_EQ(main, std::nullopt);
  EXPECT_EQ(read_file(href).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST(XsltResultDocument, UnwritablePathIsSkipped) {
  TempDirectory dir;
  std::string blocker = dir.path() + "/file";
  // The temporary stream closes at the end of this statement, so the x is on disk before the
  // transform runs.
  std::ofstream(blocker) << "x";
  auto main = xslttest::transform_string(secondary_sheet(blocker + "/b.xml", ""), "<r>x</r>");
  ASSERT_TRUE(main);
  EXPECT_NE(main->find("<main/>"), std::string::npos) << *main;
  EXPECT_EQ(read_file(blocker), "x");
}

}  // namespace
