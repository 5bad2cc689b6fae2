// xsl:sort, xsl:for-each-group and xsl:merge run end to end.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "transform_run.h"

namespace {

using xslttest::run_out;

// Builds small sources and instruction bodies as strings, runs them through run_out and compares
// the text that comes back. The sorting tests mostly use flat lists of i elements, while the
// grouping and merging tests print keys, members and counts between brackets so that the group
// boundaries show in the result. Grouping and merging first pass the
// QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS guard; the sorting tests run without it. The locale test
// also changes process-wide state and has to put it back.
std::string items(std::initializer_list<const char *> values) {
  std::string text = "<r>";
  for (const char *v : values) text += std::string("<i>") + v + "</i>";
  return text + "</r>";
}

// The attributes are spliced into the xsl:sort tag as written. A comma follows each item, so an
// empty one still leaves a trace, as in x,,9,10,.
std::string sorted(const std::string &sort_attributes, const std::string &source) {
  return run_out("<xsl:for-each select=\"r/i\"><xsl:sort select=\".\" " + sort_attributes +
                     "/><xsl:value-of select=\".\"/>,</xsl:for-each>",
                 source);
}

// Plain text keys go by code point, so Banana (B is 66) precedes apple (a is 97). As numbers, x
// and the empty string are both NaN: they come before 9 and keep their input order. 2e1 sorts as
// 20, ahead of 10 when descending, yet is printed as it was written.
TEST(XsltSort, OrdersTextAndNumberKeys) {
  struct Case {
    const char *attributes;
    std::string source;
    const char *expected;
  } cases[] = {
      {"", items({"b", "a", "B", "A"}), "A,B,a,b,"},
      {"case-order=\"lower-first\"", items({"A", "a"}), "a,A,"},
      {"case-order=\"upper-first\"", items({"a", "A"}), "A,a,"},
      {"", items({"apple", "Banana"}), "Banana,apple,"},
      {"data-type=\"number\"", items({"10", "9", "x", ""}), "x,,9,10,"},
      {"data-type=\"number\" order=\"descending\"", items({"1.5", "10", "2e1", "-3"}), "2e1,10,1.5,-3,"},
      {"order=\"descending\"", items({"a", "c", "b"}), "c,b,a,"},
  };
  for (const Case &c : cases) EXPECT_EQ(sorted(c.attributes, c.source), c.expected) << c.attributes;
}

// Descending order reverses the keys but not the ties: a, c and e share key 1 and stay in that
// order, giving acebd and not ecadb.
TEST(XsltSort, EqualKeysKeepInputOrderBothWays) {
  std::string source = "<r><i k=\"1\">a</i><i k=\"0\">b</i><i k=\"1\">c</i><i k=\"0\">d</i><i k=\"1\">e</i></r>";
  auto body = [](const std::string &order) {
    return "<xsl:for-each select=\"r/i\"><xsl:sort select=\"@k\" " + order +
           "/><xsl:value-of select=\".\"/></xsl:for-each>";
  };
  EXPECT_EQ(run_out(body(""), source), "bdace");
  EXPECT_EQ(run_out(body("order=\"descending\""), source), "acebd");
  // A longer input, where a sort that is not stable would show.
  std::string many = "<r>";
  // The keys cycle through 0, 1 and 2, so each has 66 or 67 ties scattered over the input.
  for (int i = 0; i < 200; ++i) {
    many += "<i k=\"";
    many += std::to_string(i % 3);
    many += "\">";
    many += std::to_string(i);
    many += "</i>";
  }
  many += "</r>";
  std::string expected;
  // Stable order is 0,3,...,198, then 1,4,...,199, then 2,5,...,197: one run per key, each in
  // input order.
  for (int k = 0; k < 3; ++k)
    for (int i = k; i < 200; i += 3) expected += std::to_string(i) + ",";
  EXPECT_EQ(run_out("<xsl:for-each select=\"r/i\"><xsl:sort select=\"@k\" data-type=\"number\"/>"
                    "<xsl:value-of select=\".\"/>,</xsl:for-each>",
                    many),
            expected);
}

// Key a puts z and y (a=1) before x and w (a=2); within each pair b runs descending, giving zyxw.
// An ascending second key would give yzwx.
TEST(XsltSort, SecondKeyDecidesTiesOfTheFirst) {
  std::string source = "<r><i a=\"2\" b=\"x\"/><i a=\"1\" b=\"z\"/><i a=\"2\" b=\"w\"/><i a=\"1\" b=\"y\"/></r>";
  EXPECT_EQ(run_out("<xsl:for-each select=\"r/i\"><xsl:sort select=\"@a\"/><xsl:sort select=\"@b\" "
                    "order=\"descending\"/><xsl:value-of select=\"@b\"/></xsl:for-each>",
                    source),
            "zyxw");
}

TEST(XsltSort, ApplyTemplatesAndPerformSortSortToo) {
  std::string source = items({"b", "a", "c"});
  // A whole stylesheet is built here because apply-templates needs a second template, for i, to
  // print each node as it is reached in sorted order.
  std::string apply = xslttest::stylesheet(
      "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"r/i\"><xsl:sort select=\".\"/>"
      "</xsl:apply-templates></out></xsl:template><xsl:template match=\"i\"><xsl:value-of select=\".\"/>"
      "</xsl:template>",
      "3.0");
  EXPECT_EQ(xslttest::out_text(xslttest::apply_text(apply, source)), "abc");
  EXPECT_EQ(run_out("<xsl:for-each select=\"r/i\"><xsl:sort select=\".\" order=\"descending\"/>"
                    "<xsl:value-of select=\".\"/></xsl:for-each>",
                    source),
            "cba");
}

TEST(XsltSort, NumberKeysDoNotDependOnTheLocale) {
  const char *saved = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that the query
  // returned.
  std::string saved_name = saved ? saved : "C";
  // Locale names differ between systems, so several spellings are tried and the first one
  // installed is used.
  const char *comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  bool switched = false;
  for (const char *name : comma_locales)
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  // A parser that follows the locale would stop at the point and read both 1.5 and 1.25 as 1,
  // leaving them tied in input order; the right result has 1.25 first.
  std::string result = sorted("data-type=\"number\"", items({"10", "1.5", "1.25", "x", "2"}));
  // Restored before the check and the possible skip, since the locale belongs to the whole process
  // and would carry over into later tests.
  std::setlocale(LC_NUMERIC, saved_name.c_str());
  EXPECT_EQ(result, "x,1.25,1.5,2,10,");
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed; checked in the C locale only";
}

TEST(XsltGroup, GroupByAndGroupAdjacent) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string source = "<r><i k=\"x\">1</i><i k=\"y\">2</i><i k=\"x\">3</i></r>";
  // The mode is the name of the grouping attribute, so one body serves both kinds. Position and
  // last count groups here, not items.
  auto body = [](const std::string &mode) {
    return "<xsl:for-each-group select=\"r/i\" " + mode + "=\"@k\">[<xsl:value-of "
                     "select=\"current-grouping-key()\"/>:<xsl:for-each select=\"current-group()\"><xsl:value-of select=\".\"/></xsl:for-each>"
                     "|<xsl:value-of select=\"position()\"/>/<xsl:value-of select=\"last()\"/>]</xsl:for-each-group>";
  };
  // group-by gathers both x items although y stands between them, making two groups;
  // group-adjacent starts anew whenever the key changes, making three.
  EXPECT_EQ(run_out(body("group-by"), source), "[x:13|1/2][y:2|2/2]");
  EXPECT_EQ(run_out(body("group-adjacent"), source), "[x:1|1/3][y:2|2/3][x:3|3/3]");
}

TEST(XsltGroup, StartingAndEndingPatterns) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string source = "<r><i>1</i><i>2</i><i s=\"\">3</i><i>4</i><i s=\"\">5</i></r>";
  auto body = [](const std::string &mode) {
    return "<xsl:for-each-group select=\"r/i\" " + mode + "=\"i[@s]\">{<xsl:for-each select=\"current-group()\">"
           "<xsl:value-of select=\".\"/></xsl:for-each>}</xsl:for-each-group>";
  };
  // The first item opens a group even though it does not match, hence {12}. With
  // group-ending-with, the items left after the last match would likewise form a group; here 5
  // matches and closes {45}.
  EXPECT_EQ(run_out(body("group-starting-with"), source), "{12}{34}{5}");
  EXPECT_EQ(run_out(body("group-ending-with"), source), "{123}{45}");
}

TEST(XsltGroup, ManyKeysKeepFirstAppearanceOrder) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string source = "<r>";
  // 7 and 150 have no common factor, so every 150 consecutive items meet each key once and 600
  // items give each key four members. The keys appear as k0, k7, ..., k147, k4, which is not
  // sorted order.
  for (int i = 0; i < 600; ++i) {
    source += "<i k=\"k";
    source += std::to_string((i * 7) % 150);
    source += "\"/>";
  }
  source += "</r>";
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    expected += 'k';
    expected += std::to_string((i * 7) % 150);
    expected += "=4,";
  }
  EXPECT_EQ(run_out("<xsl:for-each-group select=\"r/i\" group-by=\"@k\"><xsl:value-of "
                    "select=\"current-grouping-key()\"/>=<xsl:value-of select=\"count(current-group())\"/>,"
                    "</xsl:for-each-group>",
                    source),
            expected);
}

// The failing run is expected as the text <null>, while an empty selection succeeds with no groups
// and empty output. In the nested case the inner groups hold one item each, so the 2 after the
// parenthesis shows that the outer group is current again.
TEST(XsltGroup, OutsideAGroupAndEmptySelections) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string source = "<r><i k=\"a\"/></r>";
  // Outside a group there is no current group: XTDE1061 (XSLT 3.0 section 14.2.1).
  EXPECT_EQ(run_out("<xsl:value-of select=\"count(current-group())\"/>", source), "<null>");
  EXPECT_EQ(run_out("<xsl:for-each-group select=\"r/none\" group-by=\"@k\">x</xsl:for-each-group>", source), "");
  // Nested grouping sees its own group and the outer one afterwards.
  std::string nested = "<r><i a=\"1\" b=\"p\"/><i a=\"1\" b=\"q\"/><i a=\"2\" b=\"p\"/></r>";
  EXPECT_EQ(run_out("<xsl:for-each-group select=\"r/i\" group-by=\"@a\"><xsl:value-of select=\"current-grouping-key()\"/>"
                    "(<xsl:for-each-group select=\"current-group()\" group-by=\"@b\"><xsl:value-of "
                    "select=\"current-grouping-key()\"/></xsl:for-each-group>)<xsl:value-of "
                    "select=\"count(current-group())\"/>;</xsl:for-each-group>",
                    nested),
            "1(pq)2;2(p)1;");
}

TEST(XsltMerge, MergesSourcesByStringKeys) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  // Both inputs are already in key order, as xsl:merge requires. Key 3 occurs in both, so its
  // group holds a3 and then b3, in the order of the merge sources, while the count for B alone is
  // 1.
  std::string source = "<r><a><x k=\"1\" n=\"a1\"/><x k=\"3\" n=\"a3\"/></a><b><x k=\"2\" n=\"b2\"/>"
                       "<x k=\"3\" n=\"b3\"/></b></r>";
  std::string body = "<xsl:merge><xsl:merge-source name=\"A\" select=\"r/a/x\"><xsl:merge-key select=\"@k\"/>"
                     "</xsl:merge-source><xsl:merge-source name=\"B\" select=\"r/b/x\"><xsl:merge-key "
                     "select=\"@k\"/></xsl:merge-source><xsl:merge-action>[<xsl:value-of "
                     "select=\"current-merge-key()\"/>:<xsl:for-each select=\"current-merge-group()\"><xsl:value-of "
                     "select=\"@n\"/></xsl:for-each>|<xsl:value-of select=\"count(current-merge-group('B'))\"/>]"
                     "</xsl:merge-action></xsl:merge>";
  EXPECT_EQ(run_out(body, source), "[1:a1|0][2:b2|1][3:a3b3|1]");
  // Untyped keys compare as strings, so 10 comes before 9 although it is in the second source.
  std::string tens = "<r><a><x k=\"9\"/></a><b><x k=\"10\"/></b></r>";
  EXPECT_EQ(run_out("<xsl:merge><xsl:merge-source select=\"r/a/x\"><xsl:merge-key select=\"@k\"/></xsl:merge-source>"
                    "<xsl:merge-source select=\"r/b/x\"><xsl:merge-key select=\"@k\"/></xsl:merge-source>"
                    "<xsl:merge-action><xsl:value-of select=\"current-merge-key()\"/>,</xsl:merge-action></xsl:merge>",
                    tens),
            "10,9,");
}

}  // namespace
