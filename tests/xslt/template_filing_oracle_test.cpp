// Template choice over many templates whose patterns use prefixes, paths,
// "//", predicates (with and without space before them) and wildcards,
// checked against xsltproc on generated stylesheets and documents. The
// documents bind other prefixes than the stylesheets, redeclare the default
// namespace, and reuse a stylesheet prefix for another namespace, so a
// pattern's prefix must be read through the stylesheet's bindings. Each
// stylesheet also names far more element names than any document holds,
// so every mode's name table is large. xsl:number level="any" with
// prefixed count and from patterns, and keys with prefixed matches, are
// checked the same way. Predicates "@name", "not(@name)" and "node()",
// which the matcher answers from the tree, are among the generated ones.
//
// Kept difference: xsltproc lets "*" before "//" match the document node,
// so "*//b" matches a root element b; that form is not generated. Every row
// must otherwise give xsltproc's text exactly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xsltproc_oracle.h"

namespace {

using xslttest::library_result;
using xslttest::ScratchFolder;
using xslttest::xsltproc_result;

// prefix + n + suffix.
std::string numbered(const char *prefix, unsigned n, const char *suffix) {
  std::string text = prefix;
  text += std::to_string(n);
  text += suffix;
  return text;
}

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Nested elements named a, b or c, in no namespace or one of two, with
  // an attribute x now and then.
  std::string document() {
    std::string out = "<r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\">";
    for (int i = 0; i < 4; ++i) element(out, 0);
    return out + "</r>";
  }

  // A stylesheet of `count` templates in the unnamed mode and mode m, each
  // writing its number around the output of its children.
  std::string stylesheet(int count) {
    std::string out =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:s=\"urn:p\" xmlns:t=\"urn:q\" xmlns:p=\"urn:q\">"
        "<xsl:output method=\"text\"/>"
        "<xsl:template match=\"text()\"/><xsl:template match=\"text()\" mode=\"m\"/>"
        "<xsl:template match=\"/\"><xsl:apply-templates/>|<xsl:apply-templates mode=\"m\"/></xsl:template>";
    for (int i = 0; i < count; ++i) {
      std::string match = pattern();
      for (int more = below(3) == 0 ? 1 + below(2) : 0; more > 0; --more) match += pick({" | ", "|"}) + pattern();
      out += "<xsl:template match=\"" + match + "\"";
      if (below(4) == 0) out += " priority=\"" + std::to_string(below(5) - 2) + "\"";
      bool in_m = below(3) == 0;
      if (in_m) out += " mode=\"m\"";
      out += ">[" + std::to_string(i) + " <xsl:apply-templates" + (in_m ? " mode=\"m\"" : "") + "/>]</xsl:template>";
    }
    // Names no document holds: they fill the name tables.
    for (int i = 0; i < 80; ++i)
      out += "<xsl:template match=\"" + pick({"", "s:", "t:"}) + "unused" + std::to_string(i) + "\">u</xsl:template>";
    return out + "</xsl:stylesheet>";
  }

 private:
  std::mt19937 random_;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick(const std::vector<std::string> &list) { return list[static_cast<size_t>(below(static_cast<int>(list.size())))]; }

  void element(std::string &out, int depth) {
    std::string name = pick({"a", "b", "c"});
    std::string open;
    switch (below(4)) {
      case 0: open = name; break;
      case 1: open = "p:" + name; break;
      case 2: open = "q:" + name; break;
      default: open = name + " xmlns=\"urn:p\""; break;
    }
    out += "<" + open;
    if (below(3) == 0) out += " x=\"1\"";
    if (below(4) == 0) out += " p:y=\"2\"";
    if (below(4) == 0) out += " q:y=\"3\"";
    out += ">";
    if (depth < 3)
      for (int i = below(4); i > 0; --i) element(out, depth + 1);
    else if (below(3) != 0)
      out += "t";
    out += "</" + open.substr(0, open.find(' ')) + ">";
  }

  // One step: a name test (plain, through either stylesheet prefix, or a
  // wildcard) with now and then one or two predicates, among them the
  // attribute and child tests the matcher answers from the tree.
  std::string step() {
    std::string test = pick({"a", "b", "c", "s:a", "s:b", "s:c", "t:a", "t:b", "p:c", "s:*", "*"});
    for (int i = below(4) == 0 ? 2 : 1; i > 0; --i) {
      switch (below(14)) {
        case 0: test += "[@x]"; break;
        case 1: test += " [1]"; break;
        case 2: test += "[2]"; break;
        case 3: test += "[not(@x)]"; break;
        case 4: test += "[node()]"; break;
        case 5: test += "[@s:y]"; break;
        case 6: test += "[not(@t:y)]"; break;
        case 7: test += "[@p:y]"; break;
        case 8: test += "[not(node())]"; break;
        default: break;
      }
    }
    return test;
  }

  std::string pattern() {
    switch (below(6)) {
      case 0: return step() + "/" + step();
      case 1: {
        // Not "*" before "//": see the kept difference above.
        std::string above = step();
        while (above[0] == '*') above = step();
        return above + "//" + step();
      }
      case 2: return "/r/" + step();
      case 3: return "//" + step();
      default: return step();
    }
  }
};

TEST(TemplateFilingOracle, GeneratedTemplatesChooseAsXsltprocDoes) {
  QUORVEL_REQUIRE_XSLTPROC();
  ScratchFolder folder;
  int compared = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Generator generator(seed);
    std::string document_text = generator.document();
    std::string sheet_text = generator.stylesheet(40 + int(seed) * 3);
    std::string document = folder.write(numbered("d", seed, ".xml"), document_text);
    std::string sheet = folder.write(numbered("t", seed, ".xsl"), sheet_text);
    std::string expected = xsltproc_result(sheet, document, folder.path());
    if (expected.empty()) continue;  // xsltproc refused it
    ++compared;
    EXPECT_EQ(library_result(sheet, document, folder.path()), expected)
        << "seed " << seed << "\n" << sheet_text << "\n" << document_text;
  }
  EXPECT_GE(compared, 20);
}

// Prefixed count, from and key patterns, with the document using other
// prefixes (and the default namespace) for the same namespaces.
TEST(TemplateFilingOracle, PrefixedNumberAndKeyPatterns) {
  QUORVEL_REQUIRE_XSLTPROC();
  const std::string document =
      "<r xmlns:p=\"urn:p\"><p:c><note xmlns=\"urn:p\" id=\"n1\"/><p:note id=\"n2\"/><note id=\"plain\"/>"
      "<p:sec><p:note id=\"n3\"/><link xmlns:y=\"urn:y\" y:href=\"h\"/></p:sec></p:c>"
      "<c xmlns=\"urn:p\"><note id=\"n4\"><a/></note><sec><note id=\"n5\"/></sec></c></r>";
  const char *head =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:d=\"urn:p\" xmlns:p=\"urn:other\" xmlns:z=\"urn:y\"><xsl:output method=\"text\"/>";
  const char *bodies[] = {
      // Level any, single and multiple, with prefixed count and from.
      "<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><xsl:value-of select=\"local-name()\"/>="
      "<xsl:number level=\"any\" count=\"d:note|*[@z:href]\" from=\"d:c\"/>,"
      "<xsl:number level=\"single\" count=\"d:note|d:sec\"/>,"
      "<xsl:number level=\"multiple\" count=\"d:c|d:sec|d:note[@id]\"/>;</xsl:for-each></xsl:template>",
      // A prefix the document binds to another namespace counts nothing.
      "<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><xsl:number level=\"any\" count=\"p:note\"/>."
      "</xsl:for-each></xsl:template>",
      // Keys whose match is prefixed, alone and in a union.
      "<xsl:key name=\"k\" match=\"d:note\" use=\"@id\"/><xsl:key name=\"u\" match=\"d:sec/d:note | note\" use=\"'all'\"/>"
      "<xsl:template match=\"/\"><xsl:for-each select=\"key('k','n1')|key('k','n3')|key('k','plain')|key('u','all')\">"
      "<xsl:value-of select=\"@id\"/>,</xsl:for-each></xsl:template>",
  };
  ScratchFolder folder;
  std::string source = folder.write("d.xml", document);
  unsigned row = 0;
  for (const char *body : bodies) {
    std::string sheet = folder.write(numbered("t", row, ".xsl"), std::string(head) + body + "</xsl:stylesheet>");
    std::string expected = xsltproc_result(sheet, source, folder.path());
    ASSERT_FALSE(expected.empty()) << "row " << row;
    EXPECT_EQ(library_result(sheet, source, folder.path()), expected) << "row " << row;
    ++row;
  }
}

}  // namespace
