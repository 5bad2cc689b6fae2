// xsl:iterate's control instructions: where xsl:break and
// xsl:next-iteration may stand (a tail position of the body), what they
// may pass, and the values xsl:break and xsl:on-completion give through a
// select attribute.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

// The three items give the rows a loop long enough to show where it stopped: the digits printed
// are the items that were reached. A body that does not compile comes back as the word error and
// its code instead of markup.
std::string result_of(const std::string &body) {
  return xslttest::body_result(body, "<r><i>1</i><i>2</i><i>3</i></r>");
}

TEST(XsltIterateRules, TailPositionOfTheBody) {
  // The first three rows are allowed and run. In the second, item 1 prints and moves on through
  // next-iteration, then item 2 prints and breaks, so 3 is missing. The third breaks at the last
  // item, after all three have printed. In the remaining rows something follows the break, or an
  // element that is no permitted wrapper encloses the instruction, and a single code covers both.
  struct Case {
    const char *why;
    const char *body;
    const char *expected;
  } cases[] = {
      {"last in the body", "<xsl:iterate select='//i'><xsl:value-of select='.'/><xsl:break/></xsl:iterate>",
       "<out>1</out>"},
      {"last in a branch of a choose that is last, a fallback after it",
       "<xsl:iterate select='//i'><xsl:value-of select='.'/><xsl:choose><xsl:when test='. = 2'><xsl:break/>"
       "<xsl:fallback/></xsl:when><xsl:otherwise><xsl:next-iteration/></xsl:otherwise></xsl:choose>"
       "</xsl:iterate>",
       "<out>12</out>"},
      {"last in an if within a try body, and in its catch",
       "<xsl:iterate select='//i'><xsl:value-of select='.'/><xsl:try><xsl:if test='. = 3'><xsl:break/></xsl:if>"
       "<xsl:catch><xsl:break/></xsl:catch></xsl:try></xsl:iterate>",
       "<out>123</out>"},
      {"text after the if that holds the break",
       "<xsl:iterate select='//i'><xsl:if test='. = 2'><xsl:break/></xsl:if>;</xsl:iterate>", "error XTSE3120"},
      {"an instruction after the break in the same branch",
       "<xsl:iterate select='//i'><xsl:if test='. = 2'><xsl:break/><x/></xsl:if></xsl:iterate>",
       "error XTSE3120"},
      {"inside a literal result element",
       "<xsl:iterate select='//i'><e><xsl:next-iteration/></e></xsl:iterate>", "error XTSE3120"},
      {"inside a for-each of the body",
       "<xsl:iterate select='//i'><xsl:for-each select='1'><xsl:break/></xsl:for-each></xsl:iterate>",
       "error XTSE3120"},
      {"inside a variable of the body",
       "<xsl:iterate select='//i'><xsl:variable name='v'><xsl:break/></xsl:variable></xsl:iterate>",
       "error XTSE3120"},
  };
  for (const Case &c : cases) EXPECT_EQ(result_of(c.body), c.expected) << c.why;
}

TEST(XsltIterateRules, SelectValuesAndPassedParameters) {
  // At item 2 the break gives 'stop' and position(), joined by a space and placed after the 1
  // already printed: 1stop 2. The sum row starts at 0 and passes on 1, 3 and 6, so on-completion
  // sees the value handed over by the final iteration. The single number 5 makes one pass, 1 * 5.
  // The last three rows fail to compile: a select together with content, for either instruction,
  // and a with-param whose name the loop never declared.
  struct Case {
    const char *why;
    const char *body;
    const char *expected;
  } cases[] = {
      {"break gives its select's value and ends the loop",
       "<xsl:iterate select='//i'><xsl:choose><xsl:when test='. = 2'><xsl:break select=\"'stop', position()\"/>"
       "</xsl:when><xsl:otherwise><xsl:value-of select='.'/></xsl:otherwise></xsl:choose></xsl:iterate>",
       "<out>1stop 2</out>"},
      {"on-completion gives its select's value with the last parameter values",
       "<xsl:iterate select='//i'><xsl:param name='sum' select='0'/><xsl:on-completion select=\"'sum', $sum\"/>"
       "<xsl:next-iteration><xsl:with-param name='sum' select='$sum + .'/></xsl:next-iteration></xsl:iterate>",
       "<out>sum 6</out>"},
      {"an atomic value is a sequence of one item",
       "<xsl:iterate select='5'><xsl:param name='n' select='1'/><xsl:on-completion select='$n'/>"
       "<xsl:next-iteration><xsl:with-param name='n' select='$n * .'/></xsl:next-iteration></xsl:iterate>",
       "<out>5</out>"},
      {"break with a select and content", "<xsl:iterate select='//i'><xsl:break select='1'>x</xsl:break></xsl:iterate>",
       "error XTSE3125"},
      {"on-completion with a select and content",
       "<xsl:iterate select='//i'><xsl:on-completion select='1'><x/></xsl:on-completion></xsl:iterate>",
       "error XTSE3125"},
      {"next-iteration passes a parameter the iterate does not declare",
       "<xsl:iterate select='//i'><xsl:param name='a' select='0'/><xsl:next-iteration>"
       "<xsl:with-param name='b' select='1'/></xsl:next-iteration></xsl:iterate>",
       "error XTSE3130"},
  };
  // The label is printed on a mismatch because the bodies are too much alike to identify a row.
  for (const Case &c : cases) EXPECT_EQ(result_of(c.body), c.expected) << c.why;
}

}  // namespace
