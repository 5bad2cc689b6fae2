// The principal result written by quorvel_xslt_transform_file beside the
// secondary ones: a principal result that holds no node writes no file, so
// a secondary result of the same name is not overwritten by an empty one.
// Every row runs xsltproc with -o into its own folder and compares the
// files written, names and bytes.
#include <gtest/gtest.h>
#include <dirent.h>

#include <map>
#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"
#include "xsltproc_oracle.h"

namespace {

using Files = std::map<std::string, std::string>;

Files files_in(const std::string &dir) {
  Files files;
  DIR *d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent *entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") files[name] = xslttest::read_text_file(dir + "/" + name);
  }
  closedir(d);
  return files;
}

struct Row {
  const char *output;    // xsl:output's attributes
  const char *template_body;
  // Kept difference: xsltproc ends the XML declaration's line also before
  // top-level text, which that line feed changes when the output is read
  // again; the library writes the text right after the declaration.
  bool text_after_declaration = false;
};

// The peer's file with the line feed after its XML declaration taken out.
Files without_declaration_line(Files files) {
  for (auto &[name, text] : files) {
    size_t end = text.rfind("?>\n", text.find('\n'));
    if (text.rfind("<?xml", 0) == 0 && end != std::string::npos) text.erase(end + 2, 1);
  }
  return files;
}

constexpr Row kRows[] = {
    // The principal result is empty; a secondary result takes its name.
    {"method=\"xml\"", "<exsl:document href=\"out\"><kept/></exsl:document>"},
    {"method=\"html\"", "<exsl:document href=\"out\" method=\"html\"><p>kept</p></exsl:document>"},
    {"method=\"text\"", "<exsl:document href=\"out\" method=\"text\">kept</exsl:document>"},
    // Empty, with nothing else written.
    {"method=\"xml\"", ""},
    {"method=\"xml\" omit-xml-declaration=\"yes\"", "<exsl:document href=\"other\"><o/></exsl:document>"},
    // Results that hold a node are written, and the secondary result of
    // the same name gives way to them as with xsltproc.
    {"method=\"xml\"", "<xsl:text> </xsl:text>", true},
    {"method=\"xml\"", "<xsl:comment>c</xsl:comment>"},
    {"method=\"text\"", "<xsl:text>t</xsl:text>"},
    {"method=\"xml\"", "<exsl:document href=\"out\"><lost/></exsl:document><principal/>"},
};

TEST(PrincipalFile, WrittenAsXsltprocWritesIt) {
  QUORVEL_REQUIRE_XSLTPROC();
  for (const Row &row : kRows) {
    std::string sheet_text =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"><xsl:output " +
        std::string(row.output) + "/><xsl:template match=\"/\">" + row.template_body +
        "</xsl:template></xsl:stylesheet>";
    xslttest::ScratchFolder peer, mine;
    ASSERT_EQ(xslttest::run_into_folders(sheet_text, peer, mine), "") << sheet_text;
    Files expected = files_in(peer.path());
    if (row.text_after_declaration) expected = without_declaration_line(expected);
    EXPECT_EQ(files_in(mine.path()), expected) << sheet_text;
  }
}

}  // namespace
