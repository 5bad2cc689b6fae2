// The installed DocBook XSL stylesheets (html, xhtml and fo) compile from
// their files whatever the working directory, and transform DocBook 4
// documents of this repository into output that holds the generated texts
// and parses.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "xslt_fixture.h"

namespace {

constexpr const char *kDocbookXsl = "/usr/share/xml/docbook/stylesheet/docbook-xsl";

std::string data_file(const char *name) { return std::string(QUORVEL_TEST_DATA_DIR) + "/docbook/" + name; }

bool installed() { return access((std::string(kDocbookXsl) + "/html/docbook.xsl").c_str(), R_OK) == 0; }

// Compiles the flavour's docbook.xsl with the working directory set to a
// folder that is not the stylesheet's, and applies it to the document.
std::string transform(const char *flavour, const char *document) {
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(chdir("/"), 0);
  std::string path = std::string(kDocbookXsl) + "/" + flavour + "/docbook.xsl";
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
  EXPECT_EQ(chdir(cwd), 0);
  if (!xslt) return std::string("<no stylesheet: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  xslttest::DocumentPtr doc(quorvel_parse_file(data_file(document).c_str(), nullptr));
  if (!doc) return "<no document>";
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return std::string("<null: ") + (quorvel_last_error() ? quorvel_last_error() : "") + ">";
  std::string result(text);
  quorvel_free_string(text);
  return result;
}

bool well_formed(const std::string &text) {
  xslttest::DocumentPtr doc(quorvel_parse_string(text.data(), text.size(), nullptr));
  return doc != nullptr;
}

#define REQUIRE_DOCBOOK_XSL() \
  if (!installed()) GTEST_SKIP() << "the docbook-xsl package is not installed (" << kDocbookXsl << ")"

TEST(DocbookXsl, HtmlOfABookAndAnArticle) {
  REQUIRE_DOCBOOK_XSL();
  std::string book = transform("html", "book.xml");
  for (const char *part : {"<title>The Quorvel Manual</title>", "Table of Contents", "Getting Started",
                           "Sizes", "Glossary", "int main(void)", "href=\"#ch-start\""})
    EXPECT_NE(book.find(part), std::string::npos) << part << "\n" << book.substr(0, 2000);
  std::string article = transform("html", "article.xml");
  for (const char *part : {"<title>Inline Markup</title>", "Abstract", "<code class=\"literal\">literal</code>"})
    EXPECT_NE(article.find(part), std::string::npos) << part << "\n" << article.substr(0, 2000);
}

TEST(DocbookXsl, XhtmlAndFoOfABookAreWellFormed) {
  REQUIRE_DOCBOOK_XSL();
  std::string xhtml = transform("xhtml", "book.xml");
  EXPECT_TRUE(well_formed(xhtml)) << xhtml.substr(0, 2000);
  EXPECT_NE(xhtml.find("Getting Started"), std::string::npos);
  std::string fo = transform("fo", "book.xml");
  EXPECT_TRUE(well_formed(fo)) << fo.substr(0, 2000);
  EXPECT_NE(fo.find("<fo:root"), std::string::npos);
  EXPECT_NE(fo.find("Getting Started"), std::string::npos);
}

}  // namespace
