// Rules bounded by the stylesheet module: an embedded stylesheet takes no
// xpath-default-namespace from the document around it, and no extension
// instruction is named in a namespace XSLT 3.0 reserves (XTSE0085).
#include <gtest/gtest.h>

#include <string>

#include "transform_helpers.h"

namespace {

// Checks two limits set by the stylesheet module, one through output and one through compile
// errors. The first test passes a single text as both stylesheet and source, so the embedded
// module is run over the very document that holds it. The second compiles an almost empty
// stylesheet once per namespace.
TEST(ModuleBoundaryRules, EmbeddedStylesheetIgnoresTheHostsDefaultNamespace) {
  const std::string text =
      "<?xml-stylesheet type='text/xsl' href='#s1'?>"
      "<doc xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xsl:xpath-default-namespace='urn:elsewhere'>"
      "<head><xsl:stylesheet id='s1' version='2.0'>"
      "<xsl:template match='/'><out><xsl:value-of select='count(//item)'/></out></xsl:template>"
      "</xsl:stylesheet></head><body><item/><item/></body></doc>";
  // Both items are in no namespace, so 2 means the host's attribute was ignored; had it applied,
  // the name would mean urn:elsewhere items and the count would be 0.
  EXPECT_EQ(xslttest::transform_string(text, text), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><out>2</out>");
  // Inside the module the attribute still applies.
  const std::string inner =
      "<?xml-stylesheet type='text/xsl' href='#s1'?>"
      "<doc><head><xsl:stylesheet id='s1' version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
      " xpath-default-namespace='urn:elsewhere'>"
      "<xsl:template match='/'><out><xsl:value-of select='count(//item)'/></out></xsl:template>"
      "</xsl:stylesheet></head><body><item/></body></doc>";
  EXPECT_EQ(xslttest::transform_string(inner, inner), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><out>0</out>");
}

TEST(ModuleBoundaryRules, ReservedNamespacesNameNoExtensionInstructions) {
  struct Case {
    const char *namespace_uri;
    bool reserved;
  } cases[] = {
      {"http://www.w3.org/2001/XMLSchema", true},
      {"http://www.w3.org/2005/xpath-functions", true},
      {"http://www.w3.org/2005/xpath-functions/math", true},
      {"http://www.w3.org/1999/XSL/Transform", true},
      {"http://exslt.org/common", false},
      {"urn:my-extensions", false},
  };
  for (const Case &c : cases) {
    // No instruction uses the prefix e; listing it as an extension prefix is enough to raise the
    // error.
    xslttest::XsltPtr xslt = xslttest::compile("<xsl:template match='/'/>", "3.0",
                                               std::string("xmlns:e='") + c.namespace_uri +
                                                   "' extension-element-prefixes='e'");
    // Read only after a failed compile, so a message still standing after a success is not
    // counted.
    std::string error = !xslt && quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.substr(0, 9) == "XTSE0085:", c.reserved) << c.namespace_uri << ": " << error;
    // Another compile error would also satisfy the comparison above, so an unreserved namespace
    // must really compile.
    if (!c.reserved) {
      EXPECT_TRUE(xslt) << c.namespace_uri << ": " << error;
    }
  }
}

}  // namespace
