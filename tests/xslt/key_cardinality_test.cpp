// From XSLT 2.0 on, a sort key (xsl:sort under apply-templates, for-each,
// perform-sort and for-each-group) and a merge key value is at most one
// item: more is XTTE1020. In backwards-compatible mode the first item is
// the sort key; a merge key has no such mode. Answers checked against
// Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

struct Row {
  const char *body;
  const char *expected;
};

constexpr char kSource[] = "<d><i><k>3</k><k>1</k></i><i><k>2</k></i><i/></d>";

TEST(KeyCardinality, SortKeysOfSeveralItemsFail) {
  const Row rows[] = {
      {"<xsl:for-each select='//i'><xsl:sort select='k'/><xsl:value-of select='count(k)'/></xsl:for-each>",
       "run error XTTE1020"},
      {"<xsl:for-each select='//i'><xsl:sort select='k[1]'/><xsl:value-of select='k[1]'/></xsl:for-each>",
       "<out>23</out>"},
      {"<xsl:for-each select='//i'><xsl:sort select='(1, 2)'/>x</xsl:for-each>", "run error XTTE1020"},
      // A lone item's key is computed, and judged, too.
      {"<xsl:for-each select='//i[1]'><xsl:sort select='k'/>x</xsl:for-each>", "run error XTTE1020"},
      {"<xsl:for-each select='//i[2]'><xsl:sort select='k'/>x</xsl:for-each>", "<out>x</out>"},
      {"<xsl:for-each select='//i'><xsl:sort><xsl:sequence select='k/string()'/></xsl:sort>x</xsl:for-each>",
       "run error XTTE1020"},
      {"<xsl:for-each select='//i'><xsl:sort><xsl:value-of select='k'/></xsl:sort>"
       "<xsl:value-of select='k' separator=''/>;</xsl:for-each>",
       "<out>;2;31;</out>"},
      {"<xsl:apply-templates select='//i'><xsl:sort select='k' data-type='number'/></xsl:apply-templates>",
       "run error XTTE1020"},
      {"<xsl:perform-sort select='//i'><xsl:sort select='k'/></xsl:perform-sort>", "run error XTTE1020"},
      {"<xsl:value-of><xsl:perform-sort select='(3, 1, 2)'><xsl:sort select='., .'/></xsl:perform-sort>"
       "</xsl:value-of>",
       "run error XTTE1020"},
      {"<xsl:for-each-group select='//i | //k' group-by='name()'><xsl:sort select='current-group()'/>x"
       "</xsl:for-each-group>",
       "run error XTTE1020"},
      {"<xsl:for-each-group select='//i' group-by='count(k)'><xsl:sort select='current-grouping-key()'/>"
       "<xsl:value-of select='current-grouping-key()'/></xsl:for-each-group>",
       "<out>012</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

// Under version="1.0" the first item of the key is taken, on the sort or on
// an element above it.
TEST(KeyCardinality, BackwardsCompatibleKeysTakeTheFirstItem) {
  const Row rows[] = {
      {"<xsl:for-each select='//i'><xsl:sort select='k' version='1.0'/><xsl:value-of select='k[1]'/>"
       "</xsl:for-each>",
       "<out>23</out>"},
      {"<xsl:for-each select='//i' version='1.0'><xsl:sort select='k' data-type='number'/>"
       "<xsl:value-of select='k[1]'/></xsl:for-each>",
       "<out>23</out>"},
      {"<xsl:perform-sort select='//i' version='1.0'><xsl:sort select='k'/></xsl:perform-sort>",
       "<out><i/><i><k>2</k></i><i><k>3</k><k>1</k></i></out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

TEST(KeyCardinality, MergeKeysOfSeveralItemsFail) {
  const Row rows[] = {
      {"<xsl:merge><xsl:merge-source select='//i'><xsl:merge-key select='k'/></xsl:merge-source>"
       "<xsl:merge-action>x</xsl:merge-action></xsl:merge>",
       "run error XTTE1020"},
      {"<xsl:merge><xsl:merge-source select='//i'><xsl:merge-key select='k' version='1.0'/></xsl:merge-source>"
       "<xsl:merge-action>x</xsl:merge-action></xsl:merge>",
       "run error XTTE1020"},
      {"<xsl:merge><xsl:merge-source select='//i'><xsl:merge-key select='count(k)' order='descending'/>"
       "</xsl:merge-source><xsl:merge-action><xsl:value-of select='current-merge-key()'/>;</xsl:merge-action>"
       "</xsl:merge>",
       "<out>2;1;0;</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(xslttest::body_result(row.body, kSource), row.expected) << row.body;
}

}  // namespace
