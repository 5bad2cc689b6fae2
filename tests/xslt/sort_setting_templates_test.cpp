// xsl:sort's data-type, order and case-order written as attribute value
// templates: read again at each sort, from parameters, variables and the
// context node, with xsltproc as the oracle. Every result must parse again
// as namespace-aware XML. (xsltproc orders by bytes whatever case-order
// says, so only upper-first, which byte order also gives, is compared.)
#include <gtest/gtest.h>

#include <string>

#include "xsltproc_agreement.h"

namespace {

struct Row {
  const char *what;
  const char *templates;
};

constexpr const char *kSource =
    "<doc><s order='descending' type='number'/><n>10</n><n>9</n><n>b</n><n>B</n><n>100</n><n>a</n><n>-1</n>"
    "<n>A</n><n>2.5</n></doc>";

TEST(XsltSortSettingTemplates, AgreeWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  const Row rows[] = {
      {"order and data type from parameters, changed between calls",
       "<xsl:template match='/'><out><xsl:call-template name='s'><xsl:with-param name='o' select=\"'descending'\"/>"
       "<xsl:with-param name='t' select=\"'number'\"/></xsl:call-template><xsl:call-template name='s'/>"
       "<xsl:call-template name='s'><xsl:with-param name='t' select=\"'number'\"/></xsl:call-template>"
       "</out></xsl:template><xsl:template name='s'><xsl:param name='o' select=\"'ascending'\"/>"
       "<xsl:param name='t' select=\"'text'\"/><run><xsl:for-each select='doc/n'>"
       "<xsl:sort data-type='{$t}' order='{$o}'/><o><xsl:value-of select='.'/></o></xsl:for-each></run>"
       "</xsl:template>"},
      {"settings read from the source, and a template giving a word with spaces around it",
       "<xsl:template match='/'><out><xsl:for-each select='doc/n'><xsl:sort data-type='{/doc/s/@type}' "
       "order='{/doc/s/@order}'/><o><xsl:value-of select='.'/></o></xsl:for-each></out></xsl:template>"},
      {"case order from a variable, in apply-templates",
       "<xsl:variable name='c' select=\"'upper-first'\"/><xsl:template match='/'><out>"
       "<xsl:apply-templates select='doc/n'><xsl:sort case-order='{$c}'/></xsl:apply-templates>|"
       "<xsl:apply-templates select='doc/n'><xsl:sort data-type=\"{concat('num','ber')}\"/>"
       "</xsl:apply-templates></out></xsl:template><xsl:template match='n'><o><xsl:value-of select='.'/></o>"
       "</xsl:template>"},
  };
  xslttest::ScratchFolder folder;
  for (const Row &row : rows) {
    std::string source = folder.write("in.xml", kSource);
    std::string path = folder.write(
        "style.xsl", std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>") +
                         row.templates + "</xsl:stylesheet>");
    EXPECT_EQ(xslttest::xsltproc_disagreement(path, source, folder.path()), "") << row.what;
  }
}

}  // namespace
