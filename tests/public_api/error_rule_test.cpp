// The error channel's rule, call by call: a failing call writes its own
// message and position (0 when the failure has none) into the thread's last
// error; a succeeding call leaves the last error as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "quorvel.h"

namespace {

// Each test leaves a known failure in the thread's last error, runs one call through a table of
// lambdas and compares the channel before and after. A failing call must replace both message and
// position, and a succeeding one must change neither. The last test applies the same rule to the
// message a document holds for its own XPath failures.
constexpr char kGoodXml[] = "<r><a id='1'>x</a></r>";
// The top-level parameter is visible in the template although it is declared after it. It has no
// default, so the text inside out comes from the value passed to the apply call.
constexpr char kGoodXslt[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:template match='/'><out><xsl:value-of select='$p'/></out></xsl:template>"
    "<xsl:param name='p'/></xsl:stylesheet>";
constexpr char kGoodXsd[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r' type='xs:string'/></xs:schema>";

struct LastError {
  std::string message;
  int line = 0;
  int column = 0;
};

// Copies the message into a string, so the snapshot stays comparable after later calls write to
// the channel. A null message becomes the empty string.
LastError last_error() {
  LastError error;
  const char *message = quorvel_last_error();
  error.message = message ? message : "";
  quorvel_last_error_position(&error.line, &error.column);
  return error;
}

// Leaves a failure with a position behind: the mismatched end tag on line 3.
LastError earlier_failure() {
  int status = 0;
  EXPECT_EQ(quorvel_parse_string("<a>\n\n <b></a>", 13, &status), nullptr);
  LastError error = last_error();
  EXPECT_EQ(error.line, 3);
  EXPECT_GT(error.column, 0);
  return error;
}

// Drops the status, so callers judge the outcome by the null pointer alone.
QuorvelDocument *parse(const char *text) {
  int status = 0;
  return quorvel_parse_string(text, std::strlen(text), &status);
}

// Runs the call with a fresh document, stylesheet and schema to hand.
struct Fixture {
  QuorvelDocument *doc = parse(kGoodXml);
  // The size of the array counts its terminating zero, hence the minus one.
  QuorvelXslt *xslt = quorvel_xslt_parse(kGoodXslt, sizeof kGoodXslt - 1);
  ~Fixture() {
    quorvel_document_free(doc);
    quorvel_xslt_free(xslt);
  }
};

// In the table of succeeding calls, true from the lambda means the call succeeded, and the
// position flag is not read.
struct Case {
  const char *name;
  std::function<bool(Fixture &)> call;  // true when the call failed as intended
  bool positioned;                      // the failure carries a line and column
};

TEST(ErrorRule, FailingCallsWriteTheirOwnMessageAndPosition) {
  const Case cases[] = {
      {"parse, unclosed element", [](Fixture &) { return parse("<a>\n<b>") == nullptr; }, true},
      {"parse, attribute without value", [](Fixture &) { return parse("<a\n x>") == nullptr; }, true},
      {"parse_file, missing file",
       [](Fixture &) {
         int status = 0;
         return quorvel_parse_file("/nonexistent/dir/file.xml", &status) == nullptr;
       },
       false},
      {"set_root, NULL element", [](Fixture &f) { return quorvel_document_set_root(f.doc, nullptr) != 0; }, false},
      {"xquery_parse, bad syntax", [](Fixture &) { return quorvel_xquery_parse("1 +", 3) == nullptr; }, true},
      {"xquery_parse, empty text", [](Fixture &) { return quorvel_xquery_parse("", 0) == nullptr; }, false},
      {"xslt_parse, bad expression",
       [](Fixture &) {
         const char text[] =
             "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
             "<xsl:template match='/'><xsl:value-of select='1 +'/></xsl:template></xsl:stylesheet>";
         return quorvel_xslt_parse(text, sizeof text - 1) == nullptr;
       },
       false},
      {"xslt_parse_file, missing file",
       [](Fixture &) { return quorvel_xslt_parse_file("/nonexistent/dir/style.xsl") == nullptr; }, false},
      {"xslt_apply_params, failing parameter",
       [](Fixture &f) {
         // One name and value pair, so the count passed is 1 for two strings. The value is
         // evaluated as an expression here, and "1 +" lacks its right operand.
         const char *params[] = {"p", "1 +"};
         return quorvel_xslt_apply_params(f.xslt, f.doc, params, 1) == nullptr;
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    ASSERT_NE(fixture.doc, nullptr);
    ASSERT_NE(fixture.xslt, nullptr);
    // Taken after the fixture is built, so that nothing but the tested call runs between the two
    // snapshots.
    LastError before = earlier_failure();
    ASSERT_TRUE(c.call(fixture));
    LastError after = last_error();
    EXPECT_FALSE(after.message.empty());
    EXPECT_NE(after.message, before.message);
    if (c.positioned) {
      EXPECT_GT(after.line, 0);
      EXPECT_GT(after.column, 0);
    } else {
      EXPECT_EQ(after.line, 0) << after.message;
      EXPECT_EQ(after.column, 0) << after.message;
    }
  }
}

TEST(ErrorRule, SucceedingCallsLeaveTheLastErrorAlone) {
  const Case cases[] = {
      {"parse", [](Fixture &) {
         QuorvelDocument *doc = parse(kGoodXml);
         // Freeing happens inside the lambda, so the release functions are held to the rule as
         // well.
         quorvel_document_free(doc);
         return doc != nullptr;
       }, false},
      {"xpath_eval", [](Fixture &f) {
         QuorvelXPathResult *result = quorvel_xpath_eval(f.doc, nullptr, "//a/@id");
         quorvel_xpath_result_free(result);
         return result != nullptr;
       }, false},
      {"xquery_parse", [](Fixture &) {
         QuorvelXQuery *query = quorvel_xquery_parse("for $a in //a return string($a)", 31);
         quorvel_xquery_free(query);
         return query != nullptr;
       }, false},
      {"xslt_parse and apply with a string parameter", [](Fixture &f) {
         const char *params[] = {"p", "fr"};
         // This variant takes the value as literal text. Read as an expression, "fr" would select
         // elements of that name.
         char *text = quorvel_xslt_apply_string_stringparams(f.xslt, f.doc, params, 1);
         bool ok = text != nullptr && std::strstr(text, "<out>fr</out>") != nullptr;
         quorvel_free_string(text);
         return ok;
       }, false},
      {"xsd_compile and validate", [](Fixture &) {
         // Starts at -1, so a 0 afterwards must have been written by the compile call.
         int status = -1;
         QuorvelXsd *xsd = quorvel_xsd_compile(kGoodXsd, sizeof kGoodXsd - 1, &status);
         QuorvelDocument *doc = parse("<r/>");
         bool ok = status == 0 && quorvel_xsd_validate(xsd, doc) == 1;
         quorvel_document_free(doc);
         quorvel_xsd_free(xsd);
         return ok;
       }, false},
      {"serialize", [](Fixture &f) {
         char *text = quorvel_document_serialize(f.doc, nullptr);
         quorvel_free_string(text);
         return text != nullptr;
       }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    ASSERT_NE(fixture.doc, nullptr);
    LastError before = earlier_failure();
    ASSERT_TRUE(c.call(fixture));
    LastError after = last_error();
    EXPECT_EQ(after.message, before.message);
    EXPECT_EQ(after.line, before.line);
    EXPECT_EQ(after.column, before.column);
  }
}

// XPath failures are a document's: they go to the document's message, and
// a later success on it leaves that message as it was.
TEST(ErrorRule, DocumentMessagesFollowTheSameRule) {
  Fixture fixture;
  ASSERT_EQ(quorvel_xpath_eval(fixture.doc, nullptr, "//a["), nullptr);
  ASSERT_NE(quorvel_document_last_error(fixture.doc), nullptr);
  // Copied, because the comparisons below need the text as it was at this moment.
  std::string first = quorvel_document_last_error(fixture.doc);
  QuorvelXPathResult *result = quorvel_xpath_eval(fixture.doc, nullptr, "count(//a)");
  ASSERT_NE(result, nullptr);
  quorvel_xpath_result_free(result);
  EXPECT_EQ(quorvel_document_last_error(fixture.doc), first);
  // The syntax is sound but the function is unknown. This second, different failure must replace
  // the first message, which shows that the unchanged text above was not simply frozen.
  ASSERT_EQ(quorvel_xpath_eval(fixture.doc, nullptr, "nosuch(1)"), nullptr);
  ASSERT_NE(quorvel_document_last_error(fixture.doc), nullptr);
  EXPECT_NE(std::string(quorvel_document_last_error(fixture.doc)), first);
}

}  // namespace
