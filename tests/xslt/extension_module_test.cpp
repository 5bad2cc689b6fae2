// Extension elements are designated per module (XSLT 1.0 §14.1): an
// imported module's extension-element-prefixes make its exsl:document an
// instruction, whatever prefix it binds there, as docbook-xsl's chunker declares it.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "quorvel.h"
#include "support/scratch_dir.h"

namespace {

// Without support for exsl:document the guard skips the body, so no a.html appears and the file
// check catches it. $name is declared in main.xsl, so the imported template reads a global of the
// importing module.
constexpr const char *kWriter =
    "<xsl:template name='w'><xsl:if test=\"element-available('exsl:document')\"><exsl:document href='{$name}' method='html'><p><xsl:value-of select='$name'/></p>"
    "</exsl:document></xsl:if></xsl:template>";

TEST(XsltExtensionModules, ExtensionPrefixesOfEveryModuleAndLiteral) {
  // The second row has no guard: if x:document were taken for a literal element, it would end up
  // in out.xml.
  struct Row {
    const char *how;
    std::string module_root_attributes;
    std::string writer;
  } rows[] = {
      {"imported module", "extension-element-prefixes='exsl'", kWriter},
      {"included module's own prefix", "extension-element-prefixes='x' xmlns:x='http://exslt.org/common'",
       "<xsl:template name='w'><x:document href='{$name}' method='html'><p><xsl:value-of select='$name'/></p>"
       "</x:document></xsl:template>"},
  };
  for (const Row &row : rows) {
    testsupport::ScratchDir s("quorvel-extension-module");
    s.write("m.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                     "xmlns:exsl='http://exslt.org/common' " + row.module_root_attributes + ">" + row.writer +
                     "</xsl:stylesheet>");
    // The relative href of the import needs m.xsl in the same directory. This module designates no
    // extension prefix, so the imported one has to do it.
    std::string main = s.write("main.xsl",
                               "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                               "<xsl:import href='m.xsl'/><xsl:param name='name' select=\"'a.html'\"/>"
                               "<xsl:template match='/'><xsl:call-template name='w'/></xsl:template>"
                               "</xsl:stylesheet>");
    std::string source = s.write("d.xml", "<d/>");
    QuorvelXslt *xslt = quorvel_xslt_parse_file(main.c_str());
    ASSERT_NE(xslt, nullptr) << row.how << ": " << quorvel_last_error();
    // No parameters are passed, so name keeps its default and the document is written as a.html
    // beside out.xml. A failed check here doesn't leave the test, so the stylesheet is still freed
    // below.
    EXPECT_EQ(quorvel_xslt_transform_file(xslt, source.c_str(), (s.dir() + "/out.xml").c_str(), nullptr, 0),
              QUORVEL_OK)
        << row.how << ": " << quorvel_last_error();
    quorvel_xslt_free(xslt);
    // The file is made and no literal element is written in its place.
    EXPECT_EQ(access((s.dir() + "/a.html").c_str(), F_OK), 0) << row.how;
    // Finds the element under either prefix, exsl:document or x:document.
    EXPECT_EQ(s.read("out.xml").find("document"), std::string::npos) << row.how << ": " << s.read("out.xml");
  }
}

}  // namespace
