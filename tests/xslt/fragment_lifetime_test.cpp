// Temporary trees go back when the instruction list that made them ends,
// and stay as long as anything can still reach their nodes: a global read
// first inside a loop, a function's result, a key index or generated
// identifier of a tree's node, regexp:match texts, next-iteration
// parameters. Each row makes many trees between the moment such a value is
// made and the moment it is read, so that a tree freed too early is
// overwritten by later ones (the sanitizer build sees the use itself).
// The 1.0 rows are compared with xsltproc; the others with known answers.
// A last test holds the memory of a run that makes thousands of trees to
// what one iteration needs.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "quorvel.h"
#include "support/measuring_hooks.h"
#include "transform_run.h"
#include "xslt_fixture.h"
#include "xsltproc_oracle.h"

namespace {

constexpr const char *kHead =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:exsl=\"http://exslt.org/common\" xmlns:func=\"http://exslt.org/functions\" "
    "xmlns:f=\"urn:f\" extension-element-prefixes=\"exsl func\" exclude-result-prefixes=\"f\">"
    "<xsl:output omit-xml-declaration=\"yes\"/>";

// A source of `count` items numbered from 1.
std::string items(int count) {
  std::string text = "<d>";
  for (int i = 1; i <= count; ++i) text += "<i>" + std::to_string(i) + "</i>";
  return text + "</d>";
}

// A loop body that makes a tree of its own on every item, as the churn
// between making a kept value and reading it.
constexpr const char *kChurn =
    "<xsl:variable name=\"churn\"><c><xsl:value-of select=\"concat(., '-', ., '-', .)\"/></c>"
    "<c>filler text that takes room</c></xsl:variable>";

struct Row {
  const char *label;
  const char *declarations;
  const char *body;  // the template for "/"
};

const Row kRows[] = {
    {"a global with content read first inside a loop",
     "<xsl:variable name=\"g\"><g n=\"{count(//i)}\">glob</g></xsl:variable>",
     "<r><xsl:for-each select=\"//i\"><xsl:variable name=\"l\"><x><xsl:value-of select=\".\"/></x></xsl:variable>"
     "<xsl:value-of select=\"concat(exsl:node-set($l)/x, ':', exsl:node-set($g)/g, exsl:node-set($g)/g/@n, ' ')\"/>"
     "</xsl:for-each></r>"},
    {"a global read first by a called template",
     "<xsl:variable name=\"g\"><g><xsl:for-each select=\"//i[position() &lt; 4]\"><k><xsl:value-of select=\".\"/>"
     "</k></xsl:for-each></g></xsl:variable>"
     "<xsl:template name=\"t\"><xsl:param name=\"p\"><p>default</p></xsl:param>"
     "<xsl:variable name=\"own\"><o/></xsl:variable><xsl:value-of select=\"count(exsl:node-set($g)//k)\"/>"
     "<xsl:copy-of select=\"$p\"/></xsl:template>",
     "<r><xsl:for-each select=\"//i\"><xsl:call-template name=\"t\"/><xsl:call-template name=\"t\">"
     "<xsl:with-param name=\"p\"><q><xsl:value-of select=\".\"/></q></xsl:with-param></xsl:call-template>"
     "</xsl:for-each><xsl:copy-of select=\"$g\"/></r>"},
    {"func:result selecting nodes of the function's own tree",
     "<func:function name=\"f:pick\"><xsl:param name=\"n\"/><xsl:variable name=\"t\"><a><xsl:value-of select=\"$n\"/>"
     "</a><a>second</a></xsl:variable><func:result select=\"exsl:node-set($t)/a[1]\"/></func:function>",
     "<r><xsl:variable name=\"kept\" select=\"f:pick('first')\"/><xsl:for-each select=\"//i\">"
     "<xsl:variable name=\"l\"><y><xsl:value-of select=\".\"/></y></xsl:variable>"
     "<xsl:variable name=\"p\" select=\"f:pick(exsl:node-set($l)/y)\"/><xsl:value-of select=\"concat($p, $kept, ' ')\"/>"
     "</xsl:for-each><xsl:copy-of select=\"$kept\"/></r>"},
    {"func:result with content",
     "<func:function name=\"f:make\"><xsl:param name=\"n\"/><xsl:variable name=\"own\"><o>x</o></xsl:variable>"
     "<func:result><b><xsl:value-of select=\"concat($n, exsl:node-set($own)/o)\"/></b></func:result></func:function>",
     "<r><xsl:variable name=\"kept\" select=\"f:make('k')\"/><xsl:for-each select=\"//i\"><xsl:variable name=\"v\" "
     "select=\"f:make(.)\"/><xsl:value-of select=\"exsl:node-set($v)/b\"/>,</xsl:for-each>"
     "<xsl:copy-of select=\"$kept\"/></r>"},
    {"keys over trees made one after another",
     "<xsl:key name=\"k\" match=\"e\" use=\"@n\"/>",
     "<r><xsl:for-each select=\"//i\"><xsl:variable name=\"t\"><e n=\"{.}\"><xsl:value-of select=\". * 2\"/></e>"
     "<e n=\"x\">x<xsl:value-of select=\".\"/></e></xsl:variable><xsl:for-each select=\"exsl:node-set($t)\">"
     "<xsl:value-of select=\"concat(key('k', 'x'), '/', count(key('k', 'x')), ' ')\"/></xsl:for-each>"
     "</xsl:for-each></r>"},
    {"parameters with content down a recursion",
     "<xsl:template name=\"down\"><xsl:param name=\"n\"/><xsl:param name=\"acc\"><s/></xsl:param>"
     "<xsl:variable name=\"here\"><h><xsl:value-of select=\"$n\"/></h></xsl:variable><xsl:choose>"
     "<xsl:when test=\"$n &gt; 0\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
     "<xsl:with-param name=\"acc\"><s><xsl:copy-of select=\"exsl:node-set($acc)/s/*\"/>"
     "<xsl:copy-of select=\"$here\"/></s></xsl:with-param></xsl:call-template></xsl:when>"
     "<xsl:otherwise><xsl:copy-of select=\"$acc\"/></xsl:otherwise></xsl:choose></xsl:template>",
     "<r><xsl:for-each select=\"//i[. mod 10 = 0]\"><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" "
     "select=\".\"/></xsl:call-template></xsl:for-each></r>"},
    {"templates applied to a tree's nodes make trees of their own",
     "<xsl:template match=\"w\"><xsl:variable name=\"in\"><v><xsl:value-of select=\"@n\"/></v></xsl:variable>"
     "<xsl:copy><xsl:copy-of select=\"$in\"/><xsl:apply-templates/></xsl:copy></xsl:template>",
     "<r><xsl:for-each select=\"//i\"><xsl:variable name=\"t\"><w n=\"{.}\"><w n=\"{. + 1}\"/></w></xsl:variable>"
     "<xsl:apply-templates select=\"exsl:node-set($t)/w\"/></xsl:for-each></r>"},
    {"sort keys and string values of trees",
     "",
     "<r><xsl:for-each select=\"//i\"><xsl:sort select=\"string(. mod 7)\"/><xsl:sort select=\".\" "
     "data-type=\"number\" order=\"descending\"/><xsl:variable name=\"t\"><xsl:value-of select=\".\"/>;</xsl:variable>"
     "<xsl:value-of select=\"$t\"/></xsl:for-each></r>"},
};

std::string sheet(const Row &row) {
  return std::string(kHead) + row.declarations + "<xsl:template match=\"/\">" + row.body +
         "</xsl:template></xsl:stylesheet>";
}

// The peak bytes the library holds through its hooks while the
// stylesheet runs over 100 items and over 1,000, with the two outputs.
struct GrowthRun {
  size_t peaks[2] = {0, 0};
  std::string texts[2];
};

GrowthRun run_at_two_sizes(const std::string &stylesheet) {
  GrowthRun out;
  xslttest::XsltPtr xslt = xslttest::parse(stylesheet);
  EXPECT_TRUE(xslt);
  if (!xslt) return out;
  const int counts[2] = {100, 1000};
  for (int run = 0; run < 2; ++run) {
    xslttest::DocumentPtr source = xslttest::parse_document(items(counts[run]));
    EXPECT_TRUE(source);
    if (!source) return out;
    qvtest::ScopedMeasuringHooks hooks;
    char *text = quorvel_xslt_apply_string(xslt.get(), source.get());
    EXPECT_NE(text, nullptr);
    out.peaks[run] = qvtest::ScopedMeasuringHooks::peak();
    out.texts[run] = text ? text : "";
    quorvel_free_string(text);
  }
  return out;
}

TEST(FragmentLifetime, KeptValuesAsXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  std::string document = folder.write("d.xml", items(60));
  for (const Row &row : kRows) {
    std::string body_with_churn = sheet(row);
    // Every loop over the items also makes the churn tree.
    for (size_t at = body_with_churn.find("<xsl:for-each select=\"//i"); at != std::string::npos;
         at = body_with_churn.find("<xsl:for-each select=\"//i", at + 1)) {
      size_t open_end = body_with_churn.find('>', at) + 1;
      size_t sorts = open_end;
      while (body_with_churn.compare(sorts, 9, "<xsl:sort") == 0) sorts = body_with_churn.find("/>", sorts) + 2;
      body_with_churn.insert(sorts, kChurn);
    }
    std::string path = folder.write("t.xsl", body_with_churn);
    std::string expected = xslttest::xsltproc_result(path, document);
    ASSERT_FALSE(expected.empty()) << row.label;
    if (expected.back() == '\n') expected.pop_back();  // xsltproc ends its output with a line break
    EXPECT_EQ(xslttest::library_result(path, document), expected) << row.label;
  }
}

// Identifiers of nodes of trees made one after another stay distinct: a
// numbered tree is not freed, so no later node takes its address.
TEST(FragmentLifetime, GeneratedIdentifiersOfSuccessiveTreesDiffer) {
  std::string text = xslttest::apply_text(
      std::string(kHead) +
          "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:for-each select=\"//i\">" + kChurn +
          "<xsl:variable name=\"t\"><e/><e/></xsl:variable><xsl:for-each select=\"exsl:node-set($t)/e\">"
          "<xsl:value-of select=\"generate-id()\"/><xsl:text> </xsl:text></xsl:for-each>"
          "<xsl:value-of select=\"generate-id()\"/><xsl:text> </xsl:text></xsl:for-each></xsl:template>"
          "</xsl:stylesheet>",
      items(50));
  std::istringstream words(text);
  std::set<std::string> distinct;
  size_t count = 0;
  for (std::string word; words >> word; ++count) distinct.insert(word);
  EXPECT_EQ(count, 150u) << text;
  EXPECT_EQ(distinct.size(), count) << text;
}

// Values that outlive the body that made them in 2.0 and later: the texts
// of regexp:match, next-iteration parameters with content.
TEST(FragmentLifetime, LaterVersionsKeepWhatOutlivesTheBody) {
  if (!xslttest::transform_functions_registered()) GTEST_SKIP() << "transform functions not registered";
  struct Case {
    const char *label;
    const char *declarations;
    const char *body;
    const char *expected;
  } cases[] = {
      {"next-iteration parameter with content", "",
       "<xsl:iterate select=\"//i\"><xsl:param name=\"acc\"><a/></xsl:param>"
       "<xsl:variable name=\"own\"><z><xsl:value-of select=\". * 3\"/></z></xsl:variable>"
       "<xsl:next-iteration><xsl:with-param name=\"acc\"><a><xsl:copy-of select=\"$acc/a/n\"/>"
       "<n><xsl:value-of select=\"$own/z\"/></n></a></xsl:with-param></xsl:next-iteration>"
       "<xsl:on-completion><xsl:value-of select=\"$acc/a/n\" separator=\",\"/></xsl:on-completion></xsl:iterate>",
       "3,6,9,12,15,18"},
      {"regexp:match texts made inside a loop",
       "",
       "<xsl:for-each select=\"//i\"><xsl:variable name=\"m\" select=\"regexp:match(concat('a', ., 'b', ., ., 'c'), "
       "'[0-9]+')\"/><xsl:variable name=\"own\"><o>filler</o></xsl:variable>"
       "<xsl:for-each select=\"$m\"><xsl:value-of select=\".\"/>+</xsl:for-each>;</xsl:for-each>",
       "1+;2+;3+;4+;5+;6+;"},
  };
  for (const Case &c : cases) {
    std::string declarations = std::string(c.declarations);
    std::string text = xslttest::apply_text(
        "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:f=\"urn:f\" xmlns:regexp=\"http://exslt.org/regular-expressions\" "
        "exclude-result-prefixes=\"f regexp\">" +
            declarations + "<xsl:template match=\"/\"><out>" + c.body + "</out></xsl:template></xsl:stylesheet>",
        items(6));
    EXPECT_EQ(xslttest::out_text(text), c.expected) << c.label;
  }
}

// The memory a run holds does not grow with the number of trees it has
// made and let go: ten times the items, each making its own trees, take
// far less than ten times the room those trees would keep.
TEST(FragmentLifetime, FinishedTreesGiveTheirMemoryBack) {
  std::string stylesheet =
      std::string(kHead) +
      "<xsl:template name=\"wrap\"><xsl:param name=\"p\"/><xsl:variable name=\"w\"><w><xsl:copy-of select=\"$p\"/>"
      "</w></xsl:variable><xsl:value-of select=\"string-length($w)\"/></xsl:template>"
      "<xsl:template match=\"/\"><r><xsl:for-each select=\"//i\"><xsl:variable name=\"t\"><xsl:for-each "
      "select=\"//i[position() &lt; 40]\"><e n=\"{.}\">some text in the tree</e></xsl:for-each></xsl:variable>"
      "<xsl:call-template name=\"wrap\"><xsl:with-param name=\"p\"><xsl:copy-of select=\"$t\"/></xsl:with-param>"
      "</xsl:call-template>,</xsl:for-each></r></xsl:template></xsl:stylesheet>";
  const GrowthRun growth = run_at_two_sizes(stylesheet);
  const size_t *peaks = growth.peaks;
  // Each item's three trees take a block of their own beside their lent
  // one: kept to the end they would add more than 50 MB over the 900
  // further items. The result's own text slab must not be made again
  // after every capture either.
  EXPECT_LT(peaks[1], peaks[0] + 1024 * 1024) << peaks[0] << " then " << peaks[1];
}

// The same when the call that hands a tree on ends its template's body
// (a call made last runs in its caller's place): the trees the parameter
// reaches stay only until the called body has ended, as DocBook's
// templates for cross references and footnotes use them, not to the end
// of the run.
TEST(FragmentLifetime, TreesHandedToACallMadeLastGoBackAfterIt) {
  std::string stylesheet =
      std::string(kHead) +
      "<xsl:template name=\"show\"><xsl:param name=\"p\"/><xsl:value-of select=\"string-length($p)\"/>,"
      "</xsl:template>"
      "<xsl:template match=\"i\"><xsl:variable name=\"t\"><xsl:for-each select=\"//i[position() &lt; 40]\">"
      "<e n=\"{.}\">some text in the tree</e></xsl:for-each></xsl:variable>"
      "<xsl:call-template name=\"show\"><xsl:with-param name=\"p\"><xsl:copy-of select=\"$t\"/></xsl:with-param>"
      "</xsl:call-template></xsl:template>"
      "<xsl:template match=\"/\"><r><xsl:apply-templates select=\"//i\"/></r></xsl:template></xsl:stylesheet>";
  const GrowthRun growth = run_at_two_sizes(stylesheet);
  EXPECT_NE(growth.texts[1].find("<r>819,819,"), std::string::npos) << growth.texts[1].substr(0, 200);
  EXPECT_LT(growth.peaks[1], growth.peaks[0] + 1024 * 1024) << growth.peaks[0] << " then " << growth.peaks[1];
}

// A stylesheet function that calls itself last with nodes of a tree its
// caller made: the tree goes back when the caller's list ends.
TEST(FragmentLifetime, TreesHandedToAFunctionCalledLastGoBackAfterIt) {
  if (!xslttest::transform_functions_registered()) GTEST_SKIP() << "transform functions not registered";
  std::string stylesheet =
      "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:f=\"urn:f\" exclude-result-prefixes=\"f xs\">"
      "<xsl:output omit-xml-declaration=\"yes\"/>"
      "<xsl:function name=\"f:walk\" as=\"xs:integer\"><xsl:param name=\"s\" as=\"element()*\"/>"
      "<xsl:param name=\"n\" as=\"xs:integer\"/><xsl:sequence select=\"if (empty($s)) then $n "
      "else f:walk(tail($s), $n + string-length($s[1]))\"/></xsl:function>"
      "<xsl:template match=\"/\"><r><xsl:for-each select=\"//i\"><xsl:variable name=\"t\">"
      "<xsl:for-each select=\"//i[position() &lt; 40]\"><e n=\"{.}\">some text in the tree</e></xsl:for-each>"
      "</xsl:variable><xsl:value-of select=\"f:walk($t/e, 0)\"/>,</xsl:for-each></r></xsl:template>"
      "</xsl:stylesheet>";
  const GrowthRun growth = run_at_two_sizes(stylesheet);
  EXPECT_NE(growth.texts[1].find("<r>819,819,"), std::string::npos) << growth.texts[1].substr(0, 200);
  EXPECT_LT(growth.peaks[1], growth.peaks[0] + 1024 * 1024) << growth.peaks[0] << " then " << growth.peaks[1];
}

}  // namespace
