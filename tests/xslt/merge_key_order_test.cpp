// xsl:merge orders the items of its sources by their merge keys: each
// component of a key compares by value where both sides are numbers (9
// before 10), dates, times or durations, else as text by code points;
// equal keys make one group; a source whose items are not in the order of
// its keys is XTDE2220; current-merge-key() gives the components of a
// composite key. Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include <string>

#include "body_result.h"

namespace {

struct Row {
  const char *source;
  const char *select_a;  // NULL: the items of source a, //r[@s = 'a']
  const char *select_b;  // NULL: //r[@s = 'b']
  const char *keys_a;    // the xsl:merge-key elements of source a
  const char *keys_b;    // NULL: the same as source a's
  const char *action;    // NULL: each key with the size of its group and of a's share
  const char *expected;
};

std::string merge_body(const Row &row) {
  const std::string a = row.select_a ? row.select_a : "//r[@s = 'a']";
  const std::string b = row.select_b ? row.select_b : "//r[@s = 'b']";
  return "<xsl:merge><xsl:merge-source name='a' select=\"" + a + "\">" + row.keys_a +
         "</xsl:merge-source><xsl:merge-source name='b' select=\"" + b + "\">" +
         (row.keys_b ? row.keys_b : row.keys_a) + "</xsl:merge-source><xsl:merge-action>" +
         (row.action ? row.action
                     : "<g k='{current-merge-key()}' n='{count(current-merge-group())}' "
                       "a='{count(current-merge-group(\"a\"))}'/>") +
         "</xsl:merge-action></xsl:merge>";
}

// Two sources, a and b, each in ascending order of k as a number and of d.
constexpr char kNumbered[] =
    "<d><r s='a' k='2' t='b' d='2024-01-05'/><r s='a' k='9' t='B' d='2024-01-20'/>"
    "<r s='a' k='10' t='a' d='2024-03-01'/><r s='b' k='3' t='b' d='2024-01-09'/>"
    "<r s='b' k='9.0' t='c' d='2024-02-10'/><r s='b' k='100' t='a' d='2024-12-31'/></d>";

// Two sources, a and b, each in ascending order of t by code points, then
// of k as a number.
constexpr char kLettered[] =
    "<d><r s='a' k='1' t='B'/><r s='a' k='5' t='a'/><r s='a' k='20' t='a'/><r s='b' k='2' t='B'/>"
    "<r s='b' k='3' t='a'/><r s='b' k='10' t='c'/></d>";

TEST(MergeKeyOrder, TypedComponents) {
  const Row rows[] = {
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='xs:integer(@k)' xmlns:xs='http://www.w3.org/2001/XMLSchema'/>",
       "<xsl:merge-key select='xs:integer(number(@k))' xmlns:xs='http://www.w3.org/2001/XMLSchema'/>", nullptr,
       "<out><g k=\"2\" n=\"1\" a=\"1\"/><g k=\"3\" n=\"1\" a=\"0\"/><g k=\"9\" n=\"2\" a=\"1\"/>"
       "<g k=\"10\" n=\"1\" a=\"1\"/><g k=\"100\" n=\"1\" a=\"0\"/></out>"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='xs:decimal(@k)' xmlns:xs='http://www.w3.org/2001/XMLSchema'/>",
       nullptr, nullptr,
       "<out><g k=\"2\" n=\"1\" a=\"1\"/><g k=\"3\" n=\"1\" a=\"0\"/><g k=\"9\" n=\"2\" a=\"1\"/>"
       "<g k=\"10\" n=\"1\" a=\"1\"/><g k=\"100\" n=\"1\" a=\"0\"/></out>"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='number(@k)'/>",
       nullptr, nullptr,
       "<out><g k=\"2\" n=\"1\" a=\"1\"/><g k=\"3\" n=\"1\" a=\"0\"/><g k=\"9\" n=\"2\" a=\"1\"/>"
       "<g k=\"10\" n=\"1\" a=\"1\"/><g k=\"100\" n=\"1\" a=\"0\"/></out>"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='string(@k)'/>",
       nullptr, nullptr,
       "run error XTDE2220"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='xs:date(@d)' xmlns:xs='http://www.w3.org/2001/XMLSchema'/>",
       nullptr, nullptr,
       "<out><g k=\"2024-01-05\" n=\"1\" a=\"1\"/><g k=\"2024-01-09\" n=\"1\" a=\"0\"/>"
       "<g k=\"2024-01-20\" n=\"1\" a=\"1\"/><g k=\"2024-02-10\" n=\"1\" a=\"0\"/>"
       "<g k=\"2024-03-01\" n=\"1\" a=\"1\"/><g k=\"2024-12-31\" n=\"1\" a=\"0\"/></out>"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='@t'/>",
       nullptr, nullptr,
       "run error XTDE2220"},
      {kNumbered, "//r[@s = 'a'][@k != '2']", nullptr,
       "<xsl:merge-key select='string(@k)'/>",
       nullptr, nullptr,
       "run error XTDE2220"},
      {kLettered, nullptr, nullptr,
       "<xsl:merge-key select='@t'/><xsl:merge-key select='number(@k)'/>",
       nullptr, "<g k='{current-merge-key()}' ids='{current-merge-group()/@k}'/>",
       "<out><g k=\"B 1\" ids=\"1\"/><g k=\"B 2\" ids=\"2\"/><g k=\"a 3\" ids=\"3\"/>"
       "<g k=\"a 5\" ids=\"5\"/><g k=\"a 20\" ids=\"20\"/><g k=\"c 10\" ids=\"10\"/></out>"},
      {kLettered, "reverse(//r[@s = 'a'])", "reverse(//r[@s = 'b'])",
       "<xsl:merge-key select='@t' order='descending'/>",
       nullptr, nullptr,
       "<out><g k=\"c\" n=\"1\" a=\"0\"/><g k=\"a\" n=\"3\" a=\"2\"/><g k=\"B\" n=\"2\" a=\"1\"/></out>"},
      {kNumbered, nullptr, nullptr,
       "<xsl:merge-key select='number(@k)' order='descending'/>",
       nullptr, nullptr,
       "run error XTDE2220"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(xslttest::body_result(merge_body(row), row.source), row.expected) << merge_body(row);
}

}  // namespace
