// White space and names as the XSLT recommendations read them: the name
// tests of xsl:strip-space and xsl:preserve-space (wildcards, EQNames,
// prefixes of the declaration's own scope, priority and the errors),
// stylesheet text that comments and processing instructions split, names
// computed with white space around them, attribute names the xmlns prefix
// or name may not take, the line after the XML declaration, and the
// built-in rule of a 3.0 unnamed mode that says nothing. Every output is
// also read again, namespace-aware, by libxml2.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markup_normalise.h"
#include "quorvel.h"
#include "xslt_fixture.h"

namespace {

using xslttest::DocumentPtr;
using xslttest::XsltPtr;

struct Outcome {
  bool compiled = false;
  bool ran = false;
  std::string text;  // the result, or the error message
};

Outcome run(const std::string &sheet_text, const std::string &source) {
  Outcome outcome;
  XsltPtr xslt = xslttest::parse(sheet_text);
  if (!xslt) {
    outcome.text = quorvel_last_error() ? quorvel_last_error() : "";
    return outcome;
  }
  outcome.compiled = true;
  DocumentPtr doc = xslttest::parse_document(source);
  if (!doc) {
    outcome.text = "<source does not parse>";
    return outcome;
  }
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) {
    outcome.text = quorvel_last_error() ? quorvel_last_error() : "";
    return outcome;
  }
  outcome.ran = true;
  outcome.text = text;
  quorvel_free_string(text);
  return outcome;
}

// The result without its XML declaration, which must parse again
// namespace-aware as the content of an element.
void expect_reparses(const std::string &result, const std::string &label) {
  std::string body = result;
  if (body.rfind("<?xml", 0) == 0) body.erase(0, body.find("?>") + 2);
  std::string error;
  auto lines = xslttest::normalised_markup("<w>" + body + "</w>", false, &error);
  EXPECT_FALSE(lines.empty()) << label << ": " << result << ": " << error;
}

constexpr const char *kXsl = "http://www.w3.org/1999/XSL/Transform";

std::string sheet(const std::string &version, const std::string &declarations, const std::string &attributes = "") {
  return std::string("<xsl:stylesheet version=\"") + version + "\" xmlns:xsl=\"" + kXsl + "\" " + attributes + ">" +
         declarations + "</xsl:stylesheet>";
}

// Which elements keep a white-space text child: one digit per element of
// the source in document order.
constexpr const char *kSpaceSource =
    "<r xmlns:q=\"urn:q\"> <a> </a><q:a> </q:a><q:b> </q:b><c xml:space=\"preserve\"> </c></r>";
constexpr const char *kCountTexts =
    "<xsl:template match=\"/\"><o><xsl:for-each select=\"//*\"><xsl:value-of select=\"count(text())\"/>"
    "</xsl:for-each></o></xsl:template>";

TEST(SpaceRules, NameTestsChooseByPriorityAndResolveInTheirOwnScope) {
  struct Row {
    const char *rules;
    const char *expected;  // r a q:a q:b c
  } rows[] = {
      {"", "11111"},
      {"<xsl:strip-space elements=\"*\"/><xsl:preserve-space elements=\"*:a\"/>", "01101"},
      {"<xsl:preserve-space elements=\"*\"/><xsl:strip-space elements=\"*:a\"/>", "10011"},
      {"<xsl:strip-space elements=\"Q{urn:q}*\"/>", "11001"},
      {"<xsl:strip-space elements=\"Q{}a  Q{urn:q}b\"/>", "10101"},
      {"<xsl:strip-space elements=\"Q{}*\"/>", "00111"},
      // The prefix is declared on the declaration itself, not on the root.
      {"<xsl:strip-space xmlns:p=\"urn:q\" elements=\"p:a\"/>", "11011"},
      // A namespace wildcard outranks "*", whatever the order.
      {"<xsl:preserve-space xmlns:p=\"urn:q\" elements=\"p:*\"/><xsl:strip-space elements=\"*\"/>", "00111"},
      // A name outranks a namespace wildcard.
      {"<xsl:strip-space xmlns:p=\"urn:q\" elements=\"p:a\"/><xsl:preserve-space xmlns:p=\"urn:q\" "
       "elements=\"p:*\"/>",
       "11011"},
      // xml:space="preserve" wins over every rule.
      {"<xsl:strip-space elements=\"c\"/>", "11111"},
  };
  for (const Row &row : rows) {
    for (const char *version : {"1.0", "3.0"}) {
      Outcome outcome = run(sheet(version, std::string(row.rules) + kCountTexts), kSpaceSource);
      ASSERT_TRUE(outcome.ran) << row.rules << ": " << outcome.text;
      EXPECT_NE(outcome.text.find(std::string("<o>") + row.expected + "</o>"), std::string::npos)
          << version << " " << row.rules << ": " << outcome.text;
      expect_reparses(outcome.text, row.rules);
    }
  }
}

TEST(SpaceRules, FaultyNameTestsAreStaticErrors) {
  struct Row {
    const char *version;
    const char *rules;
    const char *code;  // NULL: compiles, the later rule winning
  } rows[] = {
      {"1.0", "<xsl:strip-space elements=\"z:a\"/>", "XTSE0280"},
      {"2.0", "<xsl:strip-space elements=\"a z:*\"/>", "XTSE0280"},
      {"2.0", "<xsl:strip-space elements=\"a\"/><xsl:preserve-space elements=\"b a\"/>", "XTSE0270"},
      {"3.0", "<xsl:strip-space elements=\"Q{}a\"/><xsl:preserve-space elements=\"a\"/>", "XTSE0270"},
      {"3.0", "<xsl:strip-space elements=\"*\"/><xsl:preserve-space elements=\"*\"/>", "XTSE0270"},
      {"3.0", "<xsl:strip-space elements=\"1a\"/>", "XTSE0010"},
      {"1.0", "<xsl:strip-space elements=\"a\"/><xsl:preserve-space elements=\"a\"/>", nullptr},
      // Different tests that can match one element are no conflict.
      {"3.0", "<xsl:strip-space elements=\"*:a\"/><xsl:preserve-space xmlns:p=\"urn:q\" elements=\"p:*\"/>",
       nullptr},
  };
  for (const Row &row : rows) {
    Outcome outcome = run(sheet(row.version, std::string(row.rules) + kCountTexts), kSpaceSource);
    if (!row.code) {
      EXPECT_TRUE(outcome.ran) << row.rules << ": " << outcome.text;
      continue;
    }
    EXPECT_FALSE(outcome.compiled) << row.rules;
    EXPECT_NE(outcome.text.find(row.code), std::string::npos) << row.rules << ": " << outcome.text;
  }
  // XSLT 1.0 recovers from the conflict with the later declaration.
  Outcome later = run(sheet("1.0", std::string("<xsl:preserve-space elements=\"a\"/><xsl:strip-space elements=\"a\"/>") +
                                       kCountTexts),
                      kSpaceSource);
  EXPECT_NE(later.text.find("<o>10111</o>"), std::string::npos) << later.text;
}

TEST(SpaceRules, UnprefixedNamesTakeTheDefaultElementNamespace) {
  struct Row {
    const char *rules;
    const char *expected;  // r a q:a q:b c
  } rows[] = {
      {"<xsl:strip-space elements=\"a\" xpath-default-namespace=\"urn:q\"/>", "11011"},
      {"<xsl:strip-space elements=\"a b Q{}r\" xpath-default-namespace=\"urn:q\"/>", "01001"},
      {"<xsl:strip-space elements=\"*\"/><xsl:preserve-space elements=\"a\" xpath-default-namespace=\"urn:q\"/>",
       "00101"},
  };
  for (const Row &row : rows) {
    Outcome outcome = run(sheet("2.0", std::string(row.rules) + kCountTexts), kSpaceSource);
    ASSERT_TRUE(outcome.ran) << row.rules << ": " << outcome.text;
    EXPECT_NE(outcome.text.find(std::string("<o>") + row.expected + "</o>"), std::string::npos)
        << row.rules << ": " << outcome.text;
  }
}

// Comments and processing instructions leave the stylesheet before its
// white-space text is stripped: the text around them is one text node.
TEST(SpaceRules, StylesheetTextJoinsAcrossCommentsAndInstructions) {
  struct Row {
    const char *body;
    const char *expected;
  } rows[] = {
      {"<e>   h<!--c-->   </e>", "<e>   h   </e>"},
      {"<e>   <!--c-->h   </e>", "<e>   h   </e>"},
      {"<e>   <?pi?>h</e>", "<e>   h</e>"},
      {"<e>h<?pi x?>   </e>", "<e>h   </e>"},
      {"<e>  <!--c-->  <?pi?> </e>", "<e/>"},
      {"<e><xsl:text>a</xsl:text> <!--c--> <xsl:text>b</xsl:text></e>", "<e>ab</e>"},
      {"<e>x<!--c--><![CDATA[ y ]]><!--d-->z</e>", "<e>x y z</e>"},
  };
  for (const Row &row : rows) {
    for (const char *version : {"1.0", "2.0"}) {
      Outcome outcome = run(sheet(version, std::string("<xsl:template match=\"/\">") + row.body + "</xsl:template>"),
                            "<r/>");
      ASSERT_TRUE(outcome.ran) << row.body << ": " << outcome.text;
      EXPECT_NE(outcome.text.find(row.expected), std::string::npos) << version << " " << row.body << ": "
                                                                    << outcome.text;
      expect_reparses(outcome.text, row.body);
    }
  }
}

TEST(NameRules, ComputedNamesLoseSurroundingWhiteSpace) {
  struct Row {
    const char *body;
    const char *expected;
  } rows[] = {
      {"<xsl:element name=\"  {'a'}  \"/>", "<a/>"},
      {"<xsl:element name=\"&#9;b&#10;\"><xsl:attribute name=\" {'c'} \">1</xsl:attribute></xsl:element>",
       "<b c=\"1\"/>"},
      {"<o><xsl:processing-instruction name=\" p \">x</xsl:processing-instruction></o>", "<o><?p x?></o>"},
      {"<o><xsl:element name=\" q:n \" namespace=\"urn:q\"/></o>", "<o><q:n xmlns:q=\"urn:q\"/></o>"},
      // The xmlns prefix gives way to another when a namespace is given.
      {"<o><xsl:attribute name=\"xmlns:x\" namespace=\"urn:u\">v</xsl:attribute><xsl:value-of "
       "select=\"'|'\"/></o>",
       "urn:u"},
      {"<o><xsl:attribute name=\"xmlns:x\" namespace=\"\">v</xsl:attribute></o>", "<o x=\"v\"/>"},
  };
  for (const Row &row : rows) {
    Outcome outcome =
        run(sheet("2.0", std::string("<xsl:template match=\"/\">") + row.body + "</xsl:template>"), "<r/>");
    ASSERT_TRUE(outcome.ran) << row.body << ": " << outcome.text;
    EXPECT_NE(outcome.text.find(row.expected), std::string::npos) << row.body << ": " << outcome.text;
    EXPECT_EQ(outcome.text.find("xmlns:x="), std::string::npos) << row.body << ": " << outcome.text;
    expect_reparses(outcome.text, row.body);
  }
}

TEST(NameRules, FaultyComputedNamesFailWithTheirCodes) {
  struct Row {
    const char *body;
    const char *code;
  } rows[] = {
      {"<xsl:element name=\"{'1a'}\"/>", "XTDE0820"},
      {"<xsl:element name=\"{'a b'}\"/>", "XTDE0820"},
      {"<o><xsl:attribute name=\"{'a b'}\"/></o>", "XTDE0850"},
      {"<o><xsl:attribute name=\"{'xmlns'}\"/></o>", "XTDE0855"},
      {"<o><xsl:attribute name=\"{' xmlns '}\" namespace=\"urn:u\"/></o>", "XTDE0855"},
      {"<o><xsl:attribute name=\"{'xmlns:x'}\"/></o>", "XTDE0860"},
  };
  for (const Row &row : rows) {
    Outcome outcome =
        run(sheet("2.0", std::string("<xsl:template match=\"/\">") + row.body + "</xsl:template>"), "<r/>");
    EXPECT_FALSE(outcome.ran) << row.body << ": " << outcome.text;
    EXPECT_NE(outcome.text.find(row.code), std::string::npos) << row.body << ": " << outcome.text;
  }
}

// A line feed after the declaration would become part of text that
// comes first; before markup the declaration of a 1.0 stylesheet keeps its
// own line (as xsltproc writes it), from 2.0 the markup follows at once
// (as Saxon-HE writes it).
TEST(DeclarationLine, EndsBeforeMarkupNotBeforeText) {
  struct Row {
    const char *body;
    const char *after;  // what follows "?>" for a 1.0 stylesheet
  } rows[] = {
      {"test", "test"},
      {"<xsl:value-of select=\"'a&lt;b'\"/>", "a&lt;b"},
      {"<xsl:text>t</xsl:text><e/>", "t<e/>"},
      {"<e/>", "\n<e/>"},
      {"<xsl:comment>c</xsl:comment>t", "\n<!--c-->t"},
      {"<xsl:text disable-output-escaping=\"yes\">&lt;e/&gt;</xsl:text>", "\n<e/>"},
      // Text first written in the tree mode (a variable keeps the result
      // from being written straight through).
      {"<xsl:variable name=\"v\"><x/></xsl:variable>t<xsl:copy-of select=\"$v\"/>", "t<x/>"},
  };
  for (const Row &row : rows) {
    for (const char *version : {"1.0", "2.0"}) {
      Outcome outcome =
          run(sheet(version, std::string("<xsl:template match=\"/\">") + row.body + "</xsl:template>"), "<r/>");
      ASSERT_TRUE(outcome.ran) << row.body << ": " << outcome.text;
      size_t end = outcome.text.find("?>");
      ASSERT_NE(end, std::string::npos) << outcome.text;
      const std::string_view after = row.after;
      const bool own_line = std::string_view(version) == "1.0" || !after.starts_with('\n');
      EXPECT_EQ(outcome.text.substr(end + 2), own_line ? after : after.substr(1)) << version << " " << row.body;
    }
  }
}

TEST(UnnamedMode, ThreePointZeroWithoutModeDeclarationCopiesTextOnly) {
  const std::string source = "<p:a xmlns:p=\"urn:p\"><b>t</b>u</p:a>";
  struct Row {
    const char *declarations;
    const char *expected;
  } rows[] = {
      {"", "tu"},
      {"<xsl:mode/>", "tu"},
      {"<xsl:mode on-no-match=\"text-only-copy\"/>", "tu"},
      {"<xsl:mode on-no-match=\"shallow-copy\"/>", "<p:a xmlns:p=\"urn:p\"><b>t</b>u</p:a>"},
      {"<xsl:mode on-no-match=\"deep-skip\"/>", ""},
  };
  for (const Row &row : rows) {
    Outcome outcome = run(sheet("3.0", row.declarations), source);
    ASSERT_TRUE(outcome.ran) << row.declarations << ": " << outcome.text;
    size_t end = outcome.text.find("?>");
    std::string body = end == std::string::npos ? outcome.text : outcome.text.substr(end + 2);
    if (!body.empty() && body[0] == '\n') body.erase(0, 1);
    EXPECT_EQ(body, row.expected) << row.declarations;
    expect_reparses(outcome.text, row.declarations);
  }
}

// Every set a use-attribute-sets names is declared, and no set uses
// itself, directly or through others.
TEST(NameRules, UndeclaredAndCircularAttributeSetsAreStaticErrors) {
  constexpr const char *kUse = "<xsl:template match=\"/\"><o xsl:use-attribute-sets=\"s\"/></xsl:template>";
  struct Row {
    const char *declarations;
    const char *code;  // NULL: compiles
  } rows[] = {
      {"", "XTSE0710"},
      {"<xsl:attribute-set name=\"s\" use-attribute-sets=\"t\"/>", "XTSE0710"},
      {"<xsl:attribute-set name=\"s\" use-attribute-sets=\"s\"/>", "XTSE0720"},
      {"<xsl:attribute-set name=\"s\" use-attribute-sets=\"t\"/><xsl:attribute-set name=\"t\" "
       "use-attribute-sets=\"u\"/><xsl:attribute-set name=\"u\" use-attribute-sets=\"s\"/>",
       "XTSE0720"},
      {"<xsl:attribute-set name=\"s\" xmlns:p=\"urn:p\" use-attribute-sets=\"p:t\"/>"
       "<xsl:attribute-set name=\"t\"/>",
       "XTSE0710"},
      {"<xsl:attribute-set name=\"s\" use-attribute-sets=\"t u\"/><xsl:attribute-set name=\"t\" "
       "use-attribute-sets=\"u\"/><xsl:attribute-set name=\"u\"><xsl:attribute name=\"a\">1</xsl:attribute>"
       "</xsl:attribute-set>",
       nullptr},
      {"<xsl:attribute-set name=\"s\" xmlns:p=\"urn:p\" use-attribute-sets=\"p:t\"/>"
       "<xsl:attribute-set name=\"q:t\" xmlns:q=\"urn:p\"/>",
       nullptr},
  };
  for (const Row &row : rows) {
    for (const char *version : {"1.0", "3.0"}) {
      Outcome outcome = run(sheet(version, std::string(row.declarations) + kUse), "<r/>");
      if (!row.code) {
        EXPECT_TRUE(outcome.ran) << row.declarations << ": " << outcome.text;
        continue;
      }
      EXPECT_FALSE(outcome.compiled) << row.declarations;
      EXPECT_NE(outcome.text.find(row.code), std::string::npos) << row.declarations << ": " << outcome.text;
    }
  }
  // xsl:element and xsl:copy are checked as literal result elements are.
  for (const char *body : {"<xsl:element name=\"e\" use-attribute-sets=\"none\"/>",
                           "<xsl:copy use-attribute-sets=\"none\"/>"}) {
    Outcome outcome = run(sheet("2.0", std::string("<xsl:template match=\"/\">") + body + "</xsl:template>"), "<r/>");
    EXPECT_NE(outcome.text.find("XTSE0710"), std::string::npos) << body << ": " << outcome.text;
  }
}

}  // namespace
