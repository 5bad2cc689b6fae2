// The static base URI of stylesheet instructions: the module's URI changed
// by the xml:base attributes around each instruction, read by
// static-base-uri(), by resolve-uri() with one argument and by the
// temporary trees a variable builds. Expected results are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "case_result_check.h"
#include "xsltproc_oracle.h"

namespace {

struct Case {
  const char *stylesheet_base;  // xml:base on xsl:stylesheet, "" for none
  const char *templates;
  const char *expected;  // the serialized result right after the declaration
};

void run_cases(const Case *cases, size_t count) {
  xslttest::ScratchFolder folder;
  std::string source = folder.write("in.xml", "<doc/>");
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    std::string base = *c.stylesheet_base ? std::string(" xml:base=\"") + c.stylesheet_base + "\"" : "";
    std::string path = folder.write("style.xsl", "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/"
                                                 "Transform\"" + base + ">" + c.templates + "</xsl:stylesheet>");
    xslttest::expect_case_result(xslttest::library_result(path, source, folder.path()),
                                 std::string("?>") + c.expected, c.templates);
  }
}

TEST(StaticBaseUri, FollowsTheStylesheetsXmlBase) {
  const Case cases[] = {
      {"http://a.example/t/",
       "<xsl:template match=\"/\"><out><xsl:value-of select=\"static-base-uri(), resolve-uri('x.xml'),"
       " resolve-uri('http://x/y'), count(resolve-uri(())), static-base-uri() instance of xs:anyURI\""
       " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/></out></xsl:template>",
       "<out>http://a.example/t/ http://a.example/t/x.xml http://x/y 0 true</out>"},
      // xml:base on an instruction or a template changes the base below it.
      {"http://a.example/t/",
       "<xsl:template match=\"/\"><out><b xml:base=\"sub/\"><xsl:value-of select=\"static-base-uri()\"/></b>"
       "<xsl:call-template name=\"n\"/></out></xsl:template>"
       "<xsl:template name=\"n\" xml:base=\"../up/\"><d><xsl:value-of select=\"resolve-uri('z')\"/></d>"
       "</xsl:template>",
       "<out><b xml:base=\"sub/\">http://a.example/t/sub/</b><d>http://a.example/up/z</d></out>"},
      // A temporary tree has the variable's base; its elements' xml:base
      // resolves against it.
      {"http://a.example/t/",
       "<xsl:template match=\"/\"><xsl:variable name=\"t\" xml:base=\"/v/\"><e xml:base=\"/m/\"><f/></e>"
       "</xsl:variable><out><xsl:value-of select=\"base-uri($t), base-uri($t/e/f)\"/></out></xsl:template>",
       "<out>http://a.example/v/ http://a.example/m/</out>"},
      // Without xml:base the base is the module's own file.
      {"",
       "<xsl:template match=\"/\"><out><xsl:value-of select=\"starts-with(static-base-uri(), 'file:'),"
       " ends-with(static-base-uri(), '/style.xsl'), ends-with(resolve-uri('o.xml'), '/o.xml')\"/></out>"
       "</xsl:template>",
       "<out>true true true</out>"},
  };
  run_cases(cases, sizeof cases / sizeof *cases);
}

}  // namespace
