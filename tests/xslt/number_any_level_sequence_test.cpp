// xsl:number level="any" asked for many nodes one after another, against
// xsltproc: in document order (where a count goes on from the one before),
// in reverse order, the same node twice, nodes of other names under the
// default count pattern, more instructions interleaved than the counts
// kept, from patterns met between two nodes, and patterns that read a
// global (where a count goes on from the one before) or a local that
// changes from node to node or hides the global of its name (where it
// cannot).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

// Nested sections of a, b and c elements, some with an x attribute; the
// same every run.
std::string document() {
  std::string out = "<r>";
  const char *names[] = {"a", "b", "c", "b", "a", "c", "b"};
  unsigned state = 7;
  for (int part = 0; part < 6; ++part) {
    out += "<c>";
    for (int i = 0; i < 9; ++i) {
      state = state * 1103515245u + 12345u;
      const char *name = names[(state >> 16) % 7];
      out += std::string("<") + name + ((state >> 8) % 3 == 0 ? " x='1'>" : ">");
      if ((state >> 20) % 2) out += "<b/><a x='2'/>";
      out += std::string("</") + name + ">";
    }
    out += "</c>";
  }
  return out + "</r>";
}

// The texts of the result's <n> elements, in order.
std::vector<std::string> rows_of(const std::string &result) {
  std::vector<std::string> rows;
  for (size_t at = result.find("<n>"); at != std::string::npos; at = result.find("<n>", at + 3)) {
    size_t end = result.find("</n>", at);
    if (end == std::string::npos) break;
    rows.push_back(result.substr(at + 3, end - at - 3));
  }
  return rows;
}

// Ten instructions per row: more than the instructions whose counts are
// kept at once.
std::string ten_numbers() {
  const char *counts[] = {"", "a", "b|c", "*", "a[@x]", "c//b", "*[name() = $v]", "b", "", "a|b"};
  const char *froms[] = {"", "", "c", "", "b", "", "", "a", "c", "c[@x]"};
  std::string numbers;
  for (int i = 0; i < 10; ++i) {
    numbers += "<xsl:number level='any'";
    if (*counts[i]) numbers += std::string(" count='") + counts[i] + "'";
    if (*froms[i]) numbers += std::string(" from='") + froms[i] + "'";
    numbers += "/>,";
  }
  return numbers;
}

// Our rows and xsltproc's for the stylesheet over document().
void expect_rows_as_xsltproc(const std::string &sheet_text, size_t least_rows) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("d.xml", document());
  std::string sheet = folder.write("t.xsl", sheet_text);
  std::vector<std::string> expected = rows_of(xslttest::xsltproc_result(sheet, source, folder.path()));
  ASSERT_GT(expected.size(), least_rows);
  std::vector<std::string> ours = rows_of(xslttest::library_result(sheet, source, folder.path()));
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ours[i], expected[i]) << "row " << i;
}

TEST(NumberAnyLevelSequence, NodesAskedOneAfterAnother) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::string numbers = ten_numbers();
  std::string sheet_text =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:param name='v' select=\"'b'\"/><xsl:template match='/'><z>"
      // Document order, then reverse order, then each node twice in a row.
      "<xsl:for-each select='//*'><n>" + numbers + "</n></xsl:for-each>"
      "<xsl:for-each select='//*'><xsl:sort select='position()' data-type='number' order='descending'/><n>" +
      numbers + "</n></xsl:for-each>"
      "<xsl:for-each select='//*'><n>" + numbers + numbers + "</n></xsl:for-each>"
      // Every third node, then the b elements only: names change between rows.
      "<xsl:for-each select='//*[position() mod 3 = 0] | //b'><n>" + numbers + "</n></xsl:for-each>"
      // Patterns reading locals whose values change from node to node, one
      // of them hiding the global of its name, beside the global read in a
      // from pattern.
      "<xsl:for-each select='//*'><xsl:variable name='w' select='name()'/>"
      "<xsl:variable name='v' select=\"substring('abc', position() mod 3 + 1, 1)\"/><n>"
      "<xsl:number level='any' count='*[name() = $w]'/>,<xsl:number level='any' count='*[name() = $v]'/>,"
      "<xsl:number level='any' count='*[name() = $w or @x]' from=\"c[$v = 'b']\"/></n></xsl:for-each>"
      "<xsl:apply-templates select='//a | //c' mode='m'/>"
      "</z></xsl:template>"
      "<xsl:template match='*' mode='m'><n><xsl:number level='any' count='*[name() = $v]' from=\"c[$v = 'b']\"/>"
      "</n></xsl:template></xsl:stylesheet>";
  expect_rows_as_xsltproc(sheet_text, 100);
}

// Nodes asked in a scrambled order, each count going on from the nearest
// count before its node, across from matches and back again; then the
// first node of each part and the last, alternately.
TEST(NumberAnyLevelSequence, NodesAskedInScrambledOrder) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::string numbers = ten_numbers();
  std::string sheet_text =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:param name='v' select=\"'b'\"/><xsl:template match='/'><z>"
      "<xsl:for-each select='//*'><xsl:sort select='(count(preceding::* | ancestor::*) * 37) mod 1009' "
      "data-type='number'/><n>" + numbers + "</n></xsl:for-each>"
      "<xsl:for-each select='//*'><xsl:sort select='(count(preceding::* | ancestor::*) * 53) mod 1009' "
      "data-type='number' order='descending'/><n>" + numbers + "</n></xsl:for-each>"
      "<xsl:for-each select='/r/c'><xsl:sort select='count(preceding-sibling::c) mod 2 * 10 + "
      "count(preceding-sibling::c)' data-type='number'/>"
      "<xsl:for-each select='*[1] | *[last()]'><n>" + numbers + "</n></xsl:for-each></xsl:for-each>"
      "</z></xsl:template></xsl:stylesheet>";
  expect_rows_as_xsltproc(sheet_text, 100);
}

}  // namespace
