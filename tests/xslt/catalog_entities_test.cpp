// Transforms from files: xsl:import, xsl:include and document() hrefs
// that name no local file are read from where the XML catalogs map them,
// and the source, the modules and the documents document() reads have
// their external parsed entities read from files relative to themselves.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/scratch_dir.h"

namespace {

TEST(XsltCatalogsAndEntities, ImportsDocumentsAndEntitiesFromFiles) {
  testsupport::ScratchDir s("quorvel-xslt-catalog");
  testsupport::EnvGuard catalogs("XML_CATALOG_FILES");
  s.write("catalog.xml",
          "<catalog xmlns='urn:oasis:names:tc:entity:xmlns:xml:catalog'>"
          "<rewriteURI uriStartString='http://example.invalid/lib/' rewritePrefix='lib/'/>"
          "<rewriteSystem systemIdStartString='http://example.invalid/lib/' rewritePrefix='lib/'/>"
          "</catalog>");
  catalogs.set(s.dir() + "/catalog.xml");
  // dblatex's way: one file declares each language as an external entity.
  s.write("lib/l10n/en.xml", "<l lang='en'><w key='chapter'>Chapter</w></l>");
  s.write("lib/l10n.xml", "<!DOCTYPE all [<!ENTITY en SYSTEM 'l10n/en.xml'>]>\n<all>&en;</all>");
  s.write("lib/common.xsl",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:template name='word'><xsl:param name='key'/>"
          "<xsl:value-of select=\"document('http://example.invalid/lib/l10n.xml')//w[@key=$key]\"/>"
          "</xsl:template></xsl:stylesheet>");
  std::string sheet = s.write("main.xsl",
                              "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                              "<xsl:import href='http://example.invalid/lib/common.xsl'/>"
                              "<xsl:output method='text'/>"
                              "<xsl:template match='/'><xsl:call-template name='word'>"
                              "<xsl:with-param name='key' select=\"'chapter'\"/></xsl:call-template>"
                              "<xsl:text>|</xsl:text><xsl:value-of select='doc/part'/></xsl:template>"
                              "</xsl:stylesheet>");
  s.write("part.xml", "<part>from &amp; the entity</part>");
  std::string source = s.write("doc.xml", "<!DOCTYPE doc [<!ENTITY part SYSTEM 'part.xml'>]><doc>&part;</doc>");
  QuorvelXslt *xslt = quorvel_xslt_parse_file(sheet.c_str());
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  std::string out = s.dir() + "/out.txt";
  ASSERT_EQ(quorvel_xslt_transform_file(xslt, source.c_str(), out.c_str(), nullptr, 0), QUORVEL_OK)
      << quorvel_last_error();
  EXPECT_EQ(s.read("out.txt"), "Chapter|from & the entity");
  quorvel_xslt_free(xslt);
  // The stylesheet itself may be named by its catalog URI.
  s.write("lib/whole.xsl",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:include href='common.xsl'/><xsl:output method='text'/><xsl:template match='/'>"
          "<xsl:call-template name='word'><xsl:with-param name='key' select=\"'chapter'\"/></xsl:call-template>"
          "</xsl:template></xsl:stylesheet>");
  xslt = quorvel_xslt_parse_file("http://example.invalid/lib/whole.xsl");
  ASSERT_NE(xslt, nullptr) << quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string("<x/>", 4, nullptr);
  char *text = quorvel_xslt_apply_string(xslt, doc);
  EXPECT_STREQ(text, "Chapter");
  quorvel_free_string(text);
  quorvel_document_free(doc);
  quorvel_xslt_free(xslt);
  // Without a catalog entry nothing is fetched: the import fails to compile.
  catalogs.set("");
  EXPECT_EQ(quorvel_xslt_parse_file(sheet.c_str()), nullptr);
}

}  // namespace
