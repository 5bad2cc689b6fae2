// use-when expressions that fail name the W3C code of their failure: a
// variable no static declaration binds before is unknown (XPST0008), also
// where a non-static global of that name exists.
#include <gtest/gtest.h>

#include <string>

#include "xslt_fixture.h"

namespace {

TEST(XsltUseWhenCodes, UnknownVariablesAreStaticErrors) {
  const char *declarations[] = {
      "<xsl:template match='/' use-when='$nowhere'/>",
      "<xsl:variable name='v' select='2'/><xsl:template match='/' use-when='some $x in (1, 2) satisfies $x = $v'/>",
  };
  for (const char *text : declarations) {
    xslttest::XsltPtr xslt = xslttest::compile(text, "3.0");
    EXPECT_FALSE(xslt) << text;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.substr(0, 9), "XPST0008:") << error;
  }
}

}  // namespace
