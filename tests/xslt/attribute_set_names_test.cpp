// xsl:use-attribute-sets finds every declaration of a name by its expanded
// name, against xsltproc: prefixes bound to one namespace name one set,
// the same local name in another namespace or in none is another set, and
// a name declared more often than a handful of times keeps every
// declaration in precedence order.
//
// Kept difference: when a set uses a name declared several times, xsltproc
// keeps the first declaration's value of an attribute they share (the
// last declaration's is what XSLT 1.0 section 7.1.4 gives), so the set
// used from another set is declared once here.
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_agreement.h"

namespace {

std::string stylesheet(const std::string &declarations, const std::string &element) {
  std::string out =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:a='urn:s' "
      "xmlns:b='urn:s' xmlns:c='urn:other'>";
  out.append(declarations).append("<xsl:template match='/'>").append(element);
  return out.append("</xsl:template></xsl:stylesheet>");
}

// `count` declarations of the set `name`, each setting n{i} and replacing
// the attribute `last`.
std::string declarations_of(const std::string &name, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    out.append("<xsl:attribute-set name='").append(name).append("'><xsl:attribute name='n").append(number);
    out.append("'>v</xsl:attribute><xsl:attribute name='last'>").append(number);
    out.append("</xsl:attribute></xsl:attribute-set>");
  }
  return out;
}

TEST(AttributeSetNames, ExpandedNamesAndLongListsAsXsltprocDoes) {
  QUORVEL_REQUIRE_XSLTPROC();
  struct Row {
    const char *what;
    std::string declarations;
    std::string element;
  };
  // Forty names used at once, each using a name first met inside it: the
  // names found so far are kept for the run and their table grows while
  // sets run.
  std::string many, all, reversed;
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    many.append("<xsl:attribute-set name='x" + n + "' use-attribute-sets='y" + n + "'><xsl:attribute name='x" + n +
                "'>" + n + "</xsl:attribute><xsl:attribute name='last'>x" + n + "</xsl:attribute></xsl:attribute-set>");
    many.append(declarations_of("y" + n, i % 3 + 1));
    all.append(" x" + n);
    reversed.insert(0, " x" + n);
  }
  const Row rows[] = {
      {"forty names using names met inside them", many,
       "<e xsl:use-attribute-sets='" + all + "'/><f xsl:use-attribute-sets='" + reversed +
           "'/><g xsl:use-attribute-sets='y7 x7'/>"},
      {"two prefixes of one namespace", declarations_of("a:s", 2) + declarations_of("b:s", 2),
       "<e xsl:use-attribute-sets='b:s'/>"},
      {"another namespace and none stay apart", declarations_of("c:s", 1) + declarations_of("s", 3),
       "<f xsl:use-attribute-sets='s'/><g xsl:use-attribute-sets='c:s'/>"},
      {"a long list of one name", declarations_of("s", 8) + declarations_of("t", 1) + declarations_of("s", 9),
       "<e xsl:use-attribute-sets='s t'/>"},
      {"exactly eight", declarations_of("a:s", 8), "<e xsl:use-attribute-sets='b:s'/>"},
      {"sets using sets", declarations_of("u", 1) + declarations_of("b:s", 1) +
           "<xsl:attribute-set name='w' use-attribute-sets='u a:s'><xsl:attribute name='own'>1</xsl:attribute>"
           "</xsl:attribute-set>",
       "<e xsl:use-attribute-sets='w'/>"},
  };
  xslttest::ScratchFolder folder;
  std::string document = folder.write("d.xml", "<d/>");
  int index = 0;
  for (const Row &row : rows) {
    std::string name = "t";
    name.append(std::to_string(index++)).append(".xsl");
    std::string element = "<r>";
    element.append(row.element).append("</r>");
    std::string sheet = folder.write(name, stylesheet(row.declarations, element));
    EXPECT_EQ(xslttest::xsltproc_disagreement(sheet, document, folder.path()), "") << row.what;
  }
}

}  // namespace
