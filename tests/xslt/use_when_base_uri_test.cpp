// static-base-uri() in a use-when expression is the base URI of the element
// that carries it: its module's URI, changed by xml:base on it or above it
// (XSLT 3.0 §3.13.1: the static context of a static expression).
#include <gtest/gtest.h>

#include <string>

#include "suite_case_check.h"
#include "xsltproc_oracle.h"

namespace {

TEST(UseWhenBaseUri, IsTheElementsModuleOrXmlBase) {
  xslttest::ScratchFolder folder;
  std::string sheet = folder.write(
      "in/sheet-name.xsl",
      "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" version=\"3.0\">"
      "<xsl:template match=\"/\"><r>"
      "<a xsl:use-when=\"ends-with(static-base-uri(), '/in/sheet-name.xsl')\"/>"
      "<b xsl:use-when=\"static-base-uri() = ''\"/>"
      "<xsl:if test=\"true()\" xml:base=\"http://example.com/there/\" "
      "use-when=\"static-base-uri() eq 'http://example.com/there/'\"><c/></xsl:if>"
      "<xsl:if test=\"true()\" xml:base=\"http://example.com/there/\" "
      "use-when=\"ends-with(static-base-uri(), 'sheet-name.xsl')\"><wrong/></xsl:if>"
      "<d xsl:use-when=\"static-base-uri() instance of xs:anyURI\"/>"
      "</r></xsl:template></xsl:stylesheet>");
  std::string source = folder.write("doc.xml", "<doc/>");
  std::string result = xslttest::library_result(sheet, source);
  EXPECT_NE(result.find("><a/><c/><d/></r>"), std::string::npos) << result;
}

TEST(UseWhenBaseUri, SuiteCase) {
  // use-when-0119: a template rule kept only when the module's URI names the case
  EXPECT_EQ(xslttest::suite_case_differences("use-when-0119"), "");
}

}  // namespace
