// xsl:number over the whole tree: the document node, the nodes before and
// after the root element, attributes as the numbered node, the default count
// pattern by expanded name (elements, attributes, processing-instruction
// targets), siblings of every kind, current() inside count patterns, and a
// node chosen by select. 1.0 rows run through xsltproc as the oracle; 2.0
// rows hold the answer of the recommendation (checked with Saxon-HE).
// Every result must parse again as namespace-aware XML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_normalise.h"
#include "tests/xslt/transform_helpers.h"
#include "xsltproc_agreement.h"

namespace {

// Holds no expected text: what a row should give is found when the test runs, by giving the same
// stylesheet and source to xsltproc. The what text only labels a failure.
struct PeerRow {
  const char *what;
  const char *templates;
  const char *source;
};

// p:n and n share a local name but not a namespace, so a count by local name alone would show: the
// last n is the third n, but the fifth element if the two p:n were counted with it. Likewise a and
// p:a differ only in namespace, and the target t occurs twice but u once. One processing
// instruction and one comment stand before the root element.
constexpr const char *kSource =
    "<?first pi?><!--c1--><r xmlns:p='urn:p'><p:n/><n a='1' p:a='2'/><?t x?><n>t</n><!--c2--><p:n/><?t y?>"
    "<?u z?><n p:a='3' a='4'/></r>";

// Binds p to the same URI as kSource does, so that p:n in a pattern matches the document's
// elements. The templates go in as they are, so they must be well-formed and use no prefix besides
// xsl and p without declaring it.
std::string stylesheet(const char *templates) {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                     "xmlns:p='urn:p'>") +
         templates + "</xsl:stylesheet>";
}

TEST(XsltNumberCounting, AgreesWithXsltprocOverTheWholeTree) {
  QUORVEL_REQUIRE_XSLTPROC();
  const PeerRow rows[] = {
      {"level any counts the document node, the nodes before the root element and the numbered attribute",
       "<xsl:template match='/'><z><xsl:apply-templates select='node()|//@*|//node()'/></z></xsl:template>"
       "<xsl:template match='node()|@*'><n><xsl:number level='any' count='node()|/|@*'/></n></xsl:template>",
       kSource},
      {"a count pattern of '/' alone, and of comments, at every node",
       "<xsl:template match='/'><z><xsl:apply-templates select='//node()|//@*'/></z></xsl:template>"
       "<xsl:template match='node()|@*'><n><xsl:number level='any' count='/'/>,"
       "<xsl:number level='any' count='comment()'/>,<xsl:number level='any' count='processing-instruction()'/>"
       "</n></xsl:template>",
       kSource},
      {"the default count pattern compares expanded names of elements and attributes",
       "<xsl:template match='/'><z><xsl:apply-templates select='//*|//@*'/></z></xsl:template>"
       "<xsl:template match='*|@*'><n name='{name()}'><xsl:number level='any'/>/<xsl:number/></n></xsl:template>",
       kSource},
      {"the default count pattern of a processing instruction compares its target",
       "<xsl:template match='/'><z><xsl:apply-templates select='//processing-instruction()'/></z></xsl:template>"
       "<xsl:template match='processing-instruction()'><n><xsl:number/>,<xsl:number level='any'/></n>"
       "</xsl:template>",
       kSource},
      {"level single counts preceding siblings of every kind",
       "<xsl:template match='/'><z><xsl:apply-templates select='//node()'/></z></xsl:template>"
       "<xsl:template match='node()'><n><xsl:number count='node()'/>,<xsl:number count='comment()|p:n'/></n>"
       "</xsl:template>",
       kSource},
      {"from patterns that match the document node and the root element",
       "<xsl:template match='/'><z><xsl:apply-templates select='//n|//comment()'/></z></xsl:template>"
       "<xsl:template match='node()'><n><xsl:number level='any' count='node()' from='/'/>,"
       "<xsl:number level='any' count='node()' from='r'/></n></xsl:template>",
       kSource},
  };
  xslttest::ScratchFolder folder;
  for (const PeerRow &row : rows) {
    // Source and stylesheet have the same file names in every row, so a row must be compared
    // before the next one writes its files.
    std::string source = folder.write("in.xml", row.source);
    std::string path = folder.write("style.xsl", stylesheet(row.templates));
    // An empty string means that both processors agree; otherwise the returned text appears in the
    // failure beside the row's label.
    EXPECT_EQ(xslttest::xsltproc_disagreement(path, source, folder.path()), "") << row.what;
  }
}

struct Row {
  const char *what;
  const char *templates;
  const char *source;
  // The whole result as serialised, without the XML declaration and without line ends at either
  // end.
  const char *expected;
};

TEST(XsltNumberCounting, RecommendationAnswersFromVersionTwo) {
  // In the current() sibling row, taking current() as the numbered node would give 1, 1, 2, 3
  // instead of 1, 2, 3, 4. In the level multiple row the document node gives 1, r gives 3 after
  // the processing instruction and the comment, and the two n give 3 and 5 among r's children,
  // hence 1.3.3 and 1.3.5.
  const Row rows[] = {
      {"current() in a count pattern is the node being matched",
       "<xsl:template match='*'><xsl:copy><xsl:attribute name='nr'>"
       "<xsl:number count='*[name()=name(current())]/*' level='any'/></xsl:attribute>"
       "<xsl:apply-templates/></xsl:copy></xsl:template>",
       "<doc><a><a/></a><a><b/></a><a><a/></a><a><b/><b/></a></doc>",
       "<doc nr=\"\"><a nr=\"\"><a nr=\"1\"/></a><a nr=\"1\"><b nr=\"1\"/></a><a nr=\"1\"><a nr=\"2\"/></a>"
       "<a nr=\"2\"><b nr=\"2\"/><b nr=\"2\"/></a></doc>"},
      {"current() is each sibling in turn as it is matched, so every sibling counts",
       "<xsl:template match='/'><z><xsl:apply-templates select='//b'/></z></xsl:template>"
       "<xsl:template match='b'><n><xsl:number count='*[@k=current()/@k]'/></n></xsl:template>",
       "<r><b k='1'/><b k='2'/><b k='1'/><b k='1'/></r>", "<z><n>1</n><n>2</n><n>3</n><n>4</n></z>"},
      {"level multiple counts the document node when the count pattern matches it (xsltproc leaves it out)",
       "<xsl:template match='/'><z><xsl:apply-templates select='//n'/></z></xsl:template>"
       "<xsl:template match='n'><n><xsl:number level='multiple' count='node()|/' format='1.1'/></n></xsl:template>",
       "<?first pi?><!--c1--><r><m/><!--c--><n/><m/><n>t</n></r>", "<z><n>1.3.3</n><n>1.3.5</n></z>"},
      {"level any with nothing counted writes nothing",
       "<xsl:template match='/'><z><xsl:apply-templates select='//b'/></z></xsl:template>"
       "<xsl:template match='b'><n><xsl:number level='any' count='c'/></n></xsl:template>",
       "<r><b/></r>", "<z><n/></z>"},
      {"select names the node to number",
       "<xsl:template match='/'><z><xsl:number select='//c[2]'/>,<xsl:number level='any' select='//c[2]' "
       "count='b|c'/>,<xsl:number level='multiple' select='//c[2]' count='*'/></z></xsl:template>",
       "<r><b/><c/><b/><c/></r>", "<z>2,4,1.4</z>"},
  };
  for (const Row &row : rows) {
    auto got = xslttest::run_templates(row.templates, row.source, "2.0");
    // Ends the test on a failed transform, since the lines below dereference the result.
    ASSERT_TRUE(got.has_value()) << row.what;
    // A copy is trimmed for the comparison, while the untouched result is kept for the parse at
    // the end of the loop.
    std::string text = *got;
    size_t declaration = text.find("?>");
    // The declaration is cut only when the text begins with one; the 2 takes the closing "?>"
    // along with it.
    if (text.rfind("<?xml", 0) == 0 && declaration != std::string::npos) text.erase(0, declaration + 2);
    while (!text.empty() && text.front() == '\n') text.erase(0, 1);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text, row.expected) << row.what;
    std::string error;
    // An empty return counts as a failed parse, and error is then printed with the row's label.
    EXPECT_FALSE(xslttest::normalised_markup(*got, false, &error).empty()) << row.what << ": " << error;
  }
}

TEST(XsltNumberCounting, SelectOfAnythingButOneNodeFails) {
  // The three selects give no node, two nodes (the source has two b elements) and a number that is
  // no node.
  for (const char *select : {"//none", "//b", "1"}) {
    auto got = xslttest::run_templates(std::string("<xsl:template match='/'><xsl:number select='") + select +
                                           "'/></xsl:template>",
                                       "<r><b/><b/></r>", "2.0");
    // Checks only that the transform gives no result, not which error it raised. A select that
    // wrongly succeeds is reported and the remaining ones still run.
    EXPECT_FALSE(got.has_value()) << select;
  }
}

}  // namespace
