// xsl:for-each-group and xsl:number of XSLT 2.0 and 3.0: grouping keys
// compared by typed value (numbers of any type, dateTimes as instants,
// strings under a collation), several keys per item, composite keys, the
// position of the item while its key is computed, groups sorted with each
// group current, atomic populations matched by predicate patterns; number
// sequences, start-at lists, English words and ordinals, a format without a
// token, empty number lists, value templates for grouping-size; sort keys
// compared as typed numbers; and the
// static and dynamic errors of both instructions, each raised with its code.
// Expected texts are Saxon-HE's (English words in its British form: "twenty
// one", "one hundred and one", "twenty-first"). Every result parses again
// with xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transform_run.h"
#include "xmllint_check.h"

namespace {

using namespace xslttest;

// The attributes are chosen to collide only under the right comparison. As decimals, n gives 5, 5,
// 5 and 7, though the first three strings all differ. As instants, d gives 11:00Z three times and
// then 12:00Z. In k, the values b and B are equal only when case is ignored, and "a b" splits into
// two tokens. Changing any value shifts the expected text of many rows in both tables and in the
// sort test.
constexpr const char *kSource =
    "<r><i k=\"b\" n=\"5\" d=\"2001-04-04T13:00:00+02:00\">1</i><i k=\"a\" n=\"5.0\" d=\"2001-04-04T11:00:00Z\">2</i>"
    "<i k=\"B\" n=\"05\" d=\"2001-04-04T12:00:00+01:00\">3</i><i k=\"a b\" n=\"7\" d=\"2001-04-04T12:00:00Z\">4</i></r>";

// One row of a table, held as plain pointers to string literals, so copying a row copies no text.
// The declarations and body are pasted into the stylesheet as they are and must already be
// well-formed XML once joined.
struct Case {
  // Printed only when a table row fails; it plays no part in the stylesheet or the comparison.
  const char *label;
  const char *declarations;  // top-level, beside the template
  const char *body;          // inside <out> of the template matching "/"
  // Compared exactly, including element markup and attribute quoting, not just character data. For
  // an error row only the code follows the prefix, since the wording of the message is dropped
  // before comparing.
  const char *expected;      // the text inside <out>, or "ERR " and the error code
};

// Wraps a row in a complete stylesheet. No output declaration is added, so a result starts with
// the default XML declaration that expected_result puts in front of the wanted text.
std::string sheet_of(const Case &c) {
  // Version 3.0 turns on the typed comparison the rows rely on; a row wanting the older behaviour
  // sets xsl:version on an element of its own. Excluding the xs prefix keeps its namespace
  // declaration off the out element, where it would break the exact comparison.
  return "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">" +
         std::string(c.declarations) + "<xsl:template match=\"/\"><out>" + c.body + "</out></xsl:template></xsl:stylesheet>";
}

// The whole serialized result, or "ERR " and the code that begins the
// error message when the stylesheet does not compile or the run fails.
std::string outcome(const Case &c) {
  const std::string text = sheet_of(c);
  XsltPtr xslt = parse(text);
  // Reads the library's last error at the moment it is called, so it must run straight after the
  // failing call, before another library call can replace the message. A message beginning
  // "XTSE1080:" becomes "ERR XTSE1080"; one without a colon is kept whole, and a null message
  // leaves just the prefix.
  auto code = [] {
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    return "ERR " + message.substr(0, message.find(':'));
  };
  // Static errors, such as two ways of grouping on one instruction, end here without the source
  // being parsed.
  if (!xslt) return code();
  DocumentPtr doc = parse_document(kSource);
  char *result = quorvel_xslt_apply_string(xslt.get(), doc.get());
  // A null result means the run failed. Both exits give the same form of text, so a row states
  // which error it expects but not whether it came from compiling or running.
  if (!result) return code();
  // The text is copied because the library's buffer has to go back through quorvel_free_string,
  // and the caller needs a string that outlives it.
  std::string whole(result);
  quorvel_free_string(result);
  return whole;
}

// Rows for xsl:for-each-group. In the tokenize row, item 4 has the keys a and b and so joins both
// groups, which come in order of first appearance: b, a, B. In the sorted adjacent row, the test
// @n = 5 is true for items 1 to 3 and false for 4, giving two groups whose last items are 3 and 4;
// descending order puts item 4's group at position 1.
const std::vector<Case> &grouping_cases() {
  // Built on the first call and kept until the program ends, so the returned reference, and the
  // pointer ResultsParseWithNamespaces takes to it, stay valid.
  static const std::vector<Case> table = {
      {"numbers of every type are one key; a string is another", "",
       "<xsl:for-each-group select=\"1, 1.0, xs:double(1), xs:float(1), '1', 2\" group-by=\".\">"
       "<g><xsl:value-of select=\"count(current-group())\"/></g></xsl:for-each-group>",
       "<g>4</g><g>1</g><g>1</g>"},
      {"each key of a sequence places the item in that group", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"tokenize(@k)\"><g k=\"{current-grouping-key()}\">"
       "<xsl:value-of select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g k=\"b\">1 4</g><g k=\"a\">2 4</g><g k=\"B\">3</g>"},
      {"the same key twice places the item once", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"@k, @k\"><g><xsl:value-of select=\"current-group()\"/></g>"
       "</xsl:for-each-group>",
       "<g>1</g><g>2</g><g>3</g><g>4</g>"},
      {"decimals by value, the key keeps its type", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"xs:decimal(@n)\"><g k=\"{current-grouping-key()}\">"
       "<xsl:value-of select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g k=\"5\">1 2 3</g><g k=\"7\">4</g>"},
      {"dateTimes by the instant they name", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"xs:dateTime(@d)\"><g><xsl:value-of select=\"current-group()\"/>"
       "</g></xsl:for-each-group>",
       "<g>1 2 3</g><g>4</g>"},
      {"strings under a collation", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"@k\" "
       "collation=\"http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive\">"
       "<g k=\"{current-grouping-key()}\"><xsl:value-of select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g k=\"b\">1 3</g><g k=\"a\">2</g><g k=\"a b\">4</g>"},
      {"composite keys compare the whole sequence", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"substring(@k, 1, 1), xs:decimal(@n)\" composite=\"yes\">"
       "<g k=\"{current-grouping-key()}\"><xsl:value-of select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g k=\"b 5\">1</g><g k=\"a 5\">2</g><g k=\"B 5\">3</g><g k=\"a 7\">4</g>"},
      {"position() is the item's place in the population", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"(position() - 1) idiv 3\"><g><xsl:value-of "
       "select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g>1 2 3</g><g>4</g>"},
      {"groups sorted with each group current", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"xs:decimal(@n)\"><xsl:sort select=\"count(current-group())\" "
       "order=\"descending\"/><xsl:sort select=\"current-grouping-key()\"/><g><xsl:value-of "
       "select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g>1 2 3</g><g>4</g>"},
      {"adjacent groups sorted, position() in sorted order", "",
       "<xsl:for-each-group select=\"//i\" group-adjacent=\"@n = 5\"><xsl:sort select=\"current-group()[last()]\" "
       "order=\"descending\"/><g p=\"{position()}\"><xsl:value-of select=\"current-group()\"/></g>"
       "</xsl:for-each-group>",
       "<g p=\"1\">4</g><g p=\"2\">1 2 3</g>"},
      {"the grouping key is typed", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"number(@n)\"><g><xsl:value-of "
       "select=\"current-grouping-key() instance of xs:double\"/></g></xsl:for-each-group>",
       "<g>true</g><g>true</g>"},
      {"atomic items start groups by a predicate pattern", "",
       "<xsl:for-each-group select=\"'a', 1, 2, 'b', 3\" group-starting-with=\".[. instance of xs:string]\">"
       "<g><xsl:value-of select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g>a 1 2</g><g>b 3</g>"},
      {"atomic items end groups by a predicate pattern", "",
       "<xsl:for-each-group select=\"1 to 7\" group-ending-with=\".[. mod 3 = 0]\"><g><xsl:value-of "
       "select=\"current-group()\"/></g></xsl:for-each-group>",
       "<g>1 2 3</g><g>4 5 6</g><g>7</g>"},
      {"a node pattern matches no atomic item", "",
       "<xsl:for-each-group select=\"1, 2, 3\" group-starting-with=\"/\"><g><xsl:value-of select=\"current-group()\"/>"
       "</g></xsl:for-each-group>",
       "<g>1 2 3</g>"},
      {"first appearance order; an empty population runs nothing", "",
       "<xsl:for-each-group select=\"(1, 2, 1, 3)\" group-by=\".\"><g><xsl:value-of select=\"current-grouping-key()\"/>"
       "</g></xsl:for-each-group><xsl:for-each-group select=\"()\" group-by=\".\"><g/></xsl:for-each-group>",
       "<g>1</g><g>2</g><g>3</g>"},
      {"an item without a key is in no group", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"@nope\"><g/></xsl:for-each-group>x", "x"},
      {"group-adjacent takes exactly one key", "",
       "<xsl:for-each-group select=\"//i\" group-adjacent=\"tokenize(@k)\"><g/></xsl:for-each-group>", "ERR XTTE1100"},
      {"no current group outside grouping", "", "<xsl:value-of select=\"count(current-group())\"/>", "ERR XTDE1061"},
      {"no grouping key for the pattern kinds", "",
       "<xsl:for-each-group select=\"//i\" group-starting-with=\"i\"><xsl:value-of select=\"current-grouping-key()\"/>"
       "</xsl:for-each-group>",
       "ERR XTDE1071"},
      {"two ways of grouping", "", "<xsl:for-each-group select=\"//i\" group-by=\"@k\" group-adjacent=\"@k\"/>",
       "ERR XTSE1080"},
      {"no way of grouping", "", "<xsl:for-each-group select=\"//i\"/>", "ERR XTSE1080"},
      {"composite with a pattern", "", "<xsl:for-each-group select=\"//i\" group-ending-with=\"i\" composite=\"yes\"/>",
       "ERR XTSE1090"},
      {"current-group() in a pattern", "", "<xsl:for-each-group select=\"//i\" group-starting-with=\"i[current-group()]\"/>",
       "ERR XTSE1060"},
      {"current-grouping-key() in a pattern", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"@k\"><xsl:number count=\"i[@k = current-grouping-key()]\"/>"
       "</xsl:for-each-group>",
       "ERR XTSE1070"},
      {"stable on a later sort key", "",
       "<xsl:for-each-group select=\"//i\" group-by=\"@k\"><xsl:sort select=\"@k\"/><xsl:sort select=\"@n\" "
       "stable=\"yes\"/></xsl:for-each-group>",
       "ERR XTSE1017"},
      {"stable is yes or no", "", "<xsl:for-each select=\"//i\"><xsl:sort select=\"@k\" stable=\"maybe\"/></xsl:for-each>",
       "ERR XTSE0020"},
  };
  return table;
}

// Rows for xsl:number. With start-at, a level's number becomes value + start - 1, so 3 starting at
// 0 gives 2. In the row with "3 0", the third item sits at levels 1 and 3, which become 1 + 3 - 1
// = 3 and 3 + 0 - 1 = 2, written 3.2. The grouping-size row splits 1000000 from the right in
// pairs, giving 1/00/00/00.
const std::vector<Case> &number_cases() {
  static const std::vector<Case> table = {
      {"a sequence of values", "", "<xsl:number value=\"10 to 13\" format=\"1,1\"/>", "10,11,12,13"},
      {"a sequence with the default separator", "", "<xsl:number value=\"5 to 8\" format=\"(1)\"/>", "(5.6.7.8)"},
      {"an empty sequence writes prefix and suffix", "", "<xsl:number value=\"()\" format=\"(1)\"/>", "()"},
      {"below zero", "", "<xsl:number value=\"-1\"/>", "ERR XTDE0980"},
      {"not a number", "", "<xsl:number value=\"'x'\"/>", "ERR XTDE0980"},
      {"backwards compatible below a version 1.0 element", "",
       "<v xsl:version=\"1.0\"><xsl:number value=\"'x'\"/></v>", "<v>NaN</v>"},
      {"start-at zero", "", "<xsl:number value=\"3\" start-at=\"0\"/>", "2"},
      {"start-at per level", "",
       "<xsl:for-each select=\"//i[3]\"><xsl:number level=\"multiple\" count=\"*\" format=\"1.1\" start-at=\"3 0\"/>"
       "</xsl:for-each>",
       "3.2"},
      {"English words in three cases", "",
       "<xsl:number value=\"21\" format=\"w\"/>|<xsl:number value=\"21\" format=\"W\"/>|<xsl:number value=\"21\" "
       "format=\"Ww\"/>|<xsl:number value=\"0\" format=\"Ww\"/>",
       "twenty one|TWENTY ONE|Twenty One|Zero"},
      {"English words with and, ordinals hyphenate their last pair", "",
       "<xsl:number value=\"101\" format=\"Ww\"/>|<xsl:number value=\"1042\" format=\"w\"/>|<xsl:number "
       "value=\"2000100\" format=\"W\"/>|<xsl:number value=\"123\" format=\"Ww\" ordinal=\"yes\"/>|"
       "<xsl:number value=\"1000\" format=\"w\" ordinal=\"yes\"/>",
       "One Hundred and One|one thousand and forty two|TWO MILLION ONE HUNDRED|One Hundred and Twenty-Third|"
       "one thousandth"},
      {"ordinals in digits and words", "",
       "<xsl:number value=\"22\" ordinal=\"yes\"/>|<xsl:number value=\"13\" ordinal=\"yes\"/>|<xsl:number "
       "value=\"3\" format=\"w\" ordinal=\"yes\"/>",
       "22nd|13th|third"},
      {"a format without a token writes its text on both sides", "",
       "<xsl:number value=\"5\" format=\"*\"/>|<xsl:number value=\"5\" format=\"[]\"/>", "*5*|[]5[]"},
      {"grouping-size as a value template", "<xsl:variable name=\"g\" select=\"2\"/>",
       "<xsl:number value=\"1000000\" grouping-separator=\"/\" grouping-size=\"{$g}\"/>", "1/00/00/00"},
      {"nothing counted is an empty list", "",
       "<xsl:for-each select=\"//i[1]\"><xsl:number level=\"any\" count=\"none\" format=\"(1) \"/>|<xsl:number "
       "count=\"none\" format=\"[1]\"/></xsl:for-each>",
       "() |[]"},
      {"an atomic context item has no number", "", "<xsl:for-each select=\"1 to 2\"><xsl:number/></xsl:for-each>",
       "ERR XTTE0990"},
  };
  return table;
}

// Turns a row's expected field into the form outcome returns, so the two can be compared directly.
std::string expected_result(const Case &c) {
  const std::string want = c.expected;
  // A search anchored at position 0 is a prefix test. Error rows pass through unwrapped, because a
  // failed run has no XML declaration or out element.
  if (want.rfind("ERR ", 0) == 0) return want;
  // An out element without content is serialized as a self-closing tag, so an empty expectation
  // needs its own form. No line break follows the XML declaration.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + (want.empty() ? std::string("<out/>") : "<out>" + want + "</out>");
}

// Sort keys without a data-type compare by typed value from 2.0 on:
// numbers as numbers, strings by code point.
TEST(GroupingNumbering, SortKeysCompareTypedNumbers) {
  // Four sorts separated by bars. Numbers sort as 9, 10, 100. Negated n gives -5, -5, -5 and -7,
  // so item 4 leads and the ties keep document order: 4123. Converting with string(), or asking
  // for data-type text, compares characters instead, giving 10, 100, 9 both times.
  const Case c{"typed sort keys", "",
               "<xsl:for-each select=\"(10, 9, 100)\"><xsl:sort select=\".\"/><xsl:value-of select=\".\"/>,</xsl:for-each>|"
               "<xsl:for-each select=\"//i\"><xsl:sort select=\"xs:decimal(@n) * -1\"/><xsl:value-of select=\".\"/>"
               "</xsl:for-each>|<xsl:for-each select=\"(10, 9, 100)\"><xsl:sort select=\"string(.)\"/><xsl:value-of "
               "select=\".\"/>,</xsl:for-each>|<xsl:for-each select=\"(10, 9, 100)\"><xsl:sort select=\".\" "
               "data-type=\"text\"/><xsl:value-of select=\".\"/>,</xsl:for-each>",
               "9,10,100,|4123|10,100,9,|10,100,9,"};
  EXPECT_EQ(outcome(c), expected_result(c));
}

// Each row compiles and runs its own stylesheet, and a mismatch does not stop the loop, so one run
// reports every failing row by its label.
TEST(GroupingNumbering, GroupsAsSaxonDoes) {
  for (const Case &c : grouping_cases()) EXPECT_EQ(outcome(c), expected_result(c)) << c.label;
}

// Works as the grouping test does, over the same source document, though many of these rows number
// literal values and never look at it.
TEST(GroupingNumbering, NumbersAsSaxonDoes) {
  for (const Case &c : number_cases()) EXPECT_EQ(outcome(c), expected_result(c)) << c.label;
}

// Every result of both tables parses with libxml2, namespaces checked.
TEST(GroupingNumbering, ResultsParseWithNamespaces) {
  if (!xmllint_installed()) GTEST_SKIP() << "xmllint is not installed";
  // One scratch folder serves every row of both tables.
  ScratchFolder folder;
  // Iterates over pointers so that the tables are not copied into the initializer list.
  for (const std::vector<Case> *table : {&grouping_cases(), &number_cases()})
    for (const Case &c : *table) {
      // Runs the row again and checks what the library really wrote, not the expected text, so
      // this test does not depend on the expectations being right.
      const std::string text = outcome(c);
      // Error rows have no document to parse. A row that fails when it should succeed is also
      // passed over here; the two table tests are what report it.
      if (text.rfind("ERR ", 0) == 0) continue;
      // Declared inside the loop so that a failure prints only the messages for its own row.
      std::string errors;
      EXPECT_TRUE(parses_with_xmllint(folder, text, &errors)) << c.label << ": " << errors << "\n" << text;
    }
}

}  // namespace
